#include "breakhelper/windows/Animation.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

Animation::Animation(const HelperServices& services, double duration, double (*timing)(double),
                     std::function<void(double)> step, std::function<void()> done)
    : services_(services),
      start_(services.clock->continuousTime()),
      duration_(std::isfinite(duration) ? std::max(duration, 0.0) : 0.0),
      timing_(timing),
      step_(std::move(step)),
      done_(std::move(done)) {
    // A fade of no length still completes on a later turn of the event loop, as callers expect.
    const double first = duration_ > 0 ? stepInterval : 0.0;
    timer_ = services_.timers->scheduledTimer(first, duration_ > 0, [this](Timer&) { advance(); });
}

Animation::~Animation() = default;

void Animation::advance() {
    if (finished_) return;
    const double elapsed = services_.clock->continuousTime() - start_;
    const double p = duration_ > 0 ? std::min(1.0, elapsed / duration_) : 1.0;
    if (p < 1.0) {
        step_(timing_(p));
        return;
    }
    finished_ = true;
    timer_.reset();
    step_(1.0);
    if (auto done = std::move(done_)) done();  // may destroy this animation
}

}  // namespace lumivex
