#pragma once

#include "activity/ActivityEntry.h"

#include <QDate>
#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class ActivityGroup;
using ActivityGroupList = std::vector<std::shared_ptr<ActivityGroup>>;

// One calendar day of the activity log: its entries in the order they were recorded, and the groups
// last built from them for display. Shared by the recorder, the manager and the views; main thread.
class ActivityDay {
public:
    // Today: keyed by today's noon, loaded and empty, shown.
    static std::shared_ptr<ActivityDay> today(Date now);
    // A day known only from its file: not loaded until its file has been read, not shown.
    static std::shared_ptr<ActivityDay> unloaded(Date date);

    int version() const { return 1; }
    // Local noon of the day; it identifies the day.
    Date date() const { return date_; }
    // The local date of the day, in the zone it was made in: what names its file. A zone far from
    // that one reads the noon as another date, so the file is never found again from the noon.
    QDate day() const { return day_; }
    // None while the day's file has not been read.
    const std::optional<ActivityEntryList>& activity() const { return activity_; }
    void setActivity(std::optional<ActivityEntryList> activity) { activity_ = std::move(activity); }

    bool isShown() const { return isShown_; }
    void setShown(bool shown) { isShown_ = shown; }
    const std::optional<ActivityGroupList>& groups() const { return groups_; }
    double scale() const { return scale_; }
    // Entries appended since the recorder last took the day for saving.
    int changeCount() const { return changeCount_; }
    void setChangeCount(int count) { changeCount_ = count; }

    // The day file's object: "version", "date" and "activity"; none for a day not loaded.
    std::optional<QJsonObject> json() const;
    // Replaces the entries by those of a day file's "activity" array (nothing given: no change).
    // Elements that are not objects are skipped; a missing or non-array "activity" is an empty day.
    // Entries with no readable date start at `now`; those without a known type (an older file's) at
    // the day's date: an empty object is an "Others" entry, anything else a scheduler entry.
    // Durations are read between 0 and a day past the later of `now` and the day's end (no entry
    // this program writes ends later); what was read otherwise than stored is told in `repairs`.
    // `dated`, when given, says of each entry read whether its date could be read.
    void setJSON(const std::optional<QJsonObject>& json, Date now, QStringList* repairs = nullptr,
                 std::vector<bool>* dated = nullptr);

    // Appends to a loaded day; an unloaded one is left alone.
    void appendActivity(ActivityEntryPtr entry);

    // One place in the union of what a day file held and what was recorded for the day.
    struct UnionItem {
        bool recorded;      // from `recorded`, else from `held`
        std::size_t index;  // in that list
    };
    enum class UnionOrder {
        // The recorded entries in their order, the file's others before the first that begins later:
        // a file that another stretch of the date wrote.
        byStart,
        // The file's entries first, then the recorded ones it does not hold: a file read into a day
        // that recorded on meanwhile.
        heldFirst,
    };
    // Each entry once: a recorded entry is the one the file held when both begin in the same second
    // (as the file stores it) and are of one type and name (the file may hold it as it was while
    // still open, or from a save still in flight); the recorded one stands for both. Never fewer
    // than either list holds.
    // A held entry whose date could not be read (`heldDated` false) is the file's alone: its start
    // is the time it was read.
    static std::vector<UnionItem> unionOf(const ActivityEntryList& held, const ActivityEntryList& recorded,
                                          UnionOrder order = UnionOrder::byStart, const std::vector<bool>& heldDated = {});
    // The same, as a list of the entries themselves.
    static ActivityEntryList unionList(const ActivityEntryList& held, const ActivityEntryList& recorded,
                                       UnionOrder order = UnionOrder::byStart, const std::vector<bool>& heldDated = {});

    // Cuts the day into groups of `scale` seconds (0: one group per entry), keeps and returns them;
    // none for an unloaded day, whose previous groups stay.
    std::optional<ActivityGroupList> buildGroups(double scale);

    // Days are the same day when their dates are.
    bool operator==(const ActivityDay& other) const { return date_ == other.date_; }

private:
    ActivityDay(Date date, std::optional<ActivityEntryList> activity, bool shown);

    Date date_;
    QDate day_;
    std::optional<ActivityEntryList> activity_;
    bool isShown_ = false;
    std::optional<ActivityGroupList> groups_;
    double scale_ = 0;
    int changeCount_ = 0;
};

using ActivityDayPtr = std::shared_ptr<ActivityDay>;

}  // namespace lumivex
