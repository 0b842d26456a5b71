#pragma once

#include "actions/ActionServices.h"

#include <memory>

namespace lumivex {

class ActionsManager;

// Break actions as the scheduler runs them: the pass of every tick, single actions, and the
// sound that the menus can stop.
class SchedulerActionsAdapter final : public ActionsService {
public:
    explicit SchedulerActionsAdapter(std::shared_ptr<ActionsManager> manager) : manager_(std::move(manager)) {}

    void performActionsForBreaks(const std::vector<std::shared_ptr<BreakBridge>>& breaks, bool wantDebug) override;
    void performManualAction(const std::shared_ptr<BreakAction>& action,
                             std::function<void(std::optional<QString> error)> completion) override;
    bool isSoundPlaying() const override;
    void stopAllSound() override;

private:
    std::shared_ptr<ActionsManager> manager_;
};

}  // namespace lumivex
