#include "scheduler/SchedulerCycle.h"

#include <algorithm>

#include "model/break/BreakBridge.h"
#include "model/break/State.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsBridge.h"
#include "platform/Log.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerIdle.h"
#include "scheduler/SchedulerIntegration.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/SchedulerText.h"

namespace lumivex {

void SchedulerCycle::scheduleTimer() {
    cycleTimer_ = scheduler_.services().timers->scheduledTimer(interval, true, [this](Timer&) { cycle(); });
}

void SchedulerCycle::performPass() {
    scheduler_.runPassInActivity();
    alignWithNextDue();
}

void SchedulerCycle::alignWithNextDue() {
    if (const auto next = scheduler_.nextBreak()) alignWith(next->document()->state()->dates()->nextDue, false);
}

void SchedulerCycle::alignWith(Date due, bool evenIfPast) {
    if (!cycleTimer_) return;
    const Date now = scheduler_.now();
    const double until = due.timeIntervalSince(now);
    if (until <= 0 && !evenIfPast) return;
    const double delay = std::max(0.0, until) + dueMarginSeconds;
    const double nextTick = lastCycleDate_ ? lastCycleDate_->timeIntervalSince(now) + interval : interval;
    if (delay >= nextTick - dueMarginSeconds) return;
    if (!aligning_) retiredAlignTimers_.clear();
    if (alignTimer_) {
        alignTimer_->invalidate();
        retiredAlignTimers_.push_back(std::move(alignTimer_));
    }
    alignTimer_ = scheduler_.services().timers->scheduledTimer(delay, false, [this](Timer& timer) {
        timer.invalidate();
        aligning_ = true;
        scheduleTimer();
        performPass();
        aligning_ = false;
    });
}

void SchedulerCycle::resetTimerIfStalled() {
    if (!lastCycleDate_) return;
    // A clock set forward is no stalled timer.
    followClockChange();
    const double since = scheduler_.now().timeIntervalSince(*lastCycleDate_);
    if (since <= stalledSeconds) return;
    if (scheduler_.logChanges()) {
        const QString timer = cycleTimer_ ? QStringLiteral("Timer every %1 sec").arg(cycleTimer_->timeInterval())
                                          : QStringLiteral("(null)");
        log::line(QStringLiteral("Cycle massive variation (last %1 sec ago); timer: %2 fire date %3; resetting the timer")
                      .arg(text::cFixed(since, 4), timer, QStringLiteral("(null)")));
    }
    if (cycleTimer_) cycleTimer_->invalidate();
    scheduleTimer();
}

void SchedulerCycle::runPass() {
    scheduler_.checkMainThread("runPass", false);
    // The pass's one reading of the clocks, first, so that a change of the clock since the last
    // pass is followed before any step reads a date. The wall clock and the continuous time are
    // kept as the pair read together: either read apart from the other would let a stall of this
    // program between them pass for a change of the clock at the next pass.
    const ClockReading reading = scheduler_.followsClock() ? followClockChangeReading() : readClocks();
    followZoneChange();
    auto& idle = scheduler_.idle();
    auto& lifecycle = scheduler_.lifecycle();
    auto& persistence = scheduler_.persistence();
    auto& integration = scheduler_.integration();
    const auto& advanced = *scheduler_.settings()->advanced();

    // 1. Logging flag.
    const bool logging = scheduler_.logChanges();
    integration.holdStatusItem(true);

    // 2. Paused-state notice.
    const bool paused = scheduler_.paused();
    if (paused != wasPaused_) {
        wasPaused_ = paused;
        scheduler_.services().notifications->post(Scheduler::pausedOrResumedBreaksNotification);
    }

    // 3. Logging summary.
    integration.startLoggingSummary();

    // 4. Timing, from the reading above.
    const Date now = reading.wall;
    const double elapsed = lastCycleDate_ ? now.timeIntervalSince(*lastCycleDate_) : 0.0;
    lastCycleDate_ = now;
    lastCycleContinuousTime_ = reading.continuous;
    if (logging) {
        // Passes out of rhythm come in runs (a due break aligning the tick while the user is away):
        // the first of a run is logged, not each one.
        if (elapsed < 0.5 || elapsed > 1.5) {
            if (!outOfRhythm_)
                log::line(QStringLiteral("Cycle significant variation (last %1 sec ago)").arg(text::cFixed(elapsed, 4)));
            outOfRhythm_ = true;
        } else {
            outOfRhythm_ = false;
            integration.logLine(QStringLiteral("cycle (last ") + text::fixed(elapsed, 4) + QStringLiteral(" sec ago)"));
        }
    }

    // 5. Raw idle seconds.
    double idleSeconds = 0;
    switch (advanced.idleDetector()) {
    case 1: idleSeconds = idle.systemIdleSeconds(); break;
    case 2: idleSeconds = idle.monitoredIdleSeconds(); break;
    default: break;
    }

    // 6.
    if (logging) idle.logIdleState(idleSeconds);

    // 7. Sleep.
    const double asleep = idle.asleepIdleSeconds();
    double tick = elapsed;
    if (asleep > 0) {
        idleSeconds = asleep;
        tick = 1.0;
    }

    // 8. Rules on idle.
    const double becoming = advanced.becomingIdleSeconds();
    const bool breakRunning = lifecycle.currentBreak() != nullptr;
    auto* rules = scheduler_.rulesManager().get();
    bool allowed = true;
    std::optional<QString> allowedReason;
    if (!breakRunning && idleSeconds >= becoming && rules)
        allowed = rules->idleAllowedForEnvironment(scheduler_.environmentManager(), allowedReason, logging);
    bool treated = false;
    std::optional<QString> treatReason;
    double effective = 0;
    if (!breakRunning && allowed && idleSeconds < becoming) {
        treated = rules && rules->treatAsIdleReasonForEnvironment(scheduler_.environmentManager(), treatReason, logging);
        if (treated) {
            if (!idle.treatedAsIdleDate()) idle.setTreatedAsIdleDate(now.addingTimeInterval(-becoming));
            effective = now.timeIntervalSince(*idle.treatedAsIdleDate());
        } else {
            idle.setTreatedAsIdleDate(std::nullopt);
            treatReason.reset();
        }
    } else {
        idle.setTreatedAsIdleDate(std::nullopt);
        effective = allowed && idleSeconds >= becoming ? idleSeconds : 0;
    }

    // 9. Save deferral.
    const bool defer = !breakRunning && allowed && effective >= becoming;
    persistence.setDeferNaturalBreakSaves(defer);

    // 10. Idle transitions.
    const double official = advanced.officiallyIdleSeconds();
    if (!breakRunning) {
        idle.updateNaturalBreaks(effective < becoming && !idle.idleDate());
        if (!allowed) {
            idle.ignoreIdle(allowedReason);
        } else if (effective >= official) {
            if (treated && !idle.idleDate() && idle.treatedAsIdleDate()) idle.setIdleDate(idle.treatedAsIdleDate());
            idle.becomeOfficiallyIdle(effective, tick);
            if (treated) idle.noteTreatedAsIdle(treatReason, false);
        } else if (effective < becoming) {
            idle.checkNotYetIdle();
        } else {
            idle.becomeIdle(tick);
            if (treated) idle.noteTreatedAsIdle(treatReason, true);
        }
    }

    // 11. Save flush.
    persistence.setDeferNaturalBreakSaves(false);
    persistence.flushNaturalBreakSave(!defer);

    // 12. End of an idle period.
    if (effective < official && idle.idleDate()) {
        idle.setIdleDate(std::nullopt);
        integration.trackFrontApplication();
    }

    // 13.
    idle.setAwakeDate(scheduler_.now());

    // 14.-20.
    // After this program stood still (stopped, or starved), what the break window reported meanwhile
    // may still wait to be read: a break is not taken for a runaway before it has been.
    if (elapsed <= lateSeconds) lifecycle.checkRunawayBreak();
    lifecycle.resolvePriorities();
    if (logging) integration.updateLoggingSummary();
    lifecycle.checkDueBreaks(effective);
    integration.performActionsForBreaks();
    integration.holdStatusItem(false);
    integration.updateStatusItem();
    integration.checkDayChange();
    integration.endLoggingSummary();
}

}  // namespace lumivex
