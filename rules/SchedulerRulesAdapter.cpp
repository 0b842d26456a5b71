/*
 * Passes the scheduler's questions on to the rules engine, turning each reason reference into the
 * pointer that the engine takes. Four of the five calls return the engine's answer directly, on
 * the caller's thread. The script question answers later through a callback, which goes through
 * the hop, when one is set, together with the break it was asked for.
 */
#include "rules/SchedulerRulesAdapter.h"

#include "rules/RulesManager.h"

namespace lumivex {

qint64 SchedulerRulesAdapter::deferMinutesForEnvironmentRules(const Break& breakModel,
                                                              const EnvironmentManager& environment,
                                                              std::optional<QString>& reason, bool wantDebug) {
    return rules_->deferMinutesForEnvironmentRules(breakModel, environment, &reason, wantDebug);
}

qint64 SchedulerRulesAdapter::deferMinutesForAppRules(std::optional<QString>& reason, bool wantDebug) {
    return rules_->deferMinutesForAppRules(&reason, wantDebug);
}

void SchedulerRulesAdapter::refreshScriptRuleResults(const std::shared_ptr<BreakBridge>& breakBridge,
                                                     ScriptCompletion completion) {
    // Captures copies of the hop and the bridge instead of this, so a late script answer does not
    // depend on the adapter still existing.
    rules_->evaluateStartScriptRules([hop = hop_, breakBridge, completion = std::move(completion)](
                                         qint64 deferValue, const std::optional<QString>& reason) {
        if (!completion) return;
        // The hop may run its function later, so the inner lambda copies the value and the reason,
        // which is only a reference here.
        if (hop)
            hop(breakBridge, [completion, deferValue, reason] { completion(deferValue, reason); });
        else
            completion(deferValue, reason);
    });
}

bool SchedulerRulesAdapter::idleAllowedForEnvironment(const EnvironmentManager& environment,
                                                      std::optional<QString>& reason, bool wantDebug) {
    return rules_->idleAllowed(environment, &reason, wantDebug);
}

bool SchedulerRulesAdapter::treatAsIdleReasonForEnvironment(const EnvironmentManager& environment,
                                                            std::optional<QString>& reason, bool wantDebug) {
    return rules_->treatAsIdleReason(environment, &reason, wantDebug);
}

}  // namespace lumivex
