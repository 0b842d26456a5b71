#pragma once

#include "platform/Clock.h"
#include "platform/TimerFactory.h"

#include <functional>
#include <memory>

namespace lumivex {

// What the helper's timing reads: the clocks and the timers of the event loop. Tests give a virtual
// clock and manual timers.
struct HelperServices {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<TimerFactory> timers;
};

// A cancellable wait on the continuous clock, so time asleep counts: its action runs once on the
// main thread when `seconds` have passed, never inside the constructor. A wait of infinite or NaN
// seconds never ends. Destroying the wait cancels it; the action may destroy its own wait.
class Wait {
public:
    Wait(const HelperServices& services, double seconds, std::function<void()> action);
    ~Wait();
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    void cancel();
    bool isCancelled() const { return cancelled_; }
    bool isFinished() const { return finished_; }

    // The timers re-check the deadline at least this often, so a wait that spans a sleep ends soon
    // after waking although the event loop's timers stood still meanwhile.
    static constexpr double longestStep = 5.0;

private:
    void schedule();

    HelperServices services_;
    double deadline_;
    std::function<void()> action_;
    std::unique_ptr<Timer> timer_;
    bool cancelled_ = false;
    bool finished_ = false;
};

}  // namespace lumivex
