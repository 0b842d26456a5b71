/*
 * Tests the calendar manager against a fake event store: finding a break's calendar, searching for
 * its next event, working out the busy window and matching filters. A search reads the break's
 * schedule, asks the store for events and writes dates and a status into the break's state, and
 * the tests compare these with times given in minutes from a fixed start. The clock is moved by
 * hand, so events pass from upcoming to ended within a test.
 */
#include "activity/CalendarManager.h"
#include "model/break/Break.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/testing/FakeDesktopServices.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::makeEvent;

// The store and clock are declared before the manager because it is built from them, and the start
// time before the clock that is set to it.
class CalendarManagerTest : public ::testing::Test {
protected:
    // Both calendars belong to the same account, so only the title tells them apart once an
    // identifier no longer matches.
    CalendarManagerTest() {
        store->addCalendar({QStringLiteral("work-1"), QStringLiteral("Work"), QStringLiteral("Office")});
        store->addCalendar({QStringLiteral("home-1"), QStringLiteral("Home"), QStringLiteral("Office")});
        breakModel->schedule()->setCalendarIdentifier(QStringLiteral("work-1"));
    }
    // Counts from the fixed start and not from the clock, so at(30) stays the same moment after
    // the clock has been advanced.
    Date at(double minutes) const { return now.addingTimeInterval(minutes * 60); }
    void add(const QString& title, double fromMinutes, double toMinutes, const QString& calendar = QStringLiteral("work-1")) {
        store->addEvent(calendar, makeEvent(title, at(fromMinutes), at(toMinutes)));
    }
    // The reference points into the object the state holds at that moment, so tests call this
    // again after each search instead of keeping the result.
    const Break::State::Dates& dates() const { return *breakModel->state()->dates(); }
    // Runs a search and returns what its completion got (nullopt when it was not called).
    std::optional<bool> search(bool fromNow = true) {
        // The value is returned as soon as the call is over, so a completion has to run inside
        // findNextEvent to be seen here.
        std::optional<bool> got;
        manager.findNextEvent(*breakModel, fromNow, [&](bool found) { got = found; });
        return got;
    }

    Date now = testkit::VirtualClock::defaultStart;
    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>(now);
    std::shared_ptr<testkit::FakeEventStore> store = std::make_shared<testkit::FakeEventStore>();
    CalendarManager manager{store, clock};
    std::shared_ptr<Break> breakModel = std::make_shared<Break>();
};

// The first lookup goes by identifier and also stores the title and account in the schedule. Those
// stored texts are what the later lookups fall back on when the identifier is gone, and they count
// only if exactly one calendar matches.
TEST_F(CalendarManagerTest, FindsTheCalendarByIdentifierAndHealsAStaleOneByTitleAndAccount) {
    ASSERT_TRUE(manager.calendarForBreak(*breakModel));
    EXPECT_EQ(breakModel->schedule()->calendarTitle(), QStringLiteral("Work"));
    EXPECT_EQ(breakModel->schedule()->calendarSourceTitle(), QStringLiteral("Office"));

    // Deleted and made again under the same title and account: found, and the identifier healed.
    store->removeCalendar(QStringLiteral("work-1"));
    store->addCalendar({QStringLiteral("work-2"), QStringLiteral("Work"), QStringLiteral("Office")});
    ASSERT_TRUE(manager.calendarForBreak(*breakModel));
    EXPECT_EQ(breakModel->schedule()->calendarIdentifier(), QStringLiteral("work-2"));

    // Two with that title: never guessed.
    store->removeCalendar(QStringLiteral("work-2"));
    store->addCalendar({QStringLiteral("work-3"), QStringLiteral("Work"), QStringLiteral("Office")});
    store->addCalendar({QStringLiteral("work-4"), QStringLiteral("Work"), QStringLiteral("Office")});
    EXPECT_FALSE(manager.calendarForBreak(*breakModel));
    EXPECT_FALSE(manager.hasCalendarFor(*breakModel));
}

// An unknown identifier is still stored, but the titles of the earlier choice are emptied. Were
// "Home" left behind, the fallback by title would lead the break to a calendar that was not
// chosen.
TEST_F(CalendarManagerTest, SelectingACalendarStoresItsTitlesOrLeavesThemEmptyForAnUnknownOne) {
    manager.selectCalendar(*breakModel, QStringLiteral("home-1"));
    EXPECT_EQ(breakModel->schedule()->calendarTitle(), QStringLiteral("Home"));
    manager.selectCalendar(*breakModel, QStringLiteral("gone"));
    EXPECT_EQ(breakModel->schedule()->calendarIdentifier(), QStringLiteral("gone"));
    EXPECT_TRUE(breakModel->schedule()->calendarTitle().isEmpty());
    EXPECT_TRUE(breakModel->schedule()->calendarSourceTitle().isEmpty());
    // Without titles a stale identifier finds nothing.
    EXPECT_FALSE(manager.calendarForBreak(*breakModel));
}

TEST_F(CalendarManagerTest, TheNextEventSkipsRunningAllDayEmptyAndFilteredEventsAndNotesTheOneAfter) {
    add(QStringLiteral("running"), -10, 20);
    CalendarEvent allDay = makeEvent(QStringLiteral("holiday"), at(5), at(5 + 24 * 60));
    allDay.isAllDay = true;
    store->addEvent(QStringLiteral("work-1"), allDay);
    add(QStringLiteral("empty"), 10, 10);
    add(QStringLiteral("lunch"), 15, 45);
    add(QStringLiteral("Standup"), 30, 40);
    add(QStringLiteral("Standup"), 60, 70);
    add(QStringLiteral("Standup"), 90, 95);
    breakModel->schedule()->setCalendarEventFilter(QStringLiteral("standup"));

    // The filter ignores case and leaves the stand-ups at 30, 60 and 90 minutes. The first gives
    // the due and end dates, the second the start of the event after it.
    EXPECT_EQ(search(), true);
    EXPECT_EQ(dates().nextDue, at(30));
    EXPECT_EQ(dates().nextEnd, at(40));
    EXPECT_EQ(dates().nextEventStart, at(60));
    EXPECT_EQ(breakModel->state()->statusString(), QStringLiteral("ready"));
    EXPECT_FALSE(manager.isFindingNextEvent());
    // The answer is already yes 30 minutes before the event begins, so this check does not wait
    // for the due date.
    EXPECT_TRUE(manager.canStartScheduledBreak(*breakModel));

    // Not from now: the search starts at the previous due date, so the event at it is passed over.
    EXPECT_EQ(search(false), true);
    EXPECT_EQ(dates().nextDue, at(60));
    EXPECT_EQ(dates().nextEventStart, at(90));

    // The found event ended: the break may no longer start.
    clock->advance(71 * 60);
    EXPECT_FALSE(manager.canStartScheduledBreak(*breakModel));
}

// A sole event is found but has none after it, which the distant future stands for. At minute 30
// it has ended, so the search reports false and the old dates are replaced instead of being left
// to start a break.
TEST_F(CalendarManagerTest, StatusTellsNoMoreEventsAndCalendarUnavailableWithAllDatesInTheDistantFuture) {
    add(QStringLiteral("only"), 10, 20);
    EXPECT_EQ(search(), true);
    EXPECT_TRUE(dates().nextEventStart.isDistantFuture());

    clock->advance(30 * 60);
    EXPECT_EQ(search(), false);
    EXPECT_EQ(breakModel->state()->statusString(), QStringLiteral("no more events"));
    EXPECT_TRUE(dates().nextDue.isDistantFuture() && dates().nextEnd.isDistantFuture());
    EXPECT_FALSE(manager.canStartScheduledBreak(*breakModel));

    breakModel->schedule()->setCalendarIdentifier(QStringLiteral("gone"));
    // The title is cleared as well, because a title and account that still match would lead back
    // to the calendar under its own identifier.
    breakModel->schedule()->setCalendarTitle(QString());
    EXPECT_EQ(search(), false);
    EXPECT_EQ(breakModel->state()->statusString(), QStringLiteral("calendar unavailable"));
    EXPECT_TRUE(dates().nextDue.isDistantFuture());
}

// The guard belongs to the search: a caller starts searches freely, a completion may start the next
// one, and only a request made while a search runs is dropped.
TEST_F(CalendarManagerTest, OnlyARequestMadeDuringARunningSearchIsDropped) {
    add(QStringLiteral("a"), 10, 20);
    int completions = 0;
    // The flag is already down when the completion runs, so the nested search is accepted and
    // brings the count from 1 to 2.
    manager.findNextEvent(*breakModel, true, [&](bool) {
        ++completions;
        EXPECT_FALSE(manager.isFindingNextEvent());
        if (completions == 1) manager.findNextEvent(*breakModel, true, [&](bool) { ++completions; });
    });
    EXPECT_EQ(completions, 2);

    // Calls a hook whenever events are asked for, which is the one moment a test can act while a
    // search is under way.
    class ReentrantStore final : public testkit::FakeEventStore {
    public:
        std::function<void()> during;
        QList<CalendarEvent> events(const QString& id, Date start, Date end) const override {
            if (during) during();
            return FakeEventStore::events(id, start, end);
        }
    };
    auto reentrant = std::make_shared<ReentrantStore>();
    // The calendar has the identifier the break holds, so the search gets as far as asking this
    // store for events.
    reentrant->addCalendar({QStringLiteral("work-1"), QStringLiteral("Work"), QStringLiteral("Office")});
    CalendarManager other(reentrant, clock);
    bool innerCalled = false;
    reentrant->during = [&] {
        EXPECT_TRUE(other.isFindingNextEvent());
        // A dropped request does not call its completion at all, not even with false, and the
        // outer search still completes.
        other.findNextEvent(*breakModel, true, [&](bool) { innerCalled = true; });
    };
    bool outerCalled = false;
    other.findNextEvent(*breakModel, true, [&](bool) { outerCalled = true; });
    EXPECT_TRUE(outerCalled);
    EXPECT_FALSE(innerCalled);
}

// Of the events already running, the one ending at 25 outlasts the one ending at 10. The event
// starting exactly now counts on neither side: as running it would move the end to 60, and as
// upcoming it would move the start to 0.
TEST_F(CalendarManagerTest, BusyWindowTakesTheLatestRunningEndAndTheFirstUpcomingStart) {
    add(QStringLiteral("a"), -30, 10);
    add(QStringLiteral("b"), -5, 25);
    add(QStringLiteral("starts now"), 0, 60);
    add(QStringLiteral("c"), 40, 50);
    add(QStringLiteral("d"), 45, 55);
    auto busy = manager.findBusyEvents(QStringLiteral("work-1"), QString());
    EXPECT_EQ(busy.untilDate, at(25));
    EXPECT_EQ(busy.fromDate, at(40));

    // With the filter only the last event is left, so nothing is running and the next start moves
    // from 40 to 45.
    busy = manager.findBusyEvents(QStringLiteral("work-1"), QStringLiteral("d"));
    EXPECT_FALSE(busy.untilDate);
    EXPECT_EQ(busy.fromDate, at(45));

    busy = manager.findBusyEvents(QStringLiteral("gone"), QString());
    EXPECT_FALSE(busy.untilDate || busy.fromDate);
}

// One matching term is enough, and the title, location and address are all looked at. Blank terms
// match nothing, so spaces or a lone comma refuse the event, while having no filter accepts it.
// Spaces around a term are trimmed but a line break is not, which is why the last case fails.
TEST(CalendarEventFilterTest, TermsAreTrimmedAndMatchAnyFieldIgnoringCaseAndAccents) {
    CalendarEvent event = makeEvent(QStringLiteral("CAFÉ meeting"), Date(0), Date(60));
    event.location = QStringLiteral("Room BERLIN");
    event.url = QStringLiteral("https://example.org/call");
    struct Case {
        const char* filter;
        bool accepted;
    } cases[] = {
        {"", true},         {"   ", false},         {",", false},
        {"paris, berlin", true}, {"cafe", true},  {"example.org", true},
        {"paris", false},   {"\nberlin", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalendarManager::eventMatchesFilter(event, QString::fromUtf8(c.filter)), c.accepted) << c.filter;
    EXPECT_TRUE(CalendarManager::eventMatchesFilter(event, std::nullopt));
}

}  // namespace
}  // namespace lumivex
