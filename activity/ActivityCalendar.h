#pragma once

#include "platform/Date.h"

#include <QJsonValue>

#include <optional>

namespace lumivex::ActivityCalendar {

// Days of the activity log and of the statistics are keyed by 12:00:00 local time of the day, in the
// current calendar context (so a day is the same key whatever time of it a recording happens).
Date noonOfDay(Date date);
// 00:00:00 of the day (the first moment after a gap when midnight is skipped).
Date startOfDay(Date date);

// An entry's "date": the JSON date text ending in "Z" as UTC; without it, the text is the local
// wall-clock time of that very date (its own daylight-saving offset, not today's). None for
// anything else.
std::optional<Date> dateFromJSON(const QJsonValue& value);

}  // namespace lumivex::ActivityCalendar
