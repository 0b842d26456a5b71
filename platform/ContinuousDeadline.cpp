#include "platform/ContinuousDeadline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace lumivex {

namespace {
// Clock readings can differ from the sum a wait was set with by a rounding error.
constexpr double deadlineTolerance = 1e-6;
}  // namespace

ContinuousDeadline::ContinuousDeadline(std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers,
                                       std::optional<double> longestStep)
    : clock_(std::move(clock)), timers_(std::move(timers)), longestStep_(longestStep) {}

ContinuousDeadline::~ContinuousDeadline() = default;

void ContinuousDeadline::start(double seconds, std::function<void()> action) {
    deadline_ = std::isnan(seconds) ? std::numeric_limits<double>::infinity() : clock_->continuousTime() + seconds;
    action_ = std::move(action);
    schedule();
}

void ContinuousDeadline::cancel() {
    deadline_.reset();
    action_ = nullptr;
    timer_.reset();
}

std::optional<double> ContinuousDeadline::remaining() const {
    if (!deadline_) return std::nullopt;
    return *deadline_ - clock_->continuousTime();
}

void ContinuousDeadline::check() {
    if (!deadline_) return;
    if (*deadline_ - clock_->continuousTime() > deadlineTolerance) return schedule();
    // Nothing of this object is touched after the action: it may start the next wait or destroy us.
    const auto action = std::exchange(action_, nullptr);
    cancel();
    action();
}

void ContinuousDeadline::schedule() {
    if (!std::isfinite(*deadline_)) {
        timer_.reset();
        return;
    }
    double wait = std::max(*deadline_ - clock_->continuousTime(), 0.0);
    if (longestStep_) wait = std::min(wait, *longestStep_);
    // The timer belongs to this object, so its block never outlives it; replacing the timer from
    // inside its own block is safe with both timer factories.
    timer_ = timers_->scheduledTimer(wait, false, [this](Timer&) { check(); });
}

}  // namespace lumivex
