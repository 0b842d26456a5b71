// A break whose whole length was shown, and lumivex killed before the break ended: the next launch
// counts it done, once, from what is on disk. Each launch is a scheduler of its own on a copy of the
// files the previous one left (a kill writes nothing more), with the real statistics store, a fake
// break window and virtual time.
#include "activity/SchedulerActivityAdapter.h"
#include "activity/StatisticsManager.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "scheduler/SchedulerSessions.h"
#include "scheduler/testing/FakeHelper.h"
#include "scheduler/testing/SchedulerHarness.h"
#include "scheduler/tests/LaunchesOnDisk.h"

#include "platform/testing/Printers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::FakeHelperConnector;
using lumivex::testkit::SchedulerHarness;

namespace served_across_launches_test {

using lumivex::testkit::Launch;

// The Walk break (60 seconds, waiting in overtime for the user) starts at 10:00:01 and has shown its
// length at 10:01:01; it is then 20 seconds in overtime, or fading out, when lumivex ends. Two
// launches follow, each killed as soon as it has started.
TEST(ServedAcrossLaunches, AServedBreakCountsDoneOnceWhateverEndsLumivex) {
    enum class Reached { countdown, servedInOvertime, endedByItsClock, servedPreview };
    enum class End { killed, quits };
    struct Case {
        const char* name;
        Reached reached;
        End end;
        // When the next launch comes after the end.
        double relaunchAfter;
        qint64 done;           // the break's total
        qint64 todayDone;      // after the launches
        qint64 duration;       // seconds, the break's total
        qint64 todayDuration;  // and of the break's day
        int launchCounts;      // lines saying a launch counted it
        // The statistics of the day it was served on, when another than the day of the launch.
        std::optional<std::pair<qint64, qint64>> servedDay = std::nullopt;
    };
    const Date dayOne = SchedulerHarness::local(2025, 1, 6, 12);
    const Date dayTwo = SchedulerHarness::local(2025, 1, 7, 12);
    const double nextMorning = SchedulerHarness::local(2025, 1, 7, 9).timeIntervalSince(
        SchedulerHarness::local(2025, 1, 6, 10, 1, 21));
    const Case cases[] = {
        // Up to the moment it was served, by the window's own count: not the overtime, not the time
        // lumivex was gone.
        {"served, killed", Reached::servedInOvertime, End::killed, 600, 1, 1, 63, 63, 1},
        // The window never said it was served; its countdown ended, and its start to then counts.
        {"ended by its clock, killed while fading out", Reached::endedByItsClock, End::killed, 600, 1, 1, 60, 60, 1},
        // Counted as it quit, with its overtime; nothing more at launch.
        {"served, quits", Reached::servedInOvertime, End::quits, 600, 1, 1, 83, 83, 0},
        {"not served, killed", Reached::countdown, End::killed, 600, 0, 0, 0, 0, 0},
        {"not served, quits", Reached::countdown, End::quits, 600, 0, 0, 0, 0, 0},
        {"a preview served, killed", Reached::servedPreview, End::killed, 600, 0, 0, 0, 0, 0},
        // Counted into the day it was taken, done and its time; today has none of it.
        {"served, killed, launched the next morning", Reached::servedInOvertime, End::killed, nextMorning, 1, 0, 63, 0, 1,
         std::pair<qint64, qint64>{1, 63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir disk;
        ASSERT_TRUE(disk.isValid());
        const QString name = QStringLiteral("Walk");
        const QString id = QStringLiteral("WALK-ID");
        const bool served = c.reached != Reached::countdown;
        const bool preview = c.reached == Reached::servedPreview;
        Date ended;
        {
            Launch first(QString(), std::nullopt);
            auto b = first.h.addBreak(name, [&](Break& b) {
                b.schedule()->setDurationInterval(std::make_shared<Interval>(60, Interval::Units::second));
                b.controls()->setShowEndWhenDone(true);
                if (!preview) b.state()->dates()->nextDue = first.h.now();
            });
            if (preview) first.h.scheduler->startBreak(first.h.scheduler->bridgeBreakForBreak(b), true, true);
            first.advance(1);
            ASSERT_FALSE(first.connector->helpers.empty());
            auto helper = first.connector->helper();
            helper->report(ipc::StartingBreak{id});
            helper->report(ipc::BeginningBreak{id});
            first.h.settle();
            first.advance(60);
            if (c.reached == Reached::endedByItsClock)
                helper->report(ipc::EndingBreak{id, true});
            else if (served)
                helper->report(ipc::ServedBreak{id, 63.0});
            first.h.settle();
            first.advance(1);
            // On disk within a second, for a break that counts.
            EXPECT_EQ(first.state(name).contains("served"), served && !preview);
            first.advance(19);
            if (c.end == End::quits) {
                first.h.scheduler->applicationWillTerminate();
                first.advance(1);
                EXPECT_FALSE(first.state(name).contains("served")) << "a quit counts the break and clears its mark";
            }
            ended = first.h.now();
            first.killInto(disk.path() + "/1");
        }
        const auto expectCounted = [&](Launch& launch) {
            const QJsonObject state = launch.state(name);
            const QJsonObject counts = state.value("counts").toObject();
            EXPECT_FALSE(state.contains("served"));
            EXPECT_EQ(counts.value("totalStart").toInt(), preview ? 0 : 1);
            EXPECT_EQ(counts.value("totalDone").toInt(), c.done);
            EXPECT_EQ(counts.value("todayDone").toInt(), c.todayDone);
            EXPECT_NEAR(counts.value("totalDuration").toInt(), c.duration, 1);
            EXPECT_EQ(counts.value("totalSkip").toInt() + counts.value("totalPostpone").toInt(), 0);
            const StatsBreak day = launch.statistics(id, dayOne);
            EXPECT_EQ(day.started, preview ? 0 : 1);
            EXPECT_EQ(day.done, c.servedDay ? c.servedDay->first : c.todayDone);
            EXPECT_NEAR(day.duration, c.servedDay ? c.servedDay->second : c.todayDuration, 1);
            EXPECT_EQ(launch.statistics(id, dayTwo).done, 0) << "never on a day it was not taken";
        };
        {
            Launch second(disk.path() + "/1", ended.addingTimeInterval(c.relaunchAfter));
            // The statistics store writes a moment after the count.
            second.advance(1);
            SCOPED_TRACE("the first launch after the end");
            expectCounted(second);
            EXPECT_EQ(second.launchCounts(), c.launchCounts);
            if (c.launchCounts) {
                EXPECT_TRUE(second.h.logs.contains(QStringLiteral("The Walk break had been served when lumivex ended")));
            }
            second.killInto(disk.path() + "/2");
        }
        {
            Launch third(disk.path() + "/2", ended.addingTimeInterval(c.relaunchAfter + 60));
            third.advance(1);
            SCOPED_TRACE("the launch after that");
            expectCounted(third);
            EXPECT_EQ(third.launchCounts(), 0) << "a break is counted at one launch only";
        }
    }
}

// A break counted done at the launch after a kill is booked as one that ended then: a break set to
// come due an interval after it was last done is due that long after it was done (not after the
// launch); a one-time break is no longer scheduled, and one to delete when done is marked for it.
TEST(ServedAcrossLaunches, ABreakCountedAtLaunchIsBookedAsOneThatEndedWhenItWasServed) {
    using Kind = Break::Schedule::Kind;
    const struct {
        const char* name;
        Kind kind;
        bool deleteWhenDone;
        QString status;
    } cases[] = {
        {"every, adjusted after the last done", Kind::every, false, "ready"},
        {"once", Kind::once, false, "not scheduled"},
        {"once, deleted when done", Kind::once, true, "not scheduled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir disk;
        ASSERT_TRUE(disk.isValid());
        const QString name = QStringLiteral("Walk");
        const QString id = QStringLiteral("WALK-ID");
        Date servedAt;
        {
            Launch first(QString(), std::nullopt);
            auto b = first.h.addBreak(name, [&](Break& b) {
                b.schedule()->setKind(c.kind);
                b.schedule()->setAdjustment(Break::Schedule::Adjustment::lastDone);
                b.schedule()->setDeleteWhenDone(c.deleteWhenDone);
                b.schedule()->setDurationInterval(std::make_shared<Interval>(60, Interval::Units::second));
                b.controls()->setShowEndWhenDone(true);
                b.state()->dates()->nextDue = first.h.now();
            });
            first.advance(1);
            ASSERT_FALSE(first.connector->helpers.empty());
            auto helper = first.connector->helper();
            helper->report(ipc::StartingBreak{id});
            helper->report(ipc::BeginningBreak{id});
            first.h.settle();
            first.advance(60);
            helper->report(ipc::ServedBreak{id, 60.0});
            first.h.settle();
            servedAt = first.h.now();
            first.advance(20);
            first.killInto(disk.path() + "/1");
        }
        Launch second(disk.path() + "/1", servedAt.addingTimeInterval(600));
        second.advance(1);
        EXPECT_EQ(second.launchCounts(), 1);
        const auto& breaks = second.h.breakManager->breaks();
        // One to delete when done is deleted, as it is when it ends.
        if (c.deleteWhenDone) {
            EXPECT_TRUE(breaks.empty());
            continue;
        }
        ASSERT_EQ(breaks.size(), 1u);
        const auto b = breaks.front();
        const auto& state = *b->state();
        EXPECT_EQ(state.statusString(), c.status);
        EXPECT_EQ(state.lastPhase(), Break::State::Phase::done);
        if (c.kind == Kind::every)
            EXPECT_NEAR(state.dates()->nextDue.timeIntervalSince(servedAt), b->frequencyTimeInterval(), 1.0);
        else
            EXPECT_TRUE(state.dates()->nextDue.isDistantFuture());
        EXPECT_FALSE(second.state(name).contains("served"));
    }
}

// Killed in the closing fade of a break whose window gave no count of its own: its Activity entry
// lasts what the next launch counts, to the second, also when the break began and was served part
// way into a second (State.json keeps whole seconds, and the launch counts from them).
TEST(ServedAcrossLaunches, TheActivityEntryOfABreakKilledInItsFadeLastsWhatTheLaunchCounts) {
    for (const double into : {0.0, 0.3, 0.6, 0.9}) {
        SCOPED_TRACE(into);
        QTemporaryDir disk;
        ASSERT_TRUE(disk.isValid());
        const QString name = QStringLiteral("Walk");
        const QString id = QStringLiteral("WALK-ID");
        QString shown;
        Date ended;
        {
            Launch first(QString(), std::nullopt);
            first.h.addBreak(name, [&](Break& b) {
                b.schedule()->setDurationInterval(std::make_shared<Interval>(60, Interval::Units::second));
                b.state()->dates()->nextDue = first.h.now();
            });
            first.advance(into);
            first.advance(1);
            ASSERT_FALSE(first.connector->helpers.empty());
            auto helper = first.connector->helper();
            helper->report(ipc::StartingBreak{id});
            helper->report(ipc::BeginningBreak{id});
            first.h.settle();
            first.advance(60.5);
            helper->report(ipc::EndingBreak{id, true});
            first.h.settle();
            const QStringList recorded = first.h.calls->filter(QStringLiteral("shown "));
            ASSERT_FALSE(recorded.isEmpty());
            shown = recorded.last();
            ended = first.h.now();
            first.killInto(disk.path() + "/1");
        }
        Launch second(disk.path() + "/1", ended.addingTimeInterval(600));
        second.advance(1);
        ASSERT_EQ(second.launchCounts(), 1);
        EXPECT_EQ(shown, QStringLiteral("shown %1").arg(second.counts(name).value("todayDuration").toInt()));
    }
}

// A State.json written before breaks were marked as served is read as it always was; a mark that
// cannot be read is no mark, and the file with it is kept beside the new one before it is written over.
TEST(ServedAcrossLaunches, FilesWithoutAMarkOrWithADamagedOneLoseNothing) {
    const struct {
        const char* name;
        QJsonValue mark;  // undefined: no key
        qint64 done;
        bool keptAside;
    } cases[] = {
        {"no mark", QJsonValue(QJsonValue::Undefined), 0, false},
        {"null", QJsonValue(QJsonValue::Null), 0, false},
        {"not an object", QJsonValue(QStringLiteral("yes")), 0, true},
        {"no date", QJsonObject{{"shownSeconds", 63}}, 0, true},
        {"a date that is none", QJsonObject{{"date", "yesterday"}, {"shownSeconds", 63}}, 0, true},
        {"a shown time that is none: counted from its start", QJsonObject{{"date", "2025-01-06T09:01:01Z"}, {"shownSeconds", "63"}}, 1, true},
        {"a good mark", QJsonObject{{"date", "2025-01-06T09:01:01Z"}, {"shownSeconds", 63}}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir disk;
        ASSERT_TRUE(disk.isValid());
        QString statePath;
        {
            Launch first(QString(), std::nullopt);
            auto b = first.h.addBreak("Walk", [](Break& b) {
                b.schedule()->setDurationInterval(std::make_shared<Interval>(60, Interval::Units::second));
                b.state()->dates()->lastPreparing = SchedulerHarness::local(2025, 1, 6, 10, 0, 0);
                b.state()->dates()->lastStarted = SchedulerHarness::local(2025, 1, 6, 10, 0, 1);
                b.state()->counts()->todayStart = b.state()->counts()->totalStart = 1;
            });
            first.h.scheduler->saveBreak(first.h.scheduler->bridgeBreakForBreak(b));
            first.advance(1);
            first.killInto(disk.path());
            statePath = QDir(disk.path()).filePath(QDir(first.h.groupPath()).relativeFilePath(first.h.statePath("Walk")));
        }
        QFile file(statePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        ASSERT_FALSE(stored.isEmpty());
        if (!c.mark.isUndefined()) stored.insert("served", c.mark);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(stored).toJson());
        file.close();

        Launch second(disk.path(), SchedulerHarness::local(2025, 1, 6, 10, 30));
        second.advance(1);
        const auto b = second.h.breakNamed("Walk");
        ASSERT_TRUE(b);
        // Any later write of the break.
        b->state()->setStatusString(QStringLiteral("checked"));
        second.h.scheduler->saveBreak(second.h.scheduler->bridgeBreakForBreak(b));
        second.advance(1);
        EXPECT_EQ(b->state()->counts()->totalStart, 1) << "the rest of the run state is read";
        EXPECT_EQ(b->state()->counts()->totalDone, c.done);
        if (c.done) {
            EXPECT_EQ(b->state()->counts()->todayDuration,
                      c.mark.toObject().value("shownSeconds").isDouble() ? 63 : 60);
        }
        const QJsonObject state = second.state("Walk");
        EXPECT_FALSE(state.contains("served"));
        EXPECT_EQ(state.value("counts").toObject().value("totalDone").toInt(), c.done);
        EXPECT_EQ(QFile::exists(second.h.statePath("Walk") + ".backup"), c.keptAside);
    }
}

}  // namespace served_across_launches_test
