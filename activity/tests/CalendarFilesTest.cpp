/*
 * Runs the calendar manager over a real iCalendar file instead of a fake store, so parsing,
 * recurrence and the searches are tested together. The fixture writes the calendar text to a
 * temporary folder, opens a store on it and points a break at the calendar found there. Tests then
 * search from a clock standing at 09:00 UTC and read the outcome from the break's state or from
 * the returned busy window.
 */
#include "activity/CalendarManager.h"
#include "model/break/Break.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/desktop/IcsEventStore.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/Printers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// The file lists the next meeting before the one in progress, and the stand-up recurs daily.
const char* teamCalendar = R"(BEGIN:VCALENDAR
VERSION:2.0
X-WR-CALNAME:Team
BEGIN:VEVENT
UID:review
DTSTART:20250106T100000Z
DTEND:20250106T103000Z
SUMMARY:Review
END:VEVENT
BEGIN:VEVENT
UID:workshop
DTSTART:20250106T083000Z
DTEND:20250106T093000Z
SUMMARY:Workshop
END:VEVENT
BEGIN:VEVENT
UID:standup
DTSTART:20250103T091500Z
DTEND:20250103T093000Z
RRULE:FREQ=DAILY
SUMMARY:Standup
END:VEVENT
END:VCALENDAR
)";

// Members are built in the order they are declared: the folder must exist before the store's file
// is written, and the store and clock before the manager that takes them. The constructor body
// runs last, when the store can already name its calendar.
class CalendarFilesTest : public ::testing::Test {
protected:
    CalendarFilesTest() { breakModel->schedule()->setCalendarIdentifier(store->calendars().first().calendarIdentifier); }
    // Each call overwrites the same file. A store made later from other text therefore has the
    // same path, and the calendar identifier taken from the first store is used with it too.
    std::shared_ptr<IcsEventStore> makeStore(const QByteArray& text = teamCalendar) const {
        QFile file(dir.path() + QStringLiteral("/team.ics"));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        file.close();
        return std::make_shared<IcsEventStore>(QStringList{file.fileName()});
    }
    static Date utc(const char* iso) { return *Date::fromISOString(QString::fromLatin1(iso)); }

    QTemporaryDir dir;
    std::shared_ptr<IcsEventStore> store = makeStore();
    // Monday 2025-01-06 09:00 UTC, inside the workshop.
    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>();
    CalendarManager manager{store, clock};
    std::shared_ptr<Break> breakModel = std::make_shared<Break>();
};

// Another set of calendars (a file taken out of the choice) is told to those who follow the
// breaks, and the break's search then finds its calendar gone.
TEST_F(CalendarFilesTest, AChangedSetOfCalendarsIsToldAtOnce) {
    int changes = 0;
    const auto subscription = manager.observeStoreChanges([&] { ++changes; });
    manager.setStore(std::make_shared<IcsEventStore>(QStringList{}));
    EXPECT_EQ(changes, 1);
    // No completion is passed, so the outcome is read from the break's state alone.
    manager.findNextEvent(*breakModel, true, {});
    EXPECT_EQ(breakModel->state()->statusString(), CalendarManager::unavailableStatus);
    EXPECT_EQ(breakModel->state()->dates()->nextDue, Date::distantFuture());
}

// The stand-up began on 3 January and recurs daily, so its occurrence of 6 January at 09:15 comes
// first and the review at 10:00 is the one after. The filter leaves out the workshop.
TEST_F(CalendarFilesTest, NextEventsComeFromTheRecurrenceAndTheFileInStartOrder) {
    breakModel->schedule()->setCalendarEventFilter(QStringLiteral("standup, review"));
    std::optional<bool> found;
    manager.findNextEvent(*breakModel, true, [&](bool got) { found = got; });
    EXPECT_EQ(found, true);
    const auto& dates = *breakModel->state()->dates();
    EXPECT_EQ(dates.nextDue, utc("2025-01-06T09:15:00Z"));
    EXPECT_EQ(dates.nextEnd, utc("2025-01-06T09:30:00Z"));
    EXPECT_EQ(dates.nextEventStart, utc("2025-01-06T10:00:00Z"));
    EXPECT_EQ(breakModel->state()->statusString(), QStringLiteral("ready"));
}

// The workshop runs from 08:30 to 09:30 and sets the end of the busy time. The next start is the
// stand-up at 09:15, even though it lies inside the workshop.
TEST_F(CalendarFilesTest, TheBusyWindowSeesTheEventInProgressListedAfterALaterOne) {
    const auto busy = manager.findBusyEvents(breakModel->schedule()->calendarIdentifier(), QString());
    EXPECT_EQ(busy.untilDate, utc("2025-01-06T09:30:00Z"));
    EXPECT_EQ(busy.fromDate, utc("2025-01-06T09:15:00Z"));
}

// By 09:00 on 6 January the event has repeated for 5 days and 9 hours, which is 464400 times by
// the second or 7740 by the minute. The filter keeps it out of the next-event search, but the busy
// window is asked without one, so its next tick becomes the first upcoming start while the
// workshop still sets the end.
TEST_F(CalendarFilesTest, AnEventRepeatingEverySecondOrMinuteLeavesTheAnswersNearNowRight) {
    struct Case {
        const char* rule;
        const char* nextTick;
    } cases[] = {{"FREQ=SECONDLY", "2025-01-06T09:00:01Z"}, {"FREQ=MINUTELY", "2025-01-06T09:01:00Z"}};
    for (const Case& c : cases) {
        QByteArray text(teamCalendar);
        text.replace("END:VCALENDAR", QByteArray("BEGIN:VEVENT\nUID:tick\nDTSTART:20250101T000000Z\nDURATION:PT1S\nRRULE:") +
                                          c.rule + "\nSUMMARY:Tick\nEND:VEVENT\nEND:VCALENDAR");
        CalendarManager runaway{makeStore(text), clock};
        auto model = std::make_shared<Break>();
        model->schedule()->setCalendarIdentifier(breakModel->schedule()->calendarIdentifier());
        model->schedule()->setCalendarEventFilter(QStringLiteral("standup, review"));
        runaway.findNextEvent(*model, true, [](bool) {});
        const auto& dates = *model->state()->dates();
        EXPECT_EQ(dates.nextDue, utc("2025-01-06T09:15:00Z")) << c.rule;
        EXPECT_EQ(dates.nextEventStart, utc("2025-01-06T10:00:00Z")) << c.rule;
        const auto busy = runaway.findBusyEvents(model->schedule()->calendarIdentifier(), QString());
        EXPECT_EQ(busy.untilDate, utc("2025-01-06T09:30:00Z")) << c.rule;
        EXPECT_EQ(busy.fromDate, utc(c.nextTick)) << c.rule;
    }
}

}  // namespace
}  // namespace lumivex
