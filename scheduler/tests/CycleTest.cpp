#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Advanced.h"
#include "model/settings/Settings.h"
#include "scheduler/SchedulerCycle.h"
#include "platform/testing/Printers.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>

#include <sys/stat.h>

using namespace lumivex;
using lumivex::testkit::SchedulerHarness;

namespace {

class Cycle : public ::testing::Test {
protected:
    void SetUp() override {
        h.setLogging(true);
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    }
    SchedulerCycle& cycle() { return h.scheduler->schedulingCycle(); }
    QStringList summaries() const {
        QStringList result;
        for (const QString& line : h.logs.lines())
            if (line.startsWith("Scheduler: ")) result << line;
        return result;
    }

    SchedulerHarness h;
};

TEST_F(Cycle, TheFirstPassHasNoPreviousPassAndLogsASignificantVariation) {
    EXPECT_TRUE(h.logs.lines().contains("Cycle significant variation (last 0.0000 sec ago)"));
    ASSERT_TRUE(cycle().lastCycleDate());
    EXPECT_EQ(*cycle().lastCycleDate(), h.now());
    EXPECT_EQ(h.timers->activeTimerCount(), 1);
}

TEST_F(Cycle, PassTimingBoundaries) {
    struct Case {
        double gap;
        bool significant;
    };
    for (const Case c : {Case{1.0, false}, Case{0.5, false}, Case{1.5, false}, Case{0.4999, true}, Case{1.5001, true}}) {
        // After a pass in rhythm.
        h.clock->advance(1.0);
        h.scheduler->runPassInActivity();
        h.logs.clear();
        h.clock->advance(c.gap);
        h.scheduler->runPassInActivity();
        const bool significant = h.logs.contains("Cycle significant variation (last ");
        EXPECT_EQ(significant, c.significant) << c.gap;
    }
    // A run of passes out of rhythm (a due break waiting for an away user aligns the tick) is
    // logged once, and again after a pass in rhythm.
    h.clock->advance(1.0);
    h.scheduler->runPassInActivity();
    h.logs.clear();
    for (int i = 0; i < 8; ++i) {
        h.clock->advance(0.25);
        h.scheduler->runPassInActivity();
    }
    h.clock->advance(1.0);
    h.scheduler->runPassInActivity();
    h.clock->advance(0.25);
    h.scheduler->runPassInActivity();
    int logged = 0;
    for (const QString& line : h.logs.lines()) logged += line.contains("Cycle significant variation (last ");
    EXPECT_EQ(logged, 2);
}

TEST_F(Cycle, AnOrdinaryPassGoesIntoTheSummaryWithTheLocaleNumber) {
    h.logs.clear();
    h.tick();
    ASSERT_EQ(summaries().size(), 1);
    EXPECT_TRUE(summaries().front().startsWith("Scheduler: \n\tcycle (last 1.0000 sec ago)"));
    // The next passes differ only inside parentheses: nothing more is written.
    h.tick(5);
    EXPECT_EQ(summaries().size(), 1);
}

TEST_F(Cycle, AStalledTimerIsRebuiltWhenAnotherProgramComesToTheFront) {
    Timer* original = cycle().cycleTimer();
    h.clock->advance(300);  // exactly 300 seconds since the last pass, no timer fired
    h.workspace->activate({"Editor", "org.example.editor", "/usr/bin/editor", 1, false});
    EXPECT_EQ(cycle().cycleTimer(), original);
    h.clock->advance(1);
    h.workspace->activate({"Editor", "org.example.editor", "/usr/bin/editor", 1, false});
    EXPECT_NE(cycle().cycleTimer(), original);
    EXPECT_TRUE(h.logs.contains("Cycle massive variation (last 301.0000 sec ago); timer: "));
    EXPECT_EQ(h.timers->activeTimerCount(), 1);
    // The new timer drives the passes.
    const Date before = *cycle().lastCycleDate();
    h.tick();
    EXPECT_GT(*cycle().lastCycleDate(), before);
}

TEST_F(Cycle, APausedFirstBreakIsNoticedOnceByTheNextPass) {
    auto b = h.addBreak("Micro");
    h.tick();
    const int before = h.posts(Scheduler::pausedOrResumedBreaksNotification);
    b->state()->dates()->pausedUntil = h.now().addingTimeInterval(10);
    h.tick(3);
    EXPECT_EQ(h.posts(Scheduler::pausedOrResumedBreaksNotification), before + 1);
    EXPECT_TRUE(cycle().wasPaused());
    h.tick(10);  // the pause runs out
    EXPECT_EQ(h.posts(Scheduler::pausedOrResumedBreaksNotification), before + 2);
    EXPECT_FALSE(cycle().wasPaused());
}

// A break that comes due between two ticks starts at its due moment, not up to a second later,
// whether its due date was planned or set by a command; the tick keeps one pass a second.
TEST_F(Cycle, ABreakDueBetweenTwoTicksStartsAtItsDueMoment) {
    h.setLogging(false);
    const Date start = h.now();
    auto b = h.addBreak("Micro", [&](Break& b) { b.state()->dates()->nextDue = start.addingTimeInterval(5.3); });
    h.advance(5.3);
    EXPECT_TRUE(h.starter->requests.isEmpty()) << "not before its due moment";
    h.advance(SchedulerCycle::dueMarginSeconds);
    EXPECT_EQ(h.starter->requests, QStringList{"Micro scheduled"});
    const Date aligned = *cycle().lastCycleDate();
    EXPECT_NEAR(aligned.timeIntervalSince(start), 5.3 + SchedulerCycle::dueMarginSeconds, 1e-6);
    h.advance(3);
    EXPECT_NEAR(cycle().lastCycleDate()->timeIntervalSince(aligned), 3.0, 1e-6) << "one pass a second from there";

    // Made due by a command half-way between two ticks: the pass comes at once.
    auto c = h.addBreak("Walk", [&](Break& b) { b.state()->dates()->nextDue = h.now().addingTimeInterval(3600); });
    h.starter->requests.clear();
    h.advance(0.5);
    h.scheduler->setDueDate(h.now(), h.scheduler->bridgeBreakForBreak(c));
    h.advance(SchedulerCycle::dueMarginSeconds);
    EXPECT_TRUE(h.starter->requests.contains("Walk scheduled"));

    // Breaks due on the tick, or already overdue, leave the tick where it is.
    const Date before = *cycle().lastCycleDate();
    b->state()->dates()->nextDue = before.addingTimeInterval(-10);
    c->state()->dates()->nextDue = before.addingTimeInterval(7200);
    h.advance(5);
    EXPECT_NEAR(cycle().lastCycleDate()->timeIntervalSince(before), 5.0, 1e-6);
}

TEST_F(Cycle, AnHourOfPassesRunsQuickly) {
    h.setLogging(false);
    h.addBreak("Normal");
    h.addBreak("Micro", [&](Break& b) {
        b.schedule()->setFrequencyInterval(std::make_shared<Interval>(10, Interval::Units::minute));
        b.state()->dates()->nextDue = h.now().addingTimeInterval(600);
    });
    QElapsedTimer timer;
    timer.start();
    h.tick(3600);
    // A generous bound: this checks the harness does not wait in real time, not the speed.
    EXPECT_LT(timer.elapsed(), 10000);
    // Both breaks came due and were asked to start along the way.
    EXPECT_TRUE(h.starter->requests.contains("Normal scheduled"));
    EXPECT_TRUE(h.starter->requests.contains("Micro scheduled"));
}

// ---- At rest ----

// Each file under the folder with what tells one file object from another: an atomic save puts a
// new one in place.
QMap<QString, QString> filesUnder(const QString& folder) {
    QMap<QString, QString> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0)
            files.insert(path, QStringLiteral("%1 %2 %3.%4")
                                   .arg(info.st_ino)
                                   .arg(info.st_size)
                                   .arg(info.st_mtim.tv_sec)
                                   .arg(info.st_mtim.tv_nsec));
    }
    return files;
}

QStringList writtenSince(const QMap<QString, QString>& before, const QString& folder) {
    const auto now = filesUnder(folder);
    QStringList written;
    for (auto it = now.begin(); it != now.end(); ++it)
        if (before.value(it.key()) != it.value()) written << it.key();
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!now.contains(it.key())) written << it.key();
    return written;
}

// An hour of passes over ten breaks, one interval apart as their priorities put them and none due
// in that hour: after the first minute nothing is written and no document encoded, whether the
// user works all along or is away (the countdowns then pause, and the pause draws the lower breaks
// back within one interval on every pass).
// Each half is a suite of its own, so the two hours run side by side.
class CycleAtRest : public ::testing::TestWithParam<bool> {};

TEST_P(CycleAtRest, AnHourOfPassesOverTenBreaksWritesAndEncodesNothing) {
    const bool away = GetParam();
    SchedulerHarness h;
    h.settings().advanced()->setIdleDetector(Settings::Advanced::IdleDetector::eventMonitor);
    h.setLogging(true);  // each encoding writes its timing line
    for (int number = 1; number <= 10; ++number) {
        auto b = std::make_shared<Break>();
        b->info()->setName(QStringLiteral("Micro %1").arg(number));
        b->info()->setIdentifier(QStringLiteral("MICRO-%1").arg(number));
        b->schedule()->setFrequencyInterval(std::make_shared<Interval>(2, Interval::Units::hour));
        b->schedule()->setDurationInterval(std::make_shared<Interval>(6, Interval::Units::second));
        ASSERT_TRUE(b->schedule()->skipForHigherPriority());
        b->state()->dates()->nextDue = h.now().addingTimeInterval(7200);
        h.storeBreak(b);
    }
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    const auto pass = [&](int seconds) {
        for (int second = 0; second < seconds; ++second) {
            if (!away) h.idle->input();
            h.tick();
        }
    };
    pass(60);
    const auto files = filesUnder(h.groupPath());
    ASSERT_TRUE(files.contains(h.statePath(QStringLiteral("Micro 10"))));
    h.logs.clear();
    pass(3540);
    EXPECT_FALSE(h.logs.contains(QStringLiteral("JSON took "))) << "a document was encoded";
    EXPECT_EQ(writtenSince(files, h.groupPath()), QStringList());
    EXPECT_TRUE(h.starter->requests.isEmpty());
    if (away) {
        EXPECT_TRUE(h.logs.contains(QStringLiteral("now officially idle")));
    }
}

INSTANTIATE_TEST_SUITE_P(AtWork, CycleAtRest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Away, CycleAtRest, ::testing::Values(true));

// ---- Saves ----

class Saves : public Cycle {
protected:
    void SetUp() override {
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        // No passes here: each would flush what these tests leave pending.
        h.scheduler->schedulingCycle().cycleTimer()->invalidate();
        b = h.addBreak("Micro");
        h.breakManager->save(b);
        h.scheduler->persistence().setHasPendingNaturalBreakSave(false);
    }
    SchedulerPersistence& persistence() { return h.scheduler->persistence(); }
    QByteArray stored() const {
        QFile file(h.statePath("Micro"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void change() { b->state()->setStatusString(QStringLiteral("changed %1").arg(++changes)); }

    std::shared_ptr<Break> b;
    int changes = 0;
};

TEST_F(Saves, ASaveRequestWritesOnALaterTurn) {
    change();
    persistence().saveBreak(b);
    EXPECT_FALSE(stored().contains("changed 1"));
    h.runPending();
    EXPECT_TRUE(stored().contains("changed 1"));
}

TEST_F(Saves, DeferredSavesAreThrottledToOncePerMinuteOfUptime) {
    persistence().setDeferNaturalBreakSaves(true);
    change();
    persistence().saveBreak(b);
    persistence().setDeferNaturalBreakSaves(false);
    h.runPending();
    EXPECT_FALSE(stored().contains("changed 1"));  // only marked pending
    persistence().flushNaturalBreakSave(false);    // the throttle is at 0: written
    h.runPending();
    EXPECT_TRUE(stored().contains("changed 1"));

    persistence().setDeferNaturalBreakSaves(true);
    change();
    persistence().saveBreak(b);
    persistence().setDeferNaturalBreakSaves(false);
    h.clock->advance(59);
    persistence().flushNaturalBreakSave(false);
    h.runPending();
    EXPECT_FALSE(stored().contains("changed 2"));
    h.clock->advance(1);
    persistence().flushNaturalBreakSave(false);
    h.runPending();
    EXPECT_TRUE(stored().contains("changed 2"));
}

TEST_F(Saves, AForcedFlushWritesAtOnceAndClearsTheThrottle) {
    persistence().flushNaturalBreakSave(true);  // nothing pending: only the throttle
    EXPECT_EQ(persistence().nextNaturalBreakSaveUptime(), 0);
    persistence().setDeferNaturalBreakSaves(true);
    change();
    persistence().saveBreak(b);
    persistence().setDeferNaturalBreakSaves(false);
    persistence().flushNaturalBreakSave(false);
    EXPECT_GT(persistence().nextNaturalBreakSaveUptime(), 0);
    change();
    persistence().setDeferNaturalBreakSaves(true);
    persistence().saveBreak(b);
    persistence().setDeferNaturalBreakSaves(false);
    persistence().flushNaturalBreakSave(true);
    h.runPending();
    EXPECT_TRUE(stored().contains("changed 2"));
    EXPECT_EQ(persistence().nextNaturalBreakSaveUptime(), 0);
}

TEST_F(Saves, AtTerminationAPendingSaveIsWrittenWhateverTheThrottle) {
    persistence().setDeferNaturalBreakSaves(true);
    change();
    persistence().saveBreak(b);
    persistence().setDeferNaturalBreakSaves(false);
    h.scheduler->applicationWillTerminate();
    EXPECT_TRUE(stored().contains("changed 1"));
    EXPECT_FALSE(persistence().hasPendingNaturalBreakSave());
}

TEST_F(Saves, ASaveOfABreakThatLeftTheListOrWasReplacedWritesNothing) {
    auto gone = h.addBreak("Gone");
    persistence().saveBreak(gone);
    h.breakManager->deleteBreak(gone);
    h.runPending();
    EXPECT_FALSE(QFileInfo::exists(h.statePath("Gone")));

    // Another object under the same identifier: its state is not written.
    auto impostor = std::make_shared<Break>();
    impostor->info()->setIdentifier(b->info()->identifier());
    impostor->info()->setName("Micro");
    impostor->state()->setStatusString("impostor");
    persistence().saveBreak(impostor);
    h.runPending();
    EXPECT_FALSE(stored().contains("impostor"));
}

TEST_F(Saves, SleepWritesAPendingSaveBeforeTheMachineSleeps) {
    persistence().setDeferNaturalBreakSaves(true);
    change();
    persistence().saveBreak(b);
    persistence().setDeferNaturalBreakSaves(false);
    persistence().flushNaturalBreakSave(false);  // first write goes; the throttle now holds
    h.runPending();
    change();
    persistence().setDeferNaturalBreakSaves(true);
    persistence().saveBreak(b);
    persistence().setDeferNaturalBreakSaves(false);
    h.workspace->send(Workspace::EventKind::willSleep);
    h.runPending();
    EXPECT_TRUE(stored().contains("changed 2"));
    EXPECT_TRUE(h.scheduler->environmentManager().sleepDate().has_value());
}

TEST_F(Saves, SettingsAreSavedOnALaterTurn) {
    h.scheduler->updateSettings([](SettingsBridge&) {});
    EXPECT_FALSE(QFileInfo::exists(h.groupPath() + "/Library/Settings.lumivexsettings") &&
                 QFileInfo(h.groupPath() + "/Library/Settings.lumivexsettings").size() == 0);
    h.settings().advanced()->setIdleSeconds(123);
    h.scheduler->saveSettings();
    h.runPending();
    QFile file(h.groupPath() + "/Library/Settings.lumivexsettings");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("123"));
}

}  // namespace
