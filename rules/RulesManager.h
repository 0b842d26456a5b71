#pragma once

#include "activity/EnvironmentManager.h"
#include "model/settings/Rules.h"
#include "platform/ApplicationSource.h"
#include "platform/Clock.h"
#include "platform/EventStore.h"
#include "platform/Screens.h"
#include "platform/WindowList.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class Break;
class RulesScriptHelper;
class SettingsBridge;

// Turns the user's rules into answers for the scheduler: a defer value when a break is due (-1 skip,
// minutes to postpone, -10/-11 for the idle actions, 0 for no matching rule) and whether idle time
// counts as a natural break. Reads the rules afresh on every call. Main thread only.
class RulesManager {
public:
    using Rule = Settings::Rules::Rule;
    // Set to none on entry and to a text on a match; no text is built without one.
    using Reason = std::optional<QString>;
    using StartScriptCompletion = std::function<void(qint64 deferValue, const Reason& reason)>;

    struct Services {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<ApplicationSource> applications;
        std::shared_ptr<WindowList> windows;
        std::shared_ptr<Screens> screens;
        // A fresh view of the calendars for each scan.
        std::function<std::shared_ptr<EventStore>()> openEventStore;
        std::shared_ptr<RulesScriptHelper> scripts;
    };

    // How old a script's remembered answer may be before the idle rules ask for a new one.
    static constexpr double scriptAnswerMaxAge = 10.0;

    RulesManager(std::shared_ptr<SettingsBridge> settings, Services services);

    // ---- What the scheduler asks ----

    // Sleep, screen saver, do-not-disturb, full screen and calendar rules, in that order.
    qint64 deferMinutesForEnvironmentRules(const Break& breakModel, const EnvironmentManager& environment,
                                           Reason* reason, bool wantDebug);
    bool isCalendarBusyForBreak(const Break& breakModel);
    // Front-application rules, then open-application rules.
    qint64 deferMinutesForAppRules(Reason* reason, bool wantDebug);
    // False when an ignore-natural-break rule matches.
    bool idleAllowed(const EnvironmentManager& environment, Reason* reason, bool wantDebug);
    // True when a treat-as-natural-break rule matches.
    bool treatAsIdleReason(const EnvironmentManager& environment, Reason* reason, bool wantDebug);
    bool hasEnabledStartScriptRules() const;
    // Runs the start-script rules' scripts one after another; the completion runs exactly once,
    // on the main thread (at once when there are no such rules).
    void evaluateStartScriptRules(StartScriptCompletion completion);

    // ---- Parts of the evaluation ----

    struct AppRuleMatch {
        std::shared_ptr<Rule> rule;
        std::optional<RunningApplication> application;
    };
    struct CalendarScan {
        std::optional<Date> inProgressEnd;
        std::optional<Date> upcomingStart;
    };

    Settings::Rules::RuleList rules() const;
    Settings::Rules::RuleList enabledRules(Rule::Kind kind, std::optional<Rule::Action> action) const;
    bool isFullscreenAppActive() const;
    std::optional<AppRuleMatch> frontAppRuleMatch(std::optional<Rule::Action> action) const;
    std::optional<AppRuleMatch> openAppRuleMatch(std::optional<Rule::Action> action) const;
    std::shared_ptr<Rule> busyCalendarRule(const Break& breakModel) const;
    bool calendarRuleMatches(const Rule& rule, const Break& breakModel) const;
    CalendarScan scanCalendarEvents(const QString& calendarIdentifier, const QString& filter) const;

    static qint64 deferValue(Rule::Action action);
    static QString actionPhrase(Rule::Action action);
    // "skipped due to sleep rule"
    static QString actionText(Rule::Action action, const QString& subject);
    // A rule matches when its state holds, or, for a conditionIsNot rule, when it does not.
    static bool matches(const Rule& rule, bool state);
    // The running application's texts that a rule's location may equal.
    static QStringList applicationLocation(const RunningApplication& application);
    static std::optional<RunningApplication> applicationMatchingRule(const Rule& rule,
                                                                     const QList<RunningApplication>& applications);
    // The location's last path component without its extension, else the kind word.
    static QString ruleDisplayName(const Rule& rule);
    static bool eventPassesFilter(const CalendarEvent& event, const QString& filter);
    // "being " -> "not being ", "was " -> "wasn't ".
    static QString negated(const QString& phrase);

private:
    enum class IdleQuestion { ignoreIdle, treatAsIdle };
    struct CalendarIdleCache {
        std::optional<Date> minute;
        QString rulesDescription;
        Reason answer;
    };

    bool evaluateIdle(IdleQuestion question, const EnvironmentManager& environment, Reason* reason, bool wantDebug);
    Reason calendarIdleAnswer(Rule::Action action, const QString& prefix, const QString& logMessage, bool wantDebug);
    bool isCalendarBusyNow(const Rule& rule) const;
    // `applications` gives none when there is no front application.
    std::optional<AppRuleMatch> appRuleMatch(
        Rule::State state, std::optional<Rule::Action> action,
        const std::function<std::optional<QList<RunningApplication>>()>& applications) const;
    QString applicationName(const AppRuleMatch& match) const;
    Date startOfMinute(Date date) const;

    std::shared_ptr<SettingsBridge> settings_;
    Services services_;
    CalendarIdleCache idleCalendarCache_;
    CalendarIdleCache treatAsIdleCalendarCache_;
};

}  // namespace lumivex
