/*
 * Checks the reading of iCalendar files from disk: how files and folders become calendars, how
 * repeating events are expanded inside a search window, and when a cache reads the files again.
 * The store tests share a fixture that fills a temporary directory. Each of them writes any
 * further files first, then makes a store on the paths, takes a calendar identifier from it and
 * searches by that identifier. Expected times are worked out by hand in UTC. The cache test at the
 * end uses a directory of its own and compares the stores the cache hands out.
 */
#include "platform/desktop/IcsEventStore.h"
#include "platform/desktop/IcsEventStoreCache.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace lumivex {
namespace {

// Out of order on purpose: the event in progress comes after a later one.
const char* workCalendar = R"(BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Test//EN
X-WR-CALNAME:Work
BEGIN:VEVENT
UID:later
DTSTART:20250106T110000Z
DTEND:20250106T120000Z
SUMMARY:Later
LOCATION:Room 1
END:VEVENT
BEGIN:VEVENT
UID:running
DTSTART:20250106T090000Z
DTEND:20250106T103000Z
SUMMARY:Running
DESCRIPTION:Notes here
URL:https://example.org/meet
END:VEVENT
BEGIN:VEVENT
UID:standup
DTSTART;TZID=Europe/Berlin:20250106T104500
DTEND;TZID=Europe/Berlin:20250106T110000
RRULE:FREQ=DAILY;COUNT=5
EXDATE;TZID=Europe/Berlin:20250107T104500
SUMMARY:Standup
END:VEVENT
BEGIN:VEVENT
UID:standup
RECURRENCE-ID;TZID=Europe/Berlin:20250108T104500
DTSTART;TZID=Europe/Berlin:20250108T121500
DTEND;TZID=Europe/Berlin:20250108T123000
SUMMARY:Standup moved
END:VEVENT
BEGIN:VEVENT
UID:long
DTSTART:20241230T090000Z
DTEND:20241230T120000Z
RRULE:FREQ=WEEKLY
SUMMARY:Long
END:VEVENT
BEGIN:VEVENT
UID:holiday
DTSTART;VALUE=DATE:20250106
DTEND;VALUE=DATE:20250107
SUMMARY:Holiday
END:VEVENT
BEGIN:VEVENT
UID:cancelled
DTSTART:20250106T100000Z
DTEND:20250106T101000Z
STATUS:CANCELLED
SUMMARY:Cancelled
END:VEVENT
END:VCALENDAR
)";

// Has no X-WR-CALNAME, so a calendar read from this text can only be named after its file.
const char* plainCalendar = "BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:x\nDTSTART:20250106T100000Z\n"
                            "DTEND:20250106T101500Z\nSUMMARY:Only\nEND:VEVENT\nEND:VCALENDAR\n";

// GoogleTest makes a new fixture for each test, so files that one test adds or overwrites do not
// reach the next.
class IcsEventStoreTest : public ::testing::Test {
protected:
    // The Team folder has to exist before the writes, since QFile does not create directories.
    // notes.txt holds a valid calendar under another extension: were it read, there would be one
    // calendar too many.
    IcsEventStoreTest() {
        QDir().mkpath(dir.path() + QStringLiteral("/Team"));
        write(QStringLiteral("/Team/work.ics"), workCalendar);
        write(QStringLiteral("/Team/plain.ics"), plainCalendar);
        write(QStringLiteral("/Team/broken.ics"), "not a calendar");
        write(QStringLiteral("/Team/notes.txt"), plainCalendar);
        write(QStringLiteral("/single.ics"), plainCalendar);
    }
    // The name starts with a slash because it is appended directly to the directory's path.
    // WriteOnly truncates, so writing the same name again replaces the earlier content, which the
    // loops over cases rely on.
    void write(const QString& name, const QByteArray& text) {
        QFile file(dir.path() + name);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    // The parse result is dereferenced unchecked, so the text must be a valid ISO date.
    static Date utc(const char* iso) { return *Date::fromISOString(QString::fromLatin1(iso)); }

    // Deletes the directory with its content when the fixture is destroyed.
    QTemporaryDir dir;
};

// Of the four files in Team, two become calendars, and single.ics, given by its own path, makes
// the third. The unreadable file costs only itself: it is reported as a problem while its
// neighbours still load.
TEST_F(IcsEventStoreTest, FilesAndFoldersBecomeCalendarsNamedByTitleAndFolder) {
    IcsEventStore store({dir.path() + QStringLiteral("/Team"), dir.path() + QStringLiteral("/single.ics")});
    const auto calendars = store.calendars();
    ASSERT_EQ(calendars.size(), 3);
    EXPECT_EQ(calendars[0].title, QStringLiteral("plain"));
    EXPECT_EQ(calendars[1].title, QStringLiteral("Work"));
    EXPECT_EQ(calendars[1].sourceTitle, QStringLiteral("Team"));
    // canonicalPath resolves symbolic links, so the identifier is expected free of links even
    // where the temporary directory is reached through one.
    EXPECT_EQ(calendars[1].calendarIdentifier, QDir(dir.path()).canonicalPath() + QStringLiteral("/Team/work.ics"));
    EXPECT_EQ(store.calendarWithIdentifier(calendars[2].calendarIdentifier)->title, QStringLiteral("single"));
    EXPECT_FALSE(store.calendarWithIdentifier(QStringLiteral("nothing")));
    ASSERT_EQ(store.problems().size(), 1);
    EXPECT_TRUE(store.problems().first().contains(QStringLiteral("broken.ics")));
}

TEST_F(IcsEventStoreTest, ExpandsRecurrencesAndDeliversEventsSortedByStart) {
    IcsEventStore store({dir.path() + QStringLiteral("/Team")});
    const QString work = store.calendars()[1].calendarIdentifier;
    const Date from = utc("2025-01-06T09:30:00Z");
    // The window runs from 09:30 UTC on 6 January to 09:30 on the 9th. Of the five standups, the
    // 6th is inside, the 7th is struck out by EXDATE, the 8th is replaced by the moved one, and
    // the 9th at 09:45 starts a quarter of an hour too late.
    const auto events = store.events(work, from, from.addingTimeInterval(3 * 86400));
    QStringList titles;
    for (const auto& event : events) titles.append(event.title.value_or(QString()));
    // Cancelled lies inside the window but must be missing. Running and Long both start at 09:00
    // and are expected in the order they have in the file.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Holiday"), QStringLiteral("Running"), QStringLiteral("Long"),
                                   QStringLiteral("Standup"), QStringLiteral("Later"), QStringLiteral("Standup moved")}));
    // Stops the test on a wrong count, as the checks below index into the list.
    ASSERT_EQ(events.size(), 6);
    EXPECT_TRUE(events[0].isAllDay);
    EXPECT_EQ(events[0].startDate, utc("2025-01-06T00:00:00Z"));
    EXPECT_EQ(events[1].notes, QStringLiteral("Notes here"));
    EXPECT_EQ(events[1].url, QStringLiteral("https://example.org/meet"));
    // A property the event lacks is an unset value, not an empty string.
    EXPECT_FALSE(events[1].location);
    // The series began on 30 December; this is its second occurrence, already half an hour old
    // when the window opens, and it keeps its real start.
    EXPECT_EQ(events[2].startDate, utc("2025-01-06T09:00:00Z"));
    EXPECT_EQ(events[2].endDate, utc("2025-01-06T12:00:00Z"));
    // 10:45 in Berlin is 09:45 UTC in winter.
    EXPECT_EQ(events[3].startDate, utc("2025-01-06T09:45:00Z"));
    EXPECT_EQ(events[3].endDate, utc("2025-01-06T10:00:00Z"));
    EXPECT_EQ(events[5].startDate, utc("2025-01-08T11:15:00Z"));
    EXPECT_TRUE(store.events(QStringLiteral("nothing"), from, from.addingTimeInterval(60)).isEmpty());
}

// A weekly meeting, then an event that repeats without end: every second, every minute, or in a
// way that would keep libical stepping for centuries.
TEST_F(IcsEventStoreTest, RunawayRepeatsAreBoundedAndTheEarliestOccurrencesKept) {
    // The last two rules must give no ticks at all. 30 February never comes, but Sundays do fall
    // in the window, so the empty result there shows that the rule was left out, not that nothing
    // matched.
    struct Case {
        const char* rule;
        const char* firstTick;  // none: the rule is not expanded
        const char* secondTick;
        const char* logged;
    } cases[] = {
        {"FREQ=SECONDLY", "2025-01-06T09:30:00Z", "2025-01-06T09:30:01Z", "an event repeats more than"},
        {"FREQ=MINUTELY", "2025-01-06T09:30:00Z", "2025-01-06T09:31:00Z", "an event repeats more than"},
        {"FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30", nullptr, nullptr, "is not expanded"},
        {"FREQ=SECONDLY;BYDAY=SU", nullptr, nullptr, "is not expanded"},
    };
    const Date from = utc("2025-01-06T09:30:00Z");
    for (const Case& c : cases) {
        write(QStringLiteral("/runaway.ics"),
              QByteArray("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:meeting\nDTSTART:20250108T100000Z\n"
                         "DTEND:20250108T110000Z\nRRULE:FREQ=WEEKLY\nSUMMARY:Meeting\nEND:VEVENT\nBEGIN:VEVENT\n"
                         "UID:tick\nDTSTART:20250101T000000Z\nDURATION:PT1S\nRRULE:") +
                  c.rule + "\nSUMMARY:Tick\nEND:VEVENT\nEND:VCALENDAR\n");
        // A new store for each case, on the same path: the once-only message has to start afresh
        // with each store.
        IcsEventStore store({dir.path() + QStringLiteral("/runaway.ics")});
        const QString calendar = store.calendars().first().calendarIdentifier;
        testkit::LogCapture log;
        // A year also has 525,600 minutes, so the minutely rule has to be cut short as well to
        // stay under the limit below.
        const auto events = store.events(calendar, from, from.addingTimeInterval(365 * 86400.0));
        // Unbounded, a year of seconds would be 31.5 million occurrences.
        EXPECT_LT(events.size(), 100000) << c.rule;
        QList<Date> meetings, ticks;
        for (const auto& event : events) (event.title == QStringLiteral("Meeting") ? meetings : ticks).append(event.startDate);
        // The first meeting comes 48.5 hours into the window, after 174,600 ticks of the secondly
        // rule. That is more than the whole result may hold, so keeping simply the earliest events
        // overall would lose the meetings; the runaway event must not use up their room.
        ASSERT_GE(meetings.size(), 2) << c.rule;
        EXPECT_EQ(meetings[0], utc("2025-01-08T10:00:00Z")) << c.rule;
        EXPECT_EQ(meetings[1], utc("2025-01-15T10:00:00Z")) << c.rule;
        if (c.firstTick) {
            ASSERT_GE(ticks.size(), 2) << c.rule;
            EXPECT_EQ(ticks[0], utc(c.firstTick)) << c.rule;
            EXPECT_EQ(ticks[1], utc(c.secondTick)) << c.rule;
        } else {
            EXPECT_TRUE(ticks.isEmpty()) << c.rule;
        }
        // Only a strictly earlier start counts as out of order, so a meeting and a tick at the
        // same second may come either way round.
        EXPECT_TRUE(std::is_sorted(events.begin(), events.end(),
                                   [](const CalendarEvent& a, const CalendarEvent& b) { return a.startDate < b.startDate; }))
            << c.rule;
        // Said once per calendar, however often it is searched.
        store.events(calendar, from, from.addingTimeInterval(365 * 86400.0));
        EXPECT_EQ(log.lines().filter(QStringLiteral("Calendar ") + calendar).size(), 1) << c.rule;
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << c.rule;
    }
}

// Every frequency with an interval, the search starting well after the first occurrence and off
// the rule's rhythm: the occurrences are those counted from DTSTART by hand.
TEST_F(IcsEventStoreTest, RepeatsWithAnIntervalKeepTheirRhythmFromTheirStart) {
    // The start is a whole property line so that a case can carry a time zone. For example,
    // 17:45:00 plus 21 steps of 45 seconds is 18:00:45, the first tick after 18:00:10; counting
    // from the search's start would give 18:00:55 instead.
    struct Case {
        const char* start;  // DTSTART line
        const char* length;
        const char* rule;
        const char* from;
        const char* first;
        const char* second;
    } cases[] = {
        {"DTSTART:20250106T174500Z", "PT5M", "FREQ=MINUTELY;INTERVAL=10", "2025-01-06T18:14:10Z", "2025-01-06T18:15:00Z",
         "2025-01-06T18:25:00Z"},
        // 18:10 is still in progress when the search starts.
        {"DTSTART:20250106T174000Z", "PT5M", "FREQ=MINUTELY;INTERVAL=10", "2025-01-06T18:14:10Z", "2025-01-06T18:10:00Z",
         "2025-01-06T18:20:00Z"},
        {"DTSTART;TZID=Europe/Berlin:20250106T184500", "PT5M", "FREQ=MINUTELY;INTERVAL=10", "2025-01-06T18:14:10Z",
         "2025-01-06T18:15:00Z", "2025-01-06T18:25:00Z"},
        // 18:55 ends as the search starts: not in progress.
        {"DTSTART:20250106T174500Z", "PT5M", "FREQ=MINUTELY;INTERVAL=7", "2025-01-06T19:00:00Z", "2025-01-06T19:02:00Z",
         "2025-01-06T19:09:00Z"},
        {"DTSTART:20250106T174500Z", "PT1S", "FREQ=SECONDLY;INTERVAL=45", "2025-01-06T18:00:10Z", "2025-01-06T18:00:45Z",
         "2025-01-06T18:01:30Z"},
        {"DTSTART:20250106T072000Z", "PT30M", "FREQ=HOURLY;INTERVAL=3", "2025-01-07T12:00:00Z", "2025-01-07T13:20:00Z",
         "2025-01-07T16:20:00Z"},
        {"DTSTART;TZID=Europe/Berlin:20250106T082000", "PT30M", "FREQ=HOURLY;INTERVAL=3", "2025-01-07T12:00:00Z",
         "2025-01-07T13:20:00Z", "2025-01-07T16:20:00Z"},
        {"DTSTART:20250106T090000Z", "PT1H", "FREQ=DAILY;INTERVAL=3", "2025-01-20T12:00:00Z", "2025-01-21T09:00:00Z",
         "2025-01-24T09:00:00Z"},
        {"DTSTART:20250106T090000Z", "PT1H", "FREQ=WEEKLY;INTERVAL=2", "2025-02-10T10:00:00Z", "2025-02-17T09:00:00Z",
         "2025-03-03T09:00:00Z"},
        {"DTSTART:20250115T090000Z", "PT1H", "FREQ=MONTHLY;INTERVAL=2", "2025-04-01T00:00:00Z", "2025-05-15T09:00:00Z",
         "2025-07-15T09:00:00Z"},
        {"DTSTART:20240301T090000Z", "PT1H", "FREQ=YEARLY;INTERVAL=2", "2025-01-06T00:00:00Z", "2026-03-01T09:00:00Z",
         "2028-03-01T09:00:00Z"},
    };
    for (const Case& c : cases) {
        const QString trace = QStringLiteral("%1 %2 from %3").arg(c.start, c.rule, c.from);
        write(QStringLiteral("/rhythm.ics"), QByteArray("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:r\n") + c.start +
                                                 "\nDURATION:" + c.length + "\nRRULE:" + c.rule +
                                                 "\nSUMMARY:R\nEND:VEVENT\nEND:VCALENDAR\n");
        IcsEventStore store({dir.path() + QStringLiteral("/rhythm.ics")});
        const Date from = utc(c.from);
        // The window is about five years long because the yearly rule's second occurrence, in
        // March 2028, lies more than three years after its search starts.
        const auto events = store.events(store.calendars().first().calendarIdentifier, from,
                                         from.addingTimeInterval(5 * 366 * 86400.0));
        // A failure here ends the whole test, so later cases do not run; the trace names the one
        // that failed.
        ASSERT_GE(events.size(), 2) << trace.toStdString();
        // Compared as text, so the start must also print in UTC with a Z and without fractions of
        // a second.
        EXPECT_EQ(events[0].startDate.toISOString(), QString::fromLatin1(c.first)) << trace.toStdString();
        EXPECT_EQ(events[1].startDate.toISOString(), QString::fromLatin1(c.second)) << trace.toStdString();
    }
}

}  // namespace
}  // namespace lumivex

namespace lumivex {
namespace {

// An unchanged directory must give the very same store, while an added or a removed file must give
// one with the new set of calendars. The cache is asked directly after each change, so it has to
// notice without any waiting.
TEST(IcsEventStoreCacheTest, ReadsTheFilesAgainOnlyWhenTheyChange) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const char* text) {
        QFile file(dir.path() + name);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    };
    write(QStringLiteral("/a.ics"), plainCalendar);
    IcsEventStoreCache cache({dir.path()});
    const auto first = cache.current();
    EXPECT_EQ(cache.current(), first);
    EXPECT_EQ(first->calendars().size(), 1);
    write(QStringLiteral("/b.ics"), plainCalendar);
    const auto second = cache.current();
    // The first store is still held here, so the comparison is between two stores that exist side
    // by side.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->calendars().size(), 2);
    QFile::remove(dir.path() + QStringLiteral("/a.ics"));
    EXPECT_EQ(cache.current()->calendars().size(), 1);
}

}  // namespace
}  // namespace lumivex
