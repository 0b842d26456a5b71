/*
 * Runs an action once after a wait on a ContinuousDeadline, unless cancelled first.
 */
#include "breakhelper/HelperServices.h"

namespace lumivex {

Wait::Wait(const HelperServices& services, double seconds, std::function<void()> action)
    : deadline_(services.clock, services.timers, longestStep) {
    deadline_.start(seconds, [this, action = std::move(action)] {
        // Set before the action runs, because no member may be touched once it has destroyed this
        // wait.
        finished_ = true;
        action();  // may destroy this wait
    });
}

void Wait::cancel() {
    cancelled_ = true;
    deadline_.cancel();
}

}  // namespace lumivex
