/*
 * Drives the scheduler's due-date logic on a harness clock the tests set themselves, and checks
 * the resulting due date, status text and, in places, the log. The usual path is to add a break,
 * place the clock and its due date, call a reset, a reschedule or a direct setting, then read the
 * break's state. Most cases share a fixture whose harness is already prepared. The far-frequency
 * and start-up cases build their own, since they need a session helper wired in or breaks stored
 * before preparation. Log lines about a reschedule are looked for only after a further pass has
 * run.
 */
#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "scheduler/SchedulerDueDates.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerSessions.h"
#include "scheduler/testing/FakeHelper.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>

using namespace lumivex;
using lumivex::testkit::SchedulerHarness;
using Kind = Break::Schedule::Kind;
using Adjustment = Break::Schedule::Adjustment;

namespace {

using lumivex::testkit::minutes;

// Googletest builds a new fixture object for each test, so the clock, the breaks, the collected
// logs and the counters of the fakes start fresh and no test depends on another's order.
class DueDates : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion here keeps the test body from running on a scheduler that was not
        // prepared.
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        h.setLogging(true);
    }
    SchedulerDueDates& due() { return h.scheduler->dueDates(); }
    // Every 60 minutes, 10 minutes long.
    std::shared_ptr<Break> hourly(const QString& name = "Normal") {
        // Only the duration is set here; the 60 minutes come from what a new break starts with.
        // Many expected values (3000, 3600, 12:50) rest on that default and would shift with it.
        return h.addBreak(name, [](Break& b) { b.schedule()->setDurationInterval(minutes(10)); });
    }
    Date nextDue(const std::shared_ptr<Break>& b) const { return b->state()->dates()->nextDue; }

    SchedulerHarness h;
};

// The clock and the old due date are both 12:00. Counting from the last due date gives 12:00 + 60
// - 10 = 12:50, because the break's own ten minutes are taken off; counting from when it was done
// gives 13:00; the fixed time lands on 13:15, not 12:15.
TEST_F(DueDates, ResetCountsFromTheScheduleAdjustment) {
    struct Case {
        Adjustment adjustment;
        int hour, minute;
    };
    for (const Case c : {Case{Adjustment::lastDue, 12, 50}, Case{Adjustment::lastDone, 13, 0},
                         Case{Adjustment::fixedTime, 13, 15}}) {
        // All three breaks live in the same harness, so the adjustment's number goes into the name
        // to keep them apart.
        auto b = hourly(QStringLiteral("B%1").arg(int(c.adjustment)));
        b->schedule()->setAdjustment(c.adjustment);
        b->schedule()->setAdjustmentMinutes(15);
        h.setNow(SchedulerHarness::local(2025, 1, 6, 12));
        b->state()->dates()->nextDue = h.now();
        due().resetBreak(b);
        EXPECT_EQ(nextDue(b), SchedulerHarness::local(2025, 1, 6, c.hour, c.minute)) << int(c.adjustment);
        EXPECT_EQ(b->state()->statusString(), "reset");
    }
    // The one jump is the step from 12:15 to 13:15 in the fixed-time case.
    EXPECT_TRUE(h.logs.contains("fixed time adjustment for 15 minutes past the hour; jumped 1 time"));
}

// Reset at 18:56, an hourly break at 40 past is next due at 19:40 however far ahead its due date
// was (made due in hours, or never); every other hour stays on its own hours, at least an hour on.
TEST_F(DueDates, ResettingAFixedTimeBreakGivesItsNextTime) {
    struct Case {
        qint64 frequencyHours;
        Date before;
        int hour;
    };
    const auto at = [](int hour, int minute) { return SchedulerHarness::local(2025, 1, 6, hour, minute); };
    // With a two-hour frequency the old due date decides which hours belong to the break. From
    // 22:40 the even hours are its own: 18:40 has passed, so 20:40 is next. From 21:40 the odd
    // hours are: 19:40 is only 44 minutes ahead of 18:56, less than an hour, so it moves on to
    // 21:40. The hourly cases accept those same 44 minutes and give 19:40.
    for (const Case c : {Case{1, at(18, 56), 19}, Case{1, at(19, 40), 19}, Case{1, at(21, 37), 19},
                         Case{1, at(23, 40), 19}, Case{1, Date::distantFuture(), 19}, Case{2, at(22, 40), 20},
                         Case{2, at(21, 40), 21}}) {
        SCOPED_TRACE(c.before.description().toStdString());
        auto b = hourly(QStringLiteral("B%1").arg(c.before.timeIntervalSinceReferenceDate()));
        b->schedule()->setAdjustment(Adjustment::fixedTime);
        b->schedule()->setAdjustmentMinutes(40);
        b->schedule()->setFrequencyInterval(std::make_shared<Interval>(c.frequencyHours, Interval::Units::hour));
        h.setNow(at(18, 56));
        b->state()->dates()->nextDue = c.before;
        due().resetBreak(b);
        EXPECT_EQ(nextDue(b), at(c.hour, 40));
    }
}

// The 3,000 seconds are the hour's 3600 less the 600 of the break's duration.
TEST_F(DueDates, ResetLogsTheIntervalInTheLocaleWithFourDigits) {
    auto b = hourly();
    due().resetBreak(b);
    h.tick();  // the summary of the pass carries the line
    EXPECT_TRUE(h.logs.contains("rescheduled Normal break (for 3,000.0000 seconds from now, next due at "));
}

TEST_F(DueDates, ManualBreaksAreNeverTouched) {
    auto b = h.addBreak("Manual", [](Break& b) { b.schedule()->setKind(Kind::manually); });
    const Date before = nextDue(b);
    const QString status = b->state()->statusString();
    // The arguments would move the due date and set the status to "x" on a break of another kind,
    // so unchanged values show that the kind alone stops the call.
    due().setNextDueDate(b, true, true, QStringLiteral("x"), 300);
    due().resetBreak(b);
    EXPECT_EQ(nextDue(b), before);
    EXPECT_EQ(b->state()->statusString(), status);
    // No rescheduled notification is posted either, so its observers are not told of a change that
    // did not happen.
    EXPECT_EQ(h.posts(Scheduler::breakRescheduledNotification), 0);
}

// The first flag counts from now and the second caps the result at one frequency. Half a second is
// raised to a full second, and 7200 seconds with the cap on become 3600. Leaving out the status
// clears the earlier text instead of keeping it.
TEST_F(DueDates, FromNowAndLimits) {
    auto b = hourly();
    due().setNextDueDate(b, true, false, QStringLiteral("postponed 5 minutes"), 300);
    EXPECT_EQ(nextDue(b), h.now().addingTimeInterval(300));
    EXPECT_EQ(b->state()->statusString(), "postponed 5 minutes");
    due().setNextDueDate(b, true, false, std::nullopt, 0.5);
    EXPECT_EQ(nextDue(b), h.now().addingTimeInterval(1));
    EXPECT_EQ(b->state()->statusString(), "");
    due().setNextDueDate(b, true, true, std::nullopt, 7200);
    EXPECT_EQ(nextDue(b), h.now().addingTimeInterval(3600));
}

// Two hours overdue plus one frequency is -7200 + 3600 = -3600 seconds, still in the past. The
// result is replaced by a full frequency from now, while the status passed in is kept.
TEST_F(DueDates, ASkipThatWouldLandInThePastLandsOneFrequencyFromNow) {
    auto b = hourly();
    b->state()->dates()->nextDue = h.now().addingTimeInterval(-7200);
    due().rescheduleAfterBreak(b, QStringLiteral("skipped"));
    EXPECT_EQ(nextDue(b), h.now().addingTimeInterval(3600));
    EXPECT_EQ(b->state()->statusString(), "skipped");
    h.tick();
    EXPECT_TRUE(h.logs.contains("limiting adjustment (to 3,600.0000 seconds instead of -3,600.0000)"));
}

TEST_F(DueDates, EndlessIntervalsNeverBecomeDatesThatCannotBeWritten) {
    auto b = hourly();
    // Parked in the distant future, which the availability check then takes for "no time": reset.
    due().setNextDueDate(b, true, false, QStringLiteral("postponed"), std::numeric_limits<double>::infinity());
    // The due date must stay finite because the state is written as JSON; the check two lines on
    // confirms that it can still be written.
    EXPECT_TRUE(std::isfinite(nextDue(b).timeIntervalSinceReferenceDate()));
    EXPECT_EQ(b->state()->statusString(), "ready");
    EXPECT_TRUE(b->state()->json().has_value());
    EXPECT_EQ(SchedulerDueDates::offsetDate(h.now(), std::numeric_limits<double>::infinity()), Date::distantFuture());
    EXPECT_EQ(SchedulerDueDates::offsetDate(h.now(), -std::numeric_limits<double>::infinity()), Date::distantPast());
    // Not-a-number goes to the distant future, the same as positive infinity, so an unusable
    // offset never makes a break due at once.
    EXPECT_EQ(SchedulerDueDates::offsetDate(h.now(), std::nan("")), Date::distantFuture());
    // A "forever" frequency is repaired before it is used, and a "forever" duration counts no time.
    b->schedule()->setFrequencyInterval(std::make_shared<Interval>(1, Interval::Units::forever));
    b->schedule()->setDurationInterval(std::make_shared<Interval>(1, Interval::Units::forever));
    due().resetBreak(b);
    EXPECT_TRUE(std::isfinite(b->schedule()->frequencyInterval()->timeInterval()));
    EXPECT_FALSE(nextDue(b).isDistantFuture());
    EXPECT_TRUE(b->state()->json().has_value());
}

// A frequency that reaches past the distant future (a file edited by hand): the break starts when
// it is due and is then due never, and so from every other way its due date is set.
TEST(FarFrequency, AFrequencyBeyondTheDistantFutureMakesTheBreakDueNever) {
    auto connector = std::make_shared<testkit::FakeHelperConnector>();
    // The sessions object is needed to construct the harness but must itself know the scheduler,
    // so it is created first, handed in, and attached before preparation.
    auto sessions = std::make_shared<SchedulerSessions>(connector);
    SchedulerHarness h{sessions};
    sessions->attach(*h.scheduler);
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    auto& due = h.scheduler->dueDates();
    const std::shared_ptr<Interval> frequencies[] = {std::make_shared<Interval>(2000, Interval::Units::year),
                                                     std::make_shared<Interval>(99999999999999, Interval::Units::second)};
    // The running number gives each of the six combinations of frequency and adjustment its own
    // break name.
    int n = 0;
    for (const auto& frequency : frequencies) {
        for (const Adjustment adjustment : {Adjustment::lastDue, Adjustment::lastDone, Adjustment::fixedTime}) {
            SCOPED_TRACE(QStringLiteral("%1, adjustment %2").arg(frequency->amountWithFullUnitsName()).arg(int(adjustment)).toStdString());
            auto b = h.addBreak(QStringLiteral("Far%1").arg(++n), [&](Break& b) {
                b.schedule()->setFrequencyInterval(frequency);
                b.schedule()->setAdjustment(adjustment);
                b.state()->dates()->nextDue = h.now();
            });
            // Input, one second of clock and a settle let the break that is due now start. Its due
            // date is already the distant future here, before the helper has reported anything.
            h.idle->input();
            h.advance(1);
            h.settle();
            EXPECT_TRUE(b->state()->dates()->nextDue.isDistantFuture());
            const QString id = b->info()->identifier();
            // These reports play one whole session in the order a helper sends them. Afterwards no
            // break is current and one is counted as done today, so the far due date did not keep
            // the session from finishing.
            connector->helper()->report(ipc::StartingBreak{id});
            connector->helper()->report(ipc::BeginningBreak{id});
            connector->helper()->report(ipc::EndingBreak{id, true});
            connector->helper()->report(ipc::EndedBreak{id, 0});
            h.settle();
            h.advance(1);
            EXPECT_EQ(h.scheduler->lifecycle().currentBreak(), nullptr);
            EXPECT_EQ(b->state()->counts()->todayDone, 1);
            EXPECT_TRUE(b->state()->dates()->nextDue.isDistantFuture());
            // Each way of setting the due date runs on the same break in turn, so each also starts
            // from a due date that is already the distant future.
            for (const auto& set : std::initializer_list<std::function<void()>>{
                     [&] { due.resetBreak(b); }, [&] { due.rescheduleAfterBreak(b, "skipped"); },
                     [&] { due.setNextDueDate(b, true, true, QStringLiteral("postponed"), SchedulerDueDates::frequencySentinel); },
                     [&] { h.scheduler->adjustDueDateUsingAvailabilityForBreak(h.scheduler->bridgeBreakForBreak(b)); }}) {
                set();
                EXPECT_TRUE(b->state()->dates()->nextDue.isDistantFuture());
                EXPECT_TRUE(b->state()->json().has_value());
            }
            // Without this the breaks of earlier rounds would remain in the scheduler while the
            // next one is tested.
            h.breakManager->deleteBreak(b);
        }
    }
}

// The drawn fraction is spread over the range: 1200 + 0.5 * (2400 - 1200) = 1800 seconds. With a
// maximum of 5 minutes under the minimum of 20, the ends swap, so 1 gives 1200 and 0 gives 300.
TEST_F(DueDates, RandomFrequenciesStayInTheirRange) {
    auto b = h.addBreak("Random", [](Break& b) {
        b.schedule()->setKind(Kind::randomly);
        b.schedule()->setFrequencyInterval(minutes(20));
        b.schedule()->setMaximumFrequencyInterval(minutes(40));
    });
    for (const auto& [fraction, expected] : std::vector<std::pair<double, double>>{{0, 1200}, {1, 2400}, {0.5, 1800}}) {
        h.random->push(fraction);
        due().chooseRandomFrequency(b);
        EXPECT_DOUBLE_EQ(*b->state()->randomFrequency(), expected);
    }
    // A natural break keeps the drawn frequency; any other reset draws again.
    const int draws = h.random->draws();
    // This call and the next differ only in their status text, so that text is what decides
    // whether a new frequency is drawn. Rewording it would change behaviour.
    due().resetBreak(b, QStringLiteral("reset for natural break"));
    EXPECT_EQ(h.random->draws(), draws);
    due().resetBreak(b, QStringLiteral("reset"));
    EXPECT_EQ(h.random->draws(), draws + 1);
    // A maximum below the minimum (a file edited by hand): the range is read in order.
    b->schedule()->setMaximumFrequencyInterval(minutes(5));
    h.random->push(1);
    due().chooseRandomFrequency(b);
    EXPECT_DOUBLE_EQ(*b->state()->randomFrequency(), 1200);
    h.random->push(0);
    due().chooseRandomFrequency(b);
    EXPECT_DOUBLE_EQ(*b->state()->randomFrequency(), 300);
}

TEST_F(DueDates, InvalidScheduleValuesAreRepairedAndSaved) {
    auto b = hourly();
    // Saving first gives the break a clean state, so the last check can tell that the repairs
    // themselves were written and not left as pending changes.
    h.breakManager->save(b);
    // Each value is unusable in its own way: every weekday excluded, negative minutes, an hour of
    // 24, and a frequency of zero. One reset puts all four back to the schedule's defaults.
    b->schedule()->setExceptWeekdays("1|2|3|4|5|6|7");
    b->schedule()->setAdjustmentMinutes(-5);
    b->schedule()->setFromTime(Time(24, 0, 0));
    b->schedule()->setFrequencyInterval(std::make_shared<Interval>(0, Interval::Units::minute));
    due().resetBreak(b);
    const Break::Schedule defaults;
    EXPECT_EQ(b->schedule()->exceptWeekdays(), defaults.exceptWeekdays());
    EXPECT_EQ(b->schedule()->adjustmentMinutes(), defaults.adjustmentMinutes());
    EXPECT_EQ(b->schedule()->fromTime(), defaults.fromTime());
    EXPECT_EQ(b->schedule()->frequencyInterval()->timeInterval(), defaults.frequencyInterval()->timeInterval());
    // The save is deferred work, so it has to run before the break can be free of changes.
    h.runPending();
    EXPECT_FALSE(b->hasChanges());
}

TEST_F(DueDates, OneTimeBreaks) {
    auto b = h.addBreak("Once", [](Break& b) { b.schedule()->setKind(Kind::once); });
    due().rescheduleAfterBreak(b, QStringLiteral("done"));
    EXPECT_TRUE(b->state()->onceConsumed());
    EXPECT_TRUE(nextDue(b).isDistantFuture());
    EXPECT_EQ(b->state()->statusString(), "not scheduled");
    // Consumed: only its own running session brings it back, and only from now.
    due().setNextDueDate(b, false, false, QStringLiteral("postponed 5 minutes"), 300);
    // Even counting from now does not revive a consumed break while no session of its own is
    // marked as running.
    due().setNextDueDate(b, true, false, QStringLiteral("postponed 5 minutes"), 300);
    EXPECT_TRUE(nextDue(b).isDistantFuture());
    // Marks the running session as the one-time break's own, which lets the next call set a date
    // and clear the consumed mark.
    b->state()->setSessionKind(Kind::once);
    due().setNextDueDate(b, true, false, QStringLiteral("postponed 5 minutes"), 300);
    EXPECT_EQ(nextDue(b), h.now().addingTimeInterval(300));
    EXPECT_FALSE(b->state()->onceConsumed());
    // Pending, not from now: from the due date while it lies ahead, else from now.
    due().setNextDueDate(b, false, false, std::nullopt, 60);
    // The break was due in 300 seconds, and 60 more are added to that: 360 from now.
    EXPECT_EQ(nextDue(b), h.now().addingTimeInterval(360));
    b->state()->dates()->nextDue = h.now().addingTimeInterval(-600);
    due().setNextDueDate(b, false, false, std::nullopt, 60);
    EXPECT_EQ(nextDue(b), h.now().addingTimeInterval(60));
    // The frequency sentinel and non-positive seconds change nothing.
    due().setNextDueDate(b, true, false, std::nullopt, SchedulerDueDates::frequencySentinel);
    due().setNextDueDate(b, true, false, std::nullopt, 0);
    // Still the 60 seconds set before, so neither the sentinel nor zero was taken as an interval.
    EXPECT_EQ(nextDue(b), h.now().addingTimeInterval(60));
}

// A reason after "due to" is carried over and other endings are dropped. The phrase must not
// merely occur somewhere: "not natural break due to video" gives no text.
TEST(NaturalBreakStatus, HadNaturalBreakTexts) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases{
        {"starting natural break", "had natural break"},
        {"natural break, pausing countdown", "had natural break"},
        {"natural break, counting backwards", "had natural break"},
        {"reset for natural break", "had natural break"},
        {"starting natural break due to Focus", "had natural break due to Focus"},
        {"natural break due to screen saver", "had natural break due to screen saver"},
        {"ready", std::nullopt},
        {"not natural break due to video", std::nullopt},
    };
    for (const auto& [status, expected] : cases) EXPECT_EQ(SchedulerDueDates::hadNaturalBreakStatus(status), expected) << status.toStdString();
}

TEST_F(DueDates, CalendarBasedBreaksFollowTheNextEvent) {
    auto b = hourly("Meeting");
    b->schedule()->setAdjustment(Adjustment::calendar);
    const Date start = h.now().addingTimeInterval(5400);
    h.calendar->nextEvent = std::make_pair(start, start.addingTimeInterval(900));
    // A request made while a search runs is dropped.
    h.calendar->duringSearch = [&] { due().resetBreak(b, QStringLiteral("again")); };
    due().resetBreak(b, QStringLiteral("calendar reloaded"));
    // The request made from inside the search would have counted a second one; the "ready" status
    // below also shows that its "again" was not applied.
    EXPECT_EQ(h.calendar->searches, 1);
    EXPECT_EQ(nextDue(b), start);
    // The end comes from the event, 15 minutes long, and not from the break's own duration of 10
    // minutes.
    EXPECT_EQ(b->state()->dates()->nextEnd, start.addingTimeInterval(900));
    EXPECT_EQ(b->state()->statusString(), "ready");
    h.tick();
    EXPECT_TRUE(h.logs.contains("rescheduled Meeting break (for next calendar event, due at "));
}

// A calendar taken out of the choice reaches its break at once: due date and status as a restart
// would find them.
TEST_F(DueDates, ACalendarRemovedReachesItsBreakAtOnce) {
    auto b = hourly("Meeting");
    b->schedule()->setAdjustment(Adjustment::calendar);
    const Date start = h.now().addingTimeInterval(15 * 3600);
    h.calendar->nextEvent = std::make_pair(start, start.addingTimeInterval(900));
    due().resetBreak(b, QStringLiteral("calendar reloaded"));
    ASSERT_EQ(nextDue(b), start);
    h.calendar->nextEvent.reset();
    // Only the calendar's change signal is raised, with no reset and no pass, so the new due date
    // comes from the scheduler following that signal.
    h.calendar->change();
    EXPECT_EQ(nextDue(b), Date::distantFuture());
    EXPECT_EQ(b->state()->statusString(), "no more events");
}

TEST_F(DueDates, ACalendarBreakWhoseCalendarIsGoneIsResetWhenDue) {
    auto b = hourly("Meeting");
    b->schedule()->setAdjustment(Adjustment::calendar);
    // One second overdue, so the next pass would start the break if its calendar allowed it.
    b->state()->dates()->nextDue = h.now().addingTimeInterval(-1);
    h.calendar->canStart = false;
    h.tick();
    // Nothing was asked to start; the pass searched the calendar once instead and found no event.
    EXPECT_TRUE(h.starter->requests.isEmpty());
    EXPECT_EQ(h.calendar->searches, 1);
    EXPECT_EQ(b->state()->statusString(), "no more events");
}

// ---- Start-up restore ----

TEST(Restore, AtStartUpRecentAndOverdueRepeatingBreaksAreResetWhileAway) {
    // The breaks must be stored before preparation, which loads them, so the fixture with its
    // already prepared harness cannot be used.
    SchedulerHarness h;
    const Date now = h.now();
    const auto stored = [&](const QString& name, Kind kind, double dueIn) {
        auto b = std::make_shared<Break>();
        b->info()->setName(name);
        b->schedule()->setKind(kind);
        b->schedule()->setSkipForHigherPriority(false);
        b->state()->dates()->nextDue = now.addingTimeInterval(dueIn);
        h.storeBreak(b);
    };
    // For repeating breaks the line lies between 240 and 360 seconds ahead: "overdue" and "soon"
    // are reset, "later" keeps its date. The random break is as overdue as the first and is still
    // left as stored, so the rule goes by kind as well as by time.
    stored("overdue", Kind::every, -600);
    stored("soon", Kind::every, 240);
    stored("later", Kind::every, 360);
    stored("random", Kind::randomly, -600);
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    EXPECT_EQ(h.breakNamed("overdue")->state()->statusString(), "reset while away");
    EXPECT_GT(h.breakNamed("overdue")->state()->dates()->nextDue, now);
    EXPECT_EQ(h.breakNamed("soon")->state()->statusString(), "reset while away");
    EXPECT_EQ(h.breakNamed("later")->state()->dates()->nextDue, now.addingTimeInterval(360));
    EXPECT_EQ(h.breakNamed("random")->state()->dates()->nextDue, now.addingTimeInterval(-600));
}

}  // namespace
