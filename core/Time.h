#pragma once

#include "core/JsonReader.h"
#include "platform/Clock.h"
#include "platform/Date.h"

#include <QJsonObject>
#include <QString>

#include <memory>

namespace lumivex {

// A time of day without a date. Values are not range-checked; they matter only when a date is made.
class Time {
public:
    Time(qint64 hour, qint64 minute, qint64 second) : hour_(hour), minute_(minute), second_(second) {}
    // The hour, minute and second of the date in the current calendar context.
    explicit Time(Date date);
    // "hour", "minute" and "second" are all required.
    explicit Time(const JsonReader& reader);
    // The time under `key`, read leniently: each of hour, minute and second that cannot be read is
    // the fallback's (noted); a time that is no object at all is the fallback.
    static Time readOr(const JsonReader& parent, const QString& key, const Time& fallback);
    void encode(QJsonObject& object) const;

    qint64 hour() const { return hour_; }
    qint64 minute() const { return minute_; }
    qint64 second() const { return second_; }
    void setHour(qint64 hour) { hour_ = hour; }
    void setMinute(qint64 minute) { minute_ = minute; }
    void setSecond(qint64 second) { second_ = second; }

    // The given day at this time of day in the current calendar context. A time skipped by a
    // daylight-saving change gives the first moment after the gap, a repeated one its first
    // occurrence; a time that names no moment (hour 25) gives `day` unchanged.
    Date dateForDay(Date day) const;

    // "Time: 09:05:00"
    QString description() const;

    bool operator==(const Time&) const = default;

private:
    qint64 hour_ = 0;
    qint64 minute_ = 0;
    qint64 second_ = 0;
};

// The selector-based face of a Time: holds its own copy, which never changes.
class TimeBridge {
public:
    static std::shared_ptr<TimeBridge> timeWithDate(Date date);
    explicit TimeBridge(Date date) : time_(date) {}
    TimeBridge(qint64 hour, qint64 minute, qint64 second) : time_(hour, minute, second) {}
    explicit TimeBridge(const Time& time) : time_(time) {}

    const Time& time() const { return time_; }
    qint64 hour() const { return time_.hour(); }
    qint64 minute() const { return time_.minute(); }
    qint64 second() const { return time_.second(); }

    // Today (the clock's current day) at this time of day.
    Date date(const Clock& clock) const { return time_.dateForDay(clock.now()); }
    Date dateFor(Date day) const { return time_.dateForDay(day); }

private:
    Time time_;
};

}  // namespace lumivex
