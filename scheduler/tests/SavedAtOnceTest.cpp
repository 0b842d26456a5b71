// Every change the user makes is on disk within a second, whatever path made it: each command runs
// on the real stores, then a second passes and the files are read back by a fresh settings store and
// break store, as the next launch (after a crash) would read them.
#include "activity/ActivityServices.h"
#include "core/Interval.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/FileMenuHook.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Advanced.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsManager.h"
#include "model/settings/Synced.h"
#include "platform/BundleInfo.h"
#include "scheduler/SchedulerDueDates.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonObject>

using namespace lumivex;
using lumivex::testkit::SchedulerHarness;

namespace {

// What a launch finds on disk.
struct OnDisk {
    // Loaded from the files by readBack and shared with the order callback given to the break
    // store, which holds its own reference.
    std::shared_ptr<SettingsManager> settings;
    std::shared_ptr<BreakManager> breaks;

    // Names come in the store's own order, so a comparison with an expected list checks the order
    // as well as which breaks are there.
    QStringList names() const {
        QStringList names;
        for (const auto& b : breaks->breaks()) names << b->info()->name();
        return names;
    }
    // The first break of that name, or null when there is none; a caller that cannot be sure of
    // the break has to test the result before using it.
    std::shared_ptr<Break> named(const QString& name) const {
        for (const auto& b : breaks->breaks())
            if (b->info()->name() == name) return b;
        return nullptr;
    }
};

// Builds both stores anew on the harness's folder. They share no objects with the running
// scheduler, so a change that is only in its memory does not show up here.
OnDisk readBack(const SchedulerHarness& h) {
    OnDisk disk;
    // The last component of the harness's group path is passed as the group identifier, which is
    // how the fresh store comes to look in the same folder as the program under test.
    disk.settings = std::make_shared<SettingsManager>(
        BundleInfo(QJsonObject{{"ZarvoProductGroupIdentifier", QFileInfo(h.groupPath()).fileName()}}));
    // Before the breaks: the order callback below reads the priorities from these settings.
    disk.settings->load();
    // The order is only read: a store that wrote its own would hide a kept order naming a lost break.
    const auto settings = disk.settings;
    // The callback captures the shared pointer by value, so the settings it reads live at least as
    // long as the callback does.
    disk.breaks = std::make_shared<BreakManager>(
        settings->groupContainerURL(), [settings] { return settings->settings()->synced()->breakPriorities(); },
        std::make_shared<FileMenuHook>());
    disk.breaks->load();
    return disk;
}

// One row of the table: `act` makes the change on a prepared harness, `breaksOnDisk` lists the
// names expected afterwards, in order, and `check` looks at anything the names cannot show.
struct Case {
    const char* name;
    std::function<void(SchedulerHarness&)> act;
    QStringList breaksOnDisk;
    // Empty by default; the loop tests it before calling, so a row that only concerns the list of
    // breaks can leave it out.
    std::function<void(const OnDisk&)> check = {};
};

// Each row starts from Micro and Walk already on disk, applies its change, lets one second pass
// and compares what fresh stores read. The test adds no save of its own after `act`: where a row
// calls a save, that call is part of the path being tested.
TEST(SavedAtOnce, EveryPathThatChangesBreaksOrSettingsWritesItsFilesWithinASecond) {
    // Looks the break up at the moment of the call, by the name it has then.
    const auto bridgeOf = [](SchedulerHarness& h, const QString& name) {
        return h.scheduler->bridgeBreakForBreak(h.breakNamed(name));
    };
    // The identifier follows from the name, "Stretch" giving "STRETCH-ID", the same form as the
    // "MICRO-ID" and "WALK-ID" used in the priorities.
    const auto named = [](const QString& name) {
        auto b = std::make_shared<Break>();
        b->info()->setName(name);
        b->info()->setIdentifier(name.toUpper() + "-ID");
        return std::make_shared<BreakBridge>(b);
    };
    const QStringList both{"Micro", "Walk"};
    // Commands joined by commas run left to right with no virtual time between them, so "add,
    // undo, redo" has a single second to get its final state to disk.
    const Case cases[] = {
        {"add", [&](auto& h) { h.scheduler->addBreak(named("Stretch")); }, {"Micro", "Walk", "Stretch"}},
        {"add, undo", [&](auto& h) { h.scheduler->addBreak(named("Stretch")), h.undo->undo(); }, both},
        {"add, undo, redo",
         [&](auto& h) { h.scheduler->addBreak(named("Stretch")), h.undo->undo(), h.undo->redo(); },
         {"Micro", "Walk", "Stretch"}},
        {"duplicate", [&](auto& h) { h.scheduler->duplicateBreak(bridgeOf(h, "Micro")); },
         {"Micro", "Walk", "Micro copy"}},
        {"duplicate, undo", [&](auto& h) { h.scheduler->duplicateBreak(bridgeOf(h, "Micro")), h.undo->undo(); }, both},
        {"duplicate, undo, redo",
         [&](auto& h) { h.scheduler->duplicateBreak(bridgeOf(h, "Micro")), h.undo->undo(), h.undo->redo(); },
         {"Micro", "Walk", "Micro copy"}},
        {"delete", [&](auto& h) { h.scheduler->deleteBreak(bridgeOf(h, "Micro")); }, {"Walk"}},
        // The break comes back last, as the list shows it.
        {"delete, undo", [&](auto& h) { h.scheduler->deleteBreak(bridgeOf(h, "Micro")), h.undo->undo(); },
         {"Walk", "Micro"}},
        {"delete, undo, redo",
         [&](auto& h) { h.scheduler->deleteBreak(bridgeOf(h, "Micro")), h.undo->undo(), h.undo->redo(); },
         {"Walk"}},
        {"delete, undo, redo, undo",
         [&](auto& h) {
             // Walk is the last of the two, so coming back at the end restores the starting order;
             // Micro would come back behind Walk, as in "delete, undo".
             h.scheduler->deleteBreak(bridgeOf(h, "Walk"));
             h.undo->undo(), h.undo->redo(), h.undo->undo();
         },
         both},
        {"rename",
         [&](auto& h) {
             h.breakNamed("Walk")->info()->setName("Stroll");
             // The model already carries the new name here, so the lookup has to use "Stroll".
             h.scheduler->saveBreak(bridgeOf(h, "Stroll"));
         },
         {"Micro", "Stroll"}},
        {"reorder",
         [&](auto& h) {
             // Priorities hold identifiers, not names. The order read back comes from the saved
             // settings, so this row depends on saveSettings as well as on the sort in memory.
             h.settings().synced()->setBreakPriorities({"WALK-ID", "MICRO-ID"});
             h.breakManager->sort();
             h.scheduler->saveSettings();
         },
         {"Walk", "Micro"}},
        {"a setting",
         [&](auto& h) {
             h.settings().advanced()->setIdleSeconds(123);
             h.scheduler->saveSettings();
         },
         both, [](const OnDisk& disk) { EXPECT_EQ(disk.settings->settings()->advanced()->idleSeconds(), 123); }},
        {"postpone a break that is not running", [&](auto& h) { h.scheduler->postponeBreak(bridgeOf(h, "Walk"), 5); },
         both, [](const OnDisk& disk) { EXPECT_EQ(disk.named("Walk")->state()->counts()->todayPostpone, 1); }},
        {"pause a break", [&](auto& h) { h.scheduler->pauseBreak(bridgeOf(h, "Walk"), 600); }, both,
         [](const OnDisk& disk) { EXPECT_TRUE(disk.named("Walk")->state()->isPaused()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A harness for each row, so that undo history, files and clock do not carry over from the
        // row before.
        SchedulerHarness h;
        h.addBreak("Micro");
        h.addBreak("Walk");
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        // Fixes the starting order explicitly, so that the rows that reorder or restore breaks
        // have a known order to be compared with.
        h.settings().synced()->setBreakPriorities({"MICRO-ID", "WALK-ID"});
        h.scheduler->saveSettings();
        h.scheduler->saveBreaks();
        h.advance(1);
        // Stops the row unless the starting state is on disk; otherwise a later match or mismatch
        // would say nothing about `act`.
        ASSERT_EQ(readBack(h).names(), both);

        c.act(h);
        h.advance(1);
        const OnDisk disk = readBack(h);
        EXPECT_EQ(disk.names(), c.breaksOnDisk);
        // The kept order names no break that is not on disk.
        for (const QString& identifier : disk.settings->settings()->synced()->breakPriorities())
            EXPECT_TRUE(std::any_of(disk.breaks->breaks().begin(), disk.breaks->breaks().end(),
                                    [&](const auto& b) { return b->info()->identifier() == identifier; }))
                << identifier.toStdString();
        if (c.check) c.check(disk);
    }
}

// What reaches the statistics, as the statistics store takes it: the break's counters of today.
class CountsRecorder final : public StatisticsRecorder {
public:
    // This recorder keeps its lines in memory, so it has no use for the folder.
    void prepare(const QUrl&) override {}
    // Copies the counters into text at the moment of the call, so later changes to the break do
    // not alter what was recorded. A first postpone today gives "Walk postponed 1 skipped 0".
    void recordBreakStatistics(const Break& breakModel) override {
        const auto& counts = *breakModel.state()->counts();
        recorded.append(QStringLiteral("%1 postponed %2 skipped %3")
                            .arg(breakModel.info()->name())
                            .arg(counts.todayPostpone)
                            .arg(counts.todaySkip));
    }
    QStringList recorded;
};

// A postpone or skip of a break that is not running is in the statistics at once, not only at that
// break's next start.
TEST(SavedAtOnce, APostponeOrSkipOfABreakThatIsNotRunningReachesTheStatistics) {
    // In deferBreak the choice 0 skips and 1 takes the first postpone choice, as the expected
    // counters of the rows show.
    const struct {
        const char* name;
        std::function<void(Scheduler&, const std::shared_ptr<BreakBridge>&)> act;
        QString recorded;
    } cases[] = {
        {"postpone", [](Scheduler& s, const auto& b) { s.postponeBreak(b, 5); }, "Walk postponed 1 skipped 0"},
        {"the first postpone choice", [](Scheduler& s, const auto& b) { s.deferBreak(b, 1); }, "Walk postponed 1 skipped 0"},
        {"skip", [](Scheduler& s, const auto& b) { s.deferBreak(b, 0); }, "Walk postponed 0 skipped 1"},
    };
    for (const auto& c : cases) {
        // A switched-off break has no due date to move: nothing is counted or moved.
        for (const bool enabled : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (enabled ? "" : ", switched off"));
            auto statistics = std::make_shared<CountsRecorder>();
            // The test keeps its own pointer to the recorder to read the lines while the harness
            // is running.
            SchedulerHarness h(nullptr, nullptr, {}, statistics);
            auto walk = h.addBreak("Walk");
            ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
            walk->state()->setIsEnabled(enabled);
            // Taken after the break is switched on or off, so the comparison below covers the
            // command alone.
            const Date due = walk->state()->dates()->nextDue;
            // Drops whatever startup recorded; the switched-off case expects the list to stay
            // empty from here on.
            statistics->recorded.clear();
            // No time is advanced between the command and the checks, which is what makes them a
            // test of "at once".
            c.act(*h.scheduler, h.scheduler->bridgeBreakForBreak(walk));
            if (enabled) {
                // Only the last line counts, so earlier ones from the same command are allowed.
                // With nothing recorded the index is -1, for which value() returns an empty
                // string, and the check fails without reading out of range.
                EXPECT_EQ(statistics->recorded.value(statistics->recorded.size() - 1), c.recorded)
                    << statistics->recorded.join(", ").toStdString();
            } else {
                EXPECT_TRUE(statistics->recorded.isEmpty()) << statistics->recorded.join(", ").toStdString();
                EXPECT_EQ(walk->state()->counts()->totalPostpone + walk->state()->counts()->totalSkip, 0);
                EXPECT_EQ(walk->state()->dates()->nextDue, due);
            }
        }
    }
}


// Whatever moves a break's due date, its State.json holds the due date the scheduler works with a
// second later: a relaunch after a crash counts down from where the program was.
TEST(SavedAtOnce, EveryChangeOfADueDateIsOnDiskWithinASecond) {
    const auto bridgeOf = [](SchedulerHarness& h, const QString& name) {
        return h.scheduler->bridgeBreakForBreak(h.breakNamed(name));
    };
    const struct {
        const char* name;
        std::function<void(SchedulerHarness&)> act;
    } cases[] = {
        {"postpone a break due later", [&](auto& h) { h.scheduler->postponeBreak(bridgeOf(h, "Walk"), 5); }},
        {"postpone it twice",
         [&](auto& h) {
             // The second between the two postpones lets the first be written, so the second one
             // has to bring about a write of its own.
             h.scheduler->postponeBreak(bridgeOf(h, "Walk"), 5);
             h.advance(1);
             h.scheduler->postponeBreak(bridgeOf(h, "Walk"), 10);
         }},
        {"the first postpone choice", [&](auto& h) { h.scheduler->deferBreak(bridgeOf(h, "Walk"), 1); }},
        {"skip", [&](auto& h) { h.scheduler->deferBreak(bridgeOf(h, "Walk"), 0); }},
        {"make due in a minute",
         [&](auto& h) { h.scheduler->setDueDate(h.now().addingTimeInterval(60), bridgeOf(h, "Walk")); }},
        {"reset", [&](auto& h) { h.scheduler->resetBreak(bridgeOf(h, "Walk"), QStringLiteral("reset")); }},
        {"reset every break", [&](auto& h) { h.scheduler->resetAllDueDates(); }},
        {"a new frequency, then the countdown reset as the schedule page does",
         [&](auto& h) {
             // Shortens the interval from the hour set up below to 20 minutes and saves it before
             // the countdown is reset.
             h.breakNamed("Walk")->schedule()->setFrequencyInterval(std::make_shared<Interval>(20, Interval::Units::minute));
             h.scheduler->saveBreak(bridgeOf(h, "Walk"));
             // Resets through the due dates object inside withBoundary, a different path from the
             // "reset" row, which calls the scheduler's own resetBreak.
             h.scheduler->withBoundary(bridgeOf(h, "Walk"),
                                       [&] { h.scheduler->dueDates().resetBreak(h.breakNamed("Walk"), "reset"); });
         }},
        {"due dates fitted to the availability",
         [&](auto& h) { h.scheduler->adjustDueDateUsingAvailabilityForBreak(bridgeOf(h, "Walk")); }},
        {"ten minutes of work", [&](auto& h) { h.advance(600); }},
        // Each due date follows the clock: what is on disk must too, or a relaunch reads it wrong
        // by the size of the change.
        {"the clock set back an hour", [&](auto& h) { h.setNow(h.now().addingTimeInterval(-3600)); }},
        {"the clock set forward two hours", [&](auto& h) { h.setNow(h.now().addingTimeInterval(7200)); }},
        // A break that comes due while it cannot start is passed over: it is due one interval later.
        {"due while switched off",
         [&](auto& h) {
             h.breakNamed("Walk")->state()->setIsEnabled(false);
             h.scheduler->saveBreak(bridgeOf(h, "Walk"));
             h.advance(1);
             // Due in 2 seconds with 5 then passing, so the due moment goes by while the break is
             // off, and about 3 seconds are left for what follows from it.
             h.scheduler->setDueDate(h.now().addingTimeInterval(2), bridgeOf(h, "Walk"));
             h.advance(5);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchedulerHarness h;
        h.addBreak("Micro");
        // With an hour between breaks, the ten minutes of work (600 of 3600 seconds) end before
        // Walk comes due, and the postpones act on a break that is not running.
        h.addBreak("Walk", [](Break& b) {
            b.schedule()->setFrequencyInterval(std::make_shared<Interval>(1, Interval::Units::hour));
        });
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        // Puts both breaks on disk before the change, so a row whose change is not written is
        // caught by an old due date rather than by a missing file.
        h.scheduler->saveBreaks();
        h.advance(1);

        c.act(h);
        h.advance(1);
        const OnDisk disk = readBack(h);
        // Micro is checked in every row too: resetting all breaks or changing the clock concerns
        // both, not only the break a command names.
        for (const QString name : {"Micro", "Walk"}) {
            // Stops here when the break is missing, since the next line dereferences the result.
            ASSERT_TRUE(disk.named(name));
            // Compares with the running scheduler's date, not one worked out here: the rows test
            // that disk and memory agree, not how far a command moves the date. There is no
            // tolerance, so a difference of a fraction of a second fails.
            EXPECT_EQ(disk.named(name)->state()->dates()->nextDue.timeIntervalSinceReferenceDate(),
                      h.breakNamed(name)->state()->dates()->nextDue.timeIntervalSinceReferenceDate())
                << name.toStdString();
        }
    }
}

}  // namespace
