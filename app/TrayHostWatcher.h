#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace lumivex {

// Whether a status-notifier host (the tray of the panel) is there, followed on the session bus as
// it comes and goes: the watcher's name, the hosts' names ("org.kde.StatusNotifierHost-…", listed
// at start and whenever a host registers) and the watcher's StatusNotifierHostRegistered and
// StatusNotifierHostUnregistered signals. Each change is read back from the
// watcher's IsStatusNotifierHostRegistered; nothing is polled.
//
// Qt chooses between a status-notifier item and an XEmbed icon once, when the first tray icon is
// made: a host there at that moment means the status-notifier kind. Only then does following the
// hosts tell whether the item can be seen (tracking()); otherwise the desktop's own answer holds.
class TrayHostWatcher final : public QObject {
    Q_OBJECT
public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

    explicit TrayHostWatcher(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // A host was there when this was made (so Qt shows its tray icon as a status-notifier item).
    bool tracking() const { return tracking_; }
    // A host is there now (as last read).
    bool available() const { return available_; }

signals:
    void availableChanged(bool available);

private slots:
    void hostSignal();

private:
    void ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    // Adds the hosts' names on the bus to those watched.
    void watchHosts();
    void readBack();
    void set(bool available);

    QDBusConnection bus_;
    QDBusServiceWatcher* names_ = nullptr;
    bool tracking_ = false;
    bool available_ = false;
    // The read that is under way; a newer change starts another and the older answer is dropped.
    QDBusPendingCallWatcher* pending_ = nullptr;
};

}  // namespace lumivex
