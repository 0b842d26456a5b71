#pragma once

#include "platform/Date.h"

#include <QDateTime>

#include <cmath>

namespace zarvo::detail {

// The date as a UTC QDateTime, or an invalid one for a date that is not finite or lies far
// beyond any calendar (its conversion to milliseconds would overflow).
inline QDateTime toQDateTime(lumivex::Date date) {
    const double seconds = date.timeIntervalSince1970();
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return {};
    return date.toQDateTime();
}

}  // namespace zarvo::detail
