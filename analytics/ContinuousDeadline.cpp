#include "analytics/ContinuousDeadline.h"

namespace lumivex {

namespace {
// Clock readings can differ from the sum a wait was set with by a rounding error.
constexpr double deadlineTolerance = 1e-6;
}  // namespace

ContinuousDeadline::ContinuousDeadline(std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers)
    : clock_(std::move(clock)), timers_(std::move(timers)) {}

void ContinuousDeadline::start(double seconds, std::function<void()> action) {
    deadline_ = clock_->continuousTime() + seconds;
    action_ = std::move(action);
    check();
}

void ContinuousDeadline::cancel() {
    deadline_.reset();
    action_ = nullptr;
    timer_.reset();
}

void ContinuousDeadline::check() {
    if (!deadline_) return;
    const double remaining = *deadline_ - clock_->continuousTime();
    if (remaining > deadlineTolerance) {
        // The timer belongs to this object, so its block never outlives it.
        timer_ = timers_->scheduledTimer(remaining, false, [this](Timer&) { check(); });
        return;
    }
    // The action may start the next wait.
    const auto action = std::exchange(action_, nullptr);
    cancel();
    action();
}

}  // namespace lumivex
