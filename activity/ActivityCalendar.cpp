/*
 * Converts moments to the noon or start of their day and JSON texts to moments, using the calendar
 * context current at each call.
 */
#include "activity/ActivityCalendar.h"

#include "core/CalendarContext.h"
#include "core/DateHelpers.h"

#include <QTime>

namespace lumivex::ActivityCalendar {

Date noonOfDay(Date date) {
    const CalendarContext context = CalendarContext::current();
    // If the context yields no noon for that day, the date is returned unchanged.
    return context.date(context.day(date), QTime(12, 0)).value_or(date);
}

Date startOfDay(Date date) { return CalendarContext::current().startOfDay(date); }

std::optional<Date> dateFromJSON(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty()) return std::nullopt;
    if (text.endsWith(QLatin1Char('Z'))) return zarvo_internetDateFormatter().date(text);
    // The added Z only makes the text parseable. Its digits are read back in UTC and placed in the
    // local calendar, so 09:00 becomes 09:00 local time.
    const std::optional<Date> wall = zarvo_internetDateFormatter().date(text + QLatin1Char('Z'));
    if (!wall) return std::nullopt;
    const QDateTime utc = wall->toQDateTime().toUTC();
    return CalendarContext::current().date(utc.date(), utc.time());
}

}  // namespace lumivex::ActivityCalendar
