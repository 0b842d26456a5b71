// Start requests, their rule checks and the opening of a break's session.
#include "scheduler/SchedulerSessions.h"

#include "scheduler/SchedulerCycle.h"

#include "model/break/BreakBridge.h"
#include "model/break/BreakWord.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/ipc/HelperConnection.h"
#include "model/settings/Rule.h"
#include "model/settings/Rules.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsBridge.h"
#include "platform/Log.h"
#include "scheduler/HelperConnector.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerDueDates.h"
#include "scheduler/SchedulerHelperSession.h"
#include "scheduler/SchedulerIntegration.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerText.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

using Kind = Break::Schedule::Kind;
using Phase = Break::State::Phase;

// The rules' answers that only say how idle time counts: they defer no start.
bool isIdleOnlyAnswer(qint64 minutes) { return minutes == -10 || minutes == -11; }

}  // namespace

// self_ is a shared cell holding this object's address. Delayed callbacks keep a weak pointer to
// the cell and test both that it can be locked and that the address in it is not null before they
// use the object.
SchedulerSessions::SchedulerSessions(std::shared_ptr<HelperConnector> connector)
    : connector_(std::move(connector)), self_(std::make_shared<SchedulerSessions*>(this)) {}

// Nulling the address is needed besides freeing the cell: a callback that has already locked the
// cell keeps it alive, so a successful lock alone does not prove that this object still exists.
SchedulerSessions::~SchedulerSessions() { *self_ = nullptr; }

// requestStart checks this before anything else. The methods further down the start path use
// scheduler_ without a check, so a new entry point has to check for itself, as endStaleBreak does.
bool SchedulerSessions::attached(const char* operation) const {
    if (scheduler_) return true;
    log::error(QStringLiteral("Break start: %1 before the scheduler was attached").arg(QLatin1String(operation)));
    return false;
}

void SchedulerSessions::logLine(const QString& line) { scheduler_->integration().logLine(line); }

// ---- Start request ----

bool SchedulerSessions::isReachingBreakWindow() const { return session_ && session_->isConnecting(); }

// Cheap refusals come first, then the rules that answer at once (canStartBreak), then the script
// rules, which answer later through finishRuleEvaluation. Both ways meet in startBreak. The early
// refusals leave the due date alone, so a break that was due stays due and can be asked for again.
void SchedulerSessions::requestStart(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview) {
    if (!breakModel || !attached("requestStart")) return;
    if (!canStartWithSchedule(*breakModel, isManual, isPreview)) return;
    auto& lifecycle = scheduler_->lifecycle();
    const bool logging = scheduler_->logChanges();
    const QString name = breakModel->info()->name();
    // One evaluation runs at a time for all breaks, because the lifecycle has room for one pending
    // record. A second request would overwrite the identifier, and the first answer would then be
    // dropped as unknown.
    if (lifecycle.pendingRuleEvaluationIdentifier) {
        if (logging)
            logLine(QStringLiteral("Ignoring start request for %1 while still evaluating rules for %2")
                        .arg(name, lifecycle.pendingRuleEvaluationBreakIdentifier.value_or(QString())));
        return;
    }
    // The break being connected to its window is neither running nor gone: wait for the outcome.
    if (session_ && session_->isConnecting()) {
        if (logging)
            logLine(QStringLiteral("Ignoring start request for %1 while still reaching the break window").arg(name));
        return;
    }
    if (logging)
        logLine(QStringLiteral("%1 due now (%2)")
                    .arg(withBreakWord(name), isManual ? QStringLiteral("manually") : QStringLiteral("scheduled")));

    std::optional<QString> reason;
    const qint64 minutes = canStartBreak(*breakModel, isManual, reason);
    const auto& state = *breakModel->state();
    // A scheduled break that is paused or disabled goes on even with 0 minutes and without running
    // scripts: startBreak tests both states itself, so a script's answer would be wasted. A manual
    // request ignores the pause.
    if (!isManual && (state.dates()->pausedUntil > scheduler_->now() || !state.isEnabled())) {
        startBreak(static_cast<double>(minutes), breakModel, isManual, isPreview, reason);
        return;
    }
    // Any answer but 0 already decides against starting now, such as -1 for another break or 15
    // for a rule's delay, so no script is run for it.
    if (minutes != 0) {
        startBreak(static_cast<double>(minutes), breakModel, isManual, isPreview, reason);
        return;
    }

    const auto& rules = scheduler_->rulesManager();
    bool scriptsFirst = false;
    // The `<` relies on the order of the Action enumerators: a script rule holds up the start if
    // its action comes before ignoreIdle. Moving or adding enumerators changes which scripts are
    // waited for. Without such a rule the break starts within this call.
    if (rules)
        for (const auto& rule : scheduler_->settings()->document()->rules()->items())
            if (rule->isEnabled && rule->kind == Settings::Rules::Rule::Kind::script &&
                rule->action < Settings::Rules::Rule::Action::ignoreIdle)
                scriptsFirst = true;
    if (!scriptsFirst) {
        startBreak(0, breakModel, isManual, isPreview, std::nullopt);
        return;
    }

    // The identifier, the break's identifier and its due date are noted together, so that
    // finishRuleEvaluation can tell whether the answer still belongs to this request and whether
    // the break was rescheduled while the scripts ran.
    const QUuid evaluation = scheduler_->services().uuids->make();
    lifecycle.pendingRuleEvaluationIdentifier = evaluation;
    lifecycle.pendingRuleEvaluationBreakIdentifier = breakModel->info()->identifier();
    lifecycle.pendingRuleEvaluationDueDate = state.dates()->nextDue;
    // Taken from the uptime clock, so a change of the wall clock does not alter the measured age
    // of the answer.
    const double requested = scheduler_->services().clock->uptime();
    if (!isPreview) breakModel->state()->setStatusString(QStringLiteral("evaluating rules"));
    scheduler_->integration().updateStatusItem();
    const auto bridge = scheduler_->bridgeBreakForBreak(breakModel);
    std::weak_ptr<SchedulerSessions*> self = self_;
    // The lambda holds breakModel by shared pointer, so the break outlives a slow script even if
    // it leaves the scheduler's list meanwhile; this object is held weakly. The answer is passed
    // through performOnMainActor before any scheduler state is touched.
    rules->refreshScriptRuleResults(bridge, [self, bridge, evaluation, breakModel, isManual, isPreview, logging,
                                             requested](qint64 scriptMinutes, std::optional<QString> scriptReason) {
        const auto alive = self.lock();
        if (!alive || !*alive) return;
        SchedulerSessions* sessions = *alive;
        sessions->scheduler_->integration().performOnMainActor(bridge, [=] {
            sessions->finishRuleEvaluation(evaluation, breakModel, isManual, isPreview, logging, requested,
                                           scriptMinutes, scriptReason);
        });
    });
}

// Asked in requestStart and again in startBreak, since the break may change while scripts run. The
// order of the tests matters: a disabled break of kind every passes, so that startBreak can move
// it on to its next due date, while other disabled kinds are refused unless previewed. Kind
// manually needs a manual request or a preview.
bool SchedulerSessions::canStartWithSchedule(const Break& breakModel, bool isManual, bool isPreview) const {
    const auto& schedule = *breakModel.schedule();
    // Ranges out of order (a file edited by hand) are read in order; only numbers that are no
    // length at all keep the break from starting.
    if (schedule.randomRangesError() == Break::Schedule::invalidRangesMessage) return false;
    if (breakModel.state()->pendingDeletion()) return false;
    if (isPreview) return true;
    if (schedule.kind() == Kind::every) return true;
    if (!breakModel.state()->isEnabled()) return false;
    if (isManual) return true;
    return schedule.kind() != Kind::manually;
}

// Returns 0 when the break may start, -1 when another break or live session is in the way,
// otherwise the rule's own answer. Environment rules are asked for scheduled starts only, app
// rules only while the result is still 0. It changes nothing in the break, so finishRuleEvaluation
// can call it a second time.
qint64 SchedulerSessions::canStartBreak(const Break& breakModel, bool isManual, std::optional<QString>& reason) {
    reason.reset();
    auto& lifecycle = scheduler_->lifecycle();
    const bool logging = scheduler_->logChanges();
    qint64 minutes = 0;
    // A session that has ended is only kept a moment for its connection to close: it holds no break.
    const bool sessionLive = session_ && !session_->isStopped();
    if (lifecycle.currentBreak() || sessionLive) {
        minutes = -1;
        reason = QStringLiteral("skipped, in another break");
    } else if (const auto& rules = scheduler_->rulesManager()) {
        if (!isManual) {
            std::optional<QString> environmentReason;
            const qint64 environment = rules->deferMinutesForEnvironmentRules(
                breakModel, scheduler_->environmentManager(), environmentReason, logging);
            // Idle-only answers count as 0 here and let the app rules speak: with -10 from the
            // environment rules and 15 from the app rules the result is 15.
            if (environment != 0 && !isIdleOnlyAnswer(environment)) {
                minutes = environment;
                // An empty text is not passed on: with no reason set, deferral can fall back to
                // its own wording.
                if (environmentReason && !environmentReason->isEmpty()) reason = environmentReason;
            }
        }
        if (minutes == 0) {
            std::optional<QString> appReason;
            const qint64 app = rules->deferMinutesForAppRules(appReason, logging);
            if (app != 0 && !isIdleOnlyAnswer(app)) {
                minutes = app;
                reason = appReason;
            }
        }
    }
    if (logging) {
        QString state = QStringLiteral("not in a break");
        if (lifecycle.currentBreak())
            state = QStringLiteral("having the ") + lifecycle.currentBreak()->info()->name() + QStringLiteral(" break");
        else if (sessionLive)
            state = QStringLiteral("finishing a break session");
        logLine(QStringLiteral("we can %1start %2 now: we are %3; defer minutes: %4")
                    .arg(minutes != 0 ? QStringLiteral("not ") : QString(),
                         isManual ? QStringLiteral("manually") : QStringLiteral("as scheduled"), state,
                         text::numberObject(static_cast<double>(minutes))));
    }
    return minutes;
}

void SchedulerSessions::finishRuleEvaluation(const QUuid& evaluation, const std::shared_ptr<Break>& breakModel,
                                             bool isManual, bool isPreview, bool logging, double requestUptime,
                                             qint64 scriptMinutes, const std::optional<QString>& scriptReason) {
    auto& lifecycle = scheduler_->lifecycle();
    // With another identifier pending, or none, the record is not this answer's to clear, so it is
    // left as it is.
    if (lifecycle.pendingRuleEvaluationIdentifier != evaluation) return;
    // The record is cleared before anything is decided, so each way out of this method lets the
    // next start request through. If it stayed set, requestStart would turn away every later
    // request.
    const auto notedBreak = std::exchange(lifecycle.pendingRuleEvaluationBreakIdentifier, std::nullopt);
    const auto notedDue = std::exchange(lifecycle.pendingRuleEvaluationDueDate, std::nullopt);
    lifecycle.pendingRuleEvaluationIdentifier.reset();

    const QString identifier = breakModel->info()->identifier();
    // An answer for a due date that has moved is dropped: if the break was due at 10:00 and was
    // rescheduled to 10:30 while the script ran, it must not start on the answer given for 10:00.
    bool stale = !notedBreak || *notedBreak != identifier || notedDue != breakModel->state()->dates()->nextDue;
    // The lookup compares the object as well as the identifier, so a break that was replaced by a
    // new object with the same identifier counts as stale. Previews skip it and need not be in the
    // scheduler's list.
    if (!stale && !isPreview) {
        const auto& breaks = scheduler_->breakModels();
        const auto found = std::find_if(breaks.begin(), breaks.end(),
                                        [&](const auto& candidate) { return candidate->info()->identifier() == identifier; });
        stale = found == breaks.end() || *found != breakModel;
    }
    if (stale) {
        if (logging) logLine(QStringLiteral("Ignoring stale rule evaluation for %1").arg(breakModel->info()->name()));
        scheduler_->integration().updateStatusItem();
        return;
    }
    qint64 minutes = scriptMinutes;
    std::optional<QString> reason = scriptReason;
    // After a slow script the earlier answers of the other rules are old, so they are asked again.
    // A result other than 0 replaces the script's: if another break began meanwhile, a script's 0
    // becomes -1. A 0 leaves the script's answer standing.
    if (scheduler_->services().clock->uptime() - requestUptime >= freshRuleAnswerSeconds) {
        std::optional<QString> againReason;
        const qint64 again = canStartBreak(*breakModel, isManual, againReason);
        if (again != 0) {
            minutes = again;
            reason = againReason;
        }
    }
    startBreak(static_cast<double>(minutes), breakModel, isManual, isPreview, reason);
}

// ---- Start decision ----

void SchedulerSessions::startBreak(double deferMinutes, const std::shared_ptr<Break>& breakModel, bool isManual,
                                   bool isPreview, const std::optional<QString>& reason) {
    // The last decision before a session: each path ends in startProper, deferral, a calendar
    // reset or a mere refresh of the status item.
    auto& integration = scheduler_->integration();
    // Checked again because the break may have been disabled or marked for deletion since
    // requestStart, while scripts were running.
    if (!canStartWithSchedule(*breakModel, isManual, isPreview)) {
        integration.updateStatusItem();
        return;
    }
    // A manual request passes by the pause, calendar and mouse checks below; only the rules'
    // answer can hold it back.
    if (isManual) {
        if (deferMinutes == 0) return startProper(breakModel, isManual, isPreview);
        // A refused preview refreshes the status item and stops, because deferral would write to
        // the break's status or due date.
        if (isPreview) return integration.updateStatusItem();
        return deferral(breakModel, deferMinutes, reason);
    }
    const auto& state = *breakModel->state();
    if (state.dates()->pausedUntil > scheduler_->now()) {
        if (isPreview && deferMinutes != 0) return integration.updateStatusItem();
        return deferral(breakModel, deferMinutes, reason);
    }
    if (isPreview && deferMinutes != 0) return integration.updateStatusItem();
    // A disabled break of kind every arrives here with 0 minutes, and deferral then treats it as
    // skipped.
    if (deferMinutes != 0 || !state.isEnabled()) return deferral(breakModel, deferMinutes, reason);
    if (isPreview) return startProper(breakModel, isManual, isPreview);
    const auto& calendar = scheduler_->services().calendar;
    // A missing calendar service counts as a refusal. The break is reset instead of deferred,
    // since its times come from the calendar and not from an interval.
    if (breakModel->isCalendarBased() && !(calendar && calendar->canStartScheduledBreak(*breakModel))) {
        scheduler_->dueDates().resetBreak(breakModel, QStringLiteral("calendar schedule unavailable"));
        return;
    }
    // The due date is left alone, so the break stays due and the next request tries again once the
    // mouse is idle.
    if (scheduler_->lifecycle().isMouseBusy()) {
        breakModel->state()->setStatusString(QStringLiteral("ready"));
        if (scheduler_->logChanges())
            logLine(QStringLiteral("Delaying the %1 while a mouse button is pressed or shortly after release")
                        .arg(withBreakWord(breakModel->info()->name())));
        integration.updateStatusItem();
        return;
    }
    startProper(breakModel, isManual, isPreview);
}

// Turns a refusal into a waiting status or a new due date. Breaks of kind once or manually keep
// their due date and only show why they wait. For the other kinds a positive answer postpones,
// while 0 and negative answers, such as -1 for another break, skip.
void SchedulerSessions::deferral(const std::shared_ptr<Break>& breakModel, double deferMinutes,
                                 const std::optional<QString>& reason) {
    const Kind kind = breakModel->schedule()->kind();
    const QString name = breakModel->info()->name();
    if (kind == Kind::once || kind == Kind::manually) {
        breakModel->state()->setStatusString(reason.value_or(QStringLiteral("waiting to start")));
        scheduler_->integration().updateStatusItem();
        return;
    }
    if (deferMinutes > 0) {
        if (scheduler_->logChanges())
            logLine(QStringLiteral("Postponing the %1 by %2 minutes for app rule")
                        .arg(withBreakWord(name), text::numberObject(deferMinutes)));
        // Rules answer in minutes and due dates take seconds: 15 minutes are passed on as 900.
        scheduler_->dueDates().setNextDueDate(breakModel, true, false, reason, deferMinutes * 60.0);
        return;
    }
    if (scheduler_->logChanges())
        logLine(QStringLiteral("Skipping the %1, as not wanted, the break is paused, disabled, currently in a "
                               "break, or not ready")
                    .arg(withBreakWord(name)));
    // frequencySentinel stands in the place of the seconds, as there is no delay from a rule to
    // pass on.
    scheduler_->dueDates().setNextDueDate(breakModel, false, false, reason, SchedulerDueDates::frequencySentinel);
}

// ---- Session opening ----

double SchedulerSessions::durationForNewSession(const Break& breakModel, bool isPreview) {
    // The result is in seconds. Exactly 0 has a meaning of its own: startProper then runs the
    // break without a window.
    const auto& schedule = *breakModel.schedule();
    // A calendar break gets what is left until its end, not its full length: started 4 minutes
    // late in a 10-minute slot it lasts 360 seconds, and after its end it gets 0. A preview uses
    // the schedule's own duration instead.
    if (breakModel.isCalendarBased() && !isPreview)
        return std::max(0.0, breakModel.state()->dates()->nextEnd.timeIntervalSince(scheduler_->now()));
    double shortest = schedule.durationInterval()->timeInterval();
    // Worked out before shortest may be lowered, which is what puts a reversed range right: stored
    // as 420 and 300, longest becomes 420 here and shortest drops to 300 below.
    double longest = std::max(shortest, schedule.maximumDurationInterval()->timeInterval());
    // A range stored out of order (a file edited by hand) is drawn from in order.
    if (schedule.kind() == Kind::randomly && schedule.maximumDurationInterval()->timeInterval() < shortest)
        shortest = schedule.maximumDurationInterval()->timeInterval();
    // The finite checks guard the cast below, since converting infinity or NaN to an integer is
    // undefined in C++. A range that fails them gives shortest without a draw.
    if (schedule.kind() == Kind::randomly && std::isfinite(shortest) && shortest >= 0 && std::isfinite(longest)) {
        // Whole seconds of the range, both ends included.
        const auto span = static_cast<quint64>(std::floor(longest - shortest));
        // For a range of 300 to 420.5 seconds span is 120, so the draw adds 0 to 120 and the break
        // lasts 300 to 420 seconds.
        return shortest + static_cast<double>(scheduler_->services().random->uniform(span));
    }
    return shortest;
}

// Reached once the break is cleared to start. It then waits out a backoff, runs a zero-length
// break on the spot or opens a session with the window.
void SchedulerSessions::startProper(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview) {
    const QString name = breakModel->info()->name();
    const double duration = durationForNewSession(*breakModel, isPreview);
    // After the helper could not be reached, the break stays due and waits for the next try (asked
    // again on every pass until then, so the status goes straight to what it will show).
    const double uptime = scheduler_->services().clock->uptime();
    // A break of length 0 needs no window, so a helper that could not be reached does not hold it
    // back.
    if (duration != 0 && uptime < retryNotBefore_) {
        if (!isPreview) breakModel->state()->setStatusString(QStringLiteral("break helper unavailable"));
        scheduler_->integration().updateStatusItem();
        // Said once per wait, not on every pass that finds the break due.
        if (waitLogged_ != retryNotBefore_) {
            // The end of the wait serves as its mark: each new backoff sets another
            // retryNotBefore_, and the message is then logged once more.
            waitLogged_ = retryNotBefore_;
            // Rounded up, so 0.4 seconds left reads as 1 second. It cannot read 0, as this branch
            // needs time left.
            const double wait = std::ceil(retryNotBefore_ - uptime);
            log::line(QStringLiteral("The %1 waits for the break window program, which is started again in %2 %3")
                          .arg(withBreakWord(name), text::numberObject(wait),
                               wait == 1 ? QStringLiteral("second") : QStringLiteral("seconds")));
        }
        return;
    }
    if (scheduler_->logChanges()) logLine(QStringLiteral("Starting the %1!").arg(withBreakWord(name)));
    // Written before the session opens, because openSession can fail within its own call and then
    // puts its own status in this place.
    if (!isPreview) breakModel->state()->setStatusString(QStringLiteral("starting break"));
    scheduler_->integration().updateStatusItem();
    if (duration == 0) return runLocally(breakModel, isManual, isPreview);
    openSession(breakModel, isManual, isPreview, duration);
}

// Walks a zero-length break through all its steps in one call, with no session and no connection.
// The order matches a real session: the state is prepared first, then the break becomes current,
// then it starts, begins and ends.
void SchedulerSessions::runLocally(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview) {
    prepareBreakState(breakModel, isPreview, 0);
    beginStartActions(breakModel, isManual, isPreview);
    startingBreak(breakModel);
    beginningBreak(breakModel);
    endingBreak(breakModel, true);
    endedBreak(breakModel, isPreview ? -2 : 0);
}

// The session object is made before there is a connection, so that further start requests find it
// connecting and wait. The rest happens in callbacks: a check for a stale break, the connection,
// then sessionOpened or connectionFailed.
void SchedulerSessions::openSession(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview,
                                    double duration) {
    const QUuid identifier = scheduler_->services().uuids->make();
    // The same identifier goes to the lifecycle and to the session, which hands it back with each
    // report. This is how a late report from an earlier session is told from one of the current
    // session.
    scheduler_->lifecycle().activeCallbackIdentifier = identifier;
    std::weak_ptr<SchedulerSessions*> self = self_;
    // Reports reach the scheduler through the main queue, in the order they arrived.
    const auto onMain = [self](std::function<void(SchedulerSessions&)> work) {
        // Tested when the report arrives and again when its turn in the main queue comes, as this
        // object may be destroyed in between.
        const auto alive = self.lock();
        if (!alive || !*alive) return;
        (*alive)->scheduler_->doInMain([self, work = std::move(work)] {
            if (const auto still = self.lock(); still && *still) work(**still);
        });
    };
    auto session = std::make_shared<SchedulerHelperSession>(
        identifier,
        [onMain](const QUuid& id, const ipc::Message& message, SchedulerHelperSession::Answer answer) {
            // id, message and answer are captured by value: the references end with the callback,
            // while the work runs later.
            onMain([id, message, answer](SchedulerSessions& sessions) { sessions.handleMessage(id, message, answer); });
        },
        [onMain](const QUuid& id, const QString& reason) {
            onMain([id, reason](SchedulerSessions& sessions) { sessions.helperLost(id, reason); });
        },
        [onMain](const QUuid& id, const QString& reason) {
            onMain([id, reason](SchedulerSessions& sessions) { sessions.helperQuitting(id, reason); });
        });
    // This member keeps the session alive. The connection callbacks hold it weakly, so dropping or
    // stopping the session is enough to call off an opening still under way.
    session_ = session;
    if (scheduler_->logChanges())
        logLine(QStringLiteral("startBreak: session %1; reaching the break window")
                    .arg(identifier.toString(QUuid::WithoutBraces)));
    // Handled like a failed connection, so the backoff applies here too and the break is not
    // retried on every pass.
    if (!connector_) {
        connectionFailed(identifier, breakModel, isPreview, QStringLiteral("no way to reach the break window"));
        return;
    }
    std::weak_ptr<SchedulerHelperSession> weakSession = session;
    // May run at once or only after the stale check, so it looks again whether the session is
    // still wanted.
    const auto reach = [self, weakSession, identifier, breakModel, isManual, isPreview, duration] {
        const auto alive = self.lock();
        const auto waiting = weakSession.lock();
        if (!alive || !*alive || !waiting || waiting->isStopped()) return;
        (*alive)->connector_->open([self, weakSession, identifier, breakModel, isManual, isPreview, duration](
                                       std::unique_ptr<HelperConnection> connection, const QString& error) {
            const auto alive = self.lock();
            const auto session = weakSession.lock();
            // The connection can arrive after its session has ended. This callback then owns it
            // and has to close it, as no session will.
            if (!alive || !*alive || !session || session->isStopped()) {
                if (connection) connection->close(QStringLiteral("The break session has ended."));
                return;
            }
            SchedulerSessions& sessions = **alive;
            if (!connection) return sessions.connectionFailed(identifier, breakModel, isPreview, error);
            // Attached first, because sessionOpened sends the start message through the session.
            session->attach(std::move(connection));
            sessions.sessionOpened(session, breakModel, isManual, isPreview, duration);
        });
    };
    // The new break must not reach the window while an old one is still being ended there;
    // otherwise the request to end the old break could meet the new one.
    afterStaleBreak(reach);
}

// ---- A break left from before ----

struct SchedulerSessions::StaleCheck {
    // Owned here while the question is open, and closed and let go by staleBreakEnded.
    std::unique_ptr<HelperConnection> connection;
    // Starts that came while the question was open. They run once, in the order they were added.
    std::vector<std::function<void()>> waiting;
    // Set by whichever comes first, the reply, the failure to connect or the timeout; the later
    // ones find it true and do nothing.
    bool over = false;
};

// Asks a window that already runs to end a break left in it, and holds new sessions back
// meanwhile. As long as staleCheck_ is set, a further call does nothing.
void SchedulerSessions::endStaleBreak() {
    if (!connector_ || !scheduler_ || staleCheck_) return;
    auto check = std::make_shared<StaleCheck>();
    staleCheck_ = check;
    std::weak_ptr<SchedulerSessions*> self = self_;
    // Weak, because the check owns the connection and the connection's reply handler holds finish:
    // a strong pointer would let the two keep each other alive.
    std::weak_ptr<StaleCheck> weakCheck = check;
    const auto finish = [self, weakCheck] {
        const auto alive = self.lock();
        const auto check = weakCheck.lock();
        if (alive && *alive && check) (*alive)->staleBreakEnded(check);
    };
    // Only a break window that already runs can hold such a break: none is started to ask.
    connector_->openRunning([weakCheck, finish](std::unique_ptr<HelperConnection> connection, const QString& error) {
        const auto check = weakCheck.lock();
        // The timeout may have closed the check before the connection came. Such a connection is
        // no longer needed, and deleteLater frees it from the event loop instead of inside this
        // callback.
        if (!check || check->over) {
            if (connection) connection.release()->deleteLater();
            return;
        }
        if (!connection) {
            // No connection and no error text is the quiet case and is not logged. Either way the
            // check ends, so the waiting starts go ahead.
            if (!error.isEmpty())
                log::line(QStringLiteral("Could not ask the running break window to end its break: %1").arg(error));
            return finish();
        }
        // The connection is moved into the check before the request is sent, so that
        // staleBreakEnded finds it there even if the reply comes at once. The raw pointer is what
        // remains to send with.
        HelperConnection* raw = connection.get();
        check->connection = std::move(connection);
        raw->request(ipc::EndStaleBreak{}, [finish](const std::optional<QString>&) { finish(); });
    });
    // A break window that takes the question but never answers holds no break of ours back for long.
    scheduler_->services().mainQueue->asyncAfter(staleBreakSeconds, finish);
}

void SchedulerSessions::staleBreakEnded(const std::shared_ptr<StaleCheck>& check) {
    if (check->over) return;
    // Set before the connection is closed and before any waiting start runs: a second finish then
    // returns above, and afterStaleBreak runs new work directly instead of adding it to a list
    // nobody will empty.
    check->over = true;
    if (auto connection = std::move(check->connection)) {
        // Let go inside its own reply: deleted once that is over.
        if (!connection->isClosed()) connection->close(QStringLiteral("The stale break has been ended."));
        connection.release()->deleteLater();
    }
    // The list is swapped out before the loop, so work that leads back here cannot change the
    // vector being walked.
    for (auto& work : std::exchange(check->waiting, {})) work();
}

void SchedulerSessions::afterStaleBreak(std::function<void()> work) {
    if (staleCheck_ && !staleCheck_->over) return staleCheck_->waiting.push_back(std::move(work));
    work();
}

// The failure is counted for the backoff even if the session is no longer the running one, because
// the helper was out of reach all the same. The break's status is touched only for the running
// session.
void SchedulerSessions::connectionFailed(const QUuid& session, const std::shared_ptr<Break>& breakModel,
                                         bool isPreview, const QString& error) {
    const double backoff = backOff(firstBackoffSeconds);
    log::line(QStringLiteral("Failed to connect to the helper: %1; trying again in %2 seconds")
                  .arg(text::clause(error), text::numberObject(backoff)));
    // Asked before helperUnavailable, which acts on this same session and may change the answer.
    // The status is written after it, so that this text is the one that stays.
    const bool running = isRunningSession(session);
    helperUnavailable(session);
    if (running && !isPreview) {
        breakModel->state()->setStatusString(QStringLiteral("break helper unavailable"));
        scheduler_->integration().updateStatusItem();
    }
}

// Doubles the wait with each failure up to maximumBackoffSeconds: a first wait of 5 seconds gives
// 5, 10, 20 while below that limit. The exponent stops at 10, a factor of 1024. Failed connections
// and lost windows share the counter, so a window lost as the third failure waits four times its
// own first wait.
double SchedulerSessions::backOff(double firstBackoff) {
    ++helperFailures_;
    const double backoff =
        std::min(maximumBackoffSeconds, firstBackoff * std::pow(2.0, std::min(helperFailures_ - 1, 10)));
    retryNotBefore_ = scheduler_->services().clock->uptime() + backoff;
    return backoff;
}

// Handles a window that is gone in the middle of a session. The log and lostBreak_ need the
// current break and session, so they come before helperUnavailable.
void SchedulerSessions::helperLost(const QUuid& session, const QString& reason) {
    if (!isRunningSession(session)) {
        log::line(QStringLiteral("Lost the break window of an earlier session: %1").arg(reason));
        return;
    }
    // If the break counts as served despite the loss, neither the backoff nor a second showing
    // applies.
    if (countServedBreak(QStringLiteral("its break window was lost (%1)").arg(text::clause(reason)))) return;
    // A helper that dies at every break must not be started again and again at once.
    const double backoff = backOff(firstLostHelperBackoffSeconds);
    log::line(QStringLiteral("Lost the break window: %1; trying again in %2 seconds")
                  .arg(text::clause(reason), text::numberObject(backoff)));
    // What was going on, so that the log alone tells the next one apart.
    const auto& running = scheduler_->lifecycle().currentBreak();
    log::line(QStringLiteral("The break window was lost %1 (session %2, break window process %3, %4)")
                  .arg(running ? QStringLiteral("in the %1, phase %2")
                                     .arg(withBreakWord(running->info()->name()),
                                          Break::State::rawValue(running->state()->currentPhase()))
                               : QStringLiteral("with no break running"),
                       session.toString(QUuid::WithoutBraces),
                       QString::number(session_ ? session_->helperProcessIdentifier() : 0),
                       session_ && session_->breakTaken() ? QStringLiteral("after it had taken the break")
                                                          : QStringLiteral("before it said anything of the break")));
    // Lost while it showed the break: the fresh window shows it from the beginning, as the same break.
    lostBreak_.reset();
    // The identifier and counts are noted only when the break was starting or started. In an
    // earlier phase such as preparing, the window had not got that far, and nothing is kept.
    // Previews are not remembered either.
    if (running && !scheduler_->lifecycle().currentBreakIsPreview) {
        const auto& state = *running->state();
        const auto& counts = *state.counts();
        if (state.currentPhase() == Break::State::Phase::starting || state.currentPhase() == Break::State::Phase::started)
            lostBreak_ = LostBreak{running->info()->identifier(), counts.totalPostpone, counts.totalSkip, counts.totalDone};
    }
    helperUnavailable(session);
}

// Gives the running session a new connection instead of ending it, so the break keeps its
// identifier and its current place. With handOvers equal to maximumHandOvers one more try is made;
// beyond that, or without a connector, it counts as lost, which brings the backoff in.
void SchedulerSessions::helperQuitting(const QUuid& session, const QString& reason) {
    const auto current = session_;
    if (!current || current->identifier() != session || current->isStopped() || !isRunningSession(session)) return;
    const auto& running = scheduler_->lifecycle().currentBreak();
    const QString name = running ? running->info()->name() : QStringLiteral("(null)");
    // A program that quits every time it is reached is not one that happened to be on its way out.
    if (current->handOvers() > maximumHandOvers || !connector_)
        return helperLost(session, QStringLiteral("it quit before taking the break, %1 times (%2)")
                                       .arg(current->handOvers())
                                       .arg(reason));
    log::line(QStringLiteral("The break window program was quitting as the %1 reached it (%2); "
                             "giving the break to a fresh one")
                  .arg(withBreakWord(name), reason));
    std::weak_ptr<SchedulerSessions*> self = self_;
    std::weak_ptr<SchedulerHelperSession> weakSession = current;
    const bool isPreview = scheduler_->lifecycle().currentBreakIsPreview;
    // Capturing running copies the shared pointer although running is a reference, so the reply
    // still has this break even if the lifecycle has moved on to another.
    connector_->open([self, weakSession, session, running, isPreview](std::unique_ptr<HelperConnection> connection,
                                                                     const QString& error) {
        const auto alive = self.lock();
        const auto waiting = weakSession.lock();
        // The session may have been stopped or replaced while the connection was being made, so a
        // connection nobody waits for is closed here.
        if (!alive || !*alive || !waiting || waiting->isStopped() || !(*alive)->isRunningSession(session)) {
            if (connection) connection->close(QStringLiteral("The break session has ended."));
            return;
        }
        if (!connection) return (*alive)->connectionFailed(session, running, isPreview, error);
        waiting->attach(std::move(connection));
        // The fresh window starts, and asks its user, from the beginning: it gets the whole time.
        if (running && !waiting->isStopped()) (*alive)->armShowDeadline(session, *running);
    });
}

// seconds is how far the clock jumped. A due date 5 minutes ahead at 10:00, when the clock is set
// to 11:00, moves from 10:05 to 11:05 and is still 5 minutes away.
void SchedulerSessions::clockChanged(double seconds) {
    // The distant past and future are markers and not real times; shifted, they would no longer be
    // recognised as such.
    if (!dueBeforeStart_ || dueBeforeStart_->isDistantFuture() || dueBeforeStart_->isDistantPast()) return;
    // The due date a lost window's break gets back keeps its distance from now, as the break's own
    // due date does, unless that follows a time of the clock.
    const auto& running = scheduler_ ? scheduler_->lifecycle().currentBreak() : nullptr;
    if (running && (running->isCalendarBased() || running->schedule()->isFixedTime())) return;
    dueBeforeStart_ = dueBeforeStart_->addingTimeInterval(seconds);
}

// The window gets showDeadlineSeconds to report the break, plus the asking time if the schedule
// asks when due: with 30 seconds to ask, the check comes 30 seconds later. Each call raises
// showCheck_, so timers from earlier calls find their number outdated and give up.
void SchedulerSessions::armShowDeadline(const QUuid& session, const Break& breakModel) {
    const auto& schedule = *breakModel.schedule();
    const double ask = schedule.kind() != Kind::manually && schedule.due() == Break::Schedule::Due::ask
                           ? std::max(0.0, schedule.dueAskInterval()->timeInterval())
                           : 0.0;
    const double deadline = ask + showDeadlineSeconds;
    // Names the session whose window has yet to be heard from. Once this no longer matches,
    // checkShown does nothing.
    silentSession_ = session;
    // The starting point for counting: only time the helper stood still after this moment
    // lengthens the deadline.
    showStoppedCounted_ = helperStoppedSeconds_;
    const quint64 check = ++showCheck_;
    std::weak_ptr<SchedulerSessions*> self = self_;
    // The planned moment travels with the timer, so that checkShown can measure how late it was
    // run.
    const double dueUptime = scheduler_->services().clock->uptime() + deadline;
    scheduler_->services().mainQueue->asyncAfter(
        deadline, [self, session, check, name = breakModel.info()->name(), deadline, dueUptime] {
            if (const auto alive = self.lock(); alive && *alive)
                (*alive)->checkShown(session, check, name, deadline, dueUptime);
        });
}

// Either the check is outdated, or it is put off because the helper or this program stood still,
// or the silence counts and the window is given up as lost. Each delay schedules this method again
// with the same check number.
void SchedulerSessions::checkShown(const QUuid& session, quint64 check, const QString& breakName, double deadline,
                                   double dueUptime) {
    if (check != showCheck_ || silentSession_ != session || !isRunningSession(session)) return;
    // The window counts its time to ask and to show only while it runs: the time it was stopped is
    // added to its deadline, and a window stopped now is waited for.
    const double stoppedMeanwhile = helperStoppedSeconds_ - showStoppedCounted_;
    // If 12 stopped seconds were counted before and 20 are now, the check returns in 8 seconds, or
    // in stopSampleSeconds if that is longer. 20 becomes the new base, so the same 8 seconds are
    // not granted twice.
    if (stoppedMeanwhile > 0 || (session_ && stoppedProbe_ && stoppedProbe_(session_->helperProcessIdentifier()))) {
        showStoppedCounted_ = helperStoppedSeconds_;
        const double wait = std::max(stoppedMeanwhile, stopSampleSeconds);
        std::weak_ptr<SchedulerSessions*> self = self_;
        // Lateness is then measured from the postponed moment; against the old one, the repeated
        // check would look late through its own delay.
        const double again = scheduler_->services().clock->uptime() + wait;
        scheduler_->services().mainQueue->asyncAfter(wait, [self, session, check, breakName, deadline, again] {
            if (const auto alive = self.lock(); alive && *alive) (*alive)->checkShown(session, check, breakName, deadline, again);
        });
        return;
    }
    // Come this late, this program stood still (stopped, or starved): what the window said meanwhile
    // may still wait to be read. It gets one more turn before its silence counts.
    const double late = scheduler_->services().clock->uptime() - dueUptime;
    // The repeated check gets a new planned moment. If it runs on time and the window is still
    // silent, this branch is passed and the window counts as lost.
    if (late > SchedulerCycle::lateSeconds) {
        std::weak_ptr<SchedulerSessions*> self = self_;
        const double again = scheduler_->services().clock->uptime() + SchedulerCycle::lateSeconds;
        scheduler_->services().mainQueue->asyncAfter(SchedulerCycle::lateSeconds, [self, session, check, breakName, deadline, again] {
            if (const auto alive = self.lock(); alive && *alive) (*alive)->checkShown(session, check, breakName, deadline, again);
        });
        return;
    }
    silentSession_.reset();
    log::line(QStringLiteral("The break window has not shown the %1 within %2 seconds")
                  .arg(withBreakWord(breakName), text::numberObject(std::ceil(deadline))));
    // A window that does not answer may not leave by itself, so its process is stopped before the
    // loss is handled and a retry can begin.
    if (session_) session_->stopHelperProcess();
    helperLost(session, QStringLiteral("it stopped answering"));
}

// Starts the count afresh for a newly opened session. The raised watch number ends the sampling
// chain of the session before, which would otherwise add its time to this one.
void SchedulerSessions::watchHelperStops() {
    helperStoppedSeconds_ = 0;
    showStoppedCounted_ = 0;
    lastStopSample_ = scheduler_->services().clock->uptime();
    const quint64 watch = ++stopWatch_;
    std::weak_ptr<SchedulerSessions*> self = self_;
    scheduler_->services().mainQueue->asyncAfter(stopSampleSeconds, [self, watch] {
        if (const auto alive = self.lock(); alive && *alive) (*alive)->sampleHelperStop(watch);
    });
}

// A sample that finds the helper stopped counts the whole time since the last sample: 5 seconds
// after it, 5 are added. A short stop between two samples goes unnoticed. The chain ends with its
// session, as no new timer is set.
void SchedulerSessions::sampleHelperStop(quint64 watch) {
    if (watch != stopWatch_ || !session_ || session_->isStopped() || !stoppedProbe_) return;
    const double now = scheduler_->services().clock->uptime();
    const double since = std::max(0.0, now - lastStopSample_);
    lastStopSample_ = now;
    if (stoppedProbe_(session_->helperProcessIdentifier())) helperStoppedSeconds_ += since;
    std::weak_ptr<SchedulerSessions*> self = self_;
    scheduler_->services().mainQueue->asyncAfter(stopSampleSeconds, [self, watch] {
        if (const auto alive = self.lock(); alive && *alive) (*alive)->sampleHelperStop(watch);
    });
}

void SchedulerSessions::sessionOpened(const std::shared_ptr<SchedulerHelperSession>& session,
                                      const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview,
                                      double duration) {
    // Ends the wait but leaves helperFailures_ as it is, so a helper that connects and then dies
    // each time still meets growing waits.
    retryNotBefore_ = 0;
    served_.reset();
    // Comes before the state is turned into JSON, so that for a real break the window receives the
    // preparing phase and the session's duration. beginStartActions follows after sending, so the
    // new due date it asks for is not in the message.
    prepareBreakState(breakModel, isPreview, duration);
    auto& lifecycle = scheduler_->lifecycle();
    ipc::StartBreak start;
    start.breakDocument = breakModel->json();
    start.state = breakModel->state()->json();
    start.duration = duration;
    // prepareBreakState returns early for a preview and leaves this field alone, so its value
    // could belong to another break.
    if (!isPreview) start.endDate = lifecycle.currentCalendarEndDate;
    start.isPreview = isPreview;
    start.settings = scheduler_->settings()->json();
    if (const auto& messages = scheduler_->services().messages) start.message = messages->teaserJSON(duration, isPreview);
    session->sendStart(std::move(start));
    watchHelperStops();
    // The window reports the break's start at once, or once it has asked the user for the time it may ask.
    armShowDeadline(session->identifier(), *breakModel);
    beginStartActions(breakModel, isManual, isPreview);
    if (scheduler_->settings()->advanced()->disableTermination()) {
        // The options are saved before they are overwritten; in the other order the locked ones
        // would be kept as the state from before the break.
        lifecycle.presentationOptionsBeforeBreak = QVariant::fromValue(presentationOptions_);
        presentationOptions_ = lockedPresentationOptions;
    }
}

void SchedulerSessions::prepareBreakState(const std::shared_ptr<Break>& breakModel, bool isPreview, double duration) {
    // A preview leaves the break's state, its dates and the lifecycle's calendar and once dates as
    // they are.
    if (isPreview) return;
    auto& lifecycle = scheduler_->lifecycle();
    auto& state = *breakModel->state();
    const auto& schedule = *breakModel->schedule();
    // Copied now, because beginStartActions soon asks for a new due date and the break's own dates
    // may then describe its next turn.
    lifecycle.currentCalendarEndDate =
        breakModel->isCalendarBased() ? std::optional<Date>(state.dates()->nextEnd) : std::nullopt;
    state.setSessionDuration(duration);
    state.setSessionKind(schedule.kind());
    state.setSessionDeleteWhenDone(schedule.kind() == Kind::once && schedule.deleteWhenDone());
    if (schedule.kind() == Kind::once) {
        // Read before markNotScheduled, which takes the break off the schedule; afterwards the
        // original due date might be gone.
        lifecycle.currentOnceDueDate = state.dates()->nextDue;
        scheduler_->dueDates().markNotScheduled(breakModel);
    } else {
        // Cleared so that a due date from an earlier break of kind once is not taken for this
        // one's.
        lifecycle.currentOnceDueDate.reset();
    }
    state.setCurrentPhase(Phase::preparing);
    state.dates()->lastPreparing = scheduler_->now();
    state.setStatusString(QStringLiteral("starting break"));
}

// From here on the break is the current one and canStartBreak answers -1 to other requests.
// prepareBreakState has to run first, as it reads dates that the new due date set below may
// replace.
void SchedulerSessions::beginStartActions(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview) {
    auto& lifecycle = scheduler_->lifecycle();
    lifecycle.setCurrentBreak(breakModel);
    lifecycle.currentBreakIsPreview = isPreview;
    lifecycle.currentBreakWaitsForEnd = !isPreview && breakModel->controls()->showEndWhenDone();
    if (isManual) breakModel->resetRemainingActions();
    if (isPreview) return;
    // Kept before the next due date is set, so that a break whose window is lost can get this one
    // back. clockChanged shifts it when the clock jumps.
    dueBeforeStart_ = breakModel->state()->dates()->nextDue;
    scheduler_->dueDates().setNextDueDate(breakModel, true, false, std::nullopt, SchedulerDueDates::frequencySentinel);
    scheduler_->integration().performActionsForBreaks();
}

}  // namespace lumivex
