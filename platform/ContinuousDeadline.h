#pragma once

#include "platform/Clock.h"
#include "platform/TimerFactory.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// A wait measured on the continuous clock, so time asleep counts: one single-shot timer for what is
// left of it. A timer does not run while the machine sleeps, so an owner that hears of wakes calls
// check() after one; an owner that does not gives a longest step, and the timer looks again at least
// that often. The action runs once, on the main thread, never inside start(); it may start the next
// wait or destroy the deadline. Destroying the deadline cancels it. Main thread only.
class ContinuousDeadline {
public:
    ContinuousDeadline(std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers,
                       std::optional<double> longestStep = std::nullopt);
    ~ContinuousDeadline();
    ContinuousDeadline(const ContinuousDeadline&) = delete;
    ContinuousDeadline& operator=(const ContinuousDeadline&) = delete;

    // Runs the action once `seconds` have passed (on the next turn of the event loop when none are
    // left); replaces a pending wait. An infinite or NaN wait never ends.
    void start(double seconds, std::function<void()> action);
    void cancel();
    bool isPending() const { return deadline_.has_value(); }
    // Seconds of continuous time left (negative when overdue); none when nothing waits.
    std::optional<double> remaining() const;
    // After a wake: runs the action now when its time has come, else waits for what is left.
    void check();

private:
    void schedule();

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<TimerFactory> timers_;
    std::optional<double> longestStep_;
    std::optional<double> deadline_;
    std::function<void()> action_;
    std::unique_ptr<Timer> timer_;
};

}  // namespace lumivex
