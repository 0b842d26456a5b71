#pragma once

// Message time running faster than real time, so that rules written in days can be tried in
// minutes. Off (no seconds per day) it follows real time.

#include "platform/Date.h"

#include <optional>

namespace lumivex {

struct MessageTestingClock {
    static constexpr double secondsInDay = 86'400.0;

    // Real seconds per simulated day; only ever finite and strictly between 0 and a day.
    std::optional<double> secondsPerDay;
    Date referenceRealDate;
    Date referenceMessageDate;

    static MessageTestingClock off(Date now) { return {std::nullopt, now, now}; }

    // The simulated date at real instant `now`; none while the clock is off.
    std::optional<Date> simulatedDate(Date now) const;
    // Message time at real instant `now`.
    Date messageDate(Date now) const { return simulatedDate(now).value_or(now); }
    // Refuses (false, unchanged) a scale that is not finite or not strictly between 0 and a day.
    // Without a simulated date a running clock is rebased where it stands, so it does not jump.
    bool setTimeScale(double secondsPerDay, std::optional<Date> simulated, Date now);

    bool operator==(const MessageTestingClock&) const = default;
};

}  // namespace lumivex
