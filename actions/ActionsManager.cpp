/*
 * Decides on each scheduler pass which break actions are due, and routes actions by their bridge
 * class name to the performer that runs them. A pass first drops the waiting sounds, utterances
 * and notifications of ended breaks, then puts each break's remaining actions through a three-way
 * decision: run, discard or keep. A run goes out plainly or with a completion; for performers that
 * take no completion, one is built from their started and stopped notices. The list of handed-over
 * actions carries over from one pass to the next, which is how a later pass finds what an ended
 * break left waiting.
 */
#include "actions/ActionsManager.h"

#include "actions/ScriptActionHandoff.h"
#include "actions/ScriptActionPerformer.h"
#include "actions/SoundActionPerformer.h"
#include "actions/SpeechActionPerformer.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakControls.h"
#include "model/break/BreakFadeAction.h"
#include "model/break/BreakFlashScreenAction.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakNotificationAction.h"
#include "model/break/BreakSchedule.h"
#include "model/break/BreakScriptAction.h"
#include "model/break/BreakShortcutAction.h"
#include "model/break/BreakSoundAction.h"
#include "model/break/BreakSoundVolumeAction.h"
#include "model/break/BreakSpeechAction.h"
#include "model/break/BreakState.h"
#include "model/break/State.h"
#include "platform/Log.h"

#include <QFileInfo>

namespace lumivex {

namespace {

// The static inside the function is made on first use, so it does not depend on the order in which
// globals are set up. It holds null until setShared is called.
std::shared_ptr<ActionsManager>& sharedInstance() {
    static std::shared_ptr<ActionsManager> instance;
    return instance;
}

}  // namespace

ActionsManager::ActionsManager(Performers performers, std::shared_ptr<NotificationCenter> center,
                               std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue)
    : performers_(std::move(performers)), center_(std::move(center)), clock_(std::move(clock)), queue_(std::move(queue)) {}

std::shared_ptr<ActionsManager> ActionsManager::shared() { return sharedInstance(); }
void ActionsManager::setShared(std::shared_ptr<ActionsManager> manager) { sharedInstance() = std::move(manager); }

QStringList ActionsManager::actionClasses() {
    return {BreakNotificationAction::bridgeClassName(), BreakFadeAction::bridgeClassName(),
            BreakFlashScreenAction::bridgeClassName(),  BreakShortcutAction::bridgeClassName(),
            BreakSoundAction::bridgeClassName(),        BreakSoundVolumeAction::bridgeClassName(),
            BreakSpeechAction::bridgeClassName()};
}

// An action that matches none of the casts gets the base class name, for which there is no
// performer, so performAction then does nothing with it.
QString ActionsManager::actionClassOf(const BreakAction& action) {
    if (dynamic_cast<const BreakFadeAction*>(&action)) return BreakFadeAction::bridgeClassName();
    if (dynamic_cast<const BreakFlashScreenAction*>(&action)) return BreakFlashScreenAction::bridgeClassName();
    if (dynamic_cast<const BreakNotificationAction*>(&action)) return BreakNotificationAction::bridgeClassName();
    if (dynamic_cast<const BreakScriptAction*>(&action)) return BreakScriptAction::bridgeClassName();
    if (dynamic_cast<const BreakShortcutAction*>(&action)) return BreakShortcutAction::bridgeClassName();
    if (dynamic_cast<const BreakSoundAction*>(&action)) return BreakSoundAction::bridgeClassName();
    if (dynamic_cast<const BreakSoundVolumeAction*>(&action)) return BreakSoundVolumeAction::bridgeClassName();
    if (dynamic_cast<const BreakSpeechAction*>(&action)) return BreakSpeechAction::bridgeClassName();
    return BreakAction::bridgeClassName();
}

bool ActionsManager::canPerform(const QString&) { return BreakAction::canPerform(); }

std::shared_ptr<ActionPerformer> ActionsManager::performerClassForActionClass(const QString& actionClass) const {
    if (actionClass == BreakFadeAction::bridgeClassName()) return performers_.fade;
    if (actionClass == BreakFlashScreenAction::bridgeClassName()) return performers_.flashScreen;
    if (actionClass == BreakNotificationAction::bridgeClassName()) return performers_.notification;
    if (actionClass == BreakScriptAction::bridgeClassName()) return performers_.script;
    if (actionClass == BreakShortcutAction::bridgeClassName()) return performers_.shortcut;
    if (actionClass == BreakSoundAction::bridgeClassName()) return performers_.sound;
    if (actionClass == BreakSoundVolumeAction::bridgeClassName()) return performers_.soundVolume;
    if (actionClass == BreakSpeechAction::bridgeClassName()) return performers_.speech;
    return nullptr;
}

void ActionsManager::performAction(const std::shared_ptr<BreakAction>& action) {
    const QString actionClass = actionClassOf(*action);
    if (!canPerform(actionClass)) return;
    if (const auto performer = performerClassForActionClass(actionClass)) performer->performAction(action);
}

// Performers with a completion of their own take it over whole. For the others the completion
// waits for the stopped notice with this action's identifier, or is called before returning when
// no started notice came. Without a performer the action counts as done without error.
void ActionsManager::performManualAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) {
    const QString actionClass = actionClassOf(*action);
    const auto performer = performerClassForActionClass(actionClass);
    if (const auto withCompletion = std::dynamic_pointer_cast<CompletionActionPerformer>(performer)) {
        withCompletion->performAction(action, std::move(completion));
        return;
    }
    if (!performer) {
        completion(std::nullopt);
        return;
    }
    // Sound, fade and speech tell when they begin and end only through their notices.
    const QString identifier = action->identifier();
    // The flag and the completion are shared with the observers. Whoever finishes first, the
    // stopped notice or the code after performAction, empties the pending completion, so it cannot
    // be called twice.
    auto started = std::make_shared<bool>(false);
    auto stoppedObserver = std::make_shared<Subscription>();
    auto pending = std::make_shared<ActionCompletion>(std::move(completion));
    Subscription startedObserver =
        center_->addObserver(ActionPerformer::startedNotification, [identifier, started](const Notification& n) {
            if (actionNoticeIdentifier(n) == identifier) *started = true;
        });
    *stoppedObserver = center_->addObserver(
        ActionPerformer::stoppedNotification, [identifier, pending, stoppedObserver, action, queue = queue_](const Notification& n) {
            if (actionNoticeIdentifier(n) != identifier || !*pending) return;
            auto done = std::exchange(*pending, nullptr);
            // Removed from the queue, not while the center delivers to it.
            queue->async([stoppedObserver] { stoppedObserver->cancel(); });
            // Taken, then found unable to play or speak: as one that did not start.
            done(n.userInfo.value(actionFailedKey).toBool() ? notStartedError(action) : std::nullopt);
        });
    // Both observers must be in place before this call, as a performer may post its notices before
    // it returns. Only a started notice posted during the call counts as a start.
    performAction(action);
    startedObserver = Subscription();
    // Once started, the stopped observer stays behind and finishes the job later. An empty pending
    // completion means the stopped notice already came during the call and was reported.
    if (*started || !*pending) return;
    stoppedObserver->cancel();
    auto done = std::exchange(*pending, nullptr);
    done(notStartedError(action));
}

// An action with nothing to play or say ends without error. For example, a sound with source 2 and
// the filename "bell" gives an error, while source 0, or source 2 with an empty filename, gives
// none.
std::optional<ActionError> ActionsManager::notStartedError(const std::shared_ptr<BreakAction>& action) {
    const auto sound = std::dynamic_pointer_cast<BreakSoundAction>(action);
    const auto speech = std::dynamic_pointer_cast<BreakSpeechAction>(action);
    if (sound && sound->source() != 0 && sound->source() != 1 && !sound->filename().value_or(QString()).isEmpty())
        return SoundActionPerformer::unableToPlay();
    if (speech && !speech->message().isEmpty()) return SpeechActionPerformer::unableToSpeak();
    return std::nullopt;
}

void ActionsManager::performActionWrapper(const std::shared_ptr<BreakAction>& action) {
    const auto script = std::dynamic_pointer_cast<BreakScriptAction>(action);
    // The suffix is what follows the last dot and is compared with case: "Stretch.v2.scpt" goes to
    // the handoffs, "Stretch.SCPT" goes through performAction. The outcome of a standalone run is
    // discarded.
    if (script && QFileInfo(script->scriptFilename()).suffix() == QLatin1String("scpt") && performers_.scriptHandoffs) {
        performers_.scriptHandoffs->performStandaloneAction(*script, [](std::optional<ActionError>) {});
        return;
    }
    performAction(action);
}

bool ActionsManager::isPerformingActionWithClass(const QString& actionClass) const {
    if (!canPerform(actionClass)) return false;
    const auto performer = performerClassForActionClass(actionClass);
    return performer && performer->performing();
}

void ActionsManager::stopActionWithClass(const QString& actionClass) {
    if (!canPerform(actionClass)) return;
    if (const auto performer = performerClassForActionClass(actionClass)) performer->stop();
}

QStringList ActionsManager::scriptNames() const { return performers_.script ? performers_.script->scriptNames() : QStringList(); }

std::optional<QUrl> ActionsManager::scriptURLForFilename(const QString& filename) const {
    return performers_.script ? performers_.script->scriptURLForFilename(filename) : std::nullopt;
}

void ActionsManager::performActionsForBreaks(const std::vector<std::shared_ptr<BreakBridge>>& breaks, bool wantDebug) {
    // Must come before the pass, which can set an ended break's phase back to 0. An action handed
    // over before the break ran, and not yet seen running, would then look as if it still had its
    // break ahead of it.
    dropUnbegunOfEndedBreaks();
    for (const auto& breakBridge : breaks) performActionsForBreak(breakBridge, wantDebug);
}

// Sorts the handed-over actions into those whose break still goes on and those whose break is
// over. An action handed over in phase 1 is kept there, is marked once phase 2 to 4 is seen, and
// is dropped when the phase then reaches 5 or falls back to 1 or 0.
void ActionsManager::dropUnbegunOfEndedBreaks() {
    std::vector<Handed> kept;
    std::vector<std::pair<Handed, QString>> ended;
    for (Handed& handed : handed_) {
        const auto breakBridge = handed.breakBridge.lock();
        // A break that no longer exists takes its entry with it, without a call to the performer.
        if (!breakBridge) continue;
        const qint64 phase = breakBridge->state()->currentPhase();
        if (phase >= 2 && phase <= 4) handed.sawRunning = true;
        // Back to pending or preparing after it ran: given up, to be given again from the start.
        if ((phase >= 5 && phase <= 7) || (handed.sawRunning && phase < 2))
            ended.emplace_back(std::move(handed), breakBridge->info()->name());
        else
            kept.push_back(std::move(handed));
    }
    // The list is settled before the performers are called, since a drop sends a stopped notice
    // whose observers may call back into the manager.
    handed_ = std::move(kept);
    // Latest first: a sound waiting behind an earlier one goes before the earlier one can make way for it.
    for (auto it = ended.rbegin(); it != ended.rend(); ++it)
        it->first.performer->dropIfNotBegun(it->first.actionIdentifier, it->second);
}

// Each stage tests first whether to run and only then whether to drop, so an action that is due
// wins over a phase that would discard it. No value leaves the action for the next pass. A missing
// offset counts as 0.
std::optional<bool> ActionsManager::decide(const BreakBridge& breakBridge, const BreakAction& action) const {
    const BreakState& state = *breakBridge.state();
    const qint64 phase = state.currentPhase();
    const auto& offsetInterval = action.action()->offsetInterval();
    const double offset = offsetInterval ? offsetInterval->timeInterval() : 0;
    const Date now = clock_->now();
    const auto secondsSince = [&](Date date) {
        return now.timeIntervalSinceReferenceDate() - date.timeIntervalSinceReferenceDate();
    };
    // Positive while the due date is ahead: due at 1000 and now 940 gives 60.
    const double dueIn = -secondsSince(state.nextDueDate());
    const double sinceStart = secondsSince(state.lastStartedDate());
    const auto beginning = [&] { return static_cast<double>(breakBridge.controls()->beginningSeconds()); };
    const auto ending = [&] { return static_cast<double>(breakBridge.controls()->endingSeconds()); };
    // A while after an end is a span: it does not come sooner or later when the clock is set.
    const auto& dates = *breakBridge.document()->state()->dates();
    const auto sinceDone = [&] { return secondsSince(dates.lastDoneAsSpan()); };
    const auto sinceDeferred = [&] { return secondsSince(dates.lastDeferredAsSpan()); };
    const auto duration = [&] { return breakBridge.durationTimeInterval(); };
    const bool running = phase >= 2 && phase <= 4;
    const bool deferred = phase == 6 || phase == 7;
    switch (action.stage()) {
    case 0:
        // Runs up to a second early: with an offset of 60 it is due once 61 seconds remain. The
        // phase is not part of this test, so an action still on the list can run after the break
        // has left phase 0.
        if (breakBridge.schedule()->kind() != 0 && dueIn - 1 <= offset && !state.isPaused() && state.isEnabled())
            return true;
        if (phase > 0) return false;
        return std::nullopt;
    case 1:
        // Phase 5 still counts, so an offset longer than the break is met after the break is done;
        // a deferred break drops the action instead.
        if (phase >= 2 && phase <= 5 && sinceStart >= offset) return true;
        if (deferred) return false;
        return std::nullopt;
    case 2:
        // Counted from the end of the beginning: with 5 beginning seconds and an offset of 10, it
        // runs 15 seconds after the start.
        if (phase >= 2 && phase <= 5 && sinceStart - beginning() >= offset) return true;
        if (deferred) return false;
        return std::nullopt;
    case 10:
        // Here the offset is the time left: with 5 beginning seconds, a duration of 300 and an
        // offset of 30, it runs 275 seconds after the start, when 305 - 275 = 30. If the break
        // ends sooner, the action is dropped.
        if (running && beginning() + duration() - sinceStart <= offset) return true;
        if (phase >= 5 && phase <= 7) return false;
        return std::nullopt;
    case 11:
        // As the case above, with the ending seconds added: 5 more of them move that example to
        // 280 seconds.
        if (running && beginning() + duration() + ending() - sinceStart <= offset) return true;
        if (phase >= 5 && phase <= 7) return false;
        return std::nullopt;
    case 12:
        if (phase == 5 && sinceDone() >= offset) return true;
        if (deferred) return false;
        return std::nullopt;
    case 20:
        if (deferred && sinceDeferred() >= offset) return true;
        if (phase == 5) return false;
        return std::nullopt;
    case 30:
        // Serves either outcome, so no phase drops it and it stays on the list until its time
        // comes.
        if ((phase == 5 && sinceDone() >= offset) ||
            (deferred && sinceDeferred() >= offset))
            return true;
        return std::nullopt;
    default:
        // Button actions run only when their button is clicked.
        return false;
    }
}

void ActionsManager::performActionsForBreak(const std::shared_ptr<BreakBridge>& breakBridge, bool wantDebug) {
    // The loop walks a list of its own, because removeRemainingAction changes the break's list on
    // the way.
    const BreakBridge::ActionBridges remaining = breakBridge->remainingActions();
    for (const auto& action : remaining) {
        const auto decision = decide(*breakBridge, *action);
        if (!decision) continue;
        if (*decision) {
            if (wantDebug) log::line(QStringLiteral("%1 break %2").arg(breakBridge->info()->name(), action->description()));
            const auto state = breakBridge->state();
            const qint64 phase = state->currentPhase();
            if (state->tracksAutomaticActions()) {
                // Counted up before the action is started, as its completion may come at once. The
                // count goes down through the queue, and not at all if the break's state is gone
                // by then.
                state->setRunningAutomaticActions(state->runningAutomaticActions() + 1);
                std::weak_ptr<BreakState> weakState = state;
                const auto queue = queue_;
                performManualAction(action, [queue, weakState](std::optional<ActionError>) {
                    queue->async([weakState] {
                        if (const auto s = weakState.lock()) s->setRunningAutomaticActions(s->runningAutomaticActions() - 1);
                    });
                });
            } else {
                performAction(action);
            }
            // Sounds and utterances may take seconds to begin, and a notification waits for a bus that
            // hangs; the break may be over by then.
            const QString actionClass = actionClassOf(*action);
            const auto performer = performerClassForActionClass(actionClass);
            // Only actions started before the end are remembered. One started in phase 5 to 7
            // belongs to the end of the break, and the next pass would wrongly drop it.
            if (performer && phase <= 4 &&
                (actionClass == BreakSoundAction::bridgeClassName() || actionClass == BreakSpeechAction::bridgeClassName() ||
                 actionClass == BreakNotificationAction::bridgeClassName())) {
                // One entry for each identifier: an action handed over again replaces its older
                // entry, so the drop is asked for once.
                std::erase_if(handed_, [&](const Handed& handed) { return handed.actionIdentifier == action->identifier(); });
                handed_.push_back(Handed{breakBridge, action->identifier(), performer, phase >= 2});
            }
        }
        // Run and discarded actions both leave the list, which keeps an action from running again
        // on the next pass before the list is refilled.
        breakBridge->removeRemainingAction(*action);
        if (wantDebug) {
            QStringList left;
            for (const auto& other : breakBridge->remainingActions()) left << other->description();
            log::line(QStringLiteral("removed %1; remaining: (%2)").arg(action->description(), left.join(QStringLiteral(", "))));
        }
    }
    const auto state = breakBridge->state();
    const qint64 phase = state->currentPhase();
    // An ended break keeps its phase while actions remain: one due 60 seconds after the end holds
    // phase 5 until then. Only when none are left does the break return to phase 0 with a full
    // list for its next round. A break awaiting deletion is not refilled.
    if (!state->pendingDeletion() && breakBridge->document()->remainingActions().empty() && phase >= 5 && phase <= 7) {
        state->setCurrentPhase(0);
        breakBridge->resetRemainingActions();
        if (wantDebug) log::line(QStringLiteral("no remaining actions; phase & actions reset"));
    }
}

}  // namespace lumivex
