#include "activity/ActivityDay.h"

#include "activity/ActivityCalendar.h"
#include "activity/ActivityEntries.h"
#include "activity/ActivityGroup.h"
#include "core/CalendarContext.h"
#include "core/DateHelpers.h"

#include <QJsonArray>
#include <QMultiHash>

#include <algorithm>
#include <optional>

namespace lumivex {

ActivityDay::ActivityDay(Date date, std::optional<ActivityEntryList> activity, bool shown)
    : date_(date), day_(CalendarContext::current().day(date)), activity_(std::move(activity)), isShown_(shown) {}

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

void ActivityDay::setJSON(const std::optional<QJsonObject>& json, Date now, QStringList* repairs, std::vector<bool>* dated) {
    if (!json) return;
    ActivityEntryList entries;
    // An entry ends when the next begins, at the latest when the day is written (at the first
    // append after its midnight), however long before it began: a night asleep is one entry.
    const Date latestEnd = std::max(now, date_.addingTimeInterval(12 * 3600)).addingTimeInterval(86400);
    int undated = 0, outOfRange = 0;
    if (dated) dated->clear();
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
            if (dated) dated->push_back(true);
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
        const bool readable = ActivityCalendar::dateFromJSON(object.value(QStringLiteral("date"))).has_value();
        if (!readable) ++undated;
        if (dated) dated->push_back(readable);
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

namespace {

// What tells one entry from another in a day file: its start as stored, its type and its name.
QString unionKey(const ActivityEntry& entry) {
    return entry.json().value(QStringLiteral("date")).toString() + QLatin1Char('|') +
           ActivityTypes::rawValue(entry.type()) + QLatin1Char('|') + entry.name();
}

}  // namespace

std::vector<ActivityDay::UnionItem> ActivityDay::unionOf(const ActivityEntryList& held, const ActivityEntryList& recorded,
                                                         UnionOrder order, const std::vector<bool>& heldDated) {
    // Matched one to one, in order: two entries alike in the file stay two.
    QMultiHash<QString, std::size_t> unmatched;
    for (std::size_t i = held.size(); i-- > 0;)
        if (i >= heldDated.size() || heldDated[i]) unmatched.insert(unionKey(*held[i]), i);
    std::vector<std::optional<std::size_t>> recordedFor(held.size());
    std::vector<bool> recordedMatched(recorded.size(), false);
    for (std::size_t j = 0; j < recorded.size(); ++j) {
        const auto found = unmatched.find(unionKey(*recorded[j]));
        if (found == unmatched.end()) continue;
        recordedFor[*found] = j;
        recordedMatched[j] = true;
        unmatched.erase(found);
    }
    std::vector<UnionItem> items;
    items.reserve(held.size() + recorded.size());
    if (order == UnionOrder::heldFirst) {
        // The recorded one of a pair is the later view of the entry (one closed since it was written).
        for (std::size_t i = 0; i < held.size(); ++i)
            items.push_back(recordedFor[i] ? UnionItem{true, *recordedFor[i]} : UnionItem{false, i});
        for (std::size_t j = 0; j < recorded.size(); ++j)
            if (!recordedMatched[j]) items.push_back({true, j});
        return items;
    }
    for (std::size_t j = 0; j < recorded.size(); ++j) items.push_back({true, j});
    const auto startOf = [&](const UnionItem& item) {
        return (item.recorded ? recorded[item.index] : held[item.index])->dateRange().start;
    };
    std::size_t from = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (recordedFor[i]) continue;
        const Date start = held[i]->dateRange().start;
        // After the file's entries placed before it, whatever their start: the file's order holds.
        auto at = std::find_if(items.begin() + static_cast<std::ptrdiff_t>(from), items.end(),
                               [&](const UnionItem& item) { return item.recorded && startOf(item) > start; });
        at = items.insert(at, UnionItem{false, i});
        from = static_cast<std::size_t>(at - items.begin()) + 1;
    }
    return items;
}

ActivityEntryList ActivityDay::unionList(const ActivityEntryList& held, const ActivityEntryList& recorded, UnionOrder order,
                                         const std::vector<bool>& heldDated) {
    ActivityEntryList entries;
    for (const UnionItem& item : unionOf(held, recorded, order, heldDated))
        entries.push_back(item.recorded ? recorded[item.index] : held[item.index]);
    return entries;
}

std::optional<ActivityGroupList> ActivityDay::buildGroups(double scale) {
    if (!activity_) return std::nullopt;
    groups_ = ActivityGroup::groups(*activity_, ActivityCalendar::startOfDay(date_), scale);
    scale_ = scale;
    return groups_;
}

}  // namespace lumivex
