// A change of the wall clock between two passes: the stored dates follow it.
#include "scheduler/SchedulerCycle.h"

#include "activity/EnvironmentManager.h"
#include "model/break/Break.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/Log.h"
#include "scheduler/BreakStarter.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerIdle.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/SchedulerText.h"

#include <cmath>

namespace lumivex {

namespace {

void shift(Date& date, double seconds) {
    if (!date.isDistantPast() && !date.isDistantFuture()) date = date.addingTimeInterval(seconds);
}

void shift(std::optional<Date>& date, double seconds) {
    if (date) shift(*date, seconds);
}

// A break due at a time of the clock (a calendar event, minutes past the hour) stays due at that
// time; any other break is due a span from now, which a change of the clock does not shorten.
bool dueFollowsTheClock(const Break& breakModel) {
    return breakModel.isCalendarBased() || breakModel.schedule()->isFixedTime();
}

}  // namespace

Date SchedulerCycle::followClockChange() {
    const auto& clock = scheduler_.services().clock;
    if (!lastCycleDate_ || !lastCycleContinuousTime_ || followingClockChange_) return clock->now();
    // Reading the clock below (and in what the change calls) must not look again.
    followingClockChange_ = true;
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{followingClockChange_};
    // The reading compared is the one handed back: read again, the clock could have been set in
    // between, and that time would be measured against dates that have not followed it (a break
    // of seconds taken for a sleep of hours, and ended).
    const Date now = clock->now();
    const double continuousTime = clock->continuousTime();
    const double jump =
        now.timeIntervalSince(*lastCycleDate_) - (continuousTime - *lastCycleContinuousTime_);
    if (!std::isfinite(jump) || std::fabs(jump) < clockChangeSeconds) return now;

    log::line(QStringLiteral("The clock was set %1 by %2 seconds; due dates move with it")
                  .arg(jump > 0 ? QStringLiteral("forward") : QStringLiteral("back"),
                       text::numberObject(std::round(std::fabs(jump)))));

    // The scheduler's own dates: the last pass and the idle period's marks (so the jump is neither
    // sleep nor idle time), and a sleep announced before it.
    shift(lastCycleDate_, jump);
    scheduler_.idle().shiftDates(jump);
    auto& environment = scheduler_.environmentManager();
    if (auto sleepDate = environment.sleepDate()) {
        const bool asleep = environment.isAsleep();
        shift(*sleepDate, jump);
        environment.noteWillSleepAt(*sleepDate);
        environment.setIsAsleep(asleep);
    }

    auto& lifecycle = scheduler_.lifecycle();
    const auto& running = lifecycle.currentBreak();
    shift(lifecycle.breakDueDate, jump);
    for (const auto& breakModel : scheduler_.breakModels()) {
        const bool follows = dueFollowsTheClock(*breakModel);
        const bool isRunning = breakModel == running;
        breakModel->state()->dates()->followClockChange(
            {jump, follows, isRunning, breakModel->isCalendarBased()});
        if (lifecycle.pendingRuleEvaluationBreakIdentifier == breakModel->info()->identifier() && !follows)
            shift(lifecycle.pendingRuleEvaluationDueDate, jump);
        if (isRunning && !follows) shift(lifecycle.currentOnceDueDate, jump);
        scheduler_.persistence().saveBreak(breakModel);
    }
    if (const auto& starter = scheduler_.services().starter) starter->clockChanged(jump);
    return now;
}

}  // namespace lumivex
