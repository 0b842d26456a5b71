/*
 * Maps real time to message time along a straight line through a pair of reference instants, and
 * anchors that line anew whenever the scale is set.
 */
#include "messages/MessageTestingClock.h"

#include <cmath>

namespace lumivex {

std::optional<Date> MessageTestingClock::simulatedDate(Date now) const {
    if (!secondsPerDay) return std::nullopt;
    // At 60 real seconds per day, 30 seconds past the reference give 30 * 86,400 / 60 = 43,200
    // seconds, half a day.
    return referenceMessageDate.addingTimeInterval(now.timeIntervalSince(referenceRealDate) * secondsInDay / *secondsPerDay);
}

bool MessageTestingClock::setTimeScale(double scale, std::optional<Date> simulated, Date now) {
    if (!std::isfinite(scale) || scale <= 0 || scale >= secondsInDay) return false;
    // Worked out before the fields below are overwritten, because simulatedDate reads the old
    // scale and references.
    const Date reference = simulated ? *simulated : simulatedDate(now).value_or(now);
    secondsPerDay = scale;
    referenceRealDate = now;
    referenceMessageDate = reference;
    return true;
}

}  // namespace lumivex
