#pragma once

#include "activity/ActivityDateRange.h"
#include "activity/ActivityType.h"

#include <QColor>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

// One span of a day's activity log. Entries are values apart from their range and count; lists
// hold them by shared pointer, and whoever changes one (the grouping) works on its own clone.
class ActivityEntry {
public:
    virtual ~ActivityEntry() = default;

    virtual ActivityType type() const = 0;
    // Format version of every entry.
    int version() const { return 1; }

    const ActivityDateRange& dateRange() const { return dateRange_; }
    void setDateRange(const ActivityDateRange& range) { dateRange_ = range; }
    // How many recorded spans this entry stands for (more than 1 only after grouping).
    qint64 count() const { return count_; }
    void setCount(qint64 count) { count_ = count; }
    // From the start of the first span it stands for to the end of the last: its own range, but for
    // an entry that groups several (whose range holds their summed duration from the first start).
    ActivityDateRange span() const { return span_ ? *span_ : dateRange_; }
    // Widens the span to take in `range` too.
    void spanAlso(const ActivityDateRange& range);

    virtual QString name() const = 0;
    virtual QColor color() const = 0;
    // The lines shown when the pointer rests on the span.
    virtual QString tooltip() const;
    // The element of a day file's "activity" array.
    virtual QJsonObject json() const;
    virtual std::shared_ptr<ActivityEntry> clone() const = 0;

    // "About 20 minutes": the duration in its largest unit; empty when there is nothing to say.
    QString durationText() const;
    // "Between 9:10 AM and 9:30 AM", or "Around 9:10 AM" when both read the same.
    QString timeText() const;

protected:
    explicit ActivityEntry(ActivityDateRange range) : dateRange_(range) {}
    ActivityEntry(const ActivityEntry&) = default;
    ActivityEntry& operator=(const ActivityEntry&) = default;

    // The first line of the tooltip.
    virtual QString displayName() const { return name(); }
    // "date" and "duration" of a stored entry; `now` for a missing or unreadable date.
    static ActivityDateRange rangeFromJSON(const QJsonObject& json, Date now);

private:
    ActivityDateRange dateRange_;
    qint64 count_ = 1;
    std::optional<ActivityDateRange> span_;
};

using ActivityEntryPtr = std::shared_ptr<ActivityEntry>;
using ActivityEntryList = std::vector<ActivityEntryPtr>;

}  // namespace lumivex
