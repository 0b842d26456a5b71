#include "platform/Date.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace lumivex {

QDateTime Date::toQDateTime() const {
    const double ms = std::floor(timeIntervalSince1970() * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), QTimeZone::utc());
}

Date Date::fromQDateTime(const QDateTime& dateTime) {
    return fromTimeIntervalSince1970(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

QString Date::toISOString() const {
    const double whole = std::floor(timeIntervalSince1970());
    // Beyond any calendar (or not finite): no text, rather than an out-of-range conversion.
    if (!(std::fabs(whole) < 1e17)) return {};
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(whole), QTimeZone::utc());
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<Date> Date::fromISOString(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(Z|[+-]\d{2}:?\d{2})$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    int offset = 0;
    const QString zone = m.captured(7);
    if (zone != QLatin1String("Z")) {
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.mid(2, 2).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    const QDateTime utc(date, time, QTimeZone::utc());
    return fromTimeIntervalSince1970(static_cast<double>(utc.toSecsSinceEpoch() - offset));
}

}  // namespace lumivex
