#pragma once

// One snapshot of the circumstances every message decision is taken against.

#include "platform/Date.h"

#include <QString>

namespace lumivex {

struct MessageSelectionContext {
    // Message time: simulated while the testing clock runs.
    Date now;
    // Day boundaries and day arithmetic come from the current calendar context.
    Date installationDate;
    QString appVersion;
    QString edition;
    double breakDuration = 0;
    bool isPreview = false;
    bool receivesMessages = true;
    bool showsBreakMessages = true;
    bool showsPromotionalMessages = true;
};

// Versions compared as people read them: runs of digits by value (3.10 after 3.9), other
// characters literally. Negative, zero or positive like a three-way comparison.
int compareVersions(const QString& a, const QString& b);

// `date` plus `days` calendar days in the current calendar context; none when no such date exists.
std::optional<Date> addingCalendarDays(Date date, qint64 days);
// Whether the two dates fall on one calendar day of the current calendar context.
bool isSameCalendarDay(Date a, Date b);

}  // namespace lumivex
