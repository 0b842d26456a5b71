#pragma once

#include "platform/Date.h"
#include "platform/TimerFactory.h"

#include <memory>
#include <optional>

namespace lumivex {

class Scheduler;

// The scheduler's one clock: a repeating one-second timer whose every fire runs one pass (idle
// measurement, natural breaks, saves, runaway and priority checks, due breaks, actions, tray item,
// day roll-over, in that order).
class SchedulerCycle {
public:
    static constexpr double interval = 1.0;
    // A pass older than this when another program comes to the front means the timer stalled.
    static constexpr double stalledSeconds = 300.0;

    explicit SchedulerCycle(Scheduler& scheduler) : scheduler_(scheduler) {}

    // Starts (or replaces) the one-second timer.
    void scheduleTimer();
    void cycle() { performPass(); }
    void performPass();
    void runPass();
    void resetTimerIfStalled();

    const std::optional<Date>& lastCycleDate() const { return lastCycleDate_; }
    Timer* cycleTimer() const { return cycleTimer_.get(); }
    bool wasPaused() const { return wasPaused_; }

private:
    Scheduler& scheduler_;
    std::optional<Date> lastCycleDate_;
    std::unique_ptr<Timer> cycleTimer_;
    bool wasPaused_ = false;
};

}  // namespace lumivex
