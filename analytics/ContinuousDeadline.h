#pragma once

#include "platform/Clock.h"
#include "platform/TimerFactory.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// A wait measured on the continuous clock, so time asleep counts: one single-shot timer for what is
// left of it. A timer does not run while the machine sleeps, so the owner calls check() after a
// wake. Main thread only.
class ContinuousDeadline {
public:
    ContinuousDeadline(std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers);

    // Runs the action once `seconds` have passed; replaces a pending wait.
    void start(double seconds, std::function<void()> action);
    void cancel();
    bool isPending() const { return deadline_.has_value(); }
    // Runs the action now when its time has come, else waits for what is left.
    void check();

private:
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<TimerFactory> timers_;
    std::optional<double> deadline_;
    std::function<void()> action_;
    std::unique_ptr<Timer> timer_;
};

}  // namespace lumivex
