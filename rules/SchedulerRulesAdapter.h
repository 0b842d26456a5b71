/*
 * Puts a shared rules engine behind the interface that the scheduler knows, so the scheduler needs
 * no knowledge of the engine's own class. The adapter keeps no rule state: it holds the engine and
 * an optional hop, and the hop matters only for script results.
 */
#pragma once

#include "rules/RulesServices.h"

#include <memory>

namespace lumivex {

class RulesManager;

// The rules engine as the scheduler asks it.
class SchedulerRulesAdapter final : public RulesService {
public:
    // Runs a script-rule completion on the main thread with the break as the scheduler's boundary.
    using BoundaryHop = std::function<void(const std::shared_ptr<BreakBridge>&, std::function<void()>)>;

    // The engine must not be null, because the calls use it without a check. Without a hop, script
    // results go straight to the completion on the thread that the engine reports from.
    explicit SchedulerRulesAdapter(std::shared_ptr<RulesManager> rules, BoundaryHop hop = {})
        : rules_(std::move(rules)), hop_(std::move(hop)) {}

    const std::shared_ptr<RulesManager>& rules() const { return rules_; }

    qint64 deferMinutesForEnvironmentRules(const Break& breakModel, const EnvironmentManager& environment,
                                           std::optional<QString>& reason, bool wantDebug) override;
    qint64 deferMinutesForAppRules(std::optional<QString>& reason, bool wantDebug) override;
    void refreshScriptRuleResults(const std::shared_ptr<BreakBridge>& breakBridge,
                                  ScriptCompletion completion) override;
    bool idleAllowedForEnvironment(const EnvironmentManager& environment, std::optional<QString>& reason,
                                   bool wantDebug) override;
    bool treatAsIdleReasonForEnvironment(const EnvironmentManager& environment, std::optional<QString>& reason,
                                         bool wantDebug) override;

private:
    std::shared_ptr<RulesManager> rules_;
    // May be empty. Each script evaluation takes its own copy.
    BoundaryHop hop_;
};

}  // namespace lumivex
