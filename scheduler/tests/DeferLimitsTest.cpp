// The postpone and skip limits of a break "an hour" and "a day", as the user meets them through the
// commands (the menus, the tray, lumivexctl) on virtual time in Berlin: an hour is a stretch of the
// clock, so the hour a daylight-saving night repeats is a new one, and a new hour or day counts from
// its first moment, also before the next pass has looked at it.
#include "model/break/BreakBridge.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "scheduler/testing/SchedulerHarness.h"

#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lumivex;
using lumivex::testkit::SchedulerHarness;

namespace defer_limits_test {

using LimitKind = Break::Controls::LimitKind;

enum class Command { postponeButton, postponeMinutes, skip, stopRunningWithPostpone };

// 2025-10-26 in Berlin: at 03:00 summer time (01:00 UTC) the clocks go back to 02:00.
Date utc(int day, int hour, int minute, int second, double fraction = 0) {
    return Date::fromQDateTime(QDateTime(QDate(2025, 10, day), QTime(hour, minute, second), QTimeZone::utc()))
        .addingTimeInterval(fraction);
}

// One command at `first`, the clock runs on to `second` (one-second passes all the way), the same
// command again.
struct Row {
    const char* name;
    Command command;
    LimitKind kind;
    Date first;
    Date second;
    bool secondAllowed;
};

TEST(DeferLimits, ALimitAnHourOrADayCountsTheStretchOfTheClockItWasCountedIn) {
    const Row rows[] = {
        // 02:00:10 summer time, then 02:00:10 winter time.
        {"the repeated hour is a new hour", Command::postponeMinutes, LimitKind::hour, utc(26, 0, 0, 10),
         utc(26, 1, 0, 10), true},
        {"the repeated hour, from the button", Command::postponeButton, LimitKind::hour, utc(26, 0, 0, 10),
         utc(26, 1, 0, 10), true},
        {"the repeated hour, skipped", Command::skip, LimitKind::hour, utc(26, 0, 30, 0), utc(26, 1, 5, 0), true},
        {"later in the first 02:00 hour", Command::postponeMinutes, LimitKind::hour, utc(26, 0, 0, 10),
         utc(26, 0, 59, 50), false},
        {"later in the repeated hour", Command::postponeMinutes, LimitKind::hour, utc(26, 1, 0, 10),
         utc(26, 1, 59, 50), false},
        {"the repeated hour is the same day", Command::postponeMinutes, LimitKind::day, utc(26, 0, 0, 10),
         utc(26, 1, 0, 10), false},
        // The passes run at half past each second: the command comes first in the new hour or day.
        {"a new hour before the pass", Command::postponeButton, LimitKind::hour, utc(26, 9, 59, 59, 0.5),
         utc(26, 10, 0, 0, 0.1), true},
        {"a new hour before the pass, postponed for minutes", Command::postponeMinutes, LimitKind::hour,
         utc(26, 9, 59, 59, 0.5), utc(26, 10, 0, 0, 0.1), true},
        {"a new day before the pass, skipped", Command::skip, LimitKind::day, utc(26, 22, 59, 59, 0.5),
         utc(26, 23, 0, 0, 0.1), true},
        {"a new hour before the pass, the running break stopped", Command::stopRunningWithPostpone, LimitKind::hour,
         utc(26, 9, 59, 59, 0.5), utc(26, 10, 0, 0, 0.1), true},
        {"the same hour before the pass", Command::postponeButton, LimitKind::hour, utc(26, 9, 59, 58, 0.5),
         utc(26, 9, 59, 59, 0.1), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SchedulerHarness h;
        h.setNow(row.first);
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        auto b = h.addBreak("Micro", [&](Break& b) {
            // Not due while the clock runs on.
            b.state()->dates()->nextDue = row.first.addingTimeInterval(10 * 3600);
            auto& controls = *b.controls();
            controls.setShowPostpone1(true);
            controls.setPostponeMinutes1(5);
            controls.setShowSkip(true);
            controls.setLimitPostpone(true);
            controls.setPostponeLimit(1);
            controls.setPostponeLimitKind(row.kind);
            controls.setLimitSkip(true);
            controls.setSkipLimit(1);
            controls.setSkipLimitKind(row.kind);
        });
        const auto bridge = h.scheduler->bridgeBreakForBreak(b);
        const bool skips = row.command == Command::skip;
        const bool stops = row.command == Command::stopRunningWithPostpone;
        const auto& counts = *b->state()->counts();
        // What the user was given: counted, or for the running break the stop sent to its window
        // (which reports the postpone, and so counts it, when the break ends).
        const auto given = [&]() -> qint64 {
            if (stops) return counts.totalPostpone + h.starter->stops.count(5);
            return skips ? counts.totalSkip : counts.totalPostpone;
        };
        const auto command = [&](bool first) {
            switch (row.command) {
            case Command::postponeButton: return h.scheduler->deferBreak(bridge, 1);
            case Command::postponeMinutes: return h.scheduler->postponeBreak(bridge, 5);
            case Command::skip: return h.scheduler->deferBreak(bridge, 0);
            case Command::stopRunningWithPostpone:
                if (first) return h.scheduler->deferBreak(bridge, 1);
                // Its window shows it now.
                h.scheduler->setCurrentBreak(bridge);
                h.starter->sessionOpen = true;
                return h.scheduler->stopBreakWithDefer(1);
            }
        };

        command(true);
        ASSERT_EQ(given(), 1) << "the first is always allowed";
        h.advance(row.second.timeIntervalSince(h.now()));
        ASSERT_EQ(h.now(), row.second);
        command(false);
        EXPECT_EQ(given(), row.secondAllowed ? 2 : 1);
        if (stops) continue;
        // What the limit reads: the hour's (or the day's) count holds what was given in it.
        const qint64 inLimit = row.kind == LimitKind::hour ? (skips ? counts.hourSkip : counts.hourPostpone)
                                                            : (skips ? counts.todaySkip : counts.todayPostpone);
        EXPECT_EQ(inLimit, 1);
    }
}

// The clock set on or back between two passes: what reads the limit before the next pass (the tray's
// menu, the intents' own check, the break window) reads the hour the clock shows once the change is
// followed, whoever's reading of the clock followed it.
TEST(DeferLimits, AClockSetElsewhereInTheHourReadsThatHoursLimitAtOnce) {
    const struct {
        const char* name;
        LimitKind kind;
        Date postponed;
        double set;
        bool allowed;
    } rows[] = {
        {"on into the hour the night repeats", LimitKind::hour, utc(26, 0, 0, 10), 3600, true},
        {"back an hour", LimitKind::hour, utc(26, 9, 30, 0), -3600, true},
        {"back within the hour", LimitKind::hour, utc(26, 9, 40, 0), -1200, false},
        {"on to the next day", LimitKind::day, utc(26, 22, 30, 0), 3600, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SchedulerHarness h;
        h.setNow(row.postponed);
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        auto b = h.addBreak("Micro", [&](Break& b) {
            b.state()->dates()->nextDue = row.postponed.addingTimeInterval(10 * 3600);
            auto& controls = *b.controls();
            controls.setLimitPostpone(true);
            controls.setPostponeLimit(1);
            controls.setPostponeLimitKind(row.kind);
        });
        h.scheduler->postponeBreak(h.scheduler->bridgeBreakForBreak(b), 5);
        ASSERT_FALSE(b->canPostpone());
        // Before the next pass: the clock is set, and something reads it.
        h.advance(0.25);
        h.setNow(h.now().addingTimeInterval(row.set));
        h.scheduler->now();
        EXPECT_EQ(b->canPostpone(), row.allowed);
    }
}

// An hour met again (the clock set back into it) keeps what was used in it, as a date met again
// keeps its day's counts: two postpones an hour, two at 10:50, one at 11:01, the clock set back to
// 10:56 refuses a third in 10:xx. An hour never used starts from none.
TEST(DeferLimits, AnHourMetAgainKeepsWhatWasUsedInIt) {
    const struct {
        const char* name;
        double setBackTo;  // minutes after 10:00 Berlin (08:00 UTC) the clock is set back to
        bool allowed;
        qint64 hourCount;
    } rows[] = {
        {"back to 10:56", 56, false, 2},
        {"back to 09:30, an hour not used", -30, true, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SchedulerHarness h;
        h.setNow(utc(27, 9, 50, 0));
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        auto b = h.addBreak("Micro", [&](Break& b) {
            b.state()->dates()->nextDue = utc(27, 20, 0, 0);
            auto& controls = *b.controls();
            controls.setLimitPostpone(true);
            controls.setPostponeLimit(2);
            controls.setPostponeLimitKind(LimitKind::hour);
        });
        const auto bridge = h.scheduler->bridgeBreakForBreak(b);
        const auto& counts = *b->state()->counts();
        h.scheduler->postponeBreak(bridge, 5);
        h.scheduler->postponeBreak(bridge, 5);
        h.scheduler->postponeBreak(bridge, 5);
        ASSERT_EQ(counts.totalPostpone, 2) << "the third refused";
        h.advance(0.25);
        h.setNow(utc(27, 10, 1, 0));
        h.advance(1);
        h.scheduler->postponeBreak(bridge, 5);
        ASSERT_EQ(counts.totalPostpone, 3);
        h.advance(0.25);
        h.setNow(utc(27, 9, 0, 0).addingTimeInterval(row.setBackTo * 60));
        h.advance(1);
        h.scheduler->postponeBreak(bridge, 5);
        h.scheduler->postponeBreak(bridge, 5);
        EXPECT_EQ(counts.totalPostpone, row.allowed ? 5 : 3);
        EXPECT_EQ(counts.hourPostpone, row.allowed ? 2 : row.hourCount);
        // The hour left on the way keeps its one postpone.
        h.setNow(utc(27, 10, 5, 0));
        h.advance(1);
        EXPECT_EQ(counts.hourPostpone, 1);
    }
}

}  // namespace defer_limits_test
