/*
 * Formats numbers, dates and sentences as display text in independent functions that keep no
 * state. Dates and clauses go through shared helpers, and the date functions substitute a fallback
 * for missing or empty text.
 */
#include "scheduler/SchedulerText.h"

#include "core/StringHelpers.h"

#include "core/CalendarContext.h"
#include "core/DateHelpers.h"
#include "core/Interval.h"
#include "core/NumberText.h"

#include <cmath>

namespace lumivex::text {

QString fixed(double value, int digits) { return CalendarContext::current().locale().toString(value, 'f', digits); }

QString cFixed(double value, int digits) { return formatFixed(value, digits); }

QString numberObject(double value) {
    // The 1e15 bound keeps the cast within qint64's range; negative zero passes too and prints as
    // "0".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 gives "0.3".
    return QString::number(value, 'g', 15);
}

QString shortDateTime(std::optional<Date> date) {
    if (!date) return QStringLiteral("(null)");
    const QString text = zarvo_descriptionWithShortDateTime(*date);
    return text.isEmpty() ? QStringLiteral("(null)") : text;
}

QString relativeDue(Date date, Date now, const QString& never) {
    constexpr double tenYears = 315360000.0;
    constexpr int shortStyle = 2;
    const double seconds = std::fabs(date.timeIntervalSince(now));
    // Negated so that a NaN interval also returns `never`; exactly ten years still gets formatted.
    if (!(seconds <= tenYears)) return never;
    QString result = zarvo_relativeStringForTimeInterval(seconds, shortStyle, 2, false, std::nullopt).value_or(QString());
    if (result.isEmpty()) return never;
    return result;
}


QString clause(const QString& sentence) { return zarvo_sentenceAsClause(sentence); }

}  // namespace lumivex::text
