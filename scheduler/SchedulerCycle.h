#pragma once

#include "platform/Date.h"
#include "platform/TimerFactory.h"

#include <QTimeZone>

#include <memory>
#include <optional>
#include <vector>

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
    // How long after a due moment the pass meant for it runs, so that it sees the break due.
    static constexpr double dueMarginSeconds = 0.002;
    // The wall clock moving this much more (or less) between two passes than the time counted
    // through sleep is a change of the clock (by the user, the network, another system's boot),
    // not time passing.
    static constexpr double clockChangeSeconds = 5.0;
    // A pass this much later than the one before it comes after this program stood still.
    static constexpr double lateSeconds = 2.0;

    explicit SchedulerCycle(Scheduler& scheduler) : scheduler_(scheduler) {}

    // Starts (or replaces) the one-second timer.
    void scheduleTimer();
    void cycle() { performPass(); }
    void performPass();
    void runPass();
    void resetTimerIfStalled();
    // Moves the tick so that a pass runs just after `due` when that comes before the next tick
    // would; a due moment already past runs a pass at once only when `evenIfPast`. The passes keep
    // their one-second rhythm from there, so a break starts on time, not up to a second late.
    void alignWith(Date due, bool evenIfPast);
    // The same for the next break to come due.
    void alignWithNextDue();

    // Compares the wall clock with the time counted through sleep since the previous pass. When
    // only the wall clock jumped, the stored dates move with it (the breaks' due dates keep their
    // distance from now, a running break its real length) and the jump counts as no time at all.
    // Each pass does it first; so does every reading of the scheduler's clock (Scheduler::now), so a
    // command, a report or an edit in the same second as the change counts from the new clock once,
    // and the system's word that the clock was set. Returns the wall-clock reading it compared, which
    // the stored dates now agree with.
    Date followClockChange();

    // The wall clock and the continuous time, read together: a stall of this program between the two
    // readings (preempted, stopped, swapped out) would show as the one clock moving against the other.
    struct ClockReading {
        Date wall;
        double continuous = 0;
    };
    ClockReading readClocks() const;
    // Two continuous-time readings around a wall-clock reading further apart than this were parted
    // by a stall: they are read again.
    static constexpr double pairedReadingSeconds = 0.05;

    // A change of the time zone since the last pass (the first time: since each break's dates were
    // saved) moves the breaks due at times of the clock to their slots in the new zone, and ends the
    // day's counters of a day that is over there. Each pass does it first; the launch, before it
    // counts anything.
    void followZoneChange();

    const std::optional<Date>& lastCycleDate() const { return lastCycleDate_; }
    Timer* cycleTimer() const { return cycleTimer_.get(); }
    bool wasPaused() const { return wasPaused_; }

private:
    // followClockChange, handing back the pair of readings it compared.
    ClockReading followClockChangeReading();
    Scheduler& scheduler_;
    std::optional<Date> lastCycleDate_;
    // The continuous time (counting sleep) at the previous pass.
    std::optional<double> lastCycleContinuousTime_;
    // The time zone at the previous pass.
    std::optional<QTimeZone> zone_;
    std::unique_ptr<Timer> cycleTimer_;
    std::unique_ptr<Timer> alignTimer_;
    // Replaced alignment timers, kept while one of them may still be running its block.
    std::vector<std::unique_ptr<Timer>> retiredAlignTimers_;
    bool aligning_ = false;
    bool followingClockChange_ = false;
    // The previous logged pass came out of the one-second rhythm.
    bool outOfRhythm_ = false;
    bool wasPaused_ = false;
};

}  // namespace lumivex
