// Priorities between breaks, due checks and the defer commands.
#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Advanced.h"
#include "model/settings/Settings.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/testing/SchedulerHarness.h"

#include "platform/testing/Printers.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::SchedulerHarness;
using Kind = Break::Schedule::Kind;
using Detector = Settings::Advanced::IdleDetector;

namespace {

using lumivex::testkit::minutes;
// A moment on the one day these tests use, in the harness's local zone. That zone is an hour ahead
// of UTC, so at(10) appears in the logs as 09:00Z.
Date at(int hour, int minute = 0) { return SchedulerHarness::local(2025, 1, 6, hour, minute); }

// Each test starts at 9:00 with a prepared scheduler and adds its own breaks. The order of adding
// is the order of priority: a break yields only to those added before it, so swapping two add
// calls changes what a test checks.
class Decisions : public ::testing::Test {
protected:
    void SetUp() override {
        h.setNow(at(9));
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    }
    SchedulerLifecycle& lifecycle() { return h.scheduler->lifecycle(); }
    // Adds a break that yields to higher ones, with a threshold of five minutes. The frequency
    // stays at the harness's default of an hour, which the expected dates below rely on. The due
    // date is set directly, so it need not agree with the frequency.
    std::shared_ptr<Break> add(const QString& name, qint64 lengthMinutes, Date due) {
        return h.addBreak(name, [&](Break& b) {
            b.schedule()->setDurationInterval(minutes(lengthMinutes));
            b.schedule()->setSkipForHigherPriority(true);
            b.schedule()->setSkipForHigherPriorityInterval(minutes(5));
            b.state()->dates()->nextDue = due;
        });
    }
    // Counts occurrences rather than lines, as one log line can hold several messages of the same
    // pass.
    int logCount(const QString& fragment) const {
        int n = 0;
        for (const QString& line : h.logs.lines()) n += line.count(fragment);
        return n;
    }

    SchedulerHarness h;
};

// ---- Priorities ----

TEST_F(Decisions, ConflictsMeasureFromTheEndOfTheEarlierBreak) {
    struct Case {
        qint64 length;
        Date due;
        bool conflict;
    };
    auto higher = add("H", 10, at(10));
    // H runs from 10:00 to 10:10 and the threshold is five minutes. B at 10:12 is two minutes from
    // H's end, a conflict; 10:20 is ten away and 10:03 is seven away, so neither is one. When B
    // comes first its own end counts: 9:50 plus ten minutes touches H's start, while 9:40 ends ten
    // minutes before it.
    for (const Case c : {Case{20, at(10, 12), true}, Case{20, at(10, 20), false}, Case{20, at(10, 3), false},
                         Case{10, at(9, 50), true}, Case{10, at(9, 40), false}}) {
        auto b = add("B", c.length, c.due);
        EXPECT_EQ(lifecycle().higherPriorityBreak(b) == higher, c.conflict) << c.due.description().toStdString();
        EXPECT_EQ(lifecycle().higherPriorityBreak(higher), nullptr);  // the first break never conflicts
        // Removed so that the next case has only H above it.
        h.breakManager->deleteBreak(b);
    }
}

TEST_F(Decisions, ARecentEndOfTheHigherBreakConflictsToo) {
    h.setLogging(true);
    // H is next due at 11:00, far from both dates tried below, so only its last end at 10:00 can
    // cause the conflict. The dates lie three minutes after that end and two minutes before it:
    // the distance counts in both directions.
    auto higher = add("H", 10, at(11));
    h.setNow(at(10, 1));
    higher->state()->dates()->lastDone = at(10);
    for (const Date due : {at(10, 3), at(9, 58)}) {
        auto b = add("B", 10, due);
        EXPECT_EQ(lifecycle().higherPriorityBreak(b), higher);
        h.breakManager->deleteBreak(b);
    }
    EXPECT_TRUE(h.logs.contains("H break last ended: 2025-01-06T09:00:00Z (60 seconds ago)"));
}

TEST_F(Decisions, PausedOrDisabledHigherBreaksNeverConflict) {
    auto higher = add("H", 10, at(10));
    // Two minutes after H's end, this would be a conflict if H were neither paused nor disabled.
    auto b = add("B", 20, at(10, 12));
    higher->state()->dates()->pausedUntil = at(12);
    EXPECT_EQ(lifecycle().higherPriorityBreak(b), nullptr);
    // Ends the pause first, so that the next check depends on the disabled state alone.
    higher->state()->dates()->pausedUntil = Date::distantPast();
    higher->state()->setIsEnabled(false);
    EXPECT_EQ(lifecycle().higherPriorityBreak(b), nullptr);
}

// A break due never (a calendar break without events, one without available time) comes near no
// other: neither as the higher break nor as the lower one, also when both are due never.
TEST_F(Decisions, ABreakDueNeverIsNoConflict) {
    h.setLogging(true);
    auto higher = add("H", 10, Date::distantFuture());
    auto b = add("B", 20, Date::distantFuture());
    EXPECT_EQ(lifecycle().higherPriorityBreak(b), nullptr);
    higher->state()->dates()->nextDue = at(10);
    EXPECT_EQ(lifecycle().higherPriorityBreak(b), nullptr);
    higher->state()->dates()->nextDue = Date::distantFuture();
    b->state()->dates()->nextDue = at(10);
    EXPECT_EQ(lifecycle().higherPriorityBreak(b), nullptr);
    b->state()->dates()->nextDue = Date::distantFuture();
    lifecycle().resolvePriorities();
    // The prefix covers both auto-resetting and auto-skipping. With two breaks due never, a
    // distance of zero between equal dates must not set off either.
    EXPECT_EQ(logCount("auto-"), 0);
    EXPECT_TRUE(b->state()->dates()->nextDue.isDistantFuture());
}

TEST_F(Decisions, AConflictingBreakIsResetThenSkippedClear) {
    h.setLogging(true);
    add("H", 10, at(10));
    auto b = add("B", 20, at(10, 12));
    lifecycle().resolvePriorities();
    // Reset: 9:00 + 60 - 20 minutes = 9:40, still ending at H's start; one skip: 10:40.
    EXPECT_EQ(b->state()->dates()->nextDue, at(10, 40));
    EXPECT_EQ(b->state()->statusString(), "skipped for higher priority");
    EXPECT_TRUE(h.logs.contains("auto-resetting B (duration 20 mins) as H is due at "));
    EXPECT_TRUE(h.logs.contains(", for 10 mins); skip threshold 5 mins"));
    // The reset counts as the first try, so the first skip is already try 2. It is also the last:
    // 10:40 is half an hour past H's end at 10:10, well beyond the threshold.
    EXPECT_TRUE(h.logs.contains("auto-skipping B (duration 20 mins), try 2, as H is due at "));
}

TEST_F(Decisions, ResolvingGivesUpAfterAHundredAttempts) {
    h.setLogging(true);
    add("H", 10, at(10));
    auto b = add("B", 20, at(10, 12));
    // A skip moves the break by one hour, so with a threshold of a year no number of skips within
    // the limit gets it clear, and only the limit ends the loop.
    b->schedule()->setSkipForHigherPriorityInterval(std::make_shared<Interval>(1, Interval::Units::year));
    lifecycle().resolvePriorities();
    EXPECT_EQ(logCount("auto-resetting B"), 1);
    // One reset and 99 skips make up the hundred tries.
    EXPECT_EQ(logCount("auto-skipping B"), 99);
    EXPECT_EQ(logCount("try 100,"), 1);
}

// All three sit at 10:12, where a repeating break that yields would be moved. Each differs from
// such a break in one setting, so an unchanged due date shows that this setting alone protects it.
TEST_F(Decisions, BreaksThatDoNotRepeatOrDoNotYieldAreLeftAlone) {
    add("H", 10, at(10));
    auto once = add("once", 20, at(10, 12));
    once->schedule()->setKind(Kind::once);
    auto manual = add("manual", 20, at(10, 12));
    manual->schedule()->setKind(Kind::manually);
    auto stubborn = add("stubborn", 20, at(10, 12));
    stubborn->schedule()->setSkipForHigherPriority(false);
    lifecycle().resolvePriorities();
    for (const auto& b : {once, manual, stubborn}) EXPECT_EQ(b->state()->dates()->nextDue, at(10, 12));
}

TEST_F(Decisions, FinishingABreakResetsOnlyTheLowerOnesThatAskForIt) {
    auto above = add("above", 10, at(12));
    auto finished = add("finished", 10, at(12));
    auto below = add("below", 10, at(12));
    auto other = add("other", 10, at(12));
    // The break above asks for the reset too, so its unchanged date shows that position matters;
    // the one named other is below but does not ask.
    for (const auto& b : {above, below}) b->schedule()->setResetWhenFinishingHigherPriority(true);
    lifecycle().resetOtherBreaksAfterFinish(finished);
    EXPECT_EQ(below->state()->statusString(), "reset for higher priority");
    // Reset from now: 9:00 plus the hour's frequency, less the ten minutes of the break itself.
    EXPECT_EQ(below->state()->dates()->nextDue, at(9, 50));
    EXPECT_EQ(above->state()->dates()->nextDue, at(12));
    EXPECT_EQ(other->state()->dates()->nextDue, at(12));
}

// ---- Due checks ----

TEST_F(Decisions, AWaitingBreakStartsOnceTheUserPausesOrAfterAMinute) {
    h.setLogging(true);
    h.settings().advanced()->setIdleDetector(Detector::eventSource);
    add("Micro", 5, at(9)).get()->schedule()->setDue(Break::Schedule::Due::waitForIdle);
    h.idle->input();
    h.tick();
    EXPECT_TRUE(h.starter->requests.isEmpty());
    EXPECT_TRUE(h.logs.contains("Due to start Micro, but still busy (idle 0.00 seconds, due 0 seconds ago)"));
    // Input before every pass keeps the user busy. The pass above logged 0 seconds overdue, so
    // these sixty bring it to 60, which still holds the break. The wait ends only on the pass
    // after that.
    for (int i = 0; i < 60; ++i) {
        h.idle->input();
        h.tick();
    }
    EXPECT_TRUE(h.starter->requests.isEmpty());
    // Input here as well, so that the elapsed minute starts the break and not a pause of the user.
    h.idle->input();
    h.tick();
    EXPECT_EQ(h.starter->requests, QStringList{"Micro scheduled"});

    // A pause of more than 15 seconds starts it at once. Idle time counts from the becoming-idle
    // threshold on; a break that ignores idle time keeps its due date meanwhile.
    h.starter->requests.clear();
    h.settings().advanced()->setIdleSeconds(10);
    h.breakNamed("Micro")->schedule()->setIdle(Break::Schedule::Idle::ignore);
    // The next pass comes a second later and sees 15 seconds, which is not yet more than 15; the
    // one after sees 16 and starts the break.
    h.idle->setIdleSeconds(14);
    h.tick();
    EXPECT_TRUE(h.starter->requests.isEmpty());
    h.tick();
    EXPECT_EQ(h.starter->requests, QStringList{"Micro scheduled"});
}

TEST_F(Decisions, DueBreaksStartAtOnceWithoutIdleDetectionOrWhenTheyDoNotWait) {
    auto waiting = add("waiting", 5, at(9));
    waiting->schedule()->setDue(Break::Schedule::Due::waitForIdle);
    // With detection off there is no pause to wait for, so the waiting setting has no effect.
    h.settings().advanced()->setIdleDetector(Detector::off);
    h.tick();
    EXPECT_EQ(h.starter->requests, QStringList{"waiting scheduled"});

    // The fake starter only records the request and opens no session, so the break stays due and
    // is asked for again on later passes.
    h.starter->requests.clear();
    h.settings().advanced()->setIdleDetector(Detector::eventSource);
    for (auto due : {Break::Schedule::Due::startImmediately, Break::Schedule::Due::ask}) {
        waiting->schedule()->setDue(due);
        // The user is busy at each pass, which would hold a break that waits for idle; these two
        // settings ignore it.
        h.idle->input();
        h.tick();
    }
    EXPECT_EQ(h.starter->requests, (QStringList{"waiting scheduled", "waiting scheduled"}));
}

TEST_F(Decisions, AMouseButtonDownOrJustReleasedHoldsEveryDueBreak) {
    add("Micro", 5, at(9));
    // Rules out idle time as a reason to wait, leaving the mouse button as the only one.
    h.settings().advanced()->setIdleDetector(Detector::off);
    h.idle->pressMouse();
    h.tick();
    EXPECT_TRUE(h.starter->requests.isEmpty());
    h.idle->releaseMouse();
    // The hold lasts two seconds after the release: at 1.9 the break still waits, and the further
    // 0.1 lets it start. Passes are run by hand because these moments fall between ticks.
    h.advance(1.9);
    h.scheduler->runPassInActivity();
    EXPECT_TRUE(h.starter->requests.isEmpty());
    h.clock->advance(0.1);
    h.scheduler->runPassInActivity();
    EXPECT_EQ(h.starter->requests, QStringList{"Micro scheduled"});
}

TEST_F(Decisions, BreaksThatCannotBeDueAreNeverAsked) {
    // All three breaks are an hour overdue, so the date alone would start them. What stops them
    // is, in turn, the manual kind, the pending deletion and the single run already used up.
    add("manual", 5, at(8)).get()->schedule()->setKind(Kind::manually);
    add("deleting", 5, at(8)).get()->state()->setPendingDeletion(true);
    auto once = add("once", 5, at(8));
    once->schedule()->setKind(Kind::once);
    once->state()->setOnceConsumed(true);
    h.tick(3);
    EXPECT_TRUE(h.starter->requests.isEmpty());
}

TEST_F(Decisions, NothingIsAskedWhileRulesAreStillBeingEvaluated) {
    h.setLogging(true);
    add("Micro", 5, at(9));
    // A pending identifier is what marks an evaluation as under way. The pass must leave it in
    // place, as the last check confirms, and hold back a break that is due now.
    lifecycle().pendingRuleEvaluationIdentifier = QUuid::createUuid();
    h.logs.clear();
    h.tick();
    EXPECT_TRUE(h.starter->requests.isEmpty());
    EXPECT_FALSE(h.logs.contains("break is due"));
    EXPECT_TRUE(lifecycle().isEvaluatingRules());
}

TEST_F(Decisions, SeveralDueBreaksAreAskedInListOrder) {
    add("first", 5, at(9));
    // Due a minute earlier but lower in the list, so the order of requests shows that the list
    // decides and not the date. Yielding is turned off because this break would end at 9:04,
    // within five minutes of the first one's start, and would be moved away before it could be
    // asked for.
    add("second", 5, at(8, 59)).get()->schedule()->setSkipForHigherPriority(false);
    h.tick();
    EXPECT_EQ(h.starter->requests, (QStringList{"first scheduled", "second scheduled"}));
}

TEST_F(Decisions, ARunawaySessionIsEnded) {
    h.setLogging(true);
    struct Case {
        std::optional<Kind> sessionKind;
        double length;
        double runsAwayAfter;
    };
    // The limit is the session's own duration plus a minute: 600 + 60 = 660 and 120 + 60 = 180.
    // The second case shows that the ten minutes in the schedule do not count, and in neither case
    // does the five-minute ask interval extend the limit.
    for (const Case c : {Case{Kind::every, 600, 660}, Case{Kind::manually, 120, 180}}) {
        auto b = add("Long", 10, at(12));
        b->schedule()->setDueAskInterval(minutes(5));
        b->state()->setSessionKind(c.sessionKind);
        b->state()->setSessionDuration(c.length);
        // Set to now, so the time advanced below is the age of the session. At the limit exactly
        // it still runs; one second more ends it.
        b->state()->dates()->lastPreparing = h.now();
        lifecycle().setCurrentBreak(b);
        h.advance(c.runsAwayAfter);
        EXPECT_EQ(lifecycle().currentBreak(), b);
        h.advance(1);
        EXPECT_EQ(lifecycle().currentBreak(), nullptr);
        EXPECT_EQ(b->state()->statusString(), "ready");
        h.breakManager->deleteBreak(b);
    }
    // The ten minutes are the 600 seconds of the first case.
    EXPECT_TRUE(h.logs.contains("runaway break: Long was supposed to take 10 minutes, but hasn't stopped properly"));
}

TEST_F(Decisions, PreviewsAndSessionsThatWaitForTheUserNeverRunAway) {
    // A session of one minute would run away long before the hour is over. The two hours together
    // end at 11:00, before the break is due at 12:00, so no scheduled start interferes.
    auto b = add("Long", 1, at(12));
    lifecycle().setCurrentBreak(b);
    lifecycle().currentBreakIsPreview = true;
    h.advance(3600);
    EXPECT_EQ(lifecycle().currentBreak(), b);
    // The preview mark is cleared so that waiting for the end has to protect the session by
    // itself.
    lifecycle().currentBreakIsPreview = false;
    lifecycle().currentBreakWaitsForEnd = true;
    h.advance(3600);
    EXPECT_EQ(lifecycle().currentBreak(), b);
}

// ---- Defer commands ----

TEST_F(Decisions, PostponeButtonsOfLessThanAMinuteAreNotOffered) {
    auto b = add("Micro", 5, at(10));
    b->controls()->setShowPostpone1(true);
    for (const qint64 value : {qint64(-5), qint64(0)}) {
        b->controls()->setPostponeMinutes1(value);
        // Zero minutes means that the choice is not offered. The command must then leave the due
        // date and both counters alone, so that an empty postpone is not booked as a skip either.
        EXPECT_EQ(lifecycle().deferMinutesForChoice(1, *b), 0);
        h.scheduler->deferBreak(h.scheduler->bridgeBreakForBreak(b), 1);
        EXPECT_EQ(b->state()->dates()->nextDue, at(10));
        EXPECT_EQ(b->state()->counts()->totalSkip, 0);
        EXPECT_EQ(b->state()->counts()->totalPostpone, 0);
    }
    b->controls()->setPostponeMinutes1(5);
    EXPECT_EQ(lifecycle().deferMinutesForChoice(1, *b), 5);
}

TEST_F(Decisions, PostponingABreakThatIsNotRunningCountsFromTheLaterOfItsDueDateAndNow) {
    // The first is due later than now, so five minutes are added to 9:10. The second was due at
    // 8:00, and adding to that would leave it overdue; it counts from 9:00 instead and lands on
    // 9:05.
    auto ahead = add("ahead", 5, at(9, 10));
    auto overdue = add("overdue", 5, at(8));
    h.scheduler->postponeBreak(h.scheduler->bridgeBreakForBreak(ahead), 5);
    h.scheduler->postponeBreak(h.scheduler->bridgeBreakForBreak(overdue), 5);
    EXPECT_EQ(ahead->state()->dates()->nextDue, at(9, 15));
    EXPECT_EQ(overdue->state()->dates()->nextDue, at(9, 5));
    EXPECT_EQ(overdue->state()->statusString(), "postponed 5 minutes");
    EXPECT_EQ(overdue->state()->counts()->totalPostpone, 1);
    // The postpone button of the controls does the same.
    overdue->state()->dates()->nextDue = at(8);
    overdue->controls()->setShowPostpone1(true);
    overdue->controls()->setPostponeMinutes1(5);
    // Here the 1 is the number of the button, whose minutes come from the controls; postponeBreak
    // above takes the minutes themselves.
    h.scheduler->deferBreak(h.scheduler->bridgeBreakForBreak(overdue), 1);
    EXPECT_EQ(overdue->state()->dates()->nextDue, at(9, 5));
    // Less than a minute postpones nothing.
    h.scheduler->postponeBreak(h.scheduler->bridgeBreakForBreak(ahead), 0);
    EXPECT_EQ(ahead->state()->dates()->nextDue, at(9, 15));
}

TEST_F(Decisions, SkippingMovesOneFrequencyOnAndCounts) {
    auto b = add("Micro", 5, at(9, 10));
    b->controls()->setShowSkip(true);
    h.scheduler->deferBreak(h.scheduler->bridgeBreakForBreak(b), 0);
    // The hour is added to the due date of 9:10, not to the current time.
    EXPECT_EQ(b->state()->dates()->nextDue, at(10, 10));
    EXPECT_EQ(b->state()->counts()->totalSkip, 1);
    // The skip above is already counted for today, so a limit of one a day is used up and the
    // choice is no longer offered.
    b->controls()->setLimitSkip(true);
    b->controls()->setSkipLimit(1);
    b->controls()->setSkipLimitKind(Break::Controls::LimitKind::day);
    EXPECT_EQ(lifecycle().deferMinutesForChoice(0, *b), 0);
}

TEST_F(Decisions, PostponingOrSkippingABreakThatIsNotRunningIsWrittenAtOnce) {
    const auto saved = [&](const QString& name) {
        QFile file(h.statePath(name));
        // A missing or unreadable file gives an empty object, and its due date an empty string.
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    };
    const auto savedDue = [&](const QString& name) {
        return saved(name).value("dates").toObject().value("nextDue").toString();
    };
    auto postponed = add("Postponed", 5, at(9, 10));
    auto skipped = add("Skipped", 5, at(9, 10));
    skipped->controls()->setShowSkip(true);
    // Both states are written first, so there is an earlier due date on disk to compare with. The
    // assertion below makes sure that it was really read, as otherwise any later content would
    // pass as a change.
    h.breakManager->save(postponed);
    h.breakManager->save(skipped);
    const QString postponedBefore = savedDue("Postponed"), skippedBefore = savedDue("Skipped");
    ASSERT_FALSE(postponedBefore.isEmpty());
    h.scheduler->postponeBreak(h.scheduler->bridgeBreakForBreak(postponed), 20);
    h.scheduler->deferBreak(h.scheduler->bridgeBreakForBreak(skipped), 0);
    // Runs only the queued work, without moving the clock or making a pass, so the writes must
    // come from the commands themselves.
    h.runPending();
    // Were the program to end now, neither the new due dates nor the counts would be lost.
    EXPECT_NE(savedDue("Postponed"), postponedBefore);
    EXPECT_NE(savedDue("Skipped"), skippedBefore);
    EXPECT_EQ(saved("Postponed").value("counts").toObject().value("totalPostpone").toInt(), 1);
    EXPECT_EQ(saved("Skipped").value("counts").toObject().value("totalSkip").toInt(), 1);
}

TEST_F(Decisions, StopGoesToTheHelperWhileASessionRunsElseToTheNextBreak) {
    auto b = add("Micro", 5, at(9, 10));
    b->controls()->setShowPostpone1(true);
    b->controls()->setPostponeMinutes1(5);
    // With no session open, the command falls to the next due break and postpones it from 9:10 to
    // 9:15.
    h.scheduler->stopBreakWithDefer(1);
    EXPECT_EQ(b->state()->dates()->nextDue, at(9, 15));
    lifecycle().setCurrentBreak(b);
    h.starter->sessionOpen = true;
    h.scheduler->stopBreakWithDefer(1);
    // The helper receives the minutes behind the button, not its number. The due date stays as it
    // was, since the running session is what the command addresses.
    EXPECT_EQ(h.starter->stops, QList<qint64>{5});
    EXPECT_EQ(b->state()->dates()->nextDue, at(9, 15));
    // Postponing by minutes takes the same way to the helper while the session is open.
    h.scheduler->postponeBreak(h.scheduler->bridgeBreakForBreak(b), 10);
    EXPECT_EQ(h.starter->stops, (QList<qint64>{5, 10}));
}

}  // namespace
