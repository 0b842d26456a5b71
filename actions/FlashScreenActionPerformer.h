#pragma once

#include "actions/ActionPerformer.h"
#include "actions/ActionsHost.h"
#include "platform/TimerFactory.h"

#include <memory>

namespace lumivex {

// Asks the break helper to flash every screen with the action's options, over the running break's
// session or over one opened for the flash. The completion always comes once: when the helper
// answers, when the connection fails or closes, or after replyTimeout seconds.
class FlashScreenActionPerformer final : public CompletionActionPerformer {
public:
    static constexpr double replyTimeout = 10.0;

    FlashScreenActionPerformer(std::shared_ptr<ActionsHost> host, std::shared_ptr<TimerFactory> timers);

    using CompletionActionPerformer::performAction;
    void performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) override;

    static ActionError prepareError() { return ActionError::action(3, QStringLiteral("Unable to prepare this flash action.")); }
    static ActionError unreachableError() {
        return ActionError::action(3, QStringLiteral("Unable to reach the break window to flash the screen."));
    }

private:
    std::shared_ptr<ActionsHost> host_;
    std::shared_ptr<TimerFactory> timers_;
};

}  // namespace lumivex
