#pragma once

#include "platform/Date.h"

#include <QCalendar>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace lumivex {

// Date helpers of the helper library. Calendar work goes through the current CalendarContext (time
// zone and locale); helpers that need the current moment take it as `now`.

// Calendar unit values for zarvo_components.
struct CalendarUnit {
    static constexpr quint64 era = 2;
    static constexpr quint64 year = 4;
    static constexpr quint64 month = 8;
    static constexpr quint64 day = 16;
    static constexpr quint64 hour = 32;
    static constexpr quint64 minute = 64;
    static constexpr quint64 second = 128;
    static constexpr quint64 weekday = 512;
    static constexpr quint64 weekOfYear = 8192;
};

// The parts of a date that were asked for; weekday 1 is Sunday.
struct DateComponents {
    std::optional<qint64> era, year, month, day, hour, minute, second, weekday, weekOfYear;
};

// Date and time styles: none 0, short 1, medium 2, long 3, full 4.
// Units styles of time spans: positional 0, abbreviated 1, short 2, full 3, spelled out 4, brief 5.

// The one formatter of the JSON date form: "yyyy-MM-dd'T'HH:mm:ss'Z'" in GMT, POSIX locale.
class InternetDateFormatter {
public:
    QString string(Date date) const;
    // Exactly that form; anything else (fractions, offsets, impossible dates) is nullopt.
    std::optional<Date> date(const QString& text) const;
};

QCalendar zarvo_gregorianCalendar();

// Lenient like a calendar: a month 13 or an hour 25 roll over. The zone is the context's when
// `localTimeZone`, GMT otherwise.
std::optional<Date> zarvo_dateWithYear(qint64 year, qint64 month, qint64 day, bool localTimeZone);
std::optional<Date> zarvo_dateWithYear(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute,
                                       qint64 second, bool localTimeZone);
// A formatter with neither a format nor styles reads nothing.
std::optional<Date> zarvo_dateWithString(const QString& text);
// `format` is a date pattern ("yyyy-MM-dd HH:mm"); read in English in the context's zone.
std::optional<Date> zarvo_dateWithString(const QString& text, const std::optional<QString>& format);
QString zarvo_stringWithFormat(Date date, const std::optional<QString>& format);

// Dates without time are anchored at noon of their day.
Date zarvo_dateWithoutTime(Date now);
Date zarvo_dateAsDateWithoutTime(Date date);
// The day of `date` with the time of day of `time`.
Date zarvo_dateWithTime(Date date, Date time);

// Created once, safely from any thread.
const InternetDateFormatter& zarvo_internetDateFormatter();
// Placeholder dates (1899-12-30..., 0001-01-01...) read as nullopt unless allowed; "/Date(ms)/" is the old
// form; text without "Z" is read as local standard time.
std::optional<Date> zarvo_dateWithJSONString(const QJsonValue& value, bool allowPlaceholder = false);
QString zarvo_JSONStringValue(Date date);
QString zarvo_oldStyleJSONStringValue(Date date);
// The negative of the context zone's standard (non-daylight) offset at `at`: -3600 one hour east of GMT.
double zarvo_localTimeOffset(Date at);

bool zarvo_includesTime(Date date);
bool zarvo_isToday(Date date, Date now);
bool zarvo_isBetweenDaysBefore(Date date, qint64 daysBefore, qint64 daysAfter, Date now);
DateComponents zarvo_components(Date date, quint64 units);
qint64 zarvo_second(Date date);
qint64 zarvo_minute(Date date);
qint64 zarvo_hour(Date date);
qint64 zarvo_weekday(Date date);
qint64 zarvo_day(Date date);
qint64 zarvo_month(Date date);
qint64 zarvo_year(Date date);
qint64 zarvo_dayOfYear(Date date);

Date zarvo_dateByAddingMinutes(Date date, qint64 minutes);
Date zarvo_dateByAddingHours(Date date, qint64 hours);
Date zarvo_dateByAddingDays(Date date, qint64 days);
Date zarvo_dateByAddingWeeks(Date date, qint64 weeks);
Date zarvo_dateByAddingMonths(Date date, qint64 months);
Date zarvo_dateByAddingYears(Date date, qint64 years);
// Whole units from `date` to `other`, truncated toward zero; negative when `other` is earlier.
qint64 zarvo_differenceInMinutesTo(Date date, Date other);
qint64 zarvo_differenceInHoursTo(Date date, Date other);
qint64 zarvo_differenceInDaysTo(Date date, Date other);
qint64 zarvo_differenceInWeeksTo(Date date, Date other);
qint64 zarvo_differenceInMonthsTo(Date date, Date other);
qint64 zarvo_differenceInYearsTo(Date date, Date other);
// To the nearest multiple of the increment (exactly half rounds down); below 1, the start of the hour.
Date zarvo_dateByAligningToMinuteIncrement(Date date, qint64 minutes);
Date zarvo_dateOfMonthStartWithOffset(Date date, qint64 months);
// The last second of the month that lies `months` away.
Date zarvo_dateOfMonthEndWithOffset(Date date, qint64 months);

QString zarvo_formattedShortDateString(Date date);
QString zarvo_formattedDateString(Date date);
QString zarvo_formattedStringUsingDateStyle(Date date, int dateStyle, int timeStyle);
// With `allowRelative`, today, yesterday and tomorrow are written in words (relative to `now`).
QString zarvo_formattedStringUsingDateStyle(Date date, int dateStyle, int timeStyle, bool allowRelative, Date now);
QString zarvo_descriptionWithShortDateTime(Date date);
QString zarvo_descriptionWithShortDate(Date date);
QString zarvo_descriptionWithTime(Date date);

// A time span as text ("2 hours, 5 minutes"); more than 50 years (of 365 days) gives `defaultValue`.
std::optional<QString> zarvo_relativeStringForTimeInterval(double interval, int style, qint64 maximumUnits,
                                                           bool keepZero,
                                                           const std::optional<QString>& defaultValue);
// The same for the distance of `date` from `now`: past and future read alike.
std::optional<QString> zarvo_relativeStringWithStyle(Date date, int style, qint64 maximumUnits, bool keepZero,
                                                     const std::optional<QString>& defaultValue, Date now);

}  // namespace lumivex
