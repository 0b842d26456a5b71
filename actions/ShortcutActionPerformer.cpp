/*
 * Checks that a break action is a shortcut action and hands its identifier and input to the
 * shortcuts service; an action of another kind completes at once with the invalid-action error.
 */
#include "actions/ShortcutActionPerformer.h"

#include "model/break/BreakShortcutAction.h"
#include "model/break/ShortcutAction.h"
#include "platform/Log.h"

namespace lumivex {

// No caller waits for the result here, so a failure goes to the log.
void ShortcutActionPerformer::performAction(const std::shared_ptr<BreakAction>& action) {
    performAction(action, [](std::optional<ActionError> error) {
        if (error) log::line(QStringLiteral("Shortcut action failed: %1").arg(error->description));
    });
}

void ShortcutActionPerformer::performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) {
    const auto shortcut = std::dynamic_pointer_cast<BreakShortcutAction>(action);
    if (!shortcut) {
        completion(invalidAction());
        return;
    }
    const auto& model = static_cast<const Break::ShortcutAction&>(*shortcut->action());
    service_->run(model.shortcutIdentifier, model.input, std::move(completion));
}

}  // namespace lumivex
