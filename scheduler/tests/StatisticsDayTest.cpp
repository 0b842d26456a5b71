// What the statistics store holds of each day's breaks, as the breaks end, through the real store on
// its files, with a fake break window on virtual time.
#include "activity/SchedulerActivityAdapter.h"
#include "activity/StatisticsManager.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "scheduler/SchedulerSessions.h"
#include "scheduler/testing/FakeHelper.h"
#include "scheduler/testing/SchedulerHarness.h"
#include "scheduler/tests/LaunchesOnDisk.h"

#include "platform/testing/Printers.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::FakeHelperConnector;
using lumivex::testkit::SchedulerHarness;

namespace statistics_day_test {

// The store the scheduler records into, made once the harness's clock and queue exist.
class StoreRecorder final : public StatisticsRecorder {
public:
    void prepare(const QUrl& folder) override { store->prepareWithFolderURL(folder); }
    void recordBreakStatistics(const Break& breakModel) override { store->recordBreakStatistics(breakModel); }
    std::optional<DayCounts> countsOfDay(const QString& identifier, QDate day) const override {
        const auto counts = store->countsOfDay(identifier, day);
        if (!counts) return std::nullopt;
        return DayCounts{counts->started, counts->postponed, counts->skipped, counts->done, counts->duration};
    }
    std::shared_ptr<StatisticsManager> store;
};

class StatisticsDay : public ::testing::Test {
protected:
    void SetUp() override {
        recorder->store = std::make_shared<StatisticsManager>(h.clock, h.queue);
        sessions->attach(*h.scheduler);
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    }
    void settle() { h.settle(); }
    void advance(double seconds) {
        h.advance(seconds);
        settle();
    }

    // The break is due now and the window begins it; the window's connection, for its later reports.
    std::shared_ptr<FakeHelper> beginBreakNow(const std::shared_ptr<Break>& b) {
        b->state()->dates()->nextDue = h.now();
        const std::size_t before = connector->helpers.size();
        advance(1);
        if (connector->helpers.size() != before + 1) {
            ADD_FAILURE() << "no break window was started for the break due now";
            return nullptr;
        }
        auto helper = connector->helper();
        const QString id = b->info()->identifier();
        helper->report(ipc::StartingBreak{id});
        helper->report(ipc::BeginningBreak{id});
        settle();
        return helper;
    }
    // The break is due now; the window shows it for `seconds`, then it ends with `deferMinutes`.
    void takeBreak(const std::shared_ptr<Break>& b, double seconds, qint64 deferMinutes) {
        auto helper = beginBreakNow(b);
        ASSERT_TRUE(helper);
        const QString id = b->info()->identifier();
        advance(seconds);
        helper->report(ipc::EndingBreak{id, deferMinutes == 0});
        helper->report(ipc::EndedBreak{id, deferMinutes});
        settle();
        ASSERT_EQ(h.scheduler->lifecycle().currentBreak(), nullptr);
    }

    // What a store holds for the break on the given day (noon); nothing counted where it has no record.
    static StatsBreak recordOn(const StatisticsManager& store, const QString& id, Date noon) {
        for (const auto& day : store.days())
            if (day->date() == noon) return day->breaks().value(id);
        return StatsBreak{};
    }
    // The seconds of break time a store holds for the break on the given day (noon); -1 for none.
    static qint64 durationOn(const StatisticsManager& store, const Break& b, Date noon) {
        for (const auto& day : store.days())
            if (day->date() == noon) return day->breaks().value(b.info()->identifier()).duration;
        return -1;
    }
    // A store loaded anew from the files, as after a restart.
    std::shared_ptr<StatisticsManager> reloaded() {
        auto store = std::make_shared<StatisticsManager>(h.clock, h.queue);
        store->prepareWithFolderURL(QUrl::fromLocalFile(h.groupPath() + "/Library"));
        return store;
    }

    std::shared_ptr<FakeHelperConnector> connector = std::make_shared<FakeHelperConnector>();
    std::shared_ptr<SchedulerSessions> sessions = std::make_shared<SchedulerSessions>(connector);
    std::shared_ptr<StoreRecorder> recorder = std::make_shared<StoreRecorder>();
    SchedulerHarness h{sessions, nullptr, {}, recorder};
};

// Each break's time is in its day's record as soon as it ends (finished, skipped or postponed
// alike), in memory and, once the store has written, in the file a restart reads.
TEST_F(StatisticsDay, EachDayHoldsAllItsBreakTimeRightAfterEachBreak) {
    auto walk = h.addBreak("Walk");
    const Date firstDay = SchedulerHarness::local(2025, 1, 6, 12);
    const Date secondDay = SchedulerHarness::local(2025, 1, 7, 12);
    const auto expectDays = [&](qint64 first, qint64 second) {
        const auto& store = *recorder->store;
        EXPECT_EQ(durationOn(store, *walk, firstDay), first);
        EXPECT_EQ(durationOn(store, *walk, secondDay), second);
        // The store writes a quarter of a second after the recording.
        advance(1);
        const auto restarted = reloaded();
        EXPECT_EQ(durationOn(*restarted, *walk, firstDay), first);
        EXPECT_EQ(durationOn(*restarted, *walk, secondDay), second);
    };

    {
        SCOPED_TRACE("finished after two minutes");
        takeBreak(walk, 120, 0);
        expectDays(120, -1);
    }
    {
        SCOPED_TRACE("skipped after 45 seconds");
        takeBreak(walk, 45, -1);
        expectDays(165, -1);
    }
    // The machine sleeps through the night.
    h.sleep(SchedulerHarness::local(2025, 1, 7, 9).timeIntervalSince(h.now()));
    advance(2);
    {
        SCOPED_TRACE("postponed after a minute, the next day");
        takeBreak(walk, 60, 5);
        expectDays(165, 60);
    }
}

// A break across midnight: its start counts on the day it started, its end and time on the day it
// ended, and the start counts once in all, on disk from the moment it starts.
TEST_F(StatisticsDay, ABreakAcrossMidnightCountsItsStartOnTheDayItStarted) {
    auto walk = h.addBreak("Walk");
    const Date firstDay = SchedulerHarness::local(2025, 1, 6, 12);
    const Date secondDay = SchedulerHarness::local(2025, 1, 7, 12);
    h.sleep(SchedulerHarness::local(2025, 1, 6, 23, 59, 44).timeIntervalSince(h.now()));
    advance(1);
    auto helper = beginBreakNow(walk);
    ASSERT_TRUE(helper);
    const QString id = walk->info()->identifier();
    advance(1);
    const auto record = [&](const StatisticsManager& store, Date noon) { return recordOn(store, id, noon); };
    EXPECT_EQ(record(*reloaded(), firstDay).started, 1);
    advance(19);
    helper->report(ipc::EndingBreak{id, true});
    helper->report(ipc::EndedBreak{id, 0});
    settle();
    advance(1);
    const auto store = reloaded();
    EXPECT_EQ(record(*store, firstDay).started, 1);
    EXPECT_EQ(record(*store, firstDay).done, 0);
    EXPECT_EQ(record(*store, secondDay).started, 0);
    EXPECT_EQ(record(*store, secondDay).done, 1);
    EXPECT_EQ(record(*store, secondDay).duration, 20);
    EXPECT_EQ(walk->state()->counts()->totalStart, 1);
}

// The clock set forward 30 s at 23:59:50 while a break runs (or the machine stood still over
// midnight): the break keeps its real length, so its start moves past midnight with the clock, but
// the day it was counted on is over all the same. The new day starts from none; the day before keeps
// its record.
TEST_F(StatisticsDay, AClockSetOverMidnightDuringABreakStartsTheNewDayFromNone) {
    auto walk = h.addBreak("Walk");
    const QString id = walk->info()->identifier();
    const Date firstDay = SchedulerHarness::local(2025, 1, 6, 12);
    const Date secondDay = SchedulerHarness::local(2025, 1, 7, 12);
    // Postponed once earlier that day.
    h.scheduler->postponeBreakForMinutes(walk, 5);
    settle();
    h.sleep(SchedulerHarness::local(2025, 1, 6, 23, 59, 43).timeIntervalSince(h.now()));
    advance(1);
    auto helper = beginBreakNow(walk);
    ASSERT_TRUE(helper);
    advance(5);
    // 23:59:50, and the clock is set 30 s on.
    h.clock->setNow(h.now().addingTimeInterval(30));
    advance(10);
    ASSERT_GE(walk->state()->dates()->lastStarted, SchedulerHarness::local(2025, 1, 7, 0)) << "the start follows the clock";
    helper->report(ipc::EndingBreak{id, true});
    helper->report(ipc::EndedBreak{id, 0});
    settle();
    advance(1);
    const auto& counts = *walk->state()->counts();
    EXPECT_EQ(counts.todayStart, 0);
    EXPECT_EQ(counts.todayPostpone, 0);
    EXPECT_EQ(counts.todayDone, 1);
    EXPECT_EQ(counts.totalStart, 1);
    EXPECT_EQ(counts.totalPostpone, 1);
    const auto store = reloaded();
    const auto record = [&](Date noon) { return recordOn(*store, id, noon); };
    EXPECT_EQ(record(firstDay).started, 1);
    EXPECT_EQ(record(firstDay).postponed, 1);
    EXPECT_EQ(record(secondDay).started, 0);
    EXPECT_EQ(record(secondDay).postponed, 0);
    EXPECT_EQ(record(secondDay).done, 1);
}

// lumivex stood still (stopped) while the window ended the break just before midnight, and heard
// of the end after it: the break ended, and counts, on the day the window ended it.
TEST_F(StatisticsDay, ABreakEndedBeforeMidnightAndHeardOfAfterItCountsOnItsDay) {
    auto walk = h.addBreak("Walk");
    const QString id = walk->info()->identifier();
    h.sleep(SchedulerHarness::local(2025, 1, 6, 23, 59, 18).timeIntervalSince(h.now()));
    advance(1);
    auto helper = beginBreakNow(walk);
    ASSERT_TRUE(helper);
    const Date started = walk->state()->dates()->lastStarted;
    // Stopped from here: the reports of the end wait until it goes on, past midnight.
    h.clock->advance(50);
    helper->report(ipc::EndingBreak{id, true});
    helper->report(ipc::EndedBreak{id, 0, 10.0});
    settle();
    advance(1);
    const auto& state = *walk->state();
    EXPECT_NEAR(state.dates()->lastDone.timeIntervalSince(started), 10, 1);
    const auto dayOne = recorder->store->countsOfDay(id, QDate(2025, 1, 6));
    ASSERT_TRUE(dayOne);
    EXPECT_EQ(dayOne->done, 1);
    EXPECT_EQ(dayOne->duration, 10);
    const auto dayTwo = recorder->store->countsOfDay(id, QDate(2025, 1, 7));
    EXPECT_TRUE(!dayTwo || dayTwo->done == 0);
    EXPECT_EQ(state.counts()->todayDone, 0) << "the new day has none of it";
    EXPECT_EQ(state.counts()->totalDone, 1);
}

// Whichever way a date begins, is met again or is left (the clock set back across midnight and on
// again, a zone round trip across the date line, the later date first, the zone changed within the
// date), its record holds every postpone made on it, and the break's counters for the day go on from
// it: none is taken as the larger of two parts of one day. The running program keeps one record a
// date, in memory and in the file as written.
TEST(StatisticsDates, ADateMetAgainGoesOnFromItsRecord) {
    struct Step {
        const char* zone;
        int day, hour, minute;
        int postpones;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } rows[] = {
        {"the clock set back across midnight, then on again",
         {{"Europe/Berlin", 6, 23, 50, 2}, {"Europe/Berlin", 7, 0, 10, 1}, {"Europe/Berlin", 6, 23, 55, 3},
          {"Europe/Berlin", 7, 0, 20, 1}}},
        {"a zone round trip across the date line",
         {{"Europe/Berlin", 6, 23, 40, 2}, {"Asia/Kolkata", 7, 4, 11, 1}, {"Europe/Berlin", 6, 23, 42, 2}}},
        {"the later date first", {{"Europe/Berlin", 7, 0, 10, 1}, {"Europe/Berlin", 6, 23, 50, 2}, {"Europe/Berlin", 7, 0, 30, 1}}},
        // Begun in one zone and gone on in another on the same date: the record made at noon of
        // the first zone is the date's, though not at noon of the second.
        {"a zone change within the date", {{"Europe/Berlin", 6, 10, 0, 2}, {"Asia/Kolkata", 6, 14, 40, 1}}},
        {"a zone change within the date, then the date left and met again",
         {{"Asia/Kolkata", 6, 20, 0, 1}, {"Europe/Berlin", 6, 23, 50, 1}, {"Europe/Berlin", 7, 0, 10, 1},
          {"Asia/Kolkata", 7, 4, 30, 1}, {"Europe/Berlin", 6, 23, 55, 1}}},
        {"left and met again twice",
         {{"Europe/Berlin", 6, 23, 50, 1}, {"Europe/Berlin", 7, 0, 5, 1}, {"Europe/Berlin", 6, 23, 52, 1},
          {"Europe/Berlin", 7, 0, 6, 1}, {"Europe/Berlin", 6, 23, 53, 1}}},
        // Zones up to 26 hours apart read one noon as different dates.
        {"UTC, Kiritimati 26 hours ahead, UTC again",
         {{"UTC", 6, 21, 0, 1}, {"Pacific/Kiritimati", 7, 11, 5, 1}, {"UTC", 6, 21, 30, 1}}},
        {"Los Angeles, Sydney, Los Angeles again",
         {{"America/Los_Angeles", 6, 18, 0, 2}, {"Australia/Sydney", 7, 14, 0, 1}, {"America/Los_Angeles", 6, 19, 10, 1}}},
        {"New York, Berlin, Tokyo", {{"America/New_York", 6, 10, 0, 2}, {"Europe/Berlin", 7, 9, 0, 1}, {"Asia/Tokyo", 8, 9, 0, 1}}},
        {"one noon for two dates: Pago Pago, Apia, Pago Pago again",
         {{"Pacific/Pago_Pago", 6, 9, 0, 1}, {"Pacific/Apia", 7, 9, 5, 2}, {"Pacific/Pago_Pago", 6, 9, 10, 1}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        lumivex::testkit::Launch launch(QString(), SchedulerHarness::local(2025, 1, 6, 9));
        const auto walk = launch.h.addBreak("Walk");
        const QString id = walk->info()->identifier();
        std::vector<std::unique_ptr<CalendarContext::Pin>> zones;
        QMap<int, qint64> made;
        int total = 0;
        for (const Step& step : row.steps) {
            zones.push_back(std::make_unique<CalendarContext::Pin>(QByteArray(step.zone)));
            launch.h.clock->setNow(*CalendarContext::current().date(QDate(2025, 1, step.day), QTime(step.hour, step.minute)));
            // Never due meanwhile: only the postpones count.
            walk->state()->dates()->setNextDueAsSpan(launch.h.now().addingTimeInterval(6 * 3600));
            launch.advance(2);
            for (int i = 0; i < step.postpones; ++i) {
                launch.h.scheduler->postponeBreakForMinutes(walk, 5);
                launch.h.settle();
            }
            made[step.day] += step.postpones;
            total += step.postpones;
            EXPECT_EQ(walk->state()->counts()->todayPostpone, made[step.day]) << "the day goes on from what it held";
        }
        launch.advance(1);
        const auto& store = *launch.recorder->store;
        // And in the file, as the next launch reads it.
        const auto reread = std::make_shared<StatisticsManager>(launch.h.clock, launch.h.queue);
        reread->prepareWithFolderURL(QUrl::fromLocalFile(launch.h.groupPath() + "/Library"));
        for (auto it = made.begin(); it != made.end(); ++it) {
            SCOPED_TRACE(QStringLiteral("%1 January").arg(it.key()).toStdString());
            for (const StatisticsManager* read : {&store, static_cast<const StatisticsManager*>(reread.get())}) {
                const auto held = read->countsOfDay(id, QDate(2025, 1, it.key()));
                ASSERT_TRUE(held);
                EXPECT_EQ(held->postponed, it.value());
            }
        }
        EXPECT_EQ(store.days().size(), static_cast<std::size_t>(made.size())) << "one record a date";
        // The file itself, not as a reader that merges twin records sees it: one record a date, each
        // keyed by its noon in the zone its counts were made in.
        QFile file(launch.h.groupPath() + "/Library/Statistics.lvstats");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QMap<QDate, int> recordsOn;
        for (const QJsonValue record : QJsonDocument::fromJson(file.readAll()).array()) {
            const QDate day = QDate::fromString(record.toObject().value("day").toString(), Qt::ISODate);
            ++recordsOn[day];
            const Date noon = Date::fromISOString(record.toObject().value("date").toString()).value();
            EXPECT_TRUE(std::any_of(row.steps.begin(), row.steps.end(), [&](const Step& step) {
                return CalendarContext(QTimeZone(step.zone), QLocale()).date(day, QTime(12, 0)) == noon;
            })) << "the noon of " << day.toString(Qt::ISODate).toStdString() << " in a zone it was counted in";
        }
        for (auto it = made.begin(); it != made.end(); ++it)
            EXPECT_EQ(recordsOn.take(QDate(2025, 1, it.key())), 1) << it.key() << " January";
        EXPECT_TRUE(recordsOn.isEmpty()) << "no record of another date";
        EXPECT_EQ(walk->state()->counts()->totalPostpone, total);
        while (!zones.empty()) zones.pop_back();
    }
}

// The break's counters of a day hold more than its record (lumivex was killed between writing the
// run state and the statistics): when the day is over, they go into its record before they are
// cleared, so the day keeps every count.
TEST_F(StatisticsDay, ADaysCountersGoIntoItsRecordBeforeTheyAreCleared) {
    auto walk = h.addBreak("Walk");
    const QString id = walk->info()->identifier();
    h.scheduler->postponeBreakForMinutes(walk, 5);
    settle();
    advance(1);
    ASSERT_EQ(recorder->store->countsOfDay(id, QDate(2025, 1, 6)).value_or(StatsBreak{}).postponed, 1);
    // As the kill left it: the run state says two postpones, the record one.
    walk->state()->counts()->todayPostpone = 2;
    h.sleep(SchedulerHarness::local(2025, 1, 7, 9).timeIntervalSince(h.now()));
    advance(2);
    EXPECT_EQ(walk->state()->counts()->todayPostpone, 0) << "a new day";
    EXPECT_EQ(recorder->store->countsOfDay(id, QDate(2025, 1, 6)).value_or(StatsBreak{}).postponed, 2);
    advance(1);
    EXPECT_EQ(reloaded()->countsOfDay(id, QDate(2025, 1, 6)).value_or(StatsBreak{}).postponed, 2);
}

}  // namespace statistics_day_test
