#pragma once

#include "platform/Date.h"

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

    // The real clocks of this machine.
    static std::shared_ptr<Clock> system();
};

}  // namespace lumivex
