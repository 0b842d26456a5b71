#include "model/break/Action.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Activity.h"
#include "model/settings/Options.h"
#include "model/settings/Settings.h"
#include "platform/testing/Printers.h"
#include "scheduler/SchedulerDueDates.h"
#include "scheduler/SchedulerIntegration.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::SchedulerHarness;
using Event = Workspace::EventKind;

namespace {

const RunningApplication editor{"Editor", "org.example.editor", "/usr/share/applications/editor.desktop", 7, false};
const RunningApplication popup{"Notifications", "org.example.notifications", "", 8, true};
const RunningApplication own{"Lumivex", "com.zarvo.lumivex", "/usr/bin/lumivex", 9, false};

class Integration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        h.settings().activity()->setTrackApps(true);
        h.calls->clear();
    }
    SchedulerIntegration& integration() { return h.scheduler->integration(); }
    QStringList summaries() const {
        QStringList result;
        for (const QString& line : h.logs.lines())
            if (line.startsWith("Scheduler: ")) result << line;
        return result;
    }

    SchedulerHarness h;
};

// ---- Log lines ----

TEST_F(Integration, OneSummaryPerPassAndOnlyWhenMoreThanItsDetailsChanged) {
    h.setLogging(true);
    h.addBreak("Micro");
    h.tick();
    const int written = summaries().size();
    h.tick(10);
    EXPECT_EQ(summaries().size(), written);
    // A new due time makes the next summary differ: written whole, details included.
    h.breakNamed("Micro")->state()->dates()->nextDue = h.now().addingTimeInterval(7200);
    h.logs.clear();
    h.tick();
    ASSERT_EQ(summaries().size(), 1);
    EXPECT_TRUE(summaries().front().contains("\n\tidle (for 0 secs); Micro due "));
    EXPECT_TRUE(summaries().front().contains(" (in 2 hr"));
    h.tick(5);
    EXPECT_EQ(summaries().size(), 1);
}

TEST_F(Integration, LinesOutsideAPassGoOutAtOnce) {
    integration().logLine("before any pass");
    EXPECT_TRUE(h.logs.lines().contains("Scheduler: before any pass"));
    // After a pass whose summary matched the last one, a later line still reaches the log.
    h.setLogging(true);
    h.tick(3);
    h.logs.clear();
    integration().logLine("between passes");
    EXPECT_TRUE(h.logs.lines().contains("Scheduler: between passes"));
}

TEST_F(Integration, StrippingDropsParenthesisedDetails) {
    EXPECT_EQ(SchedulerIntegration::strippedLoggingSummary("\n\tcycle (last 1.0000 sec ago)\n\tidle (for 3 secs)"),
              "\n\tcycle \n\tidle ");
}

// ---- Workspace ----

TEST_F(Integration, TheScreenSaverIsNotedOnce) {
    h.setLogging(true);
    h.workspace->send(Event::screenSaverDidStart);
    h.workspace->send(Event::screenSaverDidStart);
    EXPECT_EQ(h.calls->count("screensaver"), 1);
    EXPECT_EQ(h.logs.lines().filter("Activated screensaver (").size(), 1);
    EXPECT_TRUE(h.scheduler->environmentManager().isScreensaver());
    // Any program coming to the front ends it.
    h.workspace->activate(editor);
    EXPECT_FALSE(h.scheduler->environmentManager().isScreensaver());
    EXPECT_TRUE(h.logs.lines().contains("Deactivated screensaver"));
}

TEST_F(Integration, OverlaysChangeNothing) {
    h.setLogging(true);
    h.workspace->send(Event::screenSaverDidStart);
    h.workspace->activate(editor);
    h.workspace->send(Event::screenSaverDidStart);
    h.calls->clear();
    h.workspace->activate(popup);
    EXPECT_TRUE(h.scheduler->environmentManager().isScreensaver());
    EXPECT_EQ(h.scheduler->frontAppBeforeApp(), editor);
    EXPECT_TRUE(h.calls->isEmpty());
    EXPECT_TRUE(h.logs.lines().contains("Ignored Notifications (org.example.notifications)"));
}

TEST_F(Integration, OwnProgramsAreRecordedButNotRemembered) {
    h.setLogging(true);
    h.workspace->activate(editor);
    h.workspace->activate(own);
    EXPECT_EQ(h.scheduler->frontAppBeforeApp(), editor);
    EXPECT_EQ(*h.calls, (QStringList{"app Editor editor.desktop 1", "app Lumivex lumivex 1"}));
    EXPECT_TRUE(h.logs.lines().contains("Activated Editor (org.example.editor)"));
    // An unknown program: remembered as none, logged with "(null)".
    h.workspace->send(Event::didActivateApplication);
    EXPECT_EQ(h.scheduler->frontAppBeforeApp(), std::nullopt);
    EXPECT_TRUE(h.logs.lines().contains("Activated (null) ((null))"));
}

TEST_F(Integration, ScreensAndSleepSetTheEnvironment) {
    h.setLogging(true);
    auto& environment = h.scheduler->environmentManager();
    h.workspace->send(Event::screensDidSleep);
    EXPECT_TRUE(environment.isScreenOff());
    h.workspace->send(Event::screensDidWake);
    EXPECT_FALSE(environment.isScreenOff());
    h.workspace->send(Event::willSleep);
    EXPECT_TRUE(environment.isAsleep());
    ASSERT_TRUE(environment.sleepDate());
    h.workspace->send(Event::didWake);
    EXPECT_FALSE(environment.isAsleep());
    EXPECT_TRUE(environment.sleepDate());  // left for the next pass
    EXPECT_EQ(*h.calls, (QStringList{"screen off", "sleep"}));
    for (const char* line : {"Display off ", "Display back on ", "Will sleep ", "Did wake "})
        EXPECT_TRUE(h.logs.contains(line)) << line;
}

TEST_F(Integration, FocusChangesReachTheEnvironment) {
    h.setLogging(true);
    h.focus->set(true);
    EXPECT_TRUE(h.scheduler->environmentManager().legacyFocused());
    EXPECT_TRUE(h.logs.lines().contains("Focus is now on"));
    h.focus->set(false);
    EXPECT_FALSE(h.scheduler->environmentManager().legacyFocused());
}

// ---- Per pass ----

TEST_F(Integration, HidingTheTrayItemStopsItsUpdates) {
    h.tick();
    EXPECT_GT(h.neighbours->statusUpdates, 0);
    h.settings().options()->setShowStatusMenu(false);
    h.tick(3);
    EXPECT_EQ(h.calls->count("hide item"), 1);
    const int updates = h.neighbours->statusUpdates;
    h.tick(3);
    EXPECT_EQ(h.neighbours->statusUpdates, updates);
}

TEST_F(Integration, ABreakWaitingForDeletionGoesOnceItsActionsAreDone) {
    auto b = h.addBreak("Done");
    auto action = Break::Action::make(Break::Action::Kind::speech, "A1",
                                      std::make_shared<Interval>(0, Interval::Units::second),
                                      Break::Action::Stage::afterDone);
    b->setRemainingActions({action});
    b->state()->setPendingDeletion(true);
    b->state()->setPendingDeletionActionIdentifiers(QStringList{"A1"});
    h.tick(3);
    EXPECT_EQ(h.breakManager->breaks().size(), 1u);
    b->setRemainingActions({});
    b->state()->setRunningManualActions(1);
    h.tick();
    EXPECT_EQ(h.breakManager->breaks().size(), 1u);
    b->state()->setRunningManualActions(0);
    h.tick();
    EXPECT_TRUE(h.breakManager->breaks().empty());
    EXPECT_EQ(h.undo->undoName(), "Delete Break");
}

TEST_F(Integration, TheDayAndHourRollOver) {
    h.setNow(SchedulerHarness::local(2025, 1, 6, 23, 59, 58));
    auto fresh = h.addBreak("fresh");
    auto started = h.addBreak("started");
    for (const auto& b : {fresh, started}) {
        auto& c = *b->state()->counts();
        c.todayStart = c.todayDone = c.hourSkip = c.hourPostpone = 3;
        b->state()->dates()->lastChecked = h.now();
        b->info()->setLabelImage(QVariant(QStringLiteral("old")));
    }
    h.tick();
    EXPECT_EQ(fresh->state()->counts()->todayStart, 3);
    // Its start moved past midnight (by the clock set forward while it ran): the day it was counted
    // on is over all the same.
    started->state()->dates()->lastStarted = SchedulerHarness::local(2025, 1, 7, 0, 0, 0);
    h.tick(2);  // past midnight
    for (const auto& b : {fresh, started}) {
        EXPECT_EQ(b->state()->counts()->todayStart, 0);
        EXPECT_EQ(b->state()->counts()->todayDone, 0);
        EXPECT_EQ(b->state()->counts()->hourSkip, 0);
        EXPECT_FALSE(b->info()->labelImage().isValid());
    }
}

TEST_F(Integration, AnEarlierCheckIsSeenWhilePassesRunWithinOneHour) {
    h.setNow(SchedulerHarness::local(2025, 1, 6, 10, 30, 0));
    auto b = h.addBreak("Micro");
    auto& c = *b->state()->counts();
    h.tick();
    // The run state read back from disk, last checked in the hour before: that hour's counts go.
    c.hourSkip = c.todayStart = 2;
    b->state()->dates()->lastChecked = SchedulerHarness::local(2025, 1, 6, 9, 59, 59);
    h.tick();
    EXPECT_EQ(c.hourSkip, 0);
    EXPECT_EQ(c.todayStart, 2);
    // Last checked yesterday: the day's counts go too.
    c.hourSkip = c.todayStart = 2;
    b->state()->dates()->lastChecked = SchedulerHarness::local(2025, 1, 5, 10, 30, 30);
    h.tick();
    EXPECT_EQ(c.todayStart, 0);
    // Checked in this hour: nothing is reset, and the hour still rolls over on time.
    c.hourSkip = 2;
    h.tick(60 * 29 + 56);  // 10:59:59
    EXPECT_EQ(c.hourSkip, 2);
    h.tick(2);
    EXPECT_EQ(c.hourSkip, 0);
}

// A break deleted, the zone changed meanwhile, the delete undone: it comes back with its day read
// in the zone it left. The day-change pass reads it there, though its last check lies in this
// zone's current hour: its day is over here, so its postpone limit for the day is free again.
// Brought back in the zone it left, within the hour, it keeps its counts.
TEST_F(Integration, ABreakBroughtBackFromAnotherZoneEndsItsDayThere) {
    const struct {
        const char* name;
        const char* zone;  // meanwhile; none: the same
        qint64 todayPostpone;
        bool canPostpone;
    } cases[] = {
        // Last checked at 23:32 in Berlin (04:02 in Kolkata), back at 04:10 of the next day in
        // Kolkata (23:40 in Berlin).
        {"back in Kolkata, on the next date there", "Asia/Kolkata", 0, true},
        {"back in Berlin, in the same hour", nullptr, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Its own program for each case, from 23:32.
        SchedulerHarness program;
        program.setNow(SchedulerHarness::local(2025, 1, 6, 23, 32));
        ASSERT_EQ(program.prepare(), Scheduler::PrepareResult::prepared);
        auto b = program.addBreak("Stretch", [](Break& b) {
            b.controls()->setLimitPostpone(true);
            b.controls()->setPostponeLimit(1);
            b.controls()->setPostponeLimitKind(Break::Controls::LimitKind::day);
        });
        program.tick(60);
        program.scheduler->postponeBreakForMinutes(b, 5);
        program.tick();
        ASSERT_EQ(b->state()->counts()->todayPostpone, 1);
        ASSERT_FALSE(b->canPostpone());
        program.scheduler->deleteBreak(program.scheduler->bridgeBreakForBreak(b));
        program.tick();
        std::optional<CalendarContext::Pin> meanwhile;
        if (c.zone) meanwhile.emplace(QByteArray(c.zone));
        program.tick(6 * 60);
        ASSERT_TRUE(program.undo->undo());
        program.tick();
        EXPECT_EQ(b->state()->counts()->todayPostpone, c.todayPostpone);
        EXPECT_EQ(b->canPostpone(), c.canPostpone);
    }
}

TEST_F(Integration, LabelImagesAreMadeOnceAndKept) {
    auto b = h.addBreak("Micro");
    const auto bridge = h.scheduler->bridgeBreakForBreak(b);
    EXPECT_EQ(h.scheduler->labelImageForBreak(bridge).toString(), "pie");
    h.scheduler->labelImageForBreak(bridge);
    EXPECT_EQ(h.neighbours->pieImages, 1);
}

}  // namespace
