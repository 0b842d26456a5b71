#pragma once

#include "platform/Clock.h"
#include "platform/TimerFactory.h"

#include <functional>
#include <memory>
#include <utility>

namespace lumivex {

// The break window program's clock: the system's, except that the time the program itself spent
// stopped (SIGSTOP or a debugger, then SIGCONT) is left out of continuous time. A break window
// that was frozen did not show a break meanwhile: after it goes on, its countdown, its waits and
// its idle limit go on from where they stood, instead of all coming due at once (which quit the
// program before it had reported the end, so the break was given again). Time asleep still counts.
//
// How long it stood is the uptime since it was last seen running: every reading and a heartbeat
// mark it, so the error is at most one heartbeat. Main thread only.
class RunningClock final : public Clock {
public:
    // How often the program marks itself running.
    static constexpr double heartbeatSeconds = 0.25;

    // `continues` counts the continues of this process so far (by default those the main thread
    // took, see holdContinueSignal()); tests count their own.
    RunningClock(std::shared_ptr<Clock> base, std::shared_ptr<TimerFactory> timers,
                 std::function<unsigned()> continues = {});

    Date now() const override { return base_->now(); }
    double uptime() const override { return base_->uptime(); }
    double continuousTime() const override;
    Subscription observeWallClockSet(std::function<void()> changed) override {
        return base_->observeWallClockSet(std::move(changed));
    }

    // Seconds left out so far.
    double stoppedSeconds() const { return stopped_; }

    // Holds SIGCONT back in the calling thread and in every thread it starts afterwards, so that the
    // clocks made without their own counter find each continue pending when they next look. Called
    // on the main thread before any other thread starts: a signal handler would run on whichever
    // thread the system picks, possibly only after the main thread had read the jumped clocks and
    // counted the stop as break time.
    static void holdContinueSignal();

private:
    // The continues so far, and the uptime read after the last of them.
    std::pair<unsigned, double> sample() const;
    void look() const;

    std::shared_ptr<Clock> base_;
    std::function<unsigned()> continues_;
    std::unique_ptr<Timer> heartbeat_;
    mutable unsigned seenContinues_ = 0;
    mutable double lastSeenUptime_ = 0;
    mutable double stopped_ = 0;
};

}  // namespace lumivex
