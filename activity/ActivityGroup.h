#pragma once

#include "activity/ActivityEntry.h"

#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

// One row of a day in the activity outline: the entries of one time bucket, cut to the bucket,
// repeats of one kind and name folded together, longest first within each kind, and the
// applications that were in front only briefly gathered under "Others".
class ActivityGroup {
public:
    // Works on its own copies of the entries; the originals stay as they are.
    ActivityGroup(ActivityDateRange dateRange, const ActivityEntryList& activity);

    // The groups of a day's entries, in buckets of `scale` seconds from `dayStart`; a scale of 0 or
    // less makes one group per entry, over the entry's own range.
    static std::vector<std::shared_ptr<ActivityGroup>> groups(const ActivityEntryList& entries, Date dayStart,
                                                              double scale);

    const ActivityDateRange& dateRange() const { return dateRange_; }
    const ActivityEntryList& activity() const { return activity_; }
    // Sum of the entries' durations, worked out on first use.
    double totalDuration() const;

private:
    ActivityDateRange dateRange_;
    ActivityEntryList activity_;
    mutable std::optional<double> totalDuration_;
};

}  // namespace lumivex
