#pragma once

#include "core/CalendarContext.h"
#include "platform/Date.h"

#include <QDate>
#include <QTime>

namespace lumivex::activitytest {

// Tests run in Berlin: an hour east of UTC in winter, two in summer (30 March and 26 October 2025
// are the days of the changes).
inline constexpr const char* zone = "Europe/Berlin";

// The moment Berlin's wall clock shows that time.
inline Date local(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    return *CalendarContext::current().date(QDate(year, month, day), QTime(hour, minute, second));
}

}  // namespace lumivex::activitytest
