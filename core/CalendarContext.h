#pragma once

#include "platform/Date.h"

#include <QCalendar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QTimeZone>

#include <optional>

namespace lumivex {

// The time zone and locale that every calendar computation uses (days, weekdays, daylight saving).
// One process-wide current context, the system's unless set; tests pin their own with Pin.
class CalendarContext {
public:
    CalendarContext(QTimeZone timeZone, QLocale locale);

    // The system time zone and locale, unless a context was set or pinned.
    static CalendarContext current();
    static void setCurrent(const CalendarContext& context);
    // Back to the system time zone and locale.
    static void resetCurrent();

    // Makes a context current for its lifetime and puts the previous one back afterwards.
    class Pin;

    const QTimeZone& timeZone() const { return timeZone_; }
    const QLocale& locale() const { return locale_; }
    // Always Gregorian.
    QCalendar calendar() const { return QCalendar(QCalendar::System::Gregorian); }

    // What to do with a wall-clock time that a daylight-saving change skips.
    enum class SkippedTime {
        endOfGap,      // the first moment after the gap (02:30 -> 03:00)
        shiftedByGap,  // moved forward by the length of the gap (02:30 -> 03:30)
    };

    // The date and time the wall clock shows at `date` (fractions of a second dropped).
    QDateTime local(Date date) const;
    QDate day(Date date) const;
    QTime timeOfDay(Date date) const;
    // Seconds east of UTC at `date`, and the zone's standard (non-daylight) offset there.
    int offsetFromUtc(Date date) const;
    int standardOffset(Date date) const;

    // The moment the wall clock shows `time` on `day`; a repeated time gives its first occurrence.
    // nullopt for an invalid day or time.
    std::optional<Date> date(QDate day, QTime time, SkippedTime skipped = SkippedTime::shiftedByGap) const;
    // Midnight of the day of `date`, or the first moment of that day when midnight is skipped.
    Date startOfDay(Date date) const;

private:
    QTimeZone timeZone_;
    QLocale locale_;
};

// Makes a context current for its lifetime and puts the previous one back afterwards.
class CalendarContext::Pin {
public:
    explicit Pin(const QTimeZone& timeZone, const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates));
    explicit Pin(const QByteArray& ianaId, const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates));
    ~Pin();
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

private:
    std::optional<CalendarContext> previous_;
};

}  // namespace lumivex
