/*
 * Tests the scheduler's commands and queries on breaks from the outside. A test adds breaks
 * through the harness, hands the scheduler a bridge to one of them, then checks the break's own
 * state, the count of posted notifications, the undo stack or the files on disk. Some work is
 * queued rather than done inside the call, so those tests run pending work or advance the harness
 * clock before they look. The Hub tests begin with a prepared scheduler, while the last test
 * prepares by hand because it must first fail to get the instance lock.
 */
#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/break/Local.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/break/FileMenuHook.h"
#include "model/settings/Advanced.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsManager.h"
#include "platform/BundleInfo.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

using namespace lumivex;
using lumivex::testkit::SchedulerHarness;
using Kind = Break::Schedule::Kind;

namespace {

class Hub : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a scheduler
    // that was not prepared.
    void SetUp() override { ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared); }
    Scheduler& s() { return *h.scheduler; }
    // Gives the scheduler's own bridge for a break. Tests compare these by pointer, so equality
    // means the same bridge object and not just the same break.
    std::shared_ptr<BreakBridge> bridge(const std::shared_ptr<Break>& b) { return s().bridgeBreakForBreak(b); }

    SchedulerHarness h;
};

TEST_F(Hub, WithNoBreaksThereIsNoNextOrCurrentBreakAndNothingIsPaused) {
    EXPECT_EQ(s().nextBreak(), nullptr);
    EXPECT_EQ(s().currentOrNextBreak(), nullptr);
    EXPECT_EQ(s().currentBreak(), nullptr);
    EXPECT_FALSE(s().paused());
}

TEST_F(Hub, NextBreakSkipsBreaksThatCannotComeNext) {
    const Date now = h.now();
    struct Case {
        const char* name;
        std::function<void(Break&)> configure;
    };
    const std::vector<Case> excluded{
        {"paused", [&](Break& b) { b.state()->dates()->pausedUntil = now.addingTimeInterval(60); }},
        {"disabled", [](Break& b) { b.state()->setIsEnabled(false); }},
        {"manual", [](Break& b) { b.schedule()->setKind(Kind::manually); }},
        {"deleting", [](Break& b) { b.state()->setPendingDeletion(true); }},
        {"consumed", [](Break& b) {
             b.schedule()->setKind(Kind::once);
             b.state()->setOnceConsumed(true);
         }},
    };
    for (const auto& c : excluded)
        h.addBreak(c.name, [&](Break& b) {
            c.configure(b);
            // Set after configure, so the date holds whatever the setters above do. At 10 seconds
            // each excluded break is due before "early" (300) and "late" (900), so one that
            // slipped through would win and fail the test.
            b.state()->dates()->nextDue = now.addingTimeInterval(10);
        });
    EXPECT_EQ(s().nextBreak(), nullptr);
    // The later break is added first, so "early" can only be found by its due date and not by its
    // place in the list.
    h.addBreak("late", [&](Break& b) { b.state()->dates()->nextDue = now.addingTimeInterval(900); });
    h.addBreak("early", [&](Break& b) { b.state()->dates()->nextDue = now.addingTimeInterval(300); });
    ASSERT_NE(s().nextBreak(), nullptr);
    EXPECT_EQ(s().nextBreak()->document()->info()->name(), "early");
    EXPECT_EQ(s().currentOrNextBreak(), s().nextBreak());
}

TEST_F(Hub, PausedLooksOnlyAtTheFirstBreak) {
    auto first = h.addBreak("first");
    auto second = h.addBreak("second");
    // The second break is paused first to show that one paused break somewhere in the list is not
    // enough; the answer changes only with the break added first.
    s().pauseBreak(bridge(second), 600);
    EXPECT_FALSE(s().paused());
    s().pauseBreak(bridge(first), 600);
    EXPECT_TRUE(s().paused());
}

TEST_F(Hub, PauseAndResumeOneBreak) {
    auto b = h.addBreak("Micro");
    s().pauseBreak(bridge(b), Scheduler::pauseIndefinitely);
    EXPECT_TRUE(b->state()->dates()->pausedUntil.isDistantFuture());
    // Zero seconds means resume: the pause ends at the current moment, which no longer counts as
    // paused.
    s().pauseBreak(bridge(b), 0);
    EXPECT_EQ(b->state()->dates()->pausedUntil, h.now());
    EXPECT_EQ(b->state()->statusString(), "resumed");
    s().pauseBreak(bridge(b), -30);
    // Only a bound is checked: a negative length must not leave a pause in the future, but the
    // exact date is left open.
    EXPECT_FALSE(b->state()->dates()->pausedUntil > h.now());
    EXPECT_EQ(h.posts(Scheduler::pausedOrResumedBreaksNotification), 3);
    // Without a break only the notification goes out.
    s().pauseBreak(nullptr, 60);
    EXPECT_EQ(h.posts(Scheduler::pausedOrResumedBreaksNotification), 4);
}

TEST_F(Hub, PauseAllIsQueuedThenRunsAPassThatNoticesThePause) {
    auto b = h.addBreak("Micro");
    h.tick();
    // Counted after the tick, so anything that pass posted stays out of the comparison below.
    const int before = h.posts(Scheduler::pausedOrResumedBreaksNotification);
    s().pauseAllBreaksForSeconds(3600);
    EXPECT_FALSE(s().paused());  // queued: takes effect on a later turn
    h.runPending();
    EXPECT_TRUE(s().paused());
    // One post for the break, one from the pass that saw the first break become paused.
    EXPECT_EQ(h.posts(Scheduler::pausedOrResumedBreaksNotification), before + 2);
    // Further passes see a break that is still paused and post nothing, because the pass announces
    // the change and not the lasting state.
    h.tick(3);
    EXPECT_EQ(h.posts(Scheduler::pausedOrResumedBreaksNotification), before + 2);
}

TEST_F(Hub, SetDueDateClearsOnceConsumedButLeavesManualBreaksAlone) {
    auto once = h.addBreak("once", [](Break& b) {
        b.schedule()->setKind(Kind::once);
        b.state()->setOnceConsumed(true);
    });
    auto manual = h.addBreak("manual", [](Break& b) { b.schedule()->setKind(Kind::manually); });
    const Date when = h.now().addingTimeInterval(1234);
    const Date manualDue = manual->state()->dates()->nextDue;
    s().setDueDate(when, bridge(manual));
    EXPECT_EQ(manual->state()->dates()->nextDue, manualDue);
    EXPECT_EQ(h.posts(Scheduler::breakRescheduledNotification), 0);
    s().setDueDate(when, bridge(once));
    EXPECT_EQ(once->state()->dates()->nextDue, when);
    // A consumed once break is skipped when the next break is chosen, so a new due date would have
    // no effect if this flag stayed set.
    EXPECT_FALSE(once->state()->onceConsumed());
    EXPECT_EQ(h.posts(Scheduler::breakRescheduledNotification), 1);
}

TEST_F(Hub, DeleteAndUndoRestoreTheSameBridge) {
    auto b = h.addBreak("Micro");
    const auto original = bridge(b);
    s().deleteBreak(original);
    EXPECT_TRUE(s().breaks().empty());
    EXPECT_EQ(h.undo->undoName(), "Delete Break");
    ASSERT_TRUE(h.undo->undo());
    ASSERT_EQ(s().breaks().size(), 1u);
    // Pointer equality: undo puts back the very bridge that was deleted, so references held
    // elsewhere still match the one in the list.
    EXPECT_EQ(s().breaks().front(), original);
    // Redo deletes it again.
    ASSERT_TRUE(h.undo->redo());
    EXPECT_TRUE(s().breaks().empty());
    // One post each for the delete, the undo and the redo.
    EXPECT_EQ(h.posts(Scheduler::addedOrRemovedBreakNotification), 3);
}

TEST_F(Hub, DuplicateAddsANamedCopyWithANewIdentifierThatOneUndoRemoves) {
    // Ctrl+Alt+M: a shortcut names one break, so the copy gets none.
    auto b = h.addBreak("Micro", [](Break& b) { b.local()->setStartShortcut(std::make_shared<ShortcutInfo>(46, 0x0C0000)); });
    auto copy = s().duplicateBreak(bridge(b));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->document()->info()->name(), "Micro copy");
    EXPECT_EQ(copy->document()->info()->identifier(), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(s().breaks().size(), 2u);
    EXPECT_TRUE(copy->document()->local()->startShortcut()->isEmpty());
    // The original keeps its key, which shows that emptying the copy's shortcut did not reach
    // through to a shared object.
    EXPECT_EQ(b->local()->startShortcut()->keyCode(), 46);
    EXPECT_EQ(h.undo->undoName(), "Duplicate Break");
    ASSERT_TRUE(h.undo->undo());
    ASSERT_EQ(s().breaks().size(), 1u);
    EXPECT_EQ(s().breaks().front()->document(), b);
}

// The data folder removed while the program runs: what was in memory is not lost. The next save
// and the save at quit write every store whole again, and a launch finds the breaks and settings
// as they were.
TEST_F(Hub, ADataFolderRemovedWhileRunningIsWrittenWholeAgain) {
    auto micro = h.addBreak("Micro");
    h.addBreak("Walk");
    h.settings().advanced()->setIdleSeconds(123);
    s().saveSettings();
    s().saveBreaks();
    h.advance(1);
    ASSERT_TRUE(QFileInfo::exists(h.statePath("Walk")));
    ASSERT_TRUE(QDir(h.groupPath()).removeRecursively());

    // Only Micro changes after the folder is gone. Walk is untouched, so its files can come back
    // only if saving writes breaks that have no changes of their own.
    s().postponeBreak(bridge(micro), 5);
    h.advance(1);
    EXPECT_TRUE(QFileInfo::exists(h.statePath("Micro")));
    s().applicationWillTerminate();

    const QString items = h.groupPath() + "/Items/";
    for (const char* file : {"Micro.lumivexbreak/Config.json", "Micro.lumivexbreak/State.json",
                                "Walk.lumivexbreak/Config.json", "Walk.lumivexbreak/State.json"})
        EXPECT_TRUE(QFileInfo::exists(items + file)) << file;
    // A second manager stands in for the next launch. Its group identifier is taken from the
    // harness folder's name, and the assertion below makes sure both resolve to the same folder
    // before anything is loaded.
    auto settings = std::make_shared<SettingsManager>(
        BundleInfo(QJsonObject{{"ZarvoProductGroupIdentifier", QFileInfo(h.groupPath()).fileName()}}));
    ASSERT_EQ(settings->groupContainerURL(), h.settingsManager->groupContainerURL());
    settings->load();
    EXPECT_EQ(settings->settings()->advanced()->idleSeconds(), 123);
    BreakManager breaks(settings->groupContainerURL(), BreakManager::prioritiesOf(settings),
                        std::make_shared<FileMenuHook>());
    breaks.load();
    QStringList names;
    for (const auto& b : breaks.breaks()) names << b->info()->name();
    EXPECT_EQ(names, QStringList({"Micro", "Walk"}));
}

TEST_F(Hub, AddingWithoutAnUndoManagerStillWorks) {
    h.undo->available = false;
    auto added = s().addBreak();
    EXPECT_EQ(s().breaks().size(), 1u);
    EXPECT_EQ(s().breaks().front(), added);
    EXPECT_EQ(h.undo->undoCount(), 0);
    EXPECT_EQ(h.neighbours->fileMenuRebuilds, 1);
}

TEST_F(Hub, BreakWithIdentifierComparesAMissingIdentifierAsEmpty) {
    // A null QString is the missing identifier here; the lookup with nullopt must find this break,
    // while an unknown identifier finds none.
    auto b = h.addBreak("Micro", [](Break& b) { b.info()->setIdentifier(QString()); });
    EXPECT_EQ(s().breakWithIdentifier(std::nullopt), bridge(b));
    EXPECT_EQ(s().breakWithIdentifier(QStringLiteral("other")), nullptr);
}

TEST_F(Hub, BoundaryBreakIsTheBridgeTheCommandWasHanded) {
    auto b = h.addBreak("Micro");
    auto foreign = std::make_shared<BreakBridge>(b);  // another bridge over the same break
    std::shared_ptr<BreakBridge> seen;
    auto observer = h.notifications->addObserver(Scheduler::breakRescheduledNotification, [&](const Notification& n) {
        seen = n.objectAs<BreakBridge>();
    });
    s().resetBreak(foreign, QStringLiteral("reset"));
    EXPECT_EQ(seen, foreign);
    // The boundary break does not outlast the command: once resetBreak has returned it is null
    // again.
    EXPECT_EQ(s().boundaryBreak(), nullptr);
    s().resetBreak(bridge(b), std::nullopt);
    EXPECT_EQ(seen, bridge(b));
}

TEST_F(Hub, ResetWithoutABreakOnlyAnnounces) {
    h.setLogging(true);
    s().resetBreak(nullptr, std::nullopt);
    EXPECT_EQ(h.posts(Scheduler::breakRescheduledNotification), 1);
    // The save is queued, so its log line appears only after pending work has run; the
    // notification above was already posted by then.
    h.runPending();
    EXPECT_TRUE(h.logs.lines().contains("saveBreak received: (null)"));
}

// A plain TEST, since the fixture would already have prepared the scheduler with the lock.
TEST(HubLock, WithoutTheInstanceLockNothingIsReadOrWritten) {
    SchedulerHarness h;
    h.storeBreak([] {
        auto b = std::make_shared<Break>();
        b->info()->setName("Stored");
        b->state()->dates()->nextDue = Date(0);  // long overdue: a prepare would reset it
        return b;
    }());
    const QString state = h.statePath("Stored");
    // The file's modification time and the folder listing are taken beforehand, so both a
    // rewritten store and a newly created file would show.
    const auto before = QFileInfo(state).lastModified();
    const QStringList folderBefore = QDir(h.groupPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(h.prepare(false), Scheduler::PrepareResult::notInstanceOwner);
    h.tick(5);
    EXPECT_TRUE(h.breakManager->breaks().empty());
    EXPECT_EQ(h.timers->activeTimerCount(), 0);
    EXPECT_EQ(QFileInfo(state).lastModified(), before);
    EXPECT_EQ(QDir(h.groupPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), folderBefore);
    EXPECT_TRUE(h.calls->isEmpty());
    // With the lock it starts, once.
    EXPECT_EQ(h.prepare(true), Scheduler::PrepareResult::prepared);
    EXPECT_EQ(h.prepare(true), Scheduler::PrepareResult::alreadyPrepared);
    EXPECT_EQ(h.breakManager->breaks().size(), 1u);
}

}  // namespace
