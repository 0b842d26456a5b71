/*
 * Converts dates to and from QDateTime and ISO text. Both directions go through seconds since
 * 1970; on the way in the value is shifted to the reference date and clamped, so a text with the
 * year 5000 comes back as the distant future. A text's month, day, time and zone are checked
 * before its year can select a sentinel.
 */
#include "platform/Date.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace lumivex {

QDateTime Date::toQDateTime() const {
    // No moment to convert; an invalid QDateTime rather than an out-of-range cast.
    if (!std::isfinite(seconds_)) return {};
    // Floor, since the cast alone would round toward zero: -1.5 ms becomes -2, just as 1.5 becomes
    // 1.
    const double ms = std::floor(timeIntervalSince1970() * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), QTimeZone::utc());
}

Date Date::fromQDateTime(const QDateTime& dateTime) {
    return fromTimeIntervalSince1970(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

QString Date::toISOString() const {
    if (!std::isfinite(seconds_)) return {};
    // A finite date lies between the sentinels (see the constructor), so its text reads back.
    const double whole = std::floor(timeIntervalSince1970());
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(whole), QTimeZone::utc());
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<Date> Date::fromISOString(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(-?\d{4,})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(Z|[+-]\d{2}:?\d{2})$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QString yearText = m.captured(1);
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // A leap year, so that 29 February passes wherever the year lies.
    if (!QDate(2000, month, day).isValid() || !time.isValid()) return std::nullopt;
    int offset = 0;
    const QString zone = m.captured(7);
    if (zone != QLatin1String("Z")) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.mid(2, 2).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        // Seconds by which the written time runs ahead of UTC, subtracted at the end:
        // 09:30:00+02:00 gives 7200 and so 07:30:00Z.
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    bool yearFits = false;
    const qint64 year = yearText.toLongLong(&yearFits);
    // The pattern let only digits through, so a failure here is an overflow and the sign tells
    // which end is meant.
    if (!yearFits) return yearText.startsWith(QLatin1Char('-')) ? distantPast() : distantFuture();
    if (year < 1) return distantPast();
    if (year > 9999) return distantFuture();
    // Now the real year decides: 29 February passed the test against 2000 but fails for 2025.
    const QDate date(static_cast<int>(year), month, day);
    if (!date.isValid()) return std::nullopt;
    const QDateTime utc(date, time, QTimeZone::utc());
    return fromTimeIntervalSince1970(static_cast<double>(utc.toSecsSinceEpoch() - offset));
}

}  // namespace lumivex
