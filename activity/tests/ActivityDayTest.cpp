/*
 * Checks a day of recorded activity from its JSON form to its grouped form. The reading tests pass
 * objects to setJSON and compare the entries, the repairs and the JSON that come back. A day made
 * with unloaded has no entry list until it is read, while today starts with an empty one. The
 * grouping tests turn small tables of wall-clock times into entries, place them in a loaded day,
 * call buildGroups with a bucket length in seconds and compare short text summaries. Day keys and
 * bucket edges are local times, so the tests run in a pinned zone.
 */
#include "activity/ActivityDay.h"
#include "activity/ActivityEntries.h"
#include "activity/ActivityGroup.h"
#include "activity/tests/ActivityTestSupport.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace lumivex;
using activitytest::local;

namespace {

// Members are initialised in the order they are declared, so the zone is pinned before now is
// worked out; keep pin first.
class ActivityDayDocument : public ::testing::Test {
protected:
    CalendarContext::Pin pin{activitytest::zone};
    // Three hours after noon, so a fallback to the day's own date (12:00) can be told from a
    // fallback to the time of reading (15:00).
    Date now = local(2025, 3, 5, 15, 0);
};

TEST_F(ActivityDayDocument, TodayIsKeyedByLocalNoonAndWrittenInUtc) {
    const auto day = ActivityDay::today(now);
    // The key is noon whatever the time asked for, here 15:00.
    EXPECT_EQ(day->date(), local(2025, 3, 5, 12, 0));
    EXPECT_TRUE(day->isShown());
    ASSERT_TRUE(day->json());
    // Noon in March is one hour ahead of UTC, hence 11:00Z; the July case below is two hours
    // ahead, hence 10:00Z, even when asked a minute before midnight.
    EXPECT_EQ(day->json()->value("date").toString(), "2025-03-05T11:00:00Z");
    EXPECT_EQ(ActivityDay::today(local(2025, 7, 1, 23, 59))->json()->value("date").toString(), "2025-07-01T10:00:00Z");
    // On the day the clocks go forward, noon is still noon.
    EXPECT_EQ(ActivityDay::today(local(2025, 3, 30, 1, 0))->date(), *Date::fromISOString("2025-03-30T10:00:00Z"));
}

TEST_F(ActivityDayDocument, ReadsEachElementByTypeAndSkipsOnlyWhatIsNotAnObject) {
    const auto day = ActivityDay::unloaded(now);
    // An unloaded day has nothing to write, which differs from a loaded day whose list is empty.
    EXPECT_FALSE(day->json());
    // Seven elements, one per way of being read: complete, not an object, empty, a type that is
    // not text, and three known types with most keys left out.
    const QJsonArray activity{QJsonObject{{"type", "app"}, {"name", "Mail"}, {"date", "2025-03-05T08:00:00Z"}},
                              42,
                              QJsonObject{},
                              QJsonObject{{"type", 3}},
                              QJsonObject{{"type", "minorApp"}, {"duration", 99}},
                              QJsonObject{{"type", "idle"}},
                              QJsonObject{{"type", "break"}, {"name", "Micro"}}};
    // The version and the date given here both disagree with the day on purpose; the checks at the
    // end show that neither is taken over.
    day->setJSON(QJsonObject{{"version", 2}, {"date", "1999-01-01T00:00:00Z"}, {"activity", activity}}, now);
    ASSERT_TRUE(day->activity());
    const ActivityEntryList& entries = *day->activity();
    // Only 42 is dropped, leaving 6 of 7. The size is asserted first because the lines below index
    // the list.
    ASSERT_EQ(entries.size(), 6u);
    // An object with no type becomes minorApp, while a type that is present but not a known text
    // becomes a scheduler entry.
    const ActivityType expected[] = {ActivityType::app, ActivityType::minorApp, ActivityType::scheduler,
                                     ActivityType::minorApp, ActivityType::idle, ActivityType::break_};
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i]->type(), expected[i]) << i;
    // The type 3 carried no kind either, so the entry falls back to the launch kind and its name.
    EXPECT_EQ(entries[2]->name(), "Started Lumivex");
    // Without a known type nothing tells the time: the day's own date, never the time of reading.
    EXPECT_EQ(entries[1]->dateRange(), (ActivityDateRange{day->date(), 0}));
    EXPECT_EQ(entries[2]->dateRange(), (ActivityDateRange{day->date(), 0}));
    // With a known type a missing date means the time of reading, 15:00, and not the day's noon;
    // the duration 99 is kept.
    EXPECT_EQ(entries[3]->dateRange(), (ActivityDateRange{now, 99}));
    // An entry read from JSON counts as one, unlike the empty "Others" built while grouping, whose
    // count is 0.
    EXPECT_EQ(entries[3]->count(), 1);
    // The date comes from the file's name, never from its content; the version written is 1.
    EXPECT_EQ(day->date(), local(2025, 3, 5, 12, 0));
    EXPECT_EQ(day->json()->value("version").toInt(), 1);

    // A missing list and one that is not an array both give a loaded day with no entries, so later
    // appends are accepted.
    for (const QJsonObject& empty : {QJsonObject{}, QJsonObject{{"activity", "none"}}}) {
        day->setJSON(empty, now);
        ASSERT_TRUE(day->activity());
        EXPECT_TRUE(day->activity()->empty());
    }
    // Having no JSON at all must not turn the day back into an unloaded one.
    day->setJSON(std::nullopt, now);
    EXPECT_TRUE(day->activity());
}

// Durations are read between none and a day past the later of the reading and the day's end; a
// date that cannot be read is the time of reading. Each such entry is told as repaired; what this
// program writes itself (a night asleep, begun the day before) is read as it stands.
TEST_F(ActivityDayDocument, ReadsEachEntryWithinBoundsAndTellsWhatItRepaired) {
    const QString morning = "2025-03-05T08:00:00Z";
    const Date start = *Date::fromISOString(morning);
    // The latest end allowed: the day ends at midnight on 6 March, later than the reading at
    // 15:00, and one more day gives midnight on 7 March. From 9:00 local on the 5th that is 39
    // hours, or 140400 seconds.
    const double untilLatest = local(2025, 3, 7, 0, 0).timeIntervalSince(start);
    const struct {
        const char* what;
        // Undefined stands for a key that is absent from the entry; the same holds for duration.
        QJsonValue date;
        QJsonValue duration;
        // The range expected after reading. The limit applies to the end of the entry and not to
        // its length: the weekend case lasts 95 hours but ends at 20:00 local on 5 March, so it
        // stays as written.
        ActivityDateRange read;
        bool repaired;
    } cases[] = {
        {"as written", morning, 90.0, {start, 90}, false},
        {"a night asleep since the evening before", "2025-03-04T20:00:00Z", 14.0 * 3600,
         {*Date::fromISOString("2025-03-04T20:00:00Z"), 14.0 * 3600}, false},
        {"a weekend asleep, read on its Monday", "2025-03-01T20:00:00Z", 4.0 * 86400 - 3600,
         {*Date::fromISOString("2025-03-01T20:00:00Z"), 4.0 * 86400 - 3600}, false},
        {"negative", morning, -5000.0, {start, 0}, true},
        {"huge", morning, 1e308, {start, untilLatest}, true},
        {"a day and a half past the day", morning, untilLatest + 43200, {start, untilLatest}, true},
        {"text", morning, "90", {start, 0}, true},
        {"missing", morning, QJsonValue(QJsonValue::Undefined), {start, 0}, true},
        {"no date", QJsonValue(QJsonValue::Undefined), 30.0, {now, 30}, true},
        {"a date that is not one", "NaN", 30.0, {now, 30}, true},
        // A date the reader takes stands, however far ahead; it can last no time there.
        {"a date in 9999", "9999-03-05T08:00:00Z", 30.0, {*Date::fromISOString("9999-03-05T08:00:00Z"), 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject entry{{"type", "break"}, {"name", "Micro"}};
        // The key is left out altogether, so the case tests a missing value and not a null one.
        if (!c.date.isUndefined()) entry.insert("date", c.date);
        if (!c.duration.isUndefined()) entry.insert("duration", c.duration);
        const auto day = ActivityDay::unloaded(now);
        QStringList repairs;
        // The third argument collects a text for each repair; other tests omit it.
        day->setJSON(QJsonObject{{"activity", QJsonArray{entry}}}, now, &repairs);
        ASSERT_TRUE(day->activity());
        ASSERT_EQ(day->activity()->size(), 1u);
        EXPECT_EQ(day->activity()->front()->dateRange(), c.read);
        // Only whether something was reported is compared, not the wording; the texts are printed
        // when the check fails.
        EXPECT_EQ(!repairs.isEmpty(), c.repaired) << repairs.join("; ").toStdString();
    }
}

TEST_F(ActivityDayDocument, OthersEntriesReadBackAndWriteBackUnchanged) {
    const QJsonObject others{{"type", "minorApp"}, {"version", 1}, {"date", "2025-03-05T08:00:00Z"}, {"duration", 300.0}};
    const QJsonObject launch{{"type", "scheduler"}, {"version", 1}, {"date", "2025-03-05T08:05:00Z"},
                             {"duration", 0.0}, {"kind", "launch"}};
    // An older version's "Others": an empty object. Once read, it keeps its kind and its date.
    const QJsonObject oldOthers{{"type", "minorApp"}, {"version", 1}, {"date", "2025-03-05T11:00:00Z"}, {"duration", 0.0}};
    const auto day = ActivityDay::unloaded(now);
    // The third element is an empty object, so it takes the day's noon and must be written as
    // oldOthers, dated 11:00Z.
    day->setJSON(QJsonObject{{"activity", QJsonArray{others, launch, QJsonObject{}}}}, now);
    const QJsonArray written = day->json()->value("activity").toArray();
    EXPECT_EQ(written, (QJsonArray{others, launch, oldOthers}));

    // Read again later, it is still the same entry.
    day->setJSON(*day->json(), now.addingTimeInterval(86400));
    // The second reading is a day later. The entry now has a stored type and date, so neither the
    // fallback nor the later reading time can move it.
    EXPECT_EQ(day->json()->value("activity").toArray(), written);
    ASSERT_TRUE(day->activity());
    EXPECT_EQ(day->activity()->at(0)->name(), "Others");
    EXPECT_EQ(day->activity()->at(0)->dateRange(), (ActivityDateRange{*Date::fromISOString("2025-03-05T08:00:00Z"), 300}));
}

// Appending to an unloaded day is ignored: a list started there would look like the day's full
// content although its stored entries were not read.
TEST_F(ActivityDayDocument, AppendsOnlyToALoadedDay) {
    const auto unloaded = ActivityDay::unloaded(now);
    unloaded->appendActivity(std::make_shared<IdleActivity>(now));
    EXPECT_FALSE(unloaded->activity());
    EXPECT_EQ(unloaded->changeCount(), 0);
    // Without a list there are no groups either, and the result is empty instead of a list of
    // none; callers must check before dereferencing.
    EXPECT_FALSE(unloaded->buildGroups(3600));

    const auto today = ActivityDay::today(now);
    today->appendActivity(std::make_shared<IdleActivity>(now));
    today->appendActivity(std::make_shared<IdleActivity>(now));
    EXPECT_EQ(today->activity()->size(), 2u);
    // Each accepted append raises the change count by one.
    EXPECT_EQ(today->changeCount(), 2);
    // One day is unloaded and the other holds two entries, yet they are equal: neither the entries
    // nor the change count takes part in the comparison.
    EXPECT_TRUE(*ActivityDay::unloaded(now) == *today);
}

// ---- grouping ----

struct Span {
    ActivityType type;
    // Its use depends on the type: name and file of an application, name of a break, raw kind of a
    // scheduler entry; idle ignores it.
    const char* name;
    // Local times on 5 March 2025. The end must be on the same date, so a span cannot cross
    // midnight.
    int startHour, startMinute, endHour, endMinute;
};

ActivityEntryList entries(std::initializer_list<Span> spans) {
    ActivityEntryList list;
    for (const Span& s : spans) {
        const Date start = local(2025, 3, 5, s.startHour, s.startMinute);
        const Date end = local(2025, 3, 5, s.endHour, s.endMinute);
        ActivityEntryPtr entry;
        switch (s.type) {
        case ActivityType::idle: entry = std::make_shared<IdleActivity>(start); break;
        case ActivityType::break_: entry = std::make_shared<BreakActivity>("id", s.name, QColor(), start); break;
        case ActivityType::scheduler:
            // The kind is dereferenced unchecked, so a table must use a raw value that
            // fromRawValue knows, such as "sleep" or "screenOff".
            entry = std::make_shared<SchedulerActivity>(*SchedulerActivityKinds::fromRawValue(s.name), start);
            break;
        default: entry = std::make_shared<AppActivity>(s.name, s.name, start); break;
        }
        // The constructors take only a start; the length is set here, so 9:10 to 9:50 becomes 2400
        // seconds.
        entry->setDateRange({start, end.timeIntervalSince(start)});
        list.push_back(entry);
    }
    return list;
}

// "name minutes[xcount]" per entry, for compact comparison.
QStringList summary(const ActivityGroup& group) {
    QStringList out;
    for (const auto& e : group.activity()) {
        QString text = e->name() + QLatin1Char(' ') + QString::number(e->dateRange().duration / 60.0);
        // A count of 1 is left out but 0 is shown, so an "Others" that gathered nothing reads
        // "Others 0x0": no minutes, no entries.
        if (e->count() != 1) text += QStringLiteral("x%1").arg(e->count());
        out << text;
    }
    return out;
}

ActivityGroupList grouped(const ActivityEntryList& list, double scale) {
    // Must be the date that entries() uses, since the buckets are laid out from this day's
    // midnight. A day from today() is loaded, which the dereference below needs.
    const auto day = ActivityDay::today(local(2025, 3, 5, 12, 0));
    day->setActivity(list);
    return *day->buildGroups(scale);
}

// B runs from 9:50 to 10:20 and is cut at 10:00: 10 minutes go to the first hour and 20 to the
// second.
TEST_F(ActivityDayDocument, GroupsCutEntriesAtBucketEdges) {
    const auto groups = grouped(entries({{ActivityType::app, "A", 9, 10, 9, 50},
                                         {ActivityType::app, "B", 9, 50, 10, 20},
                                         {ActivityType::app, "C", 10, 20, 10, 40}}),
                                3600);
    ASSERT_EQ(groups.size(), 2u);
    // The group covers its whole bucket, 9:00 to 10:00, although its first entry begins at 9:10.
    EXPECT_EQ(groups[0]->dateRange(), (ActivityDateRange{local(2025, 3, 5, 9, 0), 3600}));
    EXPECT_EQ(summary(*groups[0]), (QStringList{"A 40", "B 10", "Others 0x0"}));
    EXPECT_EQ(summary(*groups[1]), (QStringList{"B 20", "C 20", "Others 0x0"}));
    EXPECT_EQ(groups[1]->activity()[0]->dateRange().start, local(2025, 3, 5, 10, 0));
    // The 20 minutes left of B plus 20 of C, in seconds.
    EXPECT_EQ(groups[1]->totalDuration(), 40 * 60);
}

// One full hour: idle folds to 5 + 2 + 10 = 17 minutes in 3 entries and Micro to 1 + 1 = 2 in 2.
// Brief, at 5 minutes, goes into "Others", while Six, at 6, keeps its own entry.
TEST_F(ActivityDayDocument, GroupsFoldRepeatsAndGatherBriefApplications) {
    const auto groups = grouped(entries({{ActivityType::idle, "", 9, 0, 9, 5},
                                         {ActivityType::app, "Brief", 9, 5, 9, 10},
                                         {ActivityType::idle, "", 9, 10, 9, 12},
                                         {ActivityType::break_, "Micro", 9, 12, 9, 13},
                                         {ActivityType::app, "Six", 9, 13, 9, 19},
                                         {ActivityType::break_, "Micro", 9, 19, 9, 20},
                                         {ActivityType::scheduler, "sleep", 9, 20, 9, 40},
                                         {ActivityType::scheduler, "screenOff", 9, 40, 9, 50},
                                         {ActivityType::idle, "", 9, 50, 10, 0}}),
                                3600);
    ASSERT_EQ(groups.size(), 1u);
    // Scheduler, break, application, others, idle; longest first within each kind.
    EXPECT_EQ(summary(*groups[0]), (QStringList{"Mac sleeping 20", "Display sleeping 10", "Micro 2x2", "Six 6",
                                                "Others 5", "Natural breaks 17x3"}));
    const auto& idle = groups[0]->activity().back();
    // A folded entry starts where the first of its repeats did.
    EXPECT_EQ(idle->dateRange().start, local(2025, 3, 5, 9, 0));
}

TEST_F(ActivityDayDocument, EveryEntryOwnGroupAtScaleZero) {
    const auto groups = grouped(entries({{ActivityType::app, "A", 9, 0, 9, 10},
                                         {ActivityType::idle, "", 9, 10, 9, 30},
                                         {ActivityType::app, "B", 9, 30, 9, 31}}),
                                0);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(summary(*groups[1]), (QStringList{"Others 0x0", "Natural breaks 20"}));
    // With no buckets the group takes the range of its entry, here 60 seconds from 9:30.
    EXPECT_EQ(groups[2]->dateRange(), (ActivityDateRange{local(2025, 3, 5, 9, 30), 60}));
    // One minute is enough for B to keep its name here; brief applications are not gathered at
    // this scale.
    EXPECT_EQ(summary(*groups[2]), (QStringList{"B 1", "Others 0x0"}));
}

TEST_F(ActivityDayDocument, GroupsNeverLoseOrNegateAnEntry) {
    // A lone last entry still forms its group.
    EXPECT_EQ(grouped(entries({{ActivityType::app, "A", 9, 10, 9, 30}}), 3600).size(), 1u);

    // A gap of hours (the program was not running): the morning keeps its own group, and nothing
    // that ended before a group began shows up in it with a negative length.
    const auto groups = grouped(entries({{ActivityType::idle, "", 9, 10, 9, 40},
                                         {ActivityType::app, "A", 13, 20, 13, 50},
                                         {ActivityType::app, "B", 13, 50, 14, 10}}),
                                3600);
    // Groups begin at 9:00, 13:00 and 14:00; the empty hours from 10:00 to 13:00 get none.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0]->dateRange().start, local(2025, 3, 5, 9, 0));
    EXPECT_EQ(summary(*groups[0]), (QStringList{"Others 0x0", "Natural breaks 30"}));
    EXPECT_EQ(summary(*groups[1]), (QStringList{"A 30", "B 10", "Others 0x0"}));
    EXPECT_EQ(summary(*groups[2]), (QStringList{"B 10", "Others 0x0"}));
    for (const auto& group : groups)
        for (const auto& entry : group->activity()) EXPECT_GE(entry->dateRange().duration, 0);
}

// The idle span lasts 250 minutes: 50 fall in the 9:00 bucket and 20 in the 13:00 one. The 180
// between belong to hours where nothing else begins, and no groups are made for them.
TEST_F(ActivityDayDocument, LongSpanCarriesOverWithoutBucketsInBetween) {
    const auto groups = grouped(entries({{ActivityType::idle, "", 9, 10, 13, 20},
                                         {ActivityType::app, "A", 13, 20, 13, 50}}),
                                3600);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(summary(*groups[0]), (QStringList{"Others 0x0", "Natural breaks 50"}));
    EXPECT_EQ(groups[1]->dateRange().start, local(2025, 3, 5, 13, 0));
    EXPECT_EQ(summary(*groups[1]), (QStringList{"A 30", "Others 0x0", "Natural breaks 20"}));
}

TEST_F(ActivityDayDocument, BucketsFollowTheWallClockOnAShortDay) {
    // 30 March has 23 hours: the day's buckets start at local midnight.
    const auto day = ActivityDay::today(local(2025, 3, 30, 12, 0));
    // With an hour skipped that night, 4:10 is only 3 hours 10 minutes after midnight; the bucket
    // must still read 4:00 and not 3:00.
    const Date start = local(2025, 3, 30, 4, 10);
    auto entry = std::make_shared<IdleActivity>(start);
    entry->setDateRange({start, 600});
    day->setActivity(ActivityEntryList{entry});
    const auto groups = *day->buildGroups(3600);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->dateRange().start, local(2025, 3, 30, 4, 0));
    // The day remembers the scale its groups were last built with.
    EXPECT_EQ(day->scale(), 3600);
}

}  // namespace
