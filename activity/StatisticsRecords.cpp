/*
 * Turns the list of days into the bytes of the statistics file and back, and works out which local
 * date a record belongs to when its entry states none. Encoding writes both the noon and the local
 * date of a day. Decoding goes down from the parsed array through each day to its counters; a
 * problem found on the way is thrown and becomes one error text at the top, so a caller gets the
 * whole list or none of it. A flag handed down the same path reports counts that were pulled into
 * range.
 */
#include "activity/StatisticsRecords.h"

#include "core/CalendarContext.h"
#include "core/DateHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace lumivex {

QString StatsBreak::description() const {
    return QStringLiteral("StatsBreak %1 started, %2 postponed, %3 skipped, %4 done, %5s duration")
        .arg(started)
        .arg(postponed)
        .arg(skipped)
        .arg(done)
        .arg(duration);
}

// The two-argument arg() fills both places in one pass, so an identifier that itself contains "%2"
// is printed unchanged. The time shown is the noon in UTC, not the local date: a noon made one
// hour east of UTC reads 11:00:00.
QString StatsDay::description() const {
    QStringList items;
    for (auto it = breaks_.constBegin(); it != breaks_.constEnd(); ++it)
        items << QStringLiteral("\"%1\": %2").arg(it.key(), it.value().description());
    const QString dictionary = items.isEmpty() ? QStringLiteral("[:]") : QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    return QStringLiteral("StatsDay ") + date_.toQDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss '+0000'")) +
           QLatin1Char(' ') + dictionary;
}

// An offset is local time less UTC, so a noon `seconds` into the UTC day has the offset 12 h -
// `seconds`, and taking it for the next or previous date shifts that by 24 h. At 23:00 UTC on
// March 4 this gives -11 h for March 4 and +13 h for March 5. With the current zone at +13 h the
// distances are 24 h and 0, so March 5 is returned; at -5 h they are 6 h and 18 h, and March 4
// stays.
QDate StatsDay::dayOfNoon(Date noon) {
    const QDateTime utc = noon.toQDateTime().toUTC();
    const QDate day = utc.date();
    const int hour = 3600;
    const int seconds = utc.time().msecsSinceStartOfDay() / 1000;
    // Zones lie from 12 hours west of UTC to 14 east: each date whose noon this is, in some zone,
    // with the offset that zone would have. Of two, the one of the offset nearer the current zone's.
    const int current = CalendarContext::current().timeZone().offsetFromUtc(noon.toQDateTime());
    QDate best = day;
    int bestDistance = std::abs(12 * hour - seconds - current);
    const struct {
        QDate date;
        int offset;
    } others[] = {{day.addDays(1), 36 * hour - seconds}, {day.addDays(-1), -12 * hour - seconds}};
    for (const auto& other : others) {
        // Lets the next date through only from 22:00 UTC on, and the previous one only when
        // `seconds` is 0.
        if (other.offset > 14 * hour || other.offset < -12 * hour) continue;
        // Strictly nearer, so a tie keeps the UTC date: at 00:00 UTC with the current zone at
        // offset 0, both candidates are 12 h away.
        if (const int distance = std::abs(other.offset - current); distance < bestDistance) {
            best = other.date;
            bestDistance = distance;
        }
    }
    return best;
}

namespace StatisticsFile {

namespace {

// In the same order as `fields` in decodeBreak, which pairs the two by index; reordering one alone
// would load counts into the wrong counters.
constexpr const char* counterKeys[] = {"started", "postponed", "skipped", "done", "duration"};

// A whole number; a fraction or a string is not one. A count is kept from 0 to the largest 64-bit
// integer, as counting keeps it: one outside is read as the nearest end (`clamped` set), so that
// no total of them wraps around.
std::optional<qint64> countValue(const QJsonValue& value, bool& clamped) {
    if (!value.isDouble()) return std::nullopt;
    // An integer that arrives as LongLong keeps all its digits, while a double may round one past
    // 2^53.
    const QVariant variant = value.toVariant();
    qint64 count = 0;
    if (variant.typeId() == QMetaType::LongLong) {
        count = variant.toLongLong();
    } else {
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
        // The range is tested before the cast because converting a double that qint64 cannot hold
        // is undefined. -1 stands for any negative number and becomes 0 below, with the flag set
        // there; 1e19 becomes the largest integer and needs the flag set here.
        count = number >= 0x1p63 ? std::numeric_limits<qint64>::max() : number < 0 ? -1 : static_cast<qint64>(number);
        if (number >= 0x1p63) clamped = true;
    }
    if (count >= 0) return count;
    clamped = true;
    return 0;
}

// Carries the message from any depth of decoding up to the catch in decode, and goes no further.
struct Failure {
    QString message;
};

// The stored version is not read, so the record keeps its default of 1.
StatsBreak decodeBreak(const QJsonValue& value, const QString& where, bool& clamped) {
    if (!value.isObject()) throw Failure{where + QStringLiteral(": expected an object")};
    const QJsonObject object = value.toObject();
    StatsBreak record;
    qint64* fields[] = {&record.started, &record.postponed, &record.skipped, &record.done, &record.duration};
    for (std::size_t i = 0; i < std::size(counterKeys); ++i) {
        const QString key = QLatin1String(counterKeys[i]);
        if (!object.contains(key)) throw Failure{where + QLatin1Char('.') + key + QStringLiteral(": missing")};
        const auto number = countValue(object.value(key), clamped);
        if (!number) throw Failure{where + QLatin1Char('.') + key + QStringLiteral(": expected an integer")};
        *fields[i] = *number;
    }
    return record;
}

}  // namespace

QByteArray encode(const StatsDayList& days) {
    QJsonArray array;
    for (const StatsDayPtr& day : days) {
        QJsonObject breaks;
        for (auto it = day->breaks().constBegin(); it != day->breaks().constEnd(); ++it) {
            const StatsBreak& record = it.value();
            breaks.insert(it.key(), QJsonObject{{QStringLiteral("version"), record.version},
                                                {QStringLiteral("started"), record.started},
                                                {QStringLiteral("postponed"), record.postponed},
                                                {QStringLiteral("skipped"), record.skipped},
                                                {QStringLiteral("done"), record.done},
                                                {QStringLiteral("duration"), record.duration}});
        }
        array.append(QJsonObject{{QStringLiteral("version"), day->version()},
                                 {QStringLiteral("date"), zarvo_internetDateFormatter().string(day->date())},
                                 {QStringLiteral("day"), day->day().toString(Qt::ISODate)},
                                 {QStringLiteral("breaks"), breaks}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// `broughtWithinBounds` is written only on success; after a failure it still holds what the caller
// put there.
std::variant<StatsDayList, QString> decode(const QByteArray& bytes, bool* broughtWithinBounds) {
    bool clamped = false;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("DecodingError.dataCorrupted: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
    if (!document.isArray()) return QStringLiteral("DecodingError.typeMismatch: expected an array of days");
    try {
        StatsDayList days;
        const QJsonArray array = document.array();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QString where = QStringLiteral("[%1]").arg(i);
            if (!array.at(i).isObject()) throw Failure{where + QStringLiteral(": expected an object")};
            const QJsonObject object = array.at(i).toObject();
            const QJsonValue dateValue = object.value(QStringLiteral("date"));
            if (!dateValue.isString()) throw Failure{where + QStringLiteral(".date: expected a date string")};
            const auto date = zarvo_internetDateFormatter().date(dateValue.toString());
            if (!date) throw Failure{where + QStringLiteral(".date: not in the expected format")};
            const QJsonValue breaksValue = object.value(QStringLiteral("breaks"));
            if (!breaksValue.isObject()) throw Failure{where + QStringLiteral(".breaks: expected an object")};
            // A missing "day" reads as an empty string, which parses to an invalid date, so the
            // record falls back to the date worked out from its noon.
            const QDate stated = QDate::fromString(object.value(QStringLiteral("day")).toString(), Qt::ISODate);
            auto day = stated.isValid() ? std::make_shared<StatsDay>(*date, stated) : std::make_shared<StatsDay>(*date);
            const QJsonObject breaks = breaksValue.toObject();
            for (auto it = breaks.constBegin(); it != breaks.constEnd(); ++it)
                day->setBreak(it.key(), decodeBreak(it.value(), where + QStringLiteral(".breaks.") + it.key(), clamped));
            // Entries stay in file order, and two of one date both stay: joining them is left to
            // the caller.
            days.push_back(std::move(day));
        }
        if (broughtWithinBounds) *broughtWithinBounds = clamped;
        return days;
    } catch (const Failure& failure) {
        return QStringLiteral("DecodingError: ") + failure.message;
    }
}

}  // namespace StatisticsFile

}  // namespace lumivex
