#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Activity.h"
#include "model/settings/Advanced.h"
#include "model/settings/Settings.h"
#include "platform/testing/Printers.h"
#include "scheduler/SchedulerIdle.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace lumivex;
using lumivex::testkit::SchedulerHarness;
using Detector = Settings::Advanced::IdleDetector;
using ScheduleIdle = Break::Schedule::Idle;
using StateIdle = Break::State::Idle;

namespace {

// The user becomes idle after 300 seconds without input and is officially idle after 600.
class Idle : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        h.settings().advanced()->setIdleDetector(Detector::eventSource);
        h.settings().advanced()->setIdleSeconds(300);
        h.idle->input();
    }
    std::shared_ptr<Break> dueIn(const QString& name, double seconds, ScheduleIdle idle = ScheduleIdle::countBackwards) {
        return h.addBreak(name, [&](Break& b) {
            b.schedule()->setIdle(idle);
            b.state()->dates()->nextDue = h.now().addingTimeInterval(seconds);
        });
    }
    double untilDue(const std::shared_ptr<Break>& b) const {
        return b->state()->dates()->nextDue.timeIntervalSince(h.now());
    }
    // The user stops at once and stays away for `seconds` of passes.
    void away(int seconds) { h.tick(seconds); }
    SchedulerIdle& idle() { return h.scheduler->idle(); }

    SchedulerHarness h;
};

TEST_F(Idle, BecomingAndOfficiallyIdle) {
    h.setLogging(true);
    h.settings().activity()->setTrackApps(true);
    away(299);
    EXPECT_TRUE(h.logs.contains("not yet idle for at least 300 seconds"));
    EXPECT_FALSE(h.logs.contains("becoming idle"));
    away(1);
    EXPECT_TRUE(h.logs.contains("becoming idle"));
    EXPECT_FALSE(idle().idleDate());
    away(299);
    EXPECT_FALSE(idle().idleDate());
    away(1);
    ASSERT_TRUE(idle().idleDate());
    EXPECT_EQ(*idle().idleDate(), h.now());
    EXPECT_TRUE(h.calls->contains("idle"));  // the activity log got an idle range
    EXPECT_TRUE(h.logs.contains("now officially idle since "));
    // The user comes back: the idle period closes and the program in front is recorded.
    h.workspace->setFrontmost(RunningApplication{"Editor", "org.example.editor", "/usr/bin/editor", 7, false});
    h.idle->input();
    h.tick();
    EXPECT_FALSE(idle().idleDate());
    EXPECT_EQ(h.calls->last(), "app Editor editor 1");
}

TEST_F(Idle, DetectorsThatMeasureNothing) {
    h.setLogging(true);
    auto b = dueIn("Micro", 240);
    h.settings().advanced()->setIdleDetector(Detector::off);
    away(700);
    EXPECT_TRUE(h.logs.contains("idle detector is disabled"));
    EXPECT_FALSE(idle().idleDate());
    h.logs.clear();
    h.settings().advanced()->setIdleDetector(Detector::pendingSetup);
    h.tick();
    EXPECT_TRUE(h.logs.contains("not yet idle for at least 300 seconds"));
    EXPECT_EQ(b->state()->idle(), StateIdle::inactive);
}

TEST_F(Idle, AnImplausibleSessionAnswerIsReplacedByTheDevicesAnswer) {
    h.setLogging(true);
    h.idle->overrideSessionAnswer(40000000);
    h.idle->setIdleSeconds(5);
    EXPECT_EQ(idle().systemIdleSeconds(), 5);
    EXPECT_TRUE(h.logs.contains("Allegedly idle 40000000 secs ("));
}

TEST_F(Idle, PausingKeepsTheTimeLeft) {
    auto b = dueIn("Micro", 20 * 60, ScheduleIdle::pauseCountdown);
    away(600);
    const double left = untilDue(b);
    away(30);
    EXPECT_NEAR(untilDue(b), left, 1e-6);
    EXPECT_EQ(b->state()->idle(), StateIdle::pausedCountdown);
    EXPECT_EQ(b->state()->statusString(), "natural break, pausing countdown");
}

TEST_F(Idle, CountingBackwardsGainsASecondPerPassUpToAWholeFrequency) {
    auto b = dueIn("Micro", 20 * 60);
    away(600);
    const double left = untilDue(b);
    EXPECT_NEAR(left, 15 * 60, 3.0);  // counted down until 300, paused while becoming idle
    away(10);
    EXPECT_NEAR(untilDue(b), left + 10, 1e-6);
    EXPECT_EQ(b->state()->idle(), StateIdle::countingBackwards);
    EXPECT_EQ(b->state()->statusString(), "natural break, counting backwards");
    away(3000);  // the time left stops at a whole frequency
    EXPECT_NEAR(untilDue(b), 3600, 1.0);
}

// Breaks due at times of the clock keep their time through an absence, whatever their idle
// setting; their reset for a natural break still applies (to the next time of the clock).
TEST_F(Idle, BreaksDueAtTimesOfTheClockKeepTheirTime) {
    for (const auto adjustment : {Break::Schedule::Adjustment::fixedTime, Break::Schedule::Adjustment::calendar})
        for (const ScheduleIdle setting : {ScheduleIdle::pauseCountdown, ScheduleIdle::countBackwards}) {
            SCOPED_TRACE(int(adjustment) * 10 + int(setting));
            h.idle->input();
            h.tick();
            auto b = dueIn("Clock", 20 * 60, setting);
            b->schedule()->setAdjustment(adjustment);
            b->schedule()->setAdjustmentMinutes(40);
            const Date due = b->state()->dates()->nextDue;
            away(900);
            EXPECT_EQ(b->state()->dates()->nextDue, due);
            EXPECT_EQ(b->state()->idle(), StateIdle::inactive);
            EXPECT_FALSE(b->state()->statusString().contains("natural break"));
            h.breakManager->deleteBreak(b);
        }
}

TEST_F(Idle, ABreakDueTomorrowAndMoreThanTwoFrequenciesAwayKeepsCountingDown) {
    auto tomorrow = dueIn("tomorrow", 14 * 3600 + 30);  // Tuesday 0:00:30
    tomorrow->schedule()->setResetWhenIdle(true);
    tomorrow->schedule()->setResetWhenIdleInterval(std::make_shared<Interval>(1, Interval::Units::minute));
    const Date due = tomorrow->state()->dates()->nextDue;
    away(599);  // becoming idle: only breaks due today pause
    EXPECT_EQ(tomorrow->state()->dates()->nextDue, due);
    away(100);  // officially idle: not even the reset rule touches it
    EXPECT_EQ(tomorrow->state()->dates()->nextDue, due);
    EXPECT_EQ(tomorrow->state()->idle(), StateIdle::inactive);
}

TEST_F(Idle, ALongEnoughAbsenceResetsTheBreakAndTheStatusTellsAfterwards) {
    auto b = dueIn("Micro", 4 * 60, ScheduleIdle::ignore);
    b->schedule()->setResetWhenIdle(true);
    b->schedule()->setResetWhenIdleInterval(std::make_shared<Interval>(10, Interval::Units::minute));
    away(600);
    EXPECT_NE(b->state()->statusString(), "reset for natural break");  // ignore: still counting down
    away(1);
    EXPECT_EQ(b->state()->statusString(), "reset for natural break");
    EXPECT_EQ(b->state()->idle(), StateIdle::reset);
    away(30);  // reset on every pass while away
    EXPECT_NEAR(untilDue(b), 55 * 60, 1e-6);
    h.idle->input();
    h.tick();  // closes the idle period
    EXPECT_EQ(b->state()->statusString(), "reset for natural break");
    h.tick();
    EXPECT_EQ(b->state()->statusString(), "had natural break");
}

TEST_F(Idle, ARuleThatIgnoresIdleTimeKeepsTheUserActive) {
    auto b = dueIn("Micro", 4 * 60);
    h.rules->ignoreIdleReason = "not natural break due to video";
    away(900);
    EXPECT_FALSE(idle().idleDate());
    EXPECT_EQ(b->state()->statusString(), "not natural break due to video");
    EXPECT_EQ(h.rules->idleAllowedQuestions, 601);  // asked on every pass from 300 seconds on
    EXPECT_NEAR(untilDue(b), 4 * 60 - 900, 1e-6);
}

TEST_F(Idle, ARuleThatTreatsTheUserAsIdleStartsAtTheBecomingThreshold) {
    auto b = dueIn("Micro", 30 * 60);
    h.rules->treatAsIdle = "natural break due to screen saver";
    h.idle->input();
    h.tick();
    ASSERT_TRUE(idle().treatedAsIdleDate());
    EXPECT_EQ(*idle().treatedAsIdleDate(), h.now().addingTimeInterval(-300));
    EXPECT_EQ(b->state()->statusString(), "starting natural break due to screen saver");
    for (int i = 0; i < 300; ++i) {
        h.idle->input();
        h.tick();
    }
    EXPECT_TRUE(idle().idleDate());
    EXPECT_EQ(b->state()->statusString(), "natural break due to screen saver");
    // The rule stops matching: the user is active again at once.
    h.rules->treatAsIdle.reset();
    h.idle->input();
    h.tick(2);
    EXPECT_FALSE(idle().treatedAsIdleDate());
    EXPECT_EQ(b->state()->statusString(), "had natural break due to screen saver");
}

TEST_F(Idle, WhileABreakRunsIdleTimeChangesNothing) {
    auto b = dueIn("Micro", 4 * 60);
    auto running = dueIn("Running", 3600);
    running->state()->setSessionKind(Break::Schedule::Kind::every);
    running->state()->setSessionDuration(100000);
    running->state()->dates()->lastPreparing = h.now();
    h.scheduler->lifecycle().setCurrentBreak(running);
    const Date due = b->state()->dates()->nextDue;
    const int allowedBefore = h.rules->idleAllowedQuestions;
    const int treatBefore = h.rules->treatAsIdleQuestions;
    away(900);
    EXPECT_EQ(b->state()->dates()->nextDue, due);
    EXPECT_EQ(h.rules->idleAllowedQuestions, allowedBefore);
    EXPECT_EQ(h.rules->treatAsIdleQuestions, treatBefore);
    EXPECT_FALSE(idle().idleDate());
}

TEST_F(Idle, ASleepCountsAsIdleTimeAndEndsAShorterSession) {
    h.setLogging(true);
    auto b = dueIn("Micro", 4 * 60);
    auto running = dueIn("Running", 3600);
    running->state()->setSessionKind(Break::Schedule::Kind::every);
    running->state()->setSessionDuration(600);
    running->state()->dates()->lastPreparing = h.now();
    h.scheduler->lifecycle().setCurrentBreak(running);
    h.starter->sessionOpen = true;
    h.starter->sessionStops.clear();
    const Date asleepAt = h.now();
    h.sleep(7200);
    h.idle->setIdleSeconds(0);
    h.tick();
    EXPECT_EQ(h.scheduler->lifecycle().currentBreak(), nullptr);
    EXPECT_EQ(h.starter->sessionStops, QList<bool>{false});
    EXPECT_TRUE(h.logs.contains("Restored Running: was due in "));
    EXPECT_TRUE(h.logs.contains("was asleep since "));
    EXPECT_TRUE(h.logs.contains("), so assuming idle"));
    // The sleep opened an idle period at the sleep date, which the user's return closes.
    ASSERT_TRUE(idle().idleDate());
    EXPECT_EQ(*idle().idleDate(), asleepAt);
    EXPECT_FALSE(h.scheduler->environmentManager().sleepDate());
    h.tick();
    EXPECT_FALSE(idle().idleDate());
}

// A sleep nobody announced shows as a stalled cycle the machine slept through: from a minute on it
// counts as time away. A cycle that stalled while the machine stayed awake is this program standing
// still (stopped, or starved), however long: no time away, and a break shown meanwhile goes on.
TEST_F(Idle, AStalledCycleCountsAsSleepFromAMinuteOnOnlyWhenTheMachineSlept) {
    h.setLogging(true);
    h.tick();
    h.logs.clear();
    h.clock->sleep(49);  // no pass for 50 seconds: not a sleep yet
    h.tick();
    EXPECT_FALSE(h.logs.contains("was asleep since "));
    for (const double stood : {90.0, 3600.0}) {
        h.clock->advance(stood);
        h.idle->input();
        h.scheduler->runPassInActivity();
        EXPECT_FALSE(h.logs.contains("was asleep since ")) << stood;
    }
    h.clock->sleep(89);  // 90 seconds: idle for 90 seconds
    h.idle->input();
    h.scheduler->runPassInActivity();
    EXPECT_TRUE(h.logs.contains("was asleep since "));
}

TEST_F(Idle, NaturalBreakSavesAreThrottledWhileIdle) {
    auto b = dueIn("Micro", 20 * 60);
    // Reset on every pass once officially idle: a save request every second.
    b->schedule()->setResetWhenIdle(true);
    b->schedule()->setResetWhenIdleInterval(std::make_shared<Interval>(1, Interval::Units::minute));
    h.breakManager->save(b);
    const auto stored = [&] { return h.storedState("Micro"); };
    away(601);  // officially idle: the countdown changes every pass
    const QByteArray first = stored();
    away(30);
    EXPECT_EQ(stored(), first);
    away(31);
    EXPECT_NE(stored(), first);
    // Back: the pending save is written at once.
    away(5);
    const QByteArray idleWrite = stored();
    h.idle->input();
    h.tick();
    EXPECT_NE(stored(), idleWrite);
}

// While the user is away, saves wait for the throttle; what the pass that takes in a real absence
// changes (here a sleep, with its restore and natural-break reset) is written at once.
TEST_F(Idle, WhatARealAbsenceChangedIsWrittenAtOnce) {
    auto b = dueIn("Micro", 20 * 60);
    b->schedule()->setResetWhenIdle(true);
    b->schedule()->setResetWhenIdleInterval(std::make_shared<Interval>(1, Interval::Units::minute));
    h.breakManager->save(b);
    const auto stored = [&] { return h.storedState("Micro"); };
    away(601);
    away(2);
    const QByteArray waiting = stored();
    ASSERT_TRUE(h.scheduler->persistence().hasPendingNaturalBreakSave());
    h.sleep(7200);
    h.tick();
    EXPECT_NE(stored(), waiting);
    EXPECT_FALSE(h.scheduler->persistence().hasPendingNaturalBreakSave());
}

TEST_F(Idle, TheEventMonitorDetectorCountsFromTheLastEventItSaw) {
    h.settings().advanced()->setIdleDetector(Detector::eventMonitor);
    h.scheduler->setupEventMonitors();
    EXPECT_TRUE(h.logs.lines().contains("accessibility trusted: 1"));
    EXPECT_EQ(h.idle->monitorCount(), 2);
    EXPECT_TRUE(idle().hasGlobalEventMonitor() && idle().hasLocalEventMonitor());
    h.tick(20);
    EXPECT_DOUBLE_EQ(idle().monitoredIdleSeconds(), 20);
    h.idle->input();  // the monitors see it
    h.tick(3);
    EXPECT_DOUBLE_EQ(idle().monitoredIdleSeconds(), 3);
    // Without the right to watch input it falls back to the session's answer.
    h.idle->setTrusted(false);
    h.idle->setIdleSeconds(42);
    EXPECT_DOUBLE_EQ(idle().monitoredIdleSeconds(), 42);
}

TEST_F(Idle, OtherDetectorsInstallNoMonitors) {
    h.scheduler->setupEventMonitors();
    EXPECT_EQ(h.idle->monitorCount(), 0);
}

}  // namespace

namespace {

// While the user is away every pass reschedules every break: an observer that coalesces its work
// does it once per pass, after the last reschedule, and sees every break's new due date.
TEST_F(Idle, APassThatReschedulesEveryBreakRunsCoalescedWorkOnceAtItsEnd) {
    std::vector<std::shared_ptr<Break>> breaks;
    for (const char* name : {"A", "B", "C"}) breaks.push_back(dueIn(QString::fromLatin1(name), 1200, ScheduleIdle::pauseCountdown));
    away(600);
    int posts = 0, runs = 0;
    std::vector<Date> seen;
    int owner = 0;
    auto observer = h.notifications->addObserver(Scheduler::breakRescheduledNotification, [&](const Notification&) {
        ++posts;
        h.scheduler->coalesce(&owner, [&] {
            ++runs;
            seen.clear();
            for (const auto& b : breaks) seen.push_back(b->state()->dates()->nextDue);
        });
    });
    away(1);
    EXPECT_EQ(posts, 3) << "every reschedule is still posted";
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(seen.size(), breaks.size());
    for (std::size_t i = 0; i < breaks.size(); ++i) EXPECT_EQ(seen[i], breaks[i]->state()->dates()->nextDue);
    EXPECT_FALSE(h.scheduler->isBatching());
    // Outside a pass (a schedule edited on its page) the work runs at once, each time.
    h.scheduler->resetBreak(h.scheduler->bridgeBreakForBreak(breaks[0]), std::nullopt);
    h.scheduler->resetBreak(h.scheduler->bridgeBreakForBreak(breaks[1]), std::nullopt);
    EXPECT_EQ(runs, 3);
}

TEST(SchedulerBatch, NestedBatchesRunEachOwnersWorkOnceInTheOrderAskedWhenTheOutermostCloses) {
    SchedulerHarness h;
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    Scheduler& s = *h.scheduler;
    QStringList order;
    int first = 0, second = 0;
    {
        const Scheduler::Batch outer(s);
        s.coalesce(&second, [&] { order.append("second"); });
        {
            const Scheduler::Batch inner(s);
            s.coalesce(&first, [&] { order.append("first"); });
            s.coalesce(&second, [&] { order.append("second again"); });
        }
        EXPECT_TRUE(order.isEmpty()) << "the inner batch holds its works for the outer one";
        EXPECT_TRUE(s.isBatching());
    }
    EXPECT_EQ(order, QStringList({"second", "first"}));
    // A work that asks again while the works run is done at once, not lost.
    order.clear();
    {
        const Scheduler::Batch batch(s);
        s.coalesce(&first, [&] {
            order.append("first");
            s.coalesce(&first, [&] { order.append("follow-up"); });
        });
    }
    EXPECT_EQ(order, QStringList({"first", "follow-up"}));
}

TEST(SchedulerBatch, AfterEachPassRunsInsideThePassBatchUntilTheSubscriptionGoes) {
    SchedulerHarness h;
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    int runs = 0, refreshes = 0;
    int owner = 0;
    Subscription subscription = h.scheduler->afterEachPass([&] {
        ++runs;
        EXPECT_TRUE(h.scheduler->isBatching());
        // Asked for twice in one pass (a reschedule and the clock): done once.
        h.scheduler->coalesce(&owner, [&] { ++refreshes; });
        h.scheduler->coalesce(&owner, [&] { ++refreshes; });
    });
    h.tick(3);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(refreshes, 3);
    subscription.cancel();
    h.tick(2);
    EXPECT_EQ(runs, 3);
}

}  // namespace
