#pragma once

#include "app/IntentBus.h"
#include "app/LumivexIntents.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

#include <functional>
#include <memory>

namespace lumivex {

// The intents on the session bus: service "com.zarvo.lumivex", object "/Intents". Each method
// answers the intent's dialog text, or the D-Bus error "com.zarvo.lumivex.Error.Unavailable"
// carrying its message. An empty break identifier means no break was chosen.
class IntentService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zarvo.lumivex.Intents")

public:
    explicit IntentService(std::shared_ptr<LumivexIntents> intents, QObject* parent = nullptr);
    ~IntentService() override;

    // Exports the object and asks for the name (leaving any connection of before); false (logged)
    // when there is no bus or the object is taken. `done` hears whether the name was granted
    // (refused: logged, and the object withdrawn).
    bool registerOn(QDBusConnection connection, std::function<void(bool)> done = {});
    void unregister();

public slots:
    QString StartBreak(const QString& breakId);
    QString PauseBreaks(const QString& breakId, qint64 minutes, bool indefinitely);
    QString ResumeBreaks(const QString& breakId);
    QString PostponeBreak(const QString& breakId, qint64 minutes);
    QString MakeBreakDueIn(const QString& breakId, qint64 minutes);
    QString SkipCurrentBreak();
    QString ResetBreakSchedule(const QString& breakId);
    // The status sentence and the break it describes.
    QString GetBreakStatus(const QString& breakId, lumivex::intentbus::BreakRecord& entity);
    QList<lumivex::intentbus::BreakRecord> Entities(const QStringList& identifiers);
    QList<lumivex::intentbus::BreakRecord> SuggestedEntities();
    QList<lumivex::intentbus::BreakRecord> EntitiesMatching(const QString& text);

private:
    // Holds the caller's reply until the intent has run.
    LumivexIntents::Done replyLater();
    static std::optional<QString> chosen(const QString& breakId);

    std::shared_ptr<LumivexIntents> intents_;
    std::optional<QDBusConnection> connection_;
};

}  // namespace lumivex
