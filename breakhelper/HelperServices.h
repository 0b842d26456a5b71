#pragma once

#include "platform/Clock.h"
#include "platform/ContinuousDeadline.h"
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
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

    void cancel();
    bool isCancelled() const { return cancelled_; }
    bool isFinished() const { return finished_; }

    // The helper hears of no wakes, so the deadline is looked at again at least this often: a wait
    // that spans a sleep ends soon after waking although the event loop's timers stood still meanwhile.
    static constexpr double longestStep = 5.0;

private:
    ContinuousDeadline deadline_;
    bool cancelled_ = false;
    bool finished_ = false;
};

}  // namespace lumivex
