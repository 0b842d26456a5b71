#pragma once

#include "model/break/SoundAction.h"
#include "platform/Subscription.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class BreakAction;
class BreakBridge;
class NotificationCenter;
struct ActionsPageServices;

// What the Actions page model asks of its page: the pane's upkeep, a reload from the break, the
// window for dialogs, and the two dialogs it opens.
class ActionsPageHost {
public:
    virtual ~ActionsPageHost() = default;
    virtual bool maintainControls() = 0;
    virtual void reloadContents() = 0;
    virtual QWidget* hostWindow() = 0;
    virtual std::shared_ptr<BreakBridge> hostBreak() const = 0;
    // A file dialog for sound and music files; none when cancelled.
    virtual void chooseSoundFile(const QString& directory, std::function<void(std::optional<QString>)> chosen) = 0;
    virtual void presentScriptBrowser(const std::optional<QString>& filename) = 0;
};

// The value of a sound action's sound menu.
struct SoundActionChoice {
    Break::SoundAction::Source source = Break::SoundAction::Source::beep;
    std::optional<QString> filename;
    bool operator==(const SoundActionChoice&) const = default;
};

// The Actions page's state and every operation its rows and option views call. Plain C++ with
// change signals: the page's list of actions (the break's order, except during a header drag),
// a revision bumped by every refresh and edit, the previews that play, and the shortcut previews.
// Main thread only.
class ActionsPageModel final : public QObject {
    Q_OBJECT
public:
    using Actions = std::vector<std::shared_ptr<BreakAction>>;
    static inline const QString runningShortcutText = QStringLiteral("Running shortcut…");
    static inline const QString shortcutFinishedText = QStringLiteral("Shortcut finished.");

    ActionsPageModel(ActionsPageHost* host, std::shared_ptr<ActionsPageServices> services,
                     std::shared_ptr<NotificationCenter> center);

    ActionsPageHost* host() const { return host_; }
    // Cut loose from the page (it is going away).
    void detachHost() { host_ = nullptr; }
    const std::shared_ptr<ActionsPageServices>& services() const { return services_; }
    const std::shared_ptr<BreakBridge>& breakItem() const { return breakItem_; }
    const Actions& actions() const { return actions_; }
    qint64 revision() const { return revision_; }
    const QSet<QString>& performing() const { return performing_; }
    const QSet<QString>& runningShortcutPreviews() const { return runningShortcutPreviews_; }
    const QHash<QString, QString>& shortcutPreviewResults() const { return shortcutPreviewResults_; }
    const std::optional<QString>& draggedActionIdentifier() const { return draggedActionIdentifier_; }
    void setDraggedActionIdentifier(const std::optional<QString>& identifier);
    double scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(double offset) { scrollOffset_ = offset; }

    void refresh(const std::shared_ptr<BreakBridge>& item);
    void scrollTo(const QString& identifier);
    // After every edit of an action: bump the revision and let the page save.
    void maintainControls();
    void togglePreview(const std::shared_ptr<BreakAction>& action);
    void moveDraggedAction(qsizetype destination);
    void endDrag(bool commit);
    void resetActions();
    void openScript(const std::shared_ptr<BreakAction>& action);
    // Whether the action can be previewed now (a script only while installed).
    bool canTry(const BreakAction& action) const;
    // The title of a row: a script's display name, else its kind's name.
    QString title(const BreakAction& action) const;

    // Actions added on this page (a new speech action takes the voice the listing marks for new actions).
    void noteAdded(const QString& identifier) { addedHere_.insert(identifier); }
    bool wasAddedHere(const QString& identifier) const { return addedHere_.contains(identifier); }

    static SoundActionChoice soundChoice(const Break::SoundAction& sound);
    void setSoundChoice(Break::SoundAction& sound, const SoundActionChoice& choice);
    void chooseSoundFile(Break::SoundAction& sound);
    // Stored to two decimals, halves away from zero.
    void setSoundVolume(Break::SoundAction& sound, double volume);
    static double roundedVolume(double volume);

signals:
    void actionsChanged();
    void revisionChanged();
    void performingChanged();
    void shortcutPreviewsChanged();
    void scrollRequested(const QString& identifier);

private:
    void setActions(Actions actions);
    void finishShortcutPreview(const QString& identifier, const std::optional<QString>& error);

    ActionsPageHost* host_;
    std::shared_ptr<ActionsPageServices> services_;
    std::shared_ptr<BreakBridge> breakItem_;
    Actions actions_;
    qint64 revision_ = 0;
    QSet<QString> performing_;
    QSet<QString> runningShortcutPreviews_;
    QHash<QString, QString> shortcutPreviewResults_;
    std::optional<QString> draggedActionIdentifier_;
    double scrollOffset_ = 0;
    QSet<QString> addedHere_;
    Subscription started_;
    Subscription stopped_;
};

}  // namespace lumivex
