/*
 * Holds the list of actions the page shows and the passing state around it: a header drag, running
 * performers, shortcut previews and the scroll position. Refreshing copies the list from the
 * break, except during a drag, when the page's own order stands until endDrag either writes it to
 * the break through the host or drops it. A changed list is announced by actionsChanged, while
 * changes inside actions are announced by raising the revision. Edits to sounds go straight into
 * the action and end in maintainControls, which signals the view and then the host.
 */
#include "settings-ui/actions/ActionsPageModel.h"

#include "actions/ActionPerformer.h"
#include "actions/ActionsManager.h"
#include "actions/ScriptsManager.h"
#include "actions/ShortcutsService.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakScriptAction.h"
#include "model/break/ShortcutAction.h"
#include "platform/NotificationCenter.h"
#include "settings-ui/actions/ActionsPageServices.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

namespace lumivex {

namespace {

// Gives the position of the action with this identifier, or nullopt when the list does not hold
// it, as after a removal during a drag.
std::optional<qsizetype> indexOf(const ActionsPageModel::Actions& actions, const QString& identifier) {
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i]->identifier() == identifier) return qsizetype(i);
    return std::nullopt;
}

}  // namespace

// Tracks which actions are running from the performer's start and stop notifications. Without a
// notification center nothing is tracked and the rest works as usual.
ActionsPageModel::ActionsPageModel(ActionsPageHost* host, std::shared_ptr<ActionsPageServices> services,
                                   std::shared_ptr<NotificationCenter> center)
    : host_(host), services_(std::move(services)) {
    if (!center) return;
    QPointer<ActionsPageModel> self = this;
    // Builds both observers, which differ only in whether they insert or remove the identifier.
    // The notification must carry it as a QString; an object of another type is ignored.
    const auto follow = [self](bool started) {
        return [self, started](const Notification& notification) {
            const auto* identifier = std::any_cast<QString>(&notification.object);
            if (!self || !identifier) return;
            if (started) self->performing_.insert(*identifier);
            else self->performing_.remove(*identifier);
            emit self->performingChanged();
        };
    };
    started_ = center->addObserver(ActionPerformer::startedNotification, follow(true));
    stopped_ = center->addObserver(ActionPerformer::stoppedNotification, follow(false));
}

void ActionsPageModel::setDraggedActionIdentifier(const std::optional<QString>& identifier) {
    draggedActionIdentifier_ = identifier;
}

// An equal list is dropped without a signal, so the frequent refreshes do not announce changes
// that did not happen.
void ActionsPageModel::setActions(Actions actions) {
    if (actions == actions_) return;
    actions_ = std::move(actions);
    emit actionsChanged();
}

// Takes over the break to show. Calling it again with the same break is useful too: the revision
// goes up each time, so listeners reread values inside actions even when the list is the same.
void ActionsPageModel::refresh(const std::shared_ptr<BreakBridge>& item) {
    // A different break ends the drag and returns the scroll position to the top. This must come
    // before the list is taken, since a drag still open would keep the former break's actions on
    // the page.
    if (item != breakItem_) {
        draggedActionIdentifier_.reset();
        scrollOffset_ = 0;
    }
    breakItem_ = item;
    // During a header drag the page keeps its own order.
    if (!draggedActionIdentifier_) setActions(item ? item->actions() : Actions{});
    ++revision_;
    emit revisionChanged();
}

void ActionsPageModel::scrollTo(const QString& identifier) { emit scrollRequested(identifier); }

// For changes to values inside an action: it signals a new revision without fetching the list
// again, then lets the host update its controls if there is one.
void ActionsPageModel::maintainControls() {
    ++revision_;
    emit revisionChanged();
    if (host_) host_->maintainControls();
}

// Shortcuts take their own path: they run through the shortcuts service and leave a result text
// for their row, and a second click while one runs is ignored, not taken as a stop. Other actions
// are started or stopped through the actions manager.
void ActionsPageModel::togglePreview(const std::shared_ptr<BreakAction>& action) {
    if (!action) return;
    if (const auto shortcut = std::dynamic_pointer_cast<Break::ShortcutAction>(action->action())) {
        const QString identifier = action->identifier();
        if (runningShortcutPreviews_.contains(identifier)) return;
        // Marked as running before the service is called, so an answer given during the call
        // itself still finds the entry to remove and overwrites the running text.
        runningShortcutPreviews_.insert(identifier);
        shortcutPreviewResults_.insert(identifier, runningShortcutText);
        emit shortcutPreviewsChanged();
        // With no service the preview ends at once, showing the unreachable message as its result.
        if (!services_ || !services_->shortcuts) return finishShortcutPreview(identifier, ShortcutsService::unreachable().description);
        QPointer<ActionsPageModel> self = this;
        services_->shortcuts->run(shortcut->shortcutIdentifier, shortcut->input,
                                  [self, identifier, keep = action](std::optional<ActionError> error) {
                                      if (self)
                                          self->finishShortcutPreview(
                                              identifier, error ? std::optional<QString>(error->description) : std::nullopt);
                                  });
        return;
    }
    if (!host_ || !services_ || !services_->actions) return;
    const QString actionClass = ActionsManager::actionClassOf(*action);
    // Per performer, not per action: another sound of the same kind playing is stopped.
    if (services_->actions->isPerformingActionWithClass(actionClass))
        services_->actions->stopActionWithClass(actionClass);
    else
        services_->actions->performActionWrapper(action);
}

// Replaces the running text with the error or the finished text. The result stays stored under the
// identifier until the next preview of that action overwrites it.
void ActionsPageModel::finishShortcutPreview(const QString& identifier, const std::optional<QString>& error) {
    runningShortcutPreviews_.remove(identifier);
    shortcutPreviewResults_.insert(identifier, error.value_or(shortcutFinishedText));
    emit shortcutPreviewsChanged();
}

// Reorders only the page's copy; the break is untouched until endDrag. The destination is the
// index the action has afterwards: in A, B, C, D, moving A to 2 leaves B, C, D after the removal
// and gives B, C, A, D. Positions outside the list and the current one are ignored.
void ActionsPageModel::moveDraggedAction(qsizetype destination) {
    if (!draggedActionIdentifier_ || actions_.empty()) return;
    const auto current = indexOf(actions_, *draggedActionIdentifier_);
    if (!current || destination == *current || destination < 0 || destination >= qsizetype(actions_.size())) return;
    Actions moved = actions_;
    auto action = moved[std::size_t(*current)];
    moved.erase(moved.begin() + *current);
    moved.insert(moved.begin() + destination, action);
    setActions(std::move(moved));
}

// Ends the drag, writing the new place to the break if commit is set and the position really
// changed. In every other case where a drag was open, the list returns to the break's order.
void ActionsPageModel::endDrag(bool commit) {
    if (!draggedActionIdentifier_) return;
    const QString identifier = *draggedActionIdentifier_;
    // Cleared before the reload below, because refresh keeps the page's own order as long as a
    // drag is open.
    draggedActionIdentifier_.reset();
    if (commit && breakItem_) {
        const auto from = indexOf(breakItem_->actions(), identifier);
        const auto to = indexOf(actions_, identifier);
        if (from && to && *from != *to) {
            // The break counts the target before the moved action is taken out.
            const qsizetype target = *from < *to ? *to + 1 : *to;
            if (!host_) return;
            if (const auto item = host_->hostBreak())
                if (const auto index = indexOf(item->actions(), identifier))
                    item->moveActions({item->actions()[std::size_t(*index)]}, target);
            host_->reloadContents();
            return;
        }
    }
    resetActions();
}

void ActionsPageModel::resetActions() { setActions(breakItem_ ? breakItem_->actions() : Actions{}); }

// A script must be installed in addition to passing the action's own check, so a script action
// whose file is yet to be fetched cannot be tried.
bool ActionsPageModel::canTry(const BreakAction& action) const {
    if (!action.canTry()) return false;
    if (const auto* script = dynamic_cast<const BreakScriptAction*>(&action))
        return services_ && services_->scripts && services_->scripts->isInstalled(script->scriptFilename());
    return true;
}

// Scripts are titled by the manager's display name. Without a manager the file name loses only its
// last extension, so "Chime.v2.sh" becomes "Chime.v2".
QString ActionsPageModel::title(const BreakAction& action) const {
    if (const auto* script = dynamic_cast<const BreakScriptAction*>(&action))
        return services_ && services_->scripts ? services_->scripts->displayNameForFilename(script->scriptFilename())
                                               : QFileInfo(script->scriptFilename()).completeBaseName();
    return action.action()->kindDisplayName();
}

// Opens an installed script in the editor; one that is not installed is requested through the
// manager instead, which needs the host's window. Actions of other kinds are ignored.
void ActionsPageModel::openScript(const std::shared_ptr<BreakAction>& action) {
    const auto script = std::dynamic_pointer_cast<BreakScriptAction>(action);
    if (!script || !services_ || !services_->scripts) return;
    const QString filename = script->scriptFilename();
    if (services_->scripts->isInstalled(filename)) {
        // Found inside the scripts folder only, and opened for editing, never run.
        const auto path = services_->scripts->scriptPathForFilename(filename);
        if (path && services_->openForEditing) services_->openForEditing(*path);
        return;
    }
    if (host_)
        if (QWidget* window = host_->hostWindow()) services_->scripts->getScript(filename, window);
}

// The beep uses no file, so a file name left in the action from an earlier choice is not passed on
// with it.
SoundActionChoice ActionsPageModel::soundChoice(const Break::SoundAction& sound) {
    if (sound.source == Break::SoundAction::Source::beep) return {sound.source, std::nullopt};
    return {sound.source, sound.filename};
}

// Two of the choices are commands and are not stored as a source: revealing the sounds folder
// leaves the sound as it is, and choosing a file changes it only once the dialog answers. Other
// choices set source and file name together.
void ActionsPageModel::setSoundChoice(Break::SoundAction& sound, const SoundActionChoice& choice) {
    using Source = Break::SoundAction::Source;
    if (choice.source == Source::revealSounds) {
        const QString folder = Break::SoundAction::folderPath(Source::groupContainer);
        if (!folder.isEmpty() && services_ && services_->revealFolder) {
            // Creates the folder along with missing parents first, so there is something to reveal
            // before any sound was put there.
            QDir().mkpath(folder);
            services_->revealFolder(folder);
        }
        return;
    }
    if (choice.source == Source::chooseFile) return chooseSoundFile(sound);
    sound.source = choice.source;
    sound.filename = choice.filename;
    maintainControls();
}

// Starts the dialog in the folder of the current sound, or with an empty directory when the sound
// has no URL.
void ActionsPageModel::chooseSoundFile(Break::SoundAction& sound) {
    if (!host_ || !host_->hostWindow()) return;
    const auto url = sound.url();
    const QString directory = url ? QFileInfo(url->toLocalFile()).absolutePath() : QString();
    QPointer<ActionsPageModel> self = this;
    // The dialog's answer only counts while the break still holds the action.
    const Break::SoundAction* target = &sound;
    const auto item = breakItem_;
    host_->chooseSoundFile(directory, [self, target, item](std::optional<QString> chosen) {
        if (!chosen || !self || !item || self->breakItem_ != item) return;
        for (const auto& action : item->actions()) {
            if (action->action().get() != target) continue;
            auto& sound = static_cast<Break::SoundAction&>(*action->action());
            sound.source = Break::SoundAction::Source::musicFile;
            sound.setUrl(QUrl::fromLocalFile(*chosen));
            self->maintainControls();
            return;
        }
    });
}

// Rounds to whole hundredths, so 0.456 becomes 0.46. It does not limit the range; the caller has
// to pass a valid volume.
double ActionsPageModel::roundedVolume(double volume) { return std::round(volume * 100) / 100; }

void ActionsPageModel::setSoundVolume(Break::SoundAction& sound, double volume) {
    sound.volume = roundedVolume(volume);
    maintainControls();
}

}  // namespace lumivex
