/*
 * Checks how due dates are moved so that they fall in a break's available times. The first fixture
 * calls the static functions of SchedulerDueDates with plain dates, so each result depends only on
 * its arguments and the current calendar. The second adds real breaks to a prepared scheduler and
 * reads the outcome from the break's state and from the log. Both hold a harness that pins the
 * time zone, and the dates lie in 2025, because the expected values rest on its weekdays and clock
 * changes.
 */
#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "scheduler/SchedulerDueDates.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <gtest/gtest.h>


using namespace lumivex;
using lumivex::testkit::SchedulerHarness;
using Availability = Break::Schedule::Availability;
using Adjustment = Break::Schedule::Adjustment;
using Windows = std::vector<SchedulerDueDates::AvailabilityWindow>;

namespace {

Date at(int month, int day, int hour, int minute = 0) { return SchedulerHarness::local(2025, month, day, hour, minute); }
// Weekdays count from Sunday as 1, so these are Sunday and Saturday, the days the tests treat as
// excepted.
const QStringList weekend{"1", "7"};
constexpr double hour = 3600;

// Adds up real elapsed seconds, not clock readings, which is why a day with a clock change comes
// out at 23 or 25 hours.
double total(const Windows& windows) {
    double seconds = 0;
    for (const auto& w : windows) seconds += w.end.timeIntervalSince(w.start);
    return seconds;
}

// Berlin is pinned by the harness; the static adjustments read the current calendar.
class Adjustments : public ::testing::Test {
protected:
    // An empty result compares unequal to every date, so the plain EXPECT_EQ checks below also
    // fail when no time is found.
    std::optional<Date> between(Date due, Date now, Time from = Time(9, 0, 0), Time to = Time(17, 0, 0),
                                std::optional<qint64> minutes = std::nullopt, double frequency = hour) {
        return SchedulerDueDates::adjustForTimesOnWeekdays(due, now, true, minutes, from, to, CalendarContext::current(),
                                                           weekend, frequency);
    }
    Date allDay(Date due, double frequency) {
        return SchedulerDueDates::adjustForAllDayOnWeekdays(due, CalendarContext::current(), weekend, frequency);
    }
    // `day` may be any moment of the day, since it is taken back to midnight first; `from` and
    // `to` are seconds on the clock, so 22:00 is 22 * 3600.
    Windows windows(Date day, qint64 from, qint64 to) {
        return SchedulerDueDates::availabilityWindowsOfDay(CalendarContext::current().startOfDay(day), from, to,
                                                           CalendarContext::current());
    }

    SchedulerHarness h;
};

TEST_F(Adjustments, BetweenTimesOnWeekdays) {
    // 2025-01-10 is a Friday, 2025-01-13 the Monday after, 2025-01-07 a Tuesday.
    EXPECT_EQ(between(at(1, 10, 16, 30), at(1, 10, 16)), at(1, 10, 16, 30));
    EXPECT_EQ(between(at(1, 10, 17), at(1, 10, 16)), at(1, 10, 17));  // the to-time counts as inside
    // Friday 17:30 is past the window, and the next one opens on Monday at 9:00. The result is one
    // frequency after the opening, 10:00, not the opening itself.
    EXPECT_EQ(between(at(1, 10, 17, 30), at(1, 10, 16, 40)), at(1, 13, 10));
    EXPECT_EQ(between(at(1, 7, 8, 30), at(1, 7, 8)), at(1, 7, 10));
    // A due date already past is replaced by now; noon lies inside the window, so it is kept
    // without an added hour.
    EXPECT_EQ(between(at(1, 7, 7), at(1, 7, 12)), at(1, 7, 12));
    // A due date of "no time" starts the search from now.
    EXPECT_EQ(between(Date::distantFuture(), at(1, 7, 8)), at(1, 7, 10));
}

TEST_F(Adjustments, AWindowAcrossMidnightIsCutAtMidnightAndMergedAcrossAvailableDays) {
    const Windows day = windows(at(1, 7, 12), 22 * 3600, 6 * 3600);
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(day[0], (SchedulerDueDates::AvailabilityWindow{at(1, 7, 0), at(1, 7, 6), true}));
    // The last value tells whether the window ends at the to-time. This one ends only because the
    // day does, so it is false and can join the next day's morning part.
    EXPECT_EQ(day[1], (SchedulerDueDates::AvailabilityWindow{at(1, 7, 22), at(1, 8, 0), false}));
    // Tuesday 23:30 and Wednesday 6:00 lie inside the merged night; Wednesday 7:00 moves to 23:00.
    const Time from(22, 0, 0), to(6, 0, 0);
    EXPECT_EQ(between(at(1, 7, 23, 30), at(1, 7, 23), from, to), at(1, 7, 23, 30));
    EXPECT_EQ(between(at(1, 8, 6), at(1, 7, 23), from, to), at(1, 8, 6));
    // Wednesday's night opens at 22:00, and one hourly step after that gives 23:00.
    EXPECT_EQ(between(at(1, 8, 7), at(1, 8, 6, 30), from, to), at(1, 8, 23));
}

TEST_F(Adjustments, EqualTimesMakeWholeDays) {
    const Windows day = windows(at(1, 7, 12), 9 * 3600, 9 * 3600);
    // Equal times mean one unbroken window from midnight to midnight, neither an empty one nor two
    // parts meeting at 9:00.
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(total(day), 24 * hour);
    EXPECT_EQ(between(at(1, 8, 3), at(1, 7, 12), Time(9, 0, 0), Time(9, 0, 0)), at(1, 8, 3));
}

TEST_F(Adjustments, WindowsFollowTheClockOnDaylightSavingDays) {
    // 2025-03-30: clocks go from 2:00 to 3:00; 2025-10-26: from 3:00 back to 2:00.
    const Windows spring = windows(at(3, 30, 12), 0, 0);
    EXPECT_EQ(total(spring), 23 * hour);
    const Windows springOffice = windows(at(3, 30, 12), 9 * 3600, 17 * 3600);
    ASSERT_EQ(springOffice.size(), 1u);
    // Only eight real hours separate midnight from 9:00 on this day. Adding 9 * 3600 seconds to
    // midnight would give 10:00.
    EXPECT_EQ(springOffice[0].start, at(3, 30, 9));
    EXPECT_EQ(springOffice[0].end, at(3, 30, 17));

    const Windows autumn = windows(at(10, 26, 12), 0, 0);
    EXPECT_EQ(total(autumn), 25 * hour);
    // 1:00 to 4:00 on the night the hour from 2:00 to 3:00 comes twice: four real hours.
    const Windows night = windows(at(10, 26, 12), 1 * 3600, 4 * 3600);
    ASSERT_EQ(night.size(), 2u);
    // The two parts must meet exactly: a gap or an overlap at the repeated hour would lose or
    // double time.
    EXPECT_EQ(night[0].end, night[1].start);
    EXPECT_FALSE(night[0].endsAtToTime);
    EXPECT_TRUE(night[1].endsAtToTime);
    EXPECT_EQ(total(night), 4 * hour);
}

TEST_F(Adjustments, AllDayOnWeekdaysKeepsTheRhythmOfTheFrequency) {
    // Saturday 2025-01-11 10:00.
    EXPECT_EQ(allDay(at(1, 11, 10), hour), at(1, 13, 0));
    // Monday midnight is 2280 minutes away. 45 steps of 50 minutes reach only 2250, so the 46th,
    // at 2300, lands at 0:20.
    EXPECT_EQ(allDay(at(1, 11, 10), 50 * 60), at(1, 13, 0, 20));
    EXPECT_EQ(allDay(at(1, 10, 10), hour), at(1, 10, 10));  // a Friday stays
    // Across a short and a long Sunday the hourly rhythm still lands on Monday midnight.
    EXPECT_EQ(allDay(at(3, 29, 22), hour), at(3, 31, 0));
    // Two hours of Saturday and 25 of Sunday make 27 hourly steps; the spring case above takes 25.
    EXPECT_EQ(allDay(at(10, 25, 22), hour), at(10, 27, 0));
    // Every weekday excepted: nothing moves.
    EXPECT_EQ(SchedulerDueDates::adjustForAllDayOnWeekdays(at(1, 11, 10), CalendarContext::current(),
                                                           {"1", "2", "3", "4", "5", "6", "7"}, hour),
              at(1, 11, 10));
}

TEST_F(Adjustments, AWeeklyFrequencyOnAnExceptedDayFallsBackToTheNextAllowedDay) {
    // Weekly steps never leave the excepted days: the search gives up after a bounded number of
    // them and takes the next allowed day at the same time.
    EXPECT_EQ(allDay(at(1, 11, 10), 7 * 24 * hour), at(1, 13, 10));
}

TEST(WrappedMinutes, Table) {
    struct Case {
        qint64 setting;
        double frequency;
        qint64 expected;
    };
    // Settings are in minutes, frequencies in seconds. 75 loses one full hour and becomes 15,
    // while a setting equal to the whole period stays 60 and does not turn into 0. Negative
    // settings, periods under a minute and an endless period give 0.
    for (const Case c : {Case{75, 3600, 15}, Case{60, 3600, 60}, Case{45, 1800, 15}, Case{15, 3600, 15},
                         Case{-5, 3600, 0}, Case{10, 30, 0}, Case{10, std::numeric_limits<double>::infinity(), 0}})
        EXPECT_EQ(SchedulerDueDates::wrappedAdjustmentMinutes(c.setting, c.frequency), c.expected)
            << c.setting << " " << c.frequency;
}

// ---- On breaks ----

class BreakAdjustments : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running on an unprepared scheduler.
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        h.setLogging(true);
    }
    std::shared_ptr<Break> fixedAt(qint64 minutes) {
        return h.addBreak("Fixed", [&](Break& b) {
            b.schedule()->setAdjustment(Adjustment::fixedTime);
            b.schedule()->setAdjustmentMinutes(minutes);
        });
    }
    SchedulerDueDates& due() { return h.scheduler->dueDates(); }

    SchedulerHarness h;
};

TEST_F(BreakAdjustments, FixedTimeJumpsOnTheGridOfTheFrequency) {
    struct Case {
        int nowMinute;
        int dueHour;
        const char* log;
    };
    // From a due date of 10:40 the grid offers 11:15, then 12:15. At 10:41 the first is 34 minutes
    // off and is taken; at 10:50 it is only 25 minutes off and is passed over.
    for (const Case c : {Case{41, 11, "; jumped 1 time"}, Case{50, 12, "; jumped 2 times"}}) {
        auto b = fixedAt(15);
        h.setNow(at(1, 6, 10, c.nowMinute));
        // Drops what adding the break may have logged, so the check below sees only this
        // adjustment.
        h.logs.clear();
        due().adjustForFixedTime(b, at(1, 6, 10, 40));
        EXPECT_EQ(b->state()->dates()->nextDue, at(1, 6, c.dueHour, 15)) << c.nowMinute;
        EXPECT_TRUE(h.logs.contains(QString("fixed time adjustment for 15 minutes past the hour") + c.log));
        // The next round adds a break of the same name, so this one has to go first.
        h.breakManager->deleteBreak(b);
    }
}

TEST_F(BreakAdjustments, FixedTimeWrapsLargeMinuteSettings) {
    auto b = fixedAt(75);
    h.setNow(at(1, 6, 10, 41));
    due().adjustForFixedTime(b, at(1, 6, 10, 40));
    EXPECT_EQ(b->state()->dates()->nextDue, at(1, 6, 11, 15));
    // The log must show both the minute used and the setting it came from.
    EXPECT_TRUE(h.logs.contains(
        "fixed time adjustment for 15 minutes past the hour (wrapped from setting of 75); jumped 1 time"));
}

TEST_F(BreakAdjustments, FixedTimeOnTheSpringForwardNight) {
    auto b = fixedAt(30);
    h.setNow(at(3, 30, 1, 31));
    due().adjustForFixedTime(b, at(3, 30, 1, 30));
    // One real hour after 1:30 the clock shows 3:30.
    EXPECT_EQ(b->state()->dates()->nextDue, at(3, 30, 3, 30));
}

TEST_F(BreakAdjustments, NoAvailableTimeAndBack) {
    auto b = h.addBreak("Office", [](Break& b) {
        b.schedule()->setAvailability(Availability::betweenTimesOnWeekdays);
        b.schedule()->setFromTime(Time(9, 0, 0));
        b.schedule()->setToTime(Time(9, 30, 0));
        b.schedule()->setAdjustment(Adjustment::fixedTime);
        b.schedule()->setAdjustmentMinutes(45);  // never inside the half hour
    });
    h.scheduler->adjustDueDateUsingAvailabilityForBreak(h.scheduler->bridgeBreakForBreak(b));
    // The distant future stands for "no time found", and the status text has to say so too.
    EXPECT_TRUE(b->state()->dates()->nextDue.isDistantFuture());
    EXPECT_EQ(b->state()->statusString(), "no available time");
    h.tick();
    EXPECT_TRUE(h.logs.contains("adjusted availability for Office, due at "));
    // The fixed minute of 45 stays; only the window goes. The break must recover from the distant
    // future and not remain stuck there.
    b->schedule()->setAvailability(Availability::everyDay);
    h.scheduler->adjustDueDateUsingAvailabilityForBreak(h.scheduler->bridgeBreakForBreak(b));
    EXPECT_FALSE(b->state()->dates()->nextDue.isDistantFuture());
    EXPECT_EQ(b->state()->statusString(), "ready");
}

TEST_F(BreakAdjustments, AResetOnAFridayEveningLandsInMondaysWindow) {
    auto b = h.addBreak("Office", [](Break& b) {
        b.schedule()->setAvailability(Availability::betweenTimesOnWeekdays);
        b.schedule()->setFromTime(Time(9, 0, 0));
        b.schedule()->setToTime(Time(17, 0, 0));
        b.schedule()->setExceptWeekdays("1|7");
        b.schedule()->setDurationInterval(std::make_shared<Interval>(0, Interval::Units::minute));
    });
    // An hour after 16:40 is 17:40, outside Friday's window. The weekend is excepted, so the date
    // moves to Monday, one hour after 9:00.
    h.setNow(at(1, 10, 16, 40));
    h.scheduler->resetBreak(h.scheduler->bridgeBreakForBreak(b), std::nullopt);
    EXPECT_EQ(b->state()->dates()->nextDue, at(1, 13, 10));
    EXPECT_EQ(b->state()->statusString(), "adjusted availability");
}

}  // namespace
