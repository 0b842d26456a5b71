#include "foundation/DateHelpers.h"

#include "foundation/DateTimeRange.h"
#include "platform/Clock.h"
#include "platform/SystemTimeZone.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <vector>

namespace zarvo {

using lumivex::Date;

namespace {

// Invalid (all components 0) for a date no calendar can hold.
QDateTime inCurrentZone(Date date) {
    const QDateTime moment = detail::toQDateTime(date);
    return moment.isValid() ? moment.toTimeZone(lumivex::SystemTimeZone::current()) : moment;
}

Date fromSecondsSince1970(qint64 seconds) {
    return Date::fromTimeIntervalSince1970(static_cast<double>(seconds));
}

QDateTime utcAt(qint64 secondsSince1970) {
    return QDateTime::fromSecsSinceEpoch(secondsSince1970, QTimeZone::utc());
}

}  // namespace

const QCalendar& gregorianCalendar() {
    // A function-local static is initialised exactly once, even when threads race to first use.
    static const QCalendar calendar(QCalendar::System::Gregorian);
    return calendar;
}

DateFormatter internetDateFormatter() {
    DateFormatter formatter;
    formatter.setLocale(QLocale(QStringLiteral("en_US_POSIX")));
    formatter.setDateFormat(QString::fromUtf16(internetDatePattern));
    formatter.setTimeZone(QTimeZone(0));
    return formatter;
}

double localTimeOffset() {
    return localTimeOffset(lumivex::Clock::system()->now());
}

double localTimeOffset(Date at) {
    const QTimeZone zone = lumivex::SystemTimeZone::current();
    const QDateTime moment = detail::toQDateTime(at);
    return -static_cast<double>(zone.offsetFromUtc(moment) - zone.daylightTimeOffset(moment));
}

std::optional<Date> dateFromJSON(const std::optional<QString>& json) {
    if (!json || json->isEmpty()) return std::nullopt;
    const bool zoned = json->endsWith(QLatin1Char('Z'));
    const QString text = zoned ? *json : *json + QLatin1Char('Z');
    const std::optional<Date> parsed = internetDateFormatter().date(text);
    if (!parsed) return std::nullopt;
    return zoned ? *parsed : parsed->addingTimeInterval(localTimeOffset());
}

QString json(Date date) {
    return internetDateFormatter().string(date);
}

Date settingTime(Date date, int hour, int minute, int second) {
    const QTime time(hour, minute, second);
    if (!time.isValid()) return date;
    const QTimeZone zone = lumivex::SystemTimeZone::current();
    const QDate dayInZone = inCurrentZone(date).date();
    if (!dayInZone.isValid()) return date;
    // The wall-clock time written as if it were UTC; each offset in force nearby gives one
    // candidate moment, which is real only when the zone has that offset at that moment.
    const qint64 wall = QDateTime(dayInZone, time, QTimeZone::utc()).toSecsSinceEpoch();
    const QTimeZone::OffsetDataList transitions =
        zone.transitions(utcAt(wall - 2 * 86400), utcAt(wall + 2 * 86400));
    std::vector<int> offsets{zone.offsetFromUtc(utcAt(wall - 2 * 86400))};
    for (const QTimeZone::OffsetData& t : transitions) offsets.push_back(t.offsetFromUtc);

    std::optional<qint64> first;
    for (const int offset : offsets) {
        const qint64 candidate = wall - offset;
        if (zone.offsetFromUtc(utcAt(candidate)) != offset) continue;
        if (!first || candidate < *first) first = candidate;
    }
    if (first) return fromSecondsSince1970(*first);

    // In a gap: the wall time lies between the last moment before a forward change and the
    // change itself; the change is the first moment that exists after the gap.
    for (const QTimeZone::OffsetData& t : transitions) {
        const qint64 at = t.atUtc.toSecsSinceEpoch();
        const int before = zone.offsetFromUtc(utcAt(at - 1));
        if (before < t.offsetFromUtc && wall >= at + before && wall < at + t.offsetFromUtc)
            return fromSecondsSince1970(at);
    }
    return date;
}

int year(Date date) { return inCurrentZone(date).date().year(); }
int month(Date date) { return inCurrentZone(date).date().month(); }
int day(Date date) { return inCurrentZone(date).date().day(); }
int hour(Date date) { return inCurrentZone(date).time().hour(); }
int minute(Date date) { return inCurrentZone(date).time().minute(); }
int second(Date date) { return inCurrentZone(date).time().second(); }

}  // namespace zarvo
