#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <limits>
#include <optional>

namespace lumivex {

// A point in time: seconds since 2001-01-01T00:00:00Z, as a double.
// The documents store these, so the reference date and the two sentinels must never change.
class Date {
public:
    // Seconds between 1970-01-01 and the reference date 2001-01-01.
    static constexpr double referenceDateSince1970 = 978307200.0;

    constexpr Date() = default;
    // A finite value is kept between distantPast() and distantFuture(), so every date has a text
    // that reads back; a value that is not finite stays as it is (the document encoder refuses it).
    constexpr explicit Date(double secondsSinceReferenceDate) : seconds_(clamped(secondsSinceReferenceDate)) {}

    static constexpr Date fromTimeIntervalSince1970(double seconds) {
        return Date(seconds - referenceDateSince1970);
    }
    // 0001-01-01T00:00:00Z: a date that has not happened.
    static constexpr Date distantPast() { return Date(distantPastSeconds); }
    // 4001-01-01T00:00:00Z: a date that will not come.
    static constexpr Date distantFuture() { return Date(distantFutureSeconds); }

    constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
    constexpr double timeIntervalSince1970() const { return seconds_ + referenceDateSince1970; }
    constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    constexpr bool isDistantPast() const { return seconds_ <= distantPast().seconds_; }
    constexpr bool isDistantFuture() const { return seconds_ >= distantFuture().seconds_; }
    // This date moved with a clock set by `seconds`; the distant past and future ("never") stay.
    constexpr Date followingClockSet(double seconds) const {
        return isDistantPast() || isDistantFuture() ? *this : addingTimeInterval(seconds);
    }

    // UTC; milliseconds are kept, finer parts dropped.
    QDateTime toQDateTime() const;
    static Date fromQDateTime(const QDateTime& dateTime);

    // ISO-8601 UTC with whole seconds, e.g. "2025-03-01T09:30:00Z"; a fraction is dropped (floor).
    // Empty for a date that is not finite.
    QString toISOString() const;
    // Accepts "Z" or a "+HH:MM"/"-HH:MM"/"+HHMM" zone designator; a fraction of a second or a
    // missing zone is not a valid date. A year before 1 or after 9999 (as "-0001" or "10000", which
    // earlier builds wrote) reads as the distant past or the distant future.
    static std::optional<Date> fromISOString(const QString& text);

    // Same text as toISOString; used in log lines.
    QString description() const { return toISOString(); }

    constexpr auto operator<=>(const Date&) const = default;
    constexpr bool operator==(const Date&) const = default;

private:
    static constexpr double distantPastSeconds = -63113904000.0;
    static constexpr double distantFutureSeconds = 63113904000.0;

    static constexpr double clamped(double seconds) {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        if (seconds == infinity || seconds == -infinity || seconds != seconds) return seconds;
        if (seconds < distantPastSeconds) return distantPastSeconds;
        if (seconds > distantFutureSeconds) return distantFutureSeconds;
        return seconds;
    }

    double seconds_ = 0;
};

}  // namespace lumivex
