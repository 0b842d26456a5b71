/*
 * Judges the user's rules to decide whether a break is skipped or postponed and whether idle time
 * counts as a natural break. The questions start from the enabled rules of a kind, compare a
 * measured state with the rule's condition and stop at the first match, which supplies the answer
 * and the wording of its reason. Break questions return a number, idle questions a yes or no.
 * Start scripts are different: they run one after another and answer through a completion. The
 * state kept between calls here is a pair of calendar answers, one per idle question.
 */
#include "rules/RulesManager.h"

#include "activity/EventFilter.h"
#include "core/CalendarContext.h"
#include "model/break/Break.h"
#include "model/break/State.h"
#include "model/settings/Changes.h"
#include "model/settings/SettingsBridge.h"
#include "platform/Log.h"
#include "rules/FullscreenDetection.h"
#include "rules/RulesScriptHelper.h"

#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace lumivex {
namespace {

using Rule = Settings::Rules::Rule;
using Kind = Rule::Kind;
using Action = Rule::Action;

// One day in seconds, how far ahead calendars are searched.
constexpr double scanSpan = 86400.0;

// Empties a reason left from an earlier question, so that no match also means no reason. Callers
// that want no reason pass null.
void clear(RulesManager::Reason* reason) {
    if (reason) reason->reset();
}

QString kindWord(Kind kind) { return Rule::rawValue(kind); }

// A script rule names its script by file name; reasons name it without the extension.
QString scriptSubject(const QString& location) { return QFileInfo(location).completeBaseName(); }

}  // namespace

RulesManager::RulesManager(std::shared_ptr<SettingsBridge> settings, Services services)
    : settings_(std::move(settings)), services_(std::move(services)) {}

// ---- Shared conventions ----

Settings::Rules::RuleList RulesManager::rules() const { return settings_->document()->rules()->items(); }

// Keeps the order of the user's list, and that order decides which of several matching rules wins.
// Without an action, rules of every action are returned.
Settings::Rules::RuleList RulesManager::enabledRules(Kind kind, std::optional<Action> action) const {
    Settings::Rules::RuleList result;
    for (const auto& rule : rules())
        if (rule->isEnabled && rule->kind == kind && (!action || rule->action == *action)) result.append(rule);
    return result;
}

// Encodes an action as one number: positive values are minutes to postpone, negative ones are
// codes for skipping and the idle actions, and 0 is what callers get when no rule matched. A new
// action needs a case both here and in actionPhrase, or it ends up as 0 with an empty phrase.
qint64 RulesManager::deferValue(Action action) {
    switch (action) {
    case Action::skip: return -1;
    case Action::postpone1Minute: return 1;
    case Action::postpone2Minutes: return 2;
    case Action::postpone5Minutes: return 5;
    case Action::postpone10Minutes: return 10;
    case Action::postpone20Minutes: return 20;
    case Action::postpone30Minutes: return 30;
    case Action::ignoreIdle: return -10;
    case Action::treatAsIdle: return -11;
    }
    return 0;
}

QString RulesManager::actionPhrase(Action action) {
    switch (action) {
    case Action::skip: return QStringLiteral("skipped");
    case Action::postpone1Minute: return QStringLiteral("postponed 1 minute");
    case Action::postpone2Minutes: return QStringLiteral("postponed 2 minutes");
    case Action::postpone5Minutes: return QStringLiteral("postponed 5 minutes");
    case Action::postpone10Minutes: return QStringLiteral("postponed 10 minutes");
    case Action::postpone20Minutes: return QStringLiteral("postponed 20 minutes");
    case Action::postpone30Minutes: return QStringLiteral("postponed 30 minutes");
    case Action::ignoreIdle: return QStringLiteral("ignore natural break");
    case Action::treatAsIdle: return QStringLiteral("treat as natural break");
    }
    return QString();
}

// Gives, for example, "postponed 5 minutes due to focus rule".
QString RulesManager::actionText(Action action, const QString& subject) {
    return actionPhrase(action) + QStringLiteral(" due to ") + subject;
}

// An "is not" condition turns the state around: with the state false, an "is" rule fails and an
// "is not" rule matches.
bool RulesManager::matches(const Rule& rule, bool state) {
    return state != (rule.condition == Rule::Condition::conditionIsNot);
}

// Turns "was open" into "wasn't open" and "being open" into "not being open". It replaces every
// occurrence, so pass the bare phrase before an application's name is added, or a name containing
// "was " would change too.
QString RulesManager::negated(const QString& phrase) {
    QString text = phrase;
    text.replace(QStringLiteral("being "), QStringLiteral("not being "));
    text.replace(QStringLiteral("was "), QStringLiteral("wasn't "));
    return text;
}

// ---- Environment rules ----

qint64 RulesManager::deferMinutesForEnvironmentRules(const Break& breakModel, const EnvironmentManager& environment,
                                                     Reason* reason, bool wantDebug) {
    clear(reason);
    // Shared ending of a match: logs it, fills in the reason if one is wanted and returns the
    // action's number.
    const auto matched = [&](const Rule& rule, const char* logMessage, const char* subject) {
        if (wantDebug) log::line(QString::fromLatin1(logMessage));
        if (reason) *reason = actionText(rule.action, QString::fromLatin1(subject));
        return deferValue(rule.action);
    };
    // Each state is computed once, when the evaluation reaches a step that has rules.
    const struct {
        Kind kind;
        // A function rather than a value, so that building the table measures nothing.
        std::function<bool()> state;
        const char* logMessage;
        const char* subject;
    } steps[] = {
        {Kind::sleep, [&] { return environment.isAsleep() || environment.isScreenOff(); }, "Matched sleep rule",
         "sleep rule"},
        {Kind::screensaver, [&] { return environment.isScreensaver(); }, "Matched screensaver rule", "screensaver rule"},
        {Kind::focus, [&] { return environment.legacyFocused(); }, "Matched focus rule", "focus rule"},
        {Kind::fullscreen, [&] { return isFullscreenAppActive(); }, "Matched fullscreen rule", "fullscreen rule"},
    };
    // The order of the table ranks the kinds: a matching sleep rule wins over a fullscreen rule
    // even if the user listed the fullscreen rule first. Calendar rules come last.
    for (const auto& step : steps) {
        // Actions are not filtered here, so a matching rule with an idle action ends the search as
        // well and returns its -10 or -11.
        const auto candidates = enabledRules(step.kind, std::nullopt);
        if (candidates.isEmpty()) continue;
        const bool state = step.state();
        for (const auto& rule : candidates)
            if (matches(*rule, state)) return matched(*rule, step.logMessage, step.subject);
    }
    // Each calendar rule is judged by its own calendar's events.
    for (const auto& rule : enabledRules(Kind::calendar, std::nullopt))
        if (matches(*rule, calendarRuleMatches(*rule, breakModel)))
            return matched(*rule, "Matched calendar rule", "calendar rule");
    return 0;
}

// Asks whether the frontmost application covers a screen. If a service, the front application or
// the window list is unavailable, the answer is false, the same as not fullscreen.
bool RulesManager::isFullscreenAppActive() const {
    if (!services_.applications || !services_.windows || !services_.screens) return false;
    const auto front = services_.applications->frontApplication();
    if (!front) return false;
    const auto windows = services_.windows->onScreenWindows();
    if (!windows) return false;
    QList<QRectF> screens;
    // Window bounds are compared as floating-point rectangles, so the screens are converted to
    // match.
    for (const auto& screen : services_.screens->screens()) screens.append(QRectF(screen.geometry));
    return FullscreenDetection::isFullscreen(front->processIdentifier, *windows, screens);
}

// ---- Calendar rules ----

bool RulesManager::eventPassesFilter(const CalendarEvent& event, const QString& filter) {
    return EventFilter::accepts(event, filter, EventFilter::Comparison::caseInsensitive);
}

// Sums up the next 24 hours of a calendar in two optional times: when the events running now are
// over, and when the next one starts. Both stay empty if the store or the calendar is not there,
// which callers read as not busy.
RulesManager::CalendarScan RulesManager::scanCalendarEvents(const QString& calendarIdentifier,
                                                            const QString& filter) const {
    CalendarScan scan;
    const Date now = services_.clock->now();
    const auto store = services_.openEventStore ? services_.openEventStore() : nullptr;
    if (!store || !store->calendarWithIdentifier(calendarIdentifier)) return scan;
    for (const auto& event : store->events(calendarIdentifier, now, now.addingTimeInterval(scanSpan))) {
        // All-day events are passed over, since a holiday or birthday entry would otherwise block
        // the whole day.
        if (event.isAllDay || !eventPassesFilter(event, filter)) continue;
        if (event.startDate < now && event.endDate > now) {
            // Keeps the latest end: with running events until 10:00 and 10:30, the result is
            // 10:30.
            if (!scan.inProgressEnd || *scan.inProgressEnd < event.endDate) scan.inProgressEnd = event.endDate;
        } else if (event.startDate > now && !scan.upcomingStart) {
            // Stopping at the first upcoming event relies on the store listing events by start
            // time; otherwise a running event or an earlier start further down the list would be
            // missed.
            scan.upcomingStart = event.startDate;
            break;
        }
    }
    return scan;
}

// Compares the calendar with the time the break would take up, from its due time to its end, not
// with the present moment.
bool RulesManager::calendarRuleMatches(const Rule& rule, const Break& breakModel) const {
    // An empty location means that no calendar was chosen.
    if (rule.location.isEmpty()) return false;
    const auto scan = scanCalendarEvents(rule.location, rule.filter);
    const Date due = breakModel.state()->dates()->nextDue;
    const Date end = due.addingTimeInterval(breakModel.durationTimeInterval());
    // For a 5-minute break due at 10:00, an event running until 10:10 clashes, and so does one
    // starting at 10:03, because the break ends at 10:05. An event starting at 10:05 does not,
    // since touching is not overlapping.
    return (scan.inProgressEnd && due < *scan.inProgressEnd) || (scan.upcomingStart && end > *scan.upcomingStart);
}

// Returns the first enabled calendar rule whose events overlap the break. It looks at the overlap
// itself and does not consult the rule's condition.
std::shared_ptr<Rule> RulesManager::busyCalendarRule(const Break& breakModel) const {
    for (const auto& rule : enabledRules(Kind::calendar, std::nullopt))
        if (!rule->location.isEmpty() && calendarRuleMatches(*rule, breakModel)) return rule;
    return nullptr;
}

bool RulesManager::isCalendarBusyForBreak(const Break& breakModel) { return busyCalendarRule(breakModel) != nullptr; }

// Considers just the events running at this moment, which suits the idle rules;
// calendarRuleMatches covers a break's planned time.
bool RulesManager::isCalendarBusyNow(const Rule& rule) const {
    return scanCalendarEvents(rule.location, rule.filter).inProgressEnd.has_value();
}

// ---- Application rules ----

QStringList RulesManager::applicationLocation(const RunningApplication& application) {
    QStringList texts;
    if (application.executablePath && !application.executablePath->isEmpty()) {
        texts.append(*application.executablePath);
        texts.append(QUrl::fromLocalFile(*application.executablePath).toString());
    }
    texts.removeDuplicates();
    return texts;
}

std::optional<RunningApplication> RulesManager::applicationMatchingRule(
    const Rule& rule, const QList<RunningApplication>& applications) {
    QString target = rule.location;
    // The comparison is on whole strings, so a trailing slash in the rule would prevent a match.
    if (target.endsWith(QLatin1Char('/'))) target.chop(1);
    for (const auto& application : applications)
        if (applicationLocation(application).contains(target)) return application;
    return std::nullopt;
}

QString RulesManager::ruleDisplayName(const Rule& rule) {
    const QUrl url(rule.location);
    QString path = url.isValid() ? url.path() : QString();
    // With the slash left on, QFileInfo would see an empty file name.
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    const QString name = QFileInfo(path).completeBaseName();
    return name.isEmpty() ? kindWord(rule.kind) : name;
}

std::optional<RulesManager::AppRuleMatch> RulesManager::appRuleMatch(
    Rule::State state, std::optional<Action> action,
    const std::function<std::optional<QList<RunningApplication>>()>& applications) const {
    // The applications are asked for only when a rule needs them (the list walks every process).
    std::optional<std::optional<QList<RunningApplication>>> list;
    for (const auto& rule : enabledRules(Kind::app, action)) {
        if (rule->state != state) continue;
        // The outer optional tells whether the list was asked for yet, the inner one whether it
        // could be had. A failed request is therefore not confused with one not made.
        if (!list) list = applications();
        // Without a list nothing can be judged. Treating it as empty would make every "is not"
        // rule match.
        if (!*list) return std::nullopt;
        const auto application = applicationMatchingRule(*rule, **list);
        // A matching "is not" rule usually carries no application, since its match means that none
        // was found.
        if (matches(*rule, application.has_value())) return AppRuleMatch{rule, application};
    }
    return std::nullopt;
}

// Offers the front application as a list of one, so an "is not" rule matches when some other
// application is in front. With no front application, no front rule matches.
std::optional<RulesManager::AppRuleMatch> RulesManager::frontAppRuleMatch(std::optional<Action> action) const {
    return appRuleMatch(Rule::State::front, action, [this]() -> std::optional<QList<RunningApplication>> {
        const auto front = services_.applications ? services_.applications->frontApplication() : std::nullopt;
        if (!front) return std::nullopt;
        return QList<RunningApplication>{*front};
    });
}

std::optional<RulesManager::AppRuleMatch> RulesManager::openAppRuleMatch(std::optional<Action> action) const {
    return appRuleMatch(Rule::State::open, action, [this]() -> std::optional<QList<RunningApplication>> {
        if (!services_.applications) return std::nullopt;
        return services_.applications->runningApplications();
    });
}

// Prefers the running application's own name. Matches without an application, as with "is not"
// rules, take their name from the rule's location.
QString RulesManager::applicationName(const AppRuleMatch& match) const {
    if (match.application && !match.application->localizedName.isEmpty()) return match.application->localizedName;
    return ruleDisplayName(*match.rule);
}

qint64 RulesManager::deferMinutesForAppRules(Reason* reason, bool wantDebug) {
    clear(reason);
    // Rules about the front application are all tried before those about open ones, whatever their
    // order in the user's list.
    auto match = frontAppRuleMatch(std::nullopt);
    QString phrase = QStringLiteral("was frontmost");
    QString logFormat = QStringLiteral("Matches front app rule: %1");
    if (!match) {
        match = openAppRuleMatch(std::nullopt);
        phrase = QStringLiteral("was open");
        logFormat = QStringLiteral("matches open app rule: %1");
    }
    if (!match) return 0;
    const QString name = applicationName(*match);
    if (wantDebug) log::line(logFormat.arg(name));
    if (reason) {
        // Negated before the name is added, giving for example "skipped due to vlc wasn't open".
        if (match->rule->condition == Rule::Condition::conditionIsNot) phrase = negated(phrase);
        *reason = actionText(match->rule->action, name + QLatin1Char(' ') + phrase);
    }
    return deferValue(match->rule->action);
}

// ---- Idle rules ----

bool RulesManager::idleAllowed(const EnvironmentManager& environment, Reason* reason, bool wantDebug) {
    // The question is turned around: a matching ignoreIdle rule means that idle time must not
    // count. The reason is therefore filled in when the result is false.
    return !evaluateIdle(IdleQuestion::ignoreIdle, environment, reason, wantDebug);
}

bool RulesManager::treatAsIdleReason(const EnvironmentManager& environment, Reason* reason, bool wantDebug) {
    clear(reason);
    bool any = false;
    // Checks for a rule with this action first, so users without one pay nothing for looking up
    // applications, screens or calendars.
    for (const auto& rule : rules()) any = any || (rule->isEnabled && rule->action == Action::treatAsIdle);
    if (!any) return false;
    return evaluateIdle(IdleQuestion::treatAsIdle, environment, reason, wantDebug);
}

// Whether a rule of the question's action matched.
bool RulesManager::evaluateIdle(IdleQuestion question, const EnvironmentManager& environment, Reason* reason,
                                bool wantDebug) {
    // From here the sources are tried in a fixed order: front application, open applications,
    // environment, scripts, calendars. The first match returns, so later sources are not asked at
    // all.
    clear(reason);
    const bool ignore = question == IdleQuestion::ignoreIdle;
    const Action action = ignore ? Action::ignoreIdle : Action::treatAsIdle;
    const QString prefix = ignore ? QStringLiteral("not natural break due to ") : QStringLiteral("natural break due to ");
    const QString ruleWord = ignore ? QStringLiteral("idle") : QStringLiteral("treat-as-idle");
    // Returns true so that the places below can report a match and leave in one statement.
    const auto matched = [&](const QString& logLine, const QString& subject) {
        if (wantDebug) log::line(logLine);
        if (reason) *reason = prefix + subject;
        return true;
    };

    // Applications: front, then open.
    const auto appMatched = [&](const AppRuleMatch& match, const char* which, const char* phrase) {
        const QString name = applicationName(match);
        QString text = QString::fromLatin1(phrase);
        if (match.rule->condition == Rule::Condition::conditionIsNot) text = negated(text);
        return matched(QStringLiteral("Matches %1 app %2 rule: %3").arg(QLatin1String(which), ruleWord, name),
                       name + QLatin1Char(' ') + text);
    };
    if (const auto front = frontAppRuleMatch(action)) return appMatched(*front, "front", "being frontmost");
    if (const auto open = openAppRuleMatch(action)) return appMatched(*open, "open", "being open");

    // Environment: each state once per step.
    const struct {
        Kind kind;
        std::function<bool()> state;
    } environmentSteps[] = {
        {Kind::focus, [&] { return environment.legacyFocused(); }},
        {Kind::fullscreen, [&] { return isFullscreenAppActive(); }},
        {Kind::screensaver, [&] { return environment.isScreensaver(); }},
        {Kind::sleep, [&] { return environment.isAsleep() || environment.isScreenOff(); }},
    };
    // Every match here gives the same yes, so the order of the steps decides just which rule the
    // reason names.
    for (const auto& step : environmentSteps) {
        // Filtered by action, unlike the break question, because the two idle questions must not
        // answer for each other.
        const auto candidates = enabledRules(step.kind, action);
        if (candidates.isEmpty()) continue;
        const bool state = step.state();
        for (const auto& rule : candidates) {
            if (!matches(*rule, state)) continue;
            const QString word = kindWord(step.kind);
            return matched(QStringLiteral("Matched %1 %2 rule").arg(word, ruleWord), word + QStringLiteral(" rule"));
        }
    }

    // Scripts: the remembered answers, never waiting for a run.
    if (services_.scripts) {
        for (const auto& rule : enabledRules(Kind::script, action)) {
            // A rule whose script has no remembered answer is passed over, so an "is not" rule
            // does not match merely because nothing is known yet.
            const auto answer = services_.scripts->cachedResult(rule->location, wantDebug, scriptAnswerMaxAge);
            if (!answer || !matches(*rule, *answer)) continue;
            return matched(QStringLiteral("Matched script %1 rule").arg(ruleWord), scriptSubject(rule->location));
        }
    }

    // Calendars: one answer per minute while the rules stay the same.
    const auto answer = calendarIdleAnswer(action, prefix, QStringLiteral("Matched calendar %1 rule").arg(ruleWord),
                                           wantDebug);
    if (!answer) return false;
    if (reason) *reason = answer;
    return true;
}

// Rounds down to a full minute of local time: with an offset of 3600, 125 becomes 3725, then 3720,
// and returns as 120. Using floor keeps times before the reference date rounding down too, where
// truncation would round up.
Date RulesManager::startOfMinute(Date date) const {
    const double offset = CalendarContext::current().offsetFromUtc(date);
    const double local = date.timeIntervalSinceReferenceDate() + offset;
    return Date(std::floor(local / 60.0) * 60.0 - offset);
}

RulesManager::Reason RulesManager::calendarIdleAnswer(Action action, const QString& prefix, const QString& logMessage,
                                                      bool wantDebug) {
    const auto candidates = enabledRules(Kind::calendar, action);
    if (candidates.isEmpty()) return std::nullopt;
    // Each question has its own slot; with a shared one, alternating questions would overwrite
    // each other's answer and scan the calendars every time.
    auto& cache = action == Action::ignoreIdle ? idleCalendarCache_ : treatAsIdleCalendarCache_;
    const Date minute = startOfMinute(services_.clock->now());
    // The description of the whole rule list serves as the key, so an edit that shows in it takes
    // effect at once and not at the next minute.
    const QString description = settings_->document()->rules()->description();
    // An empty answer is remembered as well, so minutes without a match are just as cheap. A
    // change in the calendar itself shows from the next minute on.
    if (cache.minute == minute && cache.rulesDescription == description) return cache.answer;

    Reason answer;
    for (const auto& rule : candidates) {
        // Without this, an "is not" rule with no calendar chosen would match all the time.
        if (rule->location.isEmpty()) continue;
        if (!matches(*rule, isCalendarBusyNow(*rule))) continue;
        if (wantDebug) log::line(logMessage);
        answer = prefix + QStringLiteral("calendar rule");
        break;
    }
    cache = {minute, description, answer};
    return answer;
}

// ---- Start-script rules ----

bool RulesManager::hasEnabledStartScriptRules() const {
    // Relies on the order of the Action enumeration: skip and the postponing actions have to come
    // before ignoreIdle, and treatAsIdle must not.
    for (const auto& rule : enabledRules(Kind::script, std::nullopt))
        if (rule->action < Action::ignoreIdle) return true;
    return false;
}

// Runs the scripts of the skipping and postponing rules one at a time until one matches, then
// calls the completion with that rule's number and reason, or with 0 and no reason if none does.
// Nothing here captures the manager, so a run under way does not depend on it.
void RulesManager::evaluateStartScriptRules(StartScriptCompletion completion) {
    struct Evaluation {
        Settings::Rules::RuleList rules;
        // Index of the next rule to run, not of the one whose answer is awaited.
        qsizetype position = 0;
        bool wantDebug = false;
        StartScriptCompletion completion;
        // Held here so that the helper lives as long as the evaluation does.
        std::shared_ptr<RulesScriptHelper> scripts;
        std::function<void()> next;
    };
    auto evaluation = std::make_shared<Evaluation>();
    // The selection is made once; rules added to the list or removed from it during the run do not
    // change which scripts are run.
    for (const auto& rule : enabledRules(Kind::script, std::nullopt))
        if (rule->action < Action::ignoreIdle) evaluation->rules.append(rule);
    evaluation->wantDebug = settings_->document()->changes()->logChanges();
    evaluation->completion = std::move(completion);
    evaluation->scripts = services_.scripts;

    // With nothing to run, the completion is called before this method returns, so callers must be
    // ready for an immediate answer.
    if (evaluation->rules.isEmpty() || !evaluation->scripts) {
        evaluation->completion(0, std::nullopt);
        return;
    }
    // The evaluation owns its rules and position; `next` holds only a weak reference to it, and each
    // run's completion keeps it alive until the answer comes.
    std::weak_ptr<Evaluation> weak = evaluation;
    // A strong reference would make the evaluation own itself through next, and it would never be
    // freed.
    evaluation->next = [weak] {
        const auto self = weak.lock();
        if (!self) return;
        if (self->position >= self->rules.size()) {
            self->completion(0, std::nullopt);
            return;
        }
        // The position moves on before the script starts, so an answer that arrives during
        // runScript itself already finds the next rule.
        const auto rule = self->rules[self->position++];
        self->scripts->runScript(rule->location, self->wantDebug, [self, rule](std::optional<bool> answer) {
            // No answer is treated as no match under either condition, and the next rule gets its
            // turn.
            if (answer && matches(*rule, *answer)) {
                self->completion(deferValue(rule->action), actionText(rule->action, scriptSubject(rule->location)));
                return;
            }
            self->next();
        });
    };
    // The local pointer keeps the evaluation alive for this first step; after that, the completion
    // handed to runScript does.
    evaluation->next();
}

}  // namespace lumivex
