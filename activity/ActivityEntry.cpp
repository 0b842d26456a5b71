/*
 * Builds the tooltip texts of an entry, the JSON a day file stores for it, and its range when read
 * back. The tooltip takes the duration from dateRange_ but the times from span(), so a grouped
 * entry shows its summed duration beside its first start and last end.
 */
#include "activity/ActivityEntry.h"

#include "activity/ActivityCalendar.h"
#include "core/DateHelpers.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

QString ActivityEntry::tooltip() const {
    QString text = displayName() + QLatin1Char('\n');
    if (count_ >= 2) text += QString::number(count_) + QStringLiteral(" times\n");
    return text + durationText() + QLatin1Char('\n') + timeText();
}

QJsonObject ActivityEntry::json() const {
    return {{QStringLiteral("type"), ActivityTypes::rawValue(type())},
            {QStringLiteral("version"), version()},
            {QStringLiteral("date"), zarvo_JSONStringValue(dateRange_.start)},
            // Whole seconds, halves away from zero.
            {QStringLiteral("duration"), std::round(dateRange_.duration)}};
}

QString ActivityEntry::durationText() const {
    const double duration = dateRange_.duration;
    // When there is no exact text, the comparison below fails, since an empty optional does not
    // equal a held string, and the duration reads as "About".
    const std::optional<QString> exact = zarvo_relativeStringForTimeInterval(duration, 3, 0, false, std::nullopt);
    const std::optional<QString> shown = zarvo_relativeStringForTimeInterval(duration, 3, 1, false, std::nullopt);
    if (!shown || shown->isEmpty()) return {};
    // One unit only, so a span that does not fit it exactly is said to be about that long.
    return shown == exact ? *shown : QStringLiteral("About ") + *shown;
}

// The first call starts from dateRange_; after it, setDateRange() no longer moves the span. Spans
// of 9:00 to 9:10 and 9:30 to 9:35 give 35 minutes here, while their durations add up to 15.
void ActivityEntry::spanAlso(const ActivityDateRange& range) {
    const ActivityDateRange now = span();
    const Date start = std::min(now.start, range.start);
    const Date end = std::max(now.end(), range.end());
    span_ = ActivityDateRange{start, std::max(0.0, end.timeIntervalSince(start))};
}

QString ActivityEntry::timeText() const {
    const ActivityDateRange range = span();
    const QString start = zarvo_formattedStringUsingDateStyle(range.start, 0, 1);
    const QString end = zarvo_formattedStringUsingDateStyle(range.end(), 0, 1);
    if (start == end) return QStringLiteral("Around ") + start;
    return QStringLiteral("Between ") + start + QStringLiteral(" and ") + end;
}

ActivityDateRange ActivityEntry::rangeFromJSON(const QJsonObject& json, Date now) {
    // Each field falls back on its own, so a good duration survives an unreadable date. A negative
    // duration passes through; grouping counts it as zero.
    ActivityDateRange range{now, 0};
    if (const auto start = ActivityCalendar::dateFromJSON(json.value(QStringLiteral("date")))) range.start = *start;
    const QJsonValue duration = json.value(QStringLiteral("duration"));
    // A duration that is not a finite number would make every later sum meaningless.
    if (duration.isDouble() && std::isfinite(duration.toDouble())) range.duration = duration.toDouble();
    return range;
}

}  // namespace lumivex
