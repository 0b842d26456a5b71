#include "activity/ActivityGroup.h"

#include "activity/ActivityEntries.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

// The part of the entry that lies inside the range; none when the two do not overlap. A span
// recorded backwards (the clock was set back) counts as an instant.
std::optional<ActivityDateRange> clipped(const ActivityDateRange& entry, const ActivityDateRange& range) {
    const double entryStart = entry.start.timeIntervalSinceReferenceDate();
    const double entryEnd = entryStart + std::max(entry.duration, 0.0);
    const double rangeStart = range.start.timeIntervalSinceReferenceDate();
    const double rangeEnd = rangeStart + std::max(range.duration, 0.0);
    const double start = std::max(entryStart, rangeStart);
    const double end = std::min(entryEnd, rangeEnd);
    if (end < start) return std::nullopt;
    // Touching the range only at an edge is no overlap, except for an instant inside a range, or
    // for the range of an instant.
    if (end == start && entryEnd > entryStart && rangeEnd > rangeStart) return std::nullopt;
    return ActivityDateRange{Date(start), end - start};
}

}  // namespace

ActivityGroup::ActivityGroup(ActivityDateRange dateRange, const ActivityEntryList& activity) : dateRange_(dateRange) {
    if (activity.empty()) return;

    // Cut to the group: what does not overlap it has no place in it.
    ActivityEntryList cut;
    for (const ActivityEntryPtr& entry : activity) {
        const auto part = clipped(entry->dateRange(), dateRange_);
        if (!part) continue;
        ActivityEntryPtr copy = entry->clone();
        copy->setDateRange(*part);
        cut.push_back(std::move(copy));
    }

    // Fold repeats of one kind and name into the first of them.
    ActivityEntryList folded;
    for (const ActivityEntryPtr& entry : cut) {
        const auto same = std::find_if(folded.begin(), folded.end(), [&](const ActivityEntryPtr& kept) {
            return kept->type() == entry->type() && kept->name() == entry->name();
        });
        if (same == folded.end()) {
            folded.push_back(entry);
            continue;
        }
        (*same)->setCount((*same)->count() + 1);
        // The span is said from the first to the last; the duration is their sum.
        (*same)->spanAlso(entry->dateRange());
        (*same)->setDateRange({(*same)->dateRange().start, (*same)->dateRange().duration + entry->dateRange().duration});
    }

    std::stable_sort(folded.begin(), folded.end(), [](const ActivityEntryPtr& a, const ActivityEntryPtr& b) {
        return a->dateRange().duration > b->dateRange().duration;
    });

    // Applications in front for less than a tenth of the group go under "Others".
    const double threshold = dateRange_.duration / 10.0;
    std::vector<AppActivity> minor;
    for (const ActivityEntryPtr& entry : folded) {
        const auto* app = dynamic_cast<const AppActivity*>(entry.get());
        if (app && app->dateRange().duration < threshold) minor.push_back(*app);
        else activity_.push_back(entry);
    }
    activity_.push_back(std::make_shared<MinorAppActivity>(std::move(minor), dateRange_.start));

    std::stable_sort(activity_.begin(), activity_.end(), [](const ActivityEntryPtr& a, const ActivityEntryPtr& b) {
        return ActivityTypes::sortRank(a->type()) < ActivityTypes::sortRank(b->type());
    });
}

double ActivityGroup::totalDuration() const {
    if (!totalDuration_) {
        double sum = 0;
        for (const ActivityEntryPtr& entry : activity_) sum += entry->dateRange().duration;
        totalDuration_ = sum;
    }
    return *totalDuration_;
}

std::vector<std::shared_ptr<ActivityGroup>> ActivityGroup::groups(const ActivityEntryList& entries, Date dayStart,
                                                                  double scale) {
    std::vector<std::shared_ptr<ActivityGroup>> result;
    if (!(scale > 0)) {
        for (const ActivityEntryPtr& entry : entries) {
            ActivityDateRange own = entry->dateRange();
            own.duration = std::max(own.duration, 0.0);
            result.push_back(std::make_shared<ActivityGroup>(own, ActivityEntryList{entry}));
        }
        return result;
    }

    ActivityDateRange bucket{dayStart, scale};
    ActivityEntryList pending;
    // A bucket that an entry only touches at its edge gets no group of its own.
    const auto formGroup = [&] {
        if (std::any_of(pending.begin(), pending.end(),
                        [&](const ActivityEntryPtr& p) { return clipped(p->dateRange(), bucket).has_value(); }))
            result.push_back(std::make_shared<ActivityGroup>(bucket, pending));
    };
    for (const ActivityEntryPtr& entry : entries) {
        const Date start = entry->dateRange().start;
        if (start > bucket.end()) {
            // Entries that ended within this bucket would find no group once the bucket moves on.
            const bool endingHere = std::any_of(pending.begin(), pending.end(), [&](const ActivityEntryPtr& p) {
                return !(p->dateRange().end() > bucket.end());
            });
            if (endingHere) {
                formGroup();
                std::erase_if(pending, [&](const ActivityEntryPtr& p) { return !(p->dateRange().end() > bucket.end()); });
            }
            const double steps = std::ceil(start.timeIntervalSince(bucket.end()) / scale);
            bucket.start = bucket.start.addingTimeInterval(steps * scale);
            while (start > bucket.end()) bucket.start = bucket.start.addingTimeInterval(scale);
        }
        pending.push_back(entry);
        if (entry->dateRange().end() > bucket.end()) {
            formGroup();
            bucket.start = bucket.start.addingTimeInterval(scale);
            pending = {entry};
        }
    }
    if (!pending.empty()) formGroup();
    return result;
}

}  // namespace lumivex
