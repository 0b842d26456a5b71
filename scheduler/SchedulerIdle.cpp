/*
 * Measures how long the user has been away and turns that time into changes of break state, due
 * dates and status texts. The measuring methods return seconds, read from the idle source, from
 * the last input event noted here, or from a sleep. The reacting methods walk the scheduler's
 * breaks and leave the due date itself to SchedulerDueDates, passing the length of the tick by
 * which a countdown is held or turned back. The two sides share the idle date, awake date and last
 * event date, which are wall-clock times and have to move together when the clock is set.
 */
#include "scheduler/SchedulerIdle.h"

#include "core/CalendarContext.h"
#include "core/DateHelpers.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsBridge.h"
#include "platform/Log.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerDueDates.h"
#include "scheduler/SchedulerIntegration.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerText.h"

namespace lumivex {

namespace {

using Kind = Break::Schedule::Kind;
using ScheduleIdle = Break::Schedule::Idle;
using StateIdle = Break::State::Idle;

// One-time breaks are left out of pausing, counting backwards, resets and natural-break status
// texts.
bool takesNaturalBreaks(const Break& breakModel) { return breakModel.schedule()->isRepeating(); }

constexpr qint64 eventMonitorDetector = 2;

}  // namespace

void SchedulerIdle::logLine(const QString& line) { scheduler_.integration().logLine(line); }

QString SchedulerIdle::timeSince(const std::optional<Date>& date) const {
    if (!date) return QStringLiteral("(null)");
    return text::relativeDue(*date, scheduler_.now(), QStringLiteral("forever"));
}

// May be called again: a monitor that is already active is kept. Setting the last event date to
// now starts the measured idle time at zero and stops monitoredIdleSeconds from running this setup
// on its next call.
void SchedulerIdle::setupEventMonitors() {
    if (scheduler_.settings()->advanced()->idleDetector() != eventMonitorDetector) return;
    auto& source = scheduler_.services().idleSource;
    if (!source) return;
    const bool trusted = source->isTrustedForInputMonitoring(true);
    log::line(QStringLiteral("accessibility trusted: %1").arg(trusted ? 1 : 0));
    lastEventDate_ = scheduler_.now();
    if (!globalEventMonitor_.isActive())
        globalEventMonitor_ = source->monitorInputEvents(IdleSource::MonitorScope::otherApplications,
                                                         [this] { noteInputEvent(); });
    if (!localEventMonitor_.isActive())
        localEventMonitor_ = source->monitorInputEvents(IdleSource::MonitorScope::thisApplication,
                                                        [this] { noteInputEvent(); });
}

void SchedulerIdle::noteInputEvent() {
    scheduler_.checkMainThread("noteInputEvent");
    lastEventDate_ = scheduler_.now();
}

// Dates not yet set stay empty. The sleep mark taken with the awake date is left alone, because it
// is a difference of two running times and not a time of the wall clock.
void SchedulerIdle::shiftDates(double seconds) {
    for (auto* date : {&idleDate_, &awakeDate_, &treatedAsIdleDate_, &lastEventDate_})
        if (*date) *date = (*date)->followingClockSet(seconds);
}

double SchedulerIdle::systemIdleSeconds() {
    const auto& source = scheduler_.services().idleSource;
    if (!source || !source->isAvailable()) return 0;
    const double seconds = source->secondsSinceLastInput(IdleSource::InputState::combinedSession);
    if (seconds <= implausibleIdleSeconds) return seconds;
    if (scheduler_.logChanges())
        log::line(QStringLiteral("Allegedly idle %1 secs (%2 years!); don't believe that, so looking for HID state")
                      .arg(text::numberObject(seconds), text::numberObject(seconds / implausibleIdleSeconds)));
    // This second answer is returned as it comes, without another check against the limit.
    return source->secondsSinceLastInput(IdleSource::InputState::hidSystem);
}

double SchedulerIdle::monitoredIdleSeconds() {
    if (!lastEventDate_) setupEventMonitors();
    const auto& source = scheduler_.services().idleSource;
    // Trust is asked for at each call, so idle time falls back to the system's figure whenever
    // input monitoring is not permitted. With a last event at 10:00:00, a call at 10:00:45 gives
    // 45.
    if (source && source->isTrustedForInputMonitoring(false))
        return lastEventDate_ ? scheduler_.now().timeIntervalSince(*lastEventDate_) : 0;
    return systemIdleSeconds();
}

void SchedulerIdle::logIdleState(double measuredSeconds) {
    QString line = QStringLiteral("idle (for ") + text::fixed(measuredSeconds, 0) + QStringLiteral(" secs)");
    for (const auto& breakModel : scheduler_.breakModels()) {
        const Date due = breakModel->state()->dates()->nextDue;
        line += QStringLiteral("; ") + breakModel->info()->name() + QStringLiteral(" due ") + text::shortDateTime(due) +
                QStringLiteral(" (in ") + scheduler_.dueDates().relativeDueText(due) + QStringLiteral(")");
    }
    logLine(line);
}

// The date and the sleep total must be taken at the same moment, since asleepIdleSeconds compares
// the growth of both to tell sleep from a stall.
void SchedulerIdle::setAwakeDate(std::optional<Date> date) {
    awakeDate_ = date;
    const auto& clock = scheduler_.services().clock;
    sleptAtAwakeDate_ = clock->continuousTime() - clock->uptime();
}

// Returns the seconds slept, or 0 when there was no sleep to count. An announced sleep date comes
// first; without one, the gap since the awake date counts if both it and the sleep within it reach
// 60 seconds. A gap of 600 seconds with 590 asleep gives 600, but with only 5 asleep it gives 0.
double SchedulerIdle::asleepIdleSeconds() {
    auto& environment = scheduler_.environmentManager();
    const Date now = scheduler_.now();
    double result = 0;
    if (const auto sleepDate = environment.sleepDate()) {
        idleDate_ = sleepDate;
        result = now.timeIntervalSince(*sleepDate);
        // Cleared once read, so that one sleep is not counted again on the next call.
        environment.clearSleepDate();
        // A clock that reads no later than the sleep date gives no absence, so a running break is
        // not ended for it.
        if (result <= 0) return result;
    } else {
        if (!awakeDate_ || now.timeIntervalSince(*awakeDate_) < stalledPassSeconds) return 0;
        // A gap in which the machine stayed awake is this program standing still (stopped, or
        // starved on a busy machine): the user may have worked all along, and a break shown
        // meanwhile went on without us. Only a sleep is time away.
        const auto& clock = scheduler_.services().clock;
        if (clock->continuousTime() - clock->uptime() - sleptAtAwakeDate_ < stalledPassSeconds) return 0;
        result = now.timeIntervalSince(*awakeDate_);
        idleDate_ = awakeDate_;
    }
    auto& lifecycle = scheduler_.lifecycle();
    // A break session shorter than the absence is over: after 1800 seconds asleep a 300-second
    // session ends here, while a 3600-second one goes on.
    if (lifecycle.currentBreak() && lifecycle.currentSessionDuration() < result) {
        lifecycle.endSession(false);
        scheduler_.dueDates().restoreDueDatesAfterAbsence();
    }
    if (scheduler_.logChanges())
        logLine(QStringLiteral("was asleep since ") + text::shortDateTime(awakeDate_) + QStringLiteral(" (for ") +
                timeSince(awakeDate_) + QStringLiteral("), so assuming idle"));
    return result;
}

// Clears the idle state of every break, one-time ones included, but replaces natural-break texts
// only once the user is active.
void SchedulerIdle::updateNaturalBreaks(bool userActive) {
    for (const auto& breakModel : scheduler_.breakModels()) {
        auto& state = *breakModel->state();
        state.setIdle(StateIdle::inactive);
        if (!userActive) continue;
        if (auto had = SchedulerDueDates::hadNaturalBreakStatus(state.statusString())) state.setStatusString(*had);
    }
}

void SchedulerIdle::ignoreIdle(const std::optional<QString>& reason) {
    for (const auto& breakModel : scheduler_.breakModels()) {
        if (!takesNaturalBreaks(*breakModel)) continue;
        breakModel->state()->setIdle(StateIdle::inactive);
        if (reason) breakModel->state()->setStatusString(*reason);
    }
}

// Moves the due date on by the tick, which keeps the remaining time constant: a break due at 10:30
// with 30 minutes left is due at 10:30:10 after a 10-second tick.
void SchedulerIdle::becomeIdle(double tickSeconds) {
    const bool logging = scheduler_.logChanges();
    if (logging) logLine(QStringLiteral("becoming idle"));
    const Date now = scheduler_.now();
    const auto breaks = scheduler_.breakModels();
    for (const auto& breakModel : breaks) {
        if (!takesNaturalBreaks(*breakModel) || breakModel->schedule()->idle() == ScheduleIdle::ignore ||
            SchedulerDueDates::isSetToTheClock(*breakModel))
            continue;
        // Breaks due on a later day keep counting down.
        if (!zarvo_isToday(breakModel->state()->dates()->nextDue, now)) continue;
        if (logging) logLine(breakModel->info()->name() + QStringLiteral(" will pause countdown:"));
        scheduler_.dueDates().setNextDueDate(breakModel, false, true, QStringLiteral("starting natural break"),
                                             tickSeconds);
        breakModel->state()->setIdle(StateIdle::pausedCountdown);
    }
}

void SchedulerIdle::becomeOfficiallyIdle(double idleSeconds, double tickSeconds) {
    const bool logging = scheduler_.logChanges();
    // An idle date already set, for example by asleepIdleSeconds, is kept, so the period keeps its
    // true start.
    if (!idleDate_) {
        idleDate_ = scheduler_.now();
        scheduler_.integration().trackFrontApplication();
    }
    if (logging)
        logLine(QStringLiteral("now officially idle since ") + text::shortDateTime(idleDate_) + QStringLiteral(" (for ") +
                timeSince(idleDate_) + QStringLiteral(")"));
    auto& dueDates = scheduler_.dueDates();
    const auto breaks = scheduler_.breakModels();
    for (const auto& breakModel : breaks) {
        if (!takesNaturalBreaks(*breakModel)) continue;
        const auto& schedule = *breakModel->schedule();
        const QString name = breakModel->info()->name();
        const double untilDue = breakModel->state()->dates()->nextDue.timeIntervalSince(scheduler_.now());
        const double frequency = breakModel->frequencyTimeInterval();
        // Skips the reset below as well. With a frequency of 3600 seconds, a break due in 7300 is
        // left alone and one due in 7200 is not.
        if (untilDue > 2 * frequency) {
            if (logging) logLine(name + QStringLiteral(" not due for a while, so will continue counting down:"));
            continue;
        }
        // A break due at times of the clock keeps its slot; only its reset applies.
        const auto idleSetting =
            SchedulerDueDates::isSetToTheClock(*breakModel) ? ScheduleIdle::ignore : schedule.idle();
        // Counting backwards turns into a pause once a full frequency remains, so the countdown
        // does not grow past its starting length.
        if (idleSetting == ScheduleIdle::pauseCountdown ||
            (idleSetting == ScheduleIdle::countBackwards && frequency <= untilDue)) {
            if (logging) logLine(name + QStringLiteral(" will pause countdown:"));
            dueDates.setNextDueDate(breakModel, false, true, QStringLiteral("natural break, pausing countdown"),
                                    tickSeconds);
            breakModel->state()->setIdle(StateIdle::pausedCountdown);
        } else if (idleSetting == ScheduleIdle::countBackwards) {
            if (logging) logLine(name + QStringLiteral(" will count backwards:"));
            // The extra second makes the remaining time grow: on a 1-second tick the due date
            // moves by 2 while 1 passes.
            dueDates.setNextDueDate(breakModel, false, true, QStringLiteral("natural break, counting backwards"),
                                    tickSeconds + 1.0);
            breakModel->state()->setIdle(StateIdle::countingBackwards);
        }
        // Comes after the pause or backward count so that the reset's due date and idle state are
        // the ones that stand. The comparison is strict: with an interval of 300 seconds, 300 idle
        // seconds do not reset the break and 301 do.
        if (schedule.resetWhenIdle() && schedule.resetWhenIdleInterval()->timeInterval() < idleSeconds) {
            if (logging) logLine(name + QStringLiteral(" will be reset:"));
            dueDates.resetBreak(breakModel, QStringLiteral("reset for natural break"));
            breakModel->state()->setIdle(StateIdle::reset);
        }
    }
}

// Changes only the status text; idle states and due dates stay as they are, and without a reason
// nothing happens.
void SchedulerIdle::noteTreatedAsIdle(const std::optional<QString>& reason, bool becoming) {
    if (!reason) return;
    const QString status = becoming ? QStringLiteral("starting ") + *reason : *reason;
    for (const auto& breakModel : scheduler_.breakModels())
        if (takesNaturalBreaks(*breakModel)) breakModel->state()->setStatusString(status);
}

// Only writes to the log, and does so only when change logging is on.
void SchedulerIdle::checkNotYetIdle() {
    if (!scheduler_.logChanges()) return;
    const auto& advanced = *scheduler_.settings()->advanced();
    if (advanced.idleDetector() == 0)
        logLine(QStringLiteral("idle detector is disabled"));
    else
        logLine(QStringLiteral("not yet idle for at least %1 seconds").arg(advanced.idleSeconds()));
}

}  // namespace lumivex
