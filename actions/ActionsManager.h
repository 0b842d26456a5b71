#pragma once

#include "actions/ActionPerformer.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class BreakAction;
class BreakBridge;
class FadeActionPerformer;
class ScriptActionHandoffs;
class ScriptActionPerformer;
class SoundActionPerformer;

// The one place through which break actions run: the action pass of every scheduler tick, single
// actions on demand (fire-and-forget, with a completion, or as a preview), and the script-folder
// questions of the older layer. Action kinds cross by their bridge class names
// ("BreakSoundAction", ...). Main thread only.
class ActionsManager {
public:
    struct Performers {
        std::shared_ptr<FadeActionPerformer> fade;
        std::shared_ptr<CompletionActionPerformer> flashScreen;
        std::shared_ptr<CompletionActionPerformer> notification;
        std::shared_ptr<ScriptActionPerformer> script;
        std::shared_ptr<CompletionActionPerformer> shortcut;
        std::shared_ptr<SoundActionPerformer> sound;
        std::shared_ptr<CompletionActionPerformer> soundVolume;
        std::shared_ptr<ActionPerformer> speech;
        std::shared_ptr<ScriptActionHandoffs> scriptHandoffs;
    };

    ActionsManager(Performers performers, std::shared_ptr<NotificationCenter> center, std::shared_ptr<Clock> clock,
                   std::shared_ptr<MainQueue> queue);

    // The program's manager, set at launch.
    static std::shared_ptr<ActionsManager> shared();
    static void setShared(std::shared_ptr<ActionsManager> manager);

    // The kinds offered for adding to a break, in menu order (scripts are offered per script).
    static QStringList actionClasses();
    // The performer of a kind; null for a class without one.
    std::shared_ptr<ActionPerformer> performerClassForActionClass(const QString& actionClass) const;

    void performAction(const std::shared_ptr<BreakAction>& action);
    // Runs one action and calls the completion once it is over (at once when it never began).
    void performManualAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion);
    // The actions page's preview: chained scripts run standalone, everything else as performAction.
    void performActionWrapper(const std::shared_ptr<BreakAction>& action);
    bool isPerformingActionWithClass(const QString& actionClass) const;
    void stopActionWithClass(const QString& actionClass);

    QStringList scriptNames() const;
    // The installed script's file inside the scripts folder; none when the name leads elsewhere.
    std::optional<QUrl> scriptURLForFilename(const QString& filename) const;

    // The pass over every break's remaining actions; wantDebug switches its log lines. A sound or an
    // utterance the pass handed over before its break ended that has still not begun when the break
    // ends (done, postponed, skipped, or given up to be started again) is dropped: heard after the
    // break, it would tell of the wrong moment.
    void performActionsForBreaks(const std::vector<std::shared_ptr<BreakBridge>>& breaks, bool wantDebug);

    // The bridge class name of an action.
    static QString actionClassOf(const BreakAction& action);
    // Whether the kind can run here (always, on this system).
    static bool canPerform(const QString& actionClass);

private:
    // The error of a manual sound or speech action that did not start, or was taken and could not play.
    static std::optional<ActionError> notStartedError(const std::shared_ptr<BreakAction>& action);
    void performActionsForBreak(const std::shared_ptr<BreakBridge>& breakBridge, bool wantDebug);
    // Decides for one action: true to run, false to drop, none to keep.
    std::optional<bool> decide(const BreakBridge& breakBridge, const BreakAction& action) const;
    void dropUnbegunOfEndedBreaks();

    // A sound, utterance or notification the pass handed to its performer before its break ended.
    struct Handed {
        std::weak_ptr<BreakBridge> breakBridge;
        QString actionIdentifier;
        std::shared_ptr<ActionPerformer> performer;
        // The break has been seen running (starting to finishing) since.
        bool sawRunning = false;
    };
    std::vector<Handed> handed_;

    Performers performers_;
    std::shared_ptr<NotificationCenter> center_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<MainQueue> queue_;
};

}  // namespace lumivex
