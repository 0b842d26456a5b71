#pragma once

#include "platform/Date.h"
#include "platform/Subscription.h"

#include <functional>
#include <memory>

namespace lumivex {

// The three clocks the program reads. Code above platform/ gets one injected and never reads
// the system clocks itself, so tests can drive time tick by tick.
class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time.
    virtual Date now() const = 0;
    // Seconds since boot, not counting time asleep (CLOCK_MONOTONIC).
    virtual double uptime() const = 0;
    // Seconds since boot, counting time asleep (CLOCK_BOOTTIME).
    virtual double continuousTime() const = 0;
    // Runs `changed` on the calling (main) thread's event loop soon after the wall clock was set
    // (by the user, the network), not as it merely runs on, for as long as the subscription
    // lives. A clock that cannot tell gives an empty subscription.
    virtual Subscription observeWallClockSet(std::function<void()> changed) {
        (void)changed;
        return {};
    }

    // The real clocks of this machine.
    static std::shared_ptr<Clock> system();
};

}  // namespace lumivex
