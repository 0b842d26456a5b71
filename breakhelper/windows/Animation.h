#pragma once

#include "breakhelper/HelperServices.h"

#include <functional>
#include <memory>

namespace lumivex {

// Timing curves of a fade, from progress 0...1 to eased progress 0...1.
namespace curve {
inline double easeOut(double p) { return 1.0 - (1.0 - p) * (1.0 - p); }
inline double easeIn(double p) { return p * p; }
inline double smoothstep(double p) { return p * p * (3.0 - 2.0 * p); }
}  // namespace curve

// A fade stepped by the program every 0.016 seconds on the continuous clock, so it runs the same
// on virtual time. `step` gets the eased progress; the last step gets exactly 1, then `done` runs
// once, never inside the constructor. Destroying the animation cancels it (no more steps, no
// done); `done` may destroy the animation.
class Animation {
public:
    static constexpr double stepInterval = 0.016;

    Animation(const HelperServices& services, double duration, double (*timing)(double),
              std::function<void(double)> step, std::function<void()> done = {});
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    bool isFinished() const { return finished_; }

private:
    void advance();

    HelperServices services_;
    double start_;
    double duration_;
    double (*timing_)(double);
    std::function<void(double)> step_;
    std::function<void()> done_;
    std::unique_ptr<Timer> timer_;
    bool finished_ = false;
};

}  // namespace lumivex
