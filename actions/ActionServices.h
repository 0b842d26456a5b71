#pragma once

// What the scheduler asks of the break actions. The actions subsystem implements ActionsService.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class BreakAction;
class BreakBridge;

class ActionsService {
public:
    virtual ~ActionsService() = default;
    // For each break, runs the remaining actions whose stage and offset its phase has reached and
    // takes them off its remaining list.
    virtual void performActionsForBreaks(const std::vector<std::shared_ptr<BreakBridge>>& breaks, bool wantDebug) = 0;
    // Runs one action now; the completion gets the error text, or none, when it is done.
    virtual void performManualAction(const std::shared_ptr<BreakAction>& action,
                                     std::function<void(std::optional<QString> error)> completion) = 0;
    virtual bool isSoundPlaying() const = 0;
    virtual void stopAllSound() = 0;
};

}  // namespace lumivex
