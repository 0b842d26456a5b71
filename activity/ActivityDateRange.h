#pragma once

#include "platform/Date.h"

#include <QString>

namespace lumivex {

// A span of time: where it starts and how long it lasts; the end is always computed.
struct ActivityDateRange {
    Date start;
    double duration = 0;

    Date end() const { return start.addingTimeInterval(duration); }
    // "3/5/25, 9:10:00 AM - 9:30:00 AM (1200.0)"
    QString debugDescription() const;

    bool operator==(const ActivityDateRange&) const = default;
};

}  // namespace lumivex
