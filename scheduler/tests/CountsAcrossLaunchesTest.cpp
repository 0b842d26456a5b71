// Postpones and skips of a break that is not running, lumivex killed after them: the next launch goes
// on from the day's counts on disk, in the run state and in the statistics, and never counts down.
// Each launch is a scheduler of its own on a copy of the files the previous one left (a kill writes
// nothing more), with the real statistics store and virtual time.
#include "activity/StatisticsManager.h"
#include "core/CalendarContext.h"
#include "model/break/Break.h"
#include "model/break/BreakBridge.h"
#include "model/break/Info.h"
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
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::FakeHelperConnector;
using lumivex::testkit::SchedulerHarness;

namespace counts_across_launches_test {

using lumivex::testkit::Launch;

// The Stretch break, due in an hour and not started today, gets a command twice, lumivex is killed,
// and after the next launch it gets the command once more.
TEST(CountsAcrossLaunches, CommandsOutsideABreakGoOnFromTheDaysCountsOnDisk) {
    enum class Command { postponeMinutes, postponeButton, skip };
    struct Case {
        const char* name;
        Command command;
        double relaunchAfter;
        // Killed as the second command is counted: the run state is written, the statistics not yet.
        bool killedAtOnce;
        qint64 today;  // the counter for today after the third command, in State.json and the statistics
        qint64 total;
    };
    const Date start = SchedulerHarness::local(2025, 1, 6, 10);
    const Date dayOne = SchedulerHarness::local(2025, 1, 6, 12);
    const Date dayTwo = SchedulerHarness::local(2025, 1, 7, 12);
    const double nextMorning = SchedulerHarness::local(2025, 1, 7, 9).timeIntervalSince(start);
    const Case cases[] = {
        {"postponed by minutes, relaunched at once", Command::postponeMinutes, 20, false, 3, 3},
        {"postponed by its button, relaunched ten minutes later", Command::postponeButton, 600, false, 3, 3},
        {"skipped, relaunched at once", Command::skip, 20, false, 3, 3},
        {"postponed, killed before the statistics were written", Command::postponeMinutes, 20, true, 3, 3},
        {"skipped, killed before the statistics were written", Command::skip, 20, true, 3, 3},
        // A new day starts its counts again; the day before keeps its record as written.
        {"postponed, relaunched the next morning", Command::postponeMinutes, nextMorning, false, 1, 3},
        {"skipped, relaunched the next morning", Command::skip, nextMorning, false, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir disk;
        ASSERT_TRUE(disk.isValid());
        const QString name = QStringLiteral("Stretch");
        const char* counter = c.command == Command::skip ? "todaySkip" : "todayPostpone";
        const char* totalCounter = c.command == Command::skip ? "totalSkip" : "totalPostpone";
        const auto field = [&](const StatsBreak& day) { return c.command == Command::skip ? day.skipped : day.postponed; };
        const auto command = [&](Launch& launch) {
            const auto b = launch.h.breakNamed(name);
            ASSERT_TRUE(b);
            switch (c.command) {
            case Command::postponeMinutes: launch.h.scheduler->postponeBreakForMinutes(b, 3); break;
            case Command::postponeButton: launch.h.scheduler->deferBreakWithDefer(b, 1); break;
            case Command::skip: launch.h.scheduler->deferBreakWithDefer(b, 0); break;
            }
            launch.h.settle();
        };
        QString id;
        {
            Launch first(QString(), start);
            id = first.h.addBreak(name)->info()->identifier();
            first.advance(1);
            command(first);
            first.advance(20);
            command(first);
            if (!c.killedAtOnce) first.advance(1);
            EXPECT_EQ(first.counts(name).value(counter).toInt(), 2);
            EXPECT_EQ(field(first.statistics(id, dayOne)), c.killedAtOnce ? 1 : 2);
            first.killInto(disk.path() + "/1");
        }
        Launch second(disk.path() + "/1", start.addingTimeInterval(c.relaunchAfter));
        second.advance(1);
        if (c.relaunchAfter < nextMorning) {
            EXPECT_EQ(field(second.statistics(id, dayOne)), 2) << "the launch went on from the run state";
        }
        command(second);
        second.advance(1);
        const QJsonObject counts = second.counts(name);
        EXPECT_EQ(counts.value(counter).toInt(), c.today);
        EXPECT_EQ(counts.value(totalCounter).toInt(), c.total);
        const Date today = c.today == 3 ? dayOne : dayTwo;
        EXPECT_EQ(field(second.statistics(id, today)), c.today);
        if (today == dayTwo) {
            EXPECT_EQ(field(second.statistics(id, dayOne)), 2) << "the day before keeps its record";
        }
    }
}

// Postponed twice in Berlin, lumivex quit, started again in Kolkata and postponed once more: on the
// same date the day goes on in one record, whichever zone it was begun in; on the next date there
// (ten minutes later, past midnight in Kolkata though not in Berlin) a new day starts from none.
TEST(CountsAcrossLaunches, OneDayIsOneRecordWhicheverZoneItWasBegunIn) {
    if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Asia/Kolkata"))) GTEST_SKIP() << "no zone files (tzdata)";
    struct Case {
        const char* name;
        Date quit;   // in Berlin
        Date start;  // in Kolkata
        QDate firstDate;
        QDate secondDate;  // the date in Kolkata at the start
        qint64 today;      // postpones of the day after the third
    };
    const Case cases[] = {
        {"quit at 10:00 in Berlin, started at 14:40 in Kolkata", SchedulerHarness::local(2025, 1, 6, 10),
         SchedulerHarness::local(2025, 1, 6, 10, 10), QDate(2025, 1, 6), QDate(2025, 1, 6), 3},
        {"killed at 23:30 in Berlin, started at 04:10 the next day in Kolkata", SchedulerHarness::local(2025, 1, 6, 23, 30),
         SchedulerHarness::local(2025, 1, 6, 23, 40), QDate(2025, 1, 6), QDate(2025, 1, 7), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir disk;
        ASSERT_TRUE(disk.isValid());
        const QString name = QStringLiteral("Stretch");
        QString id;
        {
            Launch first(QString(), c.quit.addingTimeInterval(-30));
            const auto b = first.h.addBreak(name);
            id = b->info()->identifier();
            first.advance(1);
            first.h.scheduler->postponeBreakForMinutes(b, 3);
            first.advance(20);
            first.h.scheduler->postponeBreakForMinutes(b, 3);
            first.advance(1);
            first.killInto(disk.path() + "/1");
        }
        Launch second(disk.path() + "/1", c.start, "Asia/Kolkata");
        second.advance(1);
        second.h.scheduler->postponeBreakForMinutes(second.h.breakNamed(name), 3);
        second.advance(1);
        EXPECT_EQ(second.counts(name).value("todayPostpone").toInt(), c.today);
        EXPECT_EQ(second.counts(name).value("totalPostpone").toInt(), 3);

        // The file as the next launch reads it, each record by its date in Kolkata.
        auto store = std::make_shared<StatisticsManager>(second.h.clock, second.h.queue);
        store->prepareWithFolderURL(QUrl::fromLocalFile(second.h.groupPath() + "/Library"));
        QMap<QDate, qint64> postponedOn;
        int records = 0;
        for (const auto& day : store->days()) {
            ++records;
            postponedOn[CalendarContext::current().day(day->date())] += day->breaks().value(id).postponed;
        }
        EXPECT_EQ(records, c.firstDate == c.secondDate ? 1 : 2);
        if (c.firstDate == c.secondDate) {
            EXPECT_EQ(postponedOn.value(c.firstDate), 3);
        } else {
            EXPECT_EQ(postponedOn.value(c.firstDate), 2);
            EXPECT_EQ(postponedOn.value(c.secondDate), 1) << "the new day starts from none";
        }
    }
}

}  // namespace counts_across_launches_test
