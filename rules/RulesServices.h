#pragma once

// What the scheduler asks of the rules. The rules subsystem implements RulesService over the
// settings; the scheduler makes one at start-up through the factory it is given.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class Break;
class BreakBridge;
class EnvironmentManager;

// Defer values: 0 start; 1, 2, 5, 10, 20, 30 postpone minutes; -1 skip; -10 ignore idle and
// -11 treat as idle (both count as a skip where a start is decided).
class RulesService {
public:
    using ScriptCompletion = std::function<void(qint64 deferMinutes, std::optional<QString> reason)>;

    virtual ~RulesService() = default;

    // The first enabled sleep, screen-saver, focus, full-screen or calendar rule that matches now.
    virtual qint64 deferMinutesForEnvironmentRules(const Break& breakModel, const EnvironmentManager& environment,
                                                   std::optional<QString>& reason, bool wantDebug) = 0;
    // The first enabled rule that matches the program in front or the open programs.
    virtual qint64 deferMinutesForAppRules(std::optional<QString>& reason, bool wantDebug) = 0;
    // Runs the enabled script rules that skip or postpone, one after another, then calls the
    // completion on the main thread (at once with 0 when there are none).
    virtual void refreshScriptRuleResults(const std::shared_ptr<BreakBridge>& breakBridge,
                                          ScriptCompletion completion) = 0;
    // False when an ignore-natural-break rule matches; the reason begins "not natural break due to ".
    virtual bool idleAllowedForEnvironment(const EnvironmentManager& environment, std::optional<QString>& reason,
                                           bool wantDebug) = 0;
    // True when a treat-as-natural-break rule matches; the reason begins "natural break due to ".
    virtual bool treatAsIdleReasonForEnvironment(const EnvironmentManager& environment,
                                                 std::optional<QString>& reason, bool wantDebug) = 0;
};

}  // namespace lumivex
