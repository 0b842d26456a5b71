/*
 * Passes the scheduler's requests on to the actions manager and narrows the manager's types to
 * those of the service interface. Sound is queried and stopped through the class name of the sound
 * action, so both calls concern the same kind of action.
 */
#include "actions/SchedulerActionsAdapter.h"

#include "actions/ActionsManager.h"
#include "model/break/BreakSoundAction.h"

namespace lumivex {

void SchedulerActionsAdapter::performActionsForBreaks(const std::vector<std::shared_ptr<BreakBridge>>& breaks,
                                                      bool wantDebug) {
    manager_->performActionsForBreaks(breaks, wantDebug);
}

void SchedulerActionsAdapter::performManualAction(const std::shared_ptr<BreakAction>& action,
                                                  std::function<void(std::optional<QString> error)> completion) {
    manager_->performManualAction(action, [completion = std::move(completion)](std::optional<ActionError> error) {
        // The caller may pass an empty function; calling it would throw.
        if (!completion) return;
        // Only the error's description crosses this boundary.
        completion(error ? std::optional<QString>(error->description) : std::nullopt);
    });
}

bool SchedulerActionsAdapter::isSoundPlaying() const {
    return manager_->isPerformingActionWithClass(BreakSoundAction::bridgeClassName());
}

void SchedulerActionsAdapter::stopAllSound() { manager_->stopActionWithClass(BreakSoundAction::bridgeClassName()); }

}  // namespace lumivex
