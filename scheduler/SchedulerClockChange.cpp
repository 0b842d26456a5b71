// A change of the wall clock between two passes: the stored dates follow it.
#include "scheduler/SchedulerCycle.h"
#include "scheduler/SchedulerDueDates.h"

#include "activity/EnvironmentManager.h"
#include "core/CalendarContext.h"
#include "model/break/Break.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/Log.h"
#include "scheduler/BreakStarter.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerIdle.h"
#include "scheduler/SchedulerIntegration.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/SchedulerText.h"

#include <cmath>
#include <utility>
#include <vector>

namespace lumivex {

namespace {

void shift(Date& date, double seconds) { date = date.followingClockSet(seconds); }

void shift(std::optional<Date>& date, double seconds) {
    if (date) shift(*date, seconds);
}

}  // namespace

SchedulerCycle::ClockReading SchedulerCycle::readClocks() const {
    const auto& clock = scheduler_.services().clock;
    ClockReading reading;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const double before = clock->continuousTime();
        reading = {clock->now(), before};
        if (clock->continuousTime() - before <= pairedReadingSeconds) break;
    }
    return reading;
}

Date SchedulerCycle::followClockChange() { return followClockChangeReading().wall; }

SchedulerCycle::ClockReading SchedulerCycle::followClockChangeReading() {
    if (!lastCycleDate_ || !lastCycleContinuousTime_ || followingClockChange_) return readClocks();
    // Reading the clock below (and in what the change calls) must not look again.
    followingClockChange_ = true;
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{followingClockChange_};
    // The reading compared is the one handed back: read again, the clock could have been set in
    // between, and that time would be measured against dates that have not followed it (a break
    // of seconds taken for a sleep of hours, and ended). Only the wall clock moving against the
    // continuous time is a change of the clock: a stall of this program moves both alike.
    const ClockReading reading = readClocks();
    const Date now = reading.wall;
    const double jump =
        now.timeIntervalSince(*lastCycleDate_) - (reading.continuous - *lastCycleContinuousTime_);
    if (!std::isfinite(jump) || std::fabs(jump) < clockChangeSeconds) return reading;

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
    using Due = Break::State::Dates::DueAfterClockChange;
    std::vector<std::shared_ptr<Break>> moved;
    for (const auto& breakModel : scheduler_.breakModels()) {
        const bool isRunning = breakModel == running;
        const Date dueBefore = breakModel->state()->dates()->nextDue;
        const Due due = breakModel->state()->dates()->followClockChange(
            {jump, now, SchedulerDueDates::isSetToTheClock(*breakModel), isRunning, breakModel->isCalendarBased()});
        if (due == Due::moved) {
            if (lifecycle.pendingRuleEvaluationBreakIdentifier == breakModel->info()->identifier())
                shift(lifecycle.pendingRuleEvaluationDueDate, jump);
            if (isRunning) shift(lifecycle.currentOnceDueDate, jump);
            if (breakModel->state()->dates()->nextDue != dueBefore) moved.push_back(breakModel);
        } else {
            // Not started by the jump, nor lost by it: due at its first slot after the new time.
            scheduler_.dueDates().moveToSlotAfterClockChange(breakModel, jump);
        }
        scheduler_.persistence().saveBreak(breakModel);
    }
    // The counters of an hour or a day the clock has left are cleared at once, as the next pass
    // would: what reads the limits before it (the tray, a command's own check) reads those of the
    // hour and day the clock shows now.
    for (const auto& breakModel : scheduler_.breakModels())
        if (scheduler_.integration().rollOverCounts(breakModel, now) == Break::State::RollOver::day &&
            breakModel->info()->labelImage().isValid())
            breakModel->info()->setLabelImage(QVariant());
    // What shows a due date as a date (the Schedule page) reads it again, once every break has
    // followed the change.
    for (const auto& breakModel : moved) scheduler_.postRescheduled(breakModel);
    if (const auto& starter = scheduler_.services().starter) starter->clockChanged(jump);
    return reading;
}

void SchedulerCycle::followZoneChange() {
    QTimeZone zone = CalendarContext::current().timeZone();
    if (zone_ && *zone_ == zone) return;
    const std::optional<QTimeZone> previous = std::exchange(zone_, zone);
    // At launch every calendar break looks for its event anew anyway.
    const bool launch = !previous;
    const QByteArray id = zone.id();
    const Date now = scheduler_.now();
    // The running break keeps its session; it is due again from the new zone's slots when it ends.
    const auto& running = scheduler_.lifecycle().currentBreak();
    const auto breaks = scheduler_.breakModels();
    for (const auto& breakModel : breaks) {
        auto& state = *breakModel->state();
        auto& dates = *state.dates();
        // At launch, the zone the break's dates were saved under (none in older files).
        const std::optional<QTimeZone> from = previous ? previous : dates.knownTimeZone();
        // The roll-over below takes the new zone on as its reading of the clock, in memory only.
        const bool zoneStored = dates.timeZone == id;
        // The day's counters end with their own day, not with the new zone's reading of it.
        scheduler_.integration().rollOverCounts(breakModel, now);
        const bool moves = !(from && *from == zone) && !(launch && breakModel->isCalendarBased());
        if (moves && breakModel != running) scheduler_.dueDates().moveToSlotAfterZoneChange(breakModel, from);
        if (!zoneStored || dates.timeZone != id) {
            dates.timeZone = id;
            scheduler_.persistence().saveBreak(breakModel);
        }
    }
    // What shows dates by the zone's clock (a due time, a day's heading) reads them again, whether
    // or not a due date moved.
    if (!launch)
        for (const auto& breakModel : breaks) scheduler_.postRescheduled(breakModel);
}

}  // namespace lumivex
