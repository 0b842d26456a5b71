#include "breakhelper/HelperServices.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

Wait::Wait(const HelperServices& services, double seconds, std::function<void()> action)
    : services_(services), deadline_(services.clock->continuousTime() + seconds), action_(std::move(action)) {
    if (std::isnan(seconds) || std::isinf(seconds)) return;
    schedule();
}

Wait::~Wait() { cancel(); }

void Wait::cancel() {
    cancelled_ = true;
    timer_.reset();
}

void Wait::schedule() {
    const double remaining = deadline_ - services_.clock->continuousTime();
    const double step = std::clamp(remaining, 0.0, longestStep);
    timer_ = services_.timers->scheduledTimer(step, false, [this](Timer&) {
        if (cancelled_ || finished_) return;
        // Clock readings can differ from the sum they were scheduled with by a rounding error.
        if (deadline_ - services_.clock->continuousTime() > 1e-6) return schedule();
        finished_ = true;
        auto action = std::move(action_);
        action();  // may destroy this wait
    });
}

}  // namespace lumivex
