/*
 * Converts between a moment, a JSON object and an hour, minute and second triple. The constructors
 * and setters accept numbers of any size, and dateForDay is where the range is enforced. Both
 * directions of the date conversion ask for the current calendar context at the time of the call,
 * so one Time can give different moments after that context changes.
 */
#include "core/Time.h"

#include "core/CalendarContext.h"

namespace lumivex {

Time::Time(Date date) {
    // A date without a valid time of day becomes 12:00:00, not midnight.
    const QTime time = CalendarContext::current().timeOfDay(date);
    hour_ = time.isValid() ? time.hour() : 12;
    minute_ = time.isValid() ? time.minute() : 0;
    second_ = time.isValid() ? time.second() : 0;
}

Time::Time(const JsonReader& reader)
    : hour_(reader.integer(QStringLiteral("hour"))),
      minute_(reader.integer(QStringLiteral("minute"))),
      second_(reader.integer(QStringLiteral("second"))) {}

Time Time::readOr(const JsonReader& parent, const QString& key, const Time& fallback) {
    const auto reader = parent.objectOr(key);
    if (!reader) return fallback;
    // With a fallback of 09:30:00, an object holding just hour 7 gives 07:30:00.
    return Time(reader->integerOr(QStringLiteral("hour"), fallback.hour()),
                reader->integerOr(QStringLiteral("minute"), fallback.minute()),
                reader->integerOr(QStringLiteral("second"), fallback.second()));
}

void Time::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("hour"), hour_);
    object.insert(QStringLiteral("minute"), minute_);
    object.insert(QStringLiteral("second"), second_);
}

Date Time::dateForDay(Date day) const {
    // Checked on the 64-bit values, before the casts to int below could wrap a huge number into
    // range.
    if (hour_ < 0 || hour_ > 23 || minute_ < 0 || minute_ > 59 || second_ < 0 || second_ > 59) return day;
    const CalendarContext context = CalendarContext::current();
    const QTime time(static_cast<int>(hour_), static_cast<int>(minute_), static_cast<int>(second_));
    return context.date(context.day(day), time, CalendarContext::SkippedTime::endOfGap).value_or(day);
}

QString Time::description() const {
    return QString::asprintf("Time: %02lld:%02lld:%02lld", static_cast<long long>(hour_),
                             static_cast<long long>(minute_), static_cast<long long>(second_));
}

std::shared_ptr<TimeBridge> TimeBridge::timeWithDate(Date date) { return std::make_shared<TimeBridge>(date); }

}  // namespace lumivex
