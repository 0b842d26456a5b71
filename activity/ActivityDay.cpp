#include "activity/ActivityDay.h"

#include "activity/ActivityCalendar.h"
#include "activity/ActivityEntries.h"
#include "activity/ActivityGroup.h"
#include "core/DateHelpers.h"

#include <QJsonArray>

#include <algorithm>

namespace lumivex {

ActivityDay::ActivityDay(Date date, std::optional<ActivityEntryList> activity, bool shown)
    : date_(date), activity_(std::move(activity)), isShown_(shown) {}

ActivityDayPtr ActivityDay::today(Date now) {
    return ActivityDayPtr(new ActivityDay(ActivityCalendar::noonOfDay(now), ActivityEntryList{}, true));
}

ActivityDayPtr ActivityDay::unloaded(Date date) {
    return ActivityDayPtr(new ActivityDay(ActivityCalendar::noonOfDay(date), std::nullopt, false));
}

std::optional<QJsonObject> ActivityDay::json() const {
    if (!activity_) return std::nullopt;
    QJsonArray entries;
    for (const ActivityEntryPtr& entry : *activity_) entries.append(entry->json());
    return QJsonObject{{QStringLiteral("version"), version()},
                       {QStringLiteral("date"), zarvo_JSONStringValue(date_)},
                       {QStringLiteral("activity"), entries}};
}

void ActivityDay::setJSON(const std::optional<QJsonObject>& json, Date now, QStringList* repairs) {
    if (!json) return;
    ActivityEntryList entries;
    // An entry ends when the next begins, at the latest when the day is written (at the first
    // append after its midnight), however long before it began: a night asleep is one entry.
    const Date latestEnd = std::max(now, date_.addingTimeInterval(12 * 3600)).addingTimeInterval(86400);
    int undated = 0, outOfRange = 0;
    const QJsonValue array = json->value(QStringLiteral("activity"));
    for (const QJsonValue& element : array.toArray()) {
        // One damaged element costs that element only, not the whole day.
        if (!element.isObject()) continue;
        const QJsonObject object = element.toObject();
        const QJsonValue type = object.value(QStringLiteral("type"));
        const auto kind = type.isString() ? ActivityTypes::fromRawValue(type.toString()) : std::nullopt;
        if (!kind) {
            // Older versions wrote the "Others" entry as an empty object, without a type or date.
            // Nothing says when such an entry was: the day's own date keeps it in its day and in
            // place from one load to the next, where the time of reading would move it each time.
            if (object.isEmpty())
                entries.push_back(std::make_shared<MinorAppActivity>(MinorAppActivity::fromJSON(object, date_)));
            else
                entries.push_back(std::make_shared<SchedulerActivity>(SchedulerActivity::fromJSON(object, date_)));
            continue;
        }
        switch (*kind) {
        case ActivityType::idle: entries.push_back(std::make_shared<IdleActivity>(IdleActivity::fromJSON(object, now))); break;
        case ActivityType::break_:
            entries.push_back(std::make_shared<BreakActivity>(BreakActivity::fromJSON(object, now)));
            break;
        case ActivityType::app: entries.push_back(std::make_shared<AppActivity>(AppActivity::fromJSON(object, now))); break;
        case ActivityType::minorApp:
            entries.push_back(std::make_shared<MinorAppActivity>(MinorAppActivity::fromJSON(object, now)));
            break;
        case ActivityType::scheduler:
            entries.push_back(std::make_shared<SchedulerActivity>(SchedulerActivity::fromJSON(object, now)));
            break;
        }
        const ActivityEntryPtr& entry = entries.back();
        if (!ActivityCalendar::dateFromJSON(object.value(QStringLiteral("date")))) ++undated;
        const ActivityDateRange range = entry->dateRange();
        const double longest = std::max(0.0, latestEnd.timeIntervalSince(range.start));
        const QJsonValue stored = object.value(QStringLiteral("duration"));
        const double duration = std::clamp(range.duration, 0.0, longest);
        if (!stored.isDouble() || duration != stored.toDouble()) ++outOfRange;
        entry->setDateRange({range.start, duration});
    }
    if (repairs) {
        if (undated) repairs->append(QStringLiteral("%1 entr%2 with no date that can be read, read as the time of reading")
                                         .arg(undated)
                                         .arg(undated == 1 ? QStringLiteral("y") : QStringLiteral("ies")));
        if (outOfRange)
            repairs->append(QStringLiteral("%1 entr%2 with a duration out of range or not a number, read as the nearest one allowed")
                                .arg(outOfRange)
                                .arg(outOfRange == 1 ? QStringLiteral("y") : QStringLiteral("ies")));
    }
    activity_ = std::move(entries);
}

void ActivityDay::appendActivity(ActivityEntryPtr entry) {
    if (!activity_ || !entry) return;
    activity_->push_back(std::move(entry));
    ++changeCount_;
}

std::optional<ActivityGroupList> ActivityDay::buildGroups(double scale) {
    if (!activity_) return std::nullopt;
    groups_ = ActivityGroup::groups(*activity_, ActivityCalendar::startOfDay(date_), scale);
    scale_ = scale;
    return groups_;
}

}  // namespace lumivex
