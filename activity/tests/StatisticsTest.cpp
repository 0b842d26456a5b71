#include "activity/StatisticsManager.h"
#include "activity/StatisticsRecords.h"
#include "activity/tests/ActivityTestSupport.h"
#include "model/break/Break.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "platform/testing/FullDisk.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace lumivex;
using activitytest::local;
using testkit::LogCapture;
using testkit::ManualQueue;
using testkit::VirtualClock;

namespace {

QByteArray dayJson(const QString& breaks, const QString& date = "2025-03-04T11:00:00Z", const QString& extra = {}) {
    return QStringLiteral(R"([{"version": 1, "date": "%1", "breaks": {%2}%3}])").arg(date, breaks, extra).toUtf8();
}

const QString goodBreak = R"("B1": {"version": 1, "started": 3, "postponed": 1, "skipped": 0, "done": 2, "duration": 600})";

TEST(StatisticsRecords, DescriptionsAndEquality) {
    const StatsBreak record{1, 3, 1, 0, 2, 600};
    EXPECT_EQ(record.description(), "StatsBreak 3 started, 1 postponed, 0 skipped, 2 done, 600s duration");
    StatsDay a(*Date::fromISOString("2025-03-04T11:00:00Z"));
    a.setBreak("B1", record);
    StatsDay b = a;
    EXPECT_TRUE(a == b);
    b.setBreak("B1", StatsBreak{1, 3, 1, 1, 2, 600});
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a == StatsDay(a.date().addingTimeInterval(1)));
    EXPECT_EQ(a.description(),
              "StatsDay 2025-03-04 11:00:00 +0000 [\"B1\": StatsBreak 3 started, 1 postponed, 0 skipped, 2 done, 600s duration]");
}

TEST(StatisticsRecords, FileRoundTripsAndIgnoresVersionsAndExtras) {
    const QByteArray text = dayJson(R"("B1": {"version": 9, "started": 3, "postponed": 1, "skipped": 0, "done": 2, "duration": 600, "note": "x"},
                                       "B2": {"started": 0, "postponed": 0, "skipped": 0, "done": 0, "duration": 0})",
                                    "2025-03-04T11:00:00Z", R"(, "mood": "fine")");
    const auto decoded = StatisticsFile::decode(QByteArray(text).replace("\"version\": 1", "\"version\": 7"));
    ASSERT_TRUE(std::holds_alternative<StatsDayList>(decoded)) << std::get<QString>(decoded).toStdString();
    const StatsDayList& days = std::get<StatsDayList>(decoded);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0]->version(), 1);
    EXPECT_EQ(days[0]->breaks().value("B1"), (StatsBreak{1, 3, 1, 0, 2, 600}));

    const QJsonArray written = QJsonDocument::fromJson(StatisticsFile::encode(days)).array();
    const QJsonObject day = written[0].toObject();
    EXPECT_EQ(day.value("version").toInt(), 1);
    EXPECT_FALSE(day.contains("mood"));
    EXPECT_EQ(day.value("breaks").toObject().value("B1").toObject(),
              (QJsonObject{{"version", 1}, {"started", 3}, {"postponed", 1}, {"skipped", 0}, {"done", 2}, {"duration", 600}}));
    const auto again = StatisticsFile::decode(StatisticsFile::encode(days));
    EXPECT_TRUE(*std::get<StatsDayList>(again)[0] == *days[0]);

    EXPECT_EQ(StatisticsFile::encode({}).trimmed(), "[\n]");
    EXPECT_TRUE(std::get<StatsDayList>(StatisticsFile::decode("[]")).empty());
    // Counters beyond what a double holds exactly come back exactly.
    const auto big = StatisticsFile::decode(dayJson(R"("B": {"started": 9007199254740993, "postponed": 0, "skipped": 0, "done": 0, "duration": 0})"));
    EXPECT_EQ(std::get<StatsDayList>(big)[0]->breaks().value("B").started, 9007199254740993LL);
}

TEST(StatisticsRecords, AnyFaultFailsTheWholeFile) {
    const QByteArray faulty[] = {
        dayJson(R"("B1": {"started": 3, "postponed": 1, "skipped": 0, "done": 2})"),
        dayJson(R"("B1": {"started": 3.5, "postponed": 1, "skipped": 0, "done": 2, "duration": 600})"),
        dayJson(R"("B1": {"started": "3", "postponed": 1, "skipped": 0, "done": 2, "duration": 600})"),
        dayJson(goodBreak, "2025-03-04T11:00:00.000Z"),
        dayJson(goodBreak, "2025-03-04T12:00:00+01:00"),
        R"([{"version": 1, "date": "2025-03-04T11:00:00Z"}])",
        R"({"days": []})",
        "[{",
    };
    for (const QByteArray& text : faulty)
        EXPECT_TRUE(std::holds_alternative<QString>(StatisticsFile::decode(text))) << text.toStdString();
    const QByteArray twoDays = QByteArray(dayJson(goodBreak)).replace("}]", R"(}, {"date": "x", "breaks": {}}])");
    EXPECT_TRUE(std::holds_alternative<QString>(StatisticsFile::decode(twoDays)));
}

class Statistics : public ::testing::Test {
protected:
    CalendarContext::Pin pin{activitytest::zone};
    QTemporaryDir dir;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(local(2025, 3, 5, 9, 0));
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<StatisticsManager> manager = std::make_shared<StatisticsManager>(clock, queue);
    LogCapture log;

    QString path() const { return dir.path() + "/Library/Statistics.lvstats"; }
    void prepare() { manager->prepareWithFolderURL(QUrl::fromLocalFile(dir.path() + "/Library")); }
    void writeFile(const QByteArray& bytes) {
        QDir().mkpath(dir.path() + "/Library");
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QJsonArray stored() const {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).array();
    }
};

TEST_F(Statistics, RecordingsGoToTodaysNoonRecord) {
    prepare();
    EXPECT_TRUE(log.lines().contains("Loading statistics: no file yet"));
    manager->updateFor("B1", 1, 0, 0, 0, 0);
    manager->updateFor("B2", 1, 1, 0, 0, 0);
    manager->updateFor("B1", 2, 0, 0, 1, 300);
    ASSERT_EQ(manager->days().size(), 1u);
    const StatsDayPtr& day = manager->days()[0];
    EXPECT_EQ(day->date(), local(2025, 3, 5, 12));
    EXPECT_EQ(day->breaks().size(), 2);
    EXPECT_EQ(day->breaks().value("B1"), (StatsBreak{1, 2, 0, 0, 1, 300}));

    // Just after midnight the recording belongs to the new day, at its own noon (summer time here).
    clock->setNow(local(2025, 3, 30, 0, 0, 5));
    manager->updateFor("B1", 0, 0, 0, 0, 0);
    ASSERT_EQ(manager->days().size(), 2u);
    EXPECT_EQ(manager->days()[1]->date().toISOString(), "2025-03-30T10:00:00Z");
    EXPECT_EQ(manager->days()[1]->breaks().value("B1"), StatsBreak{});
}

TEST_F(Statistics, ABurstOfRecordingsIsWrittenOnce250msAfterTheLast) {
    prepare();
    for (int i = 0; i < 3; ++i) {
        manager->updateFor("B1", i, 0, 0, 0, 0);
        queue->advance(0.1);
    }
    EXPECT_FALSE(QFile::exists(path()));
    queue->advance(0.14);
    EXPECT_FALSE(QFile::exists(path()));
    queue->advance(0.02);
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_EQ(stored()[0].toObject().value("breaks").toObject().value("B1").toObject().value("started").toInt(), 2);
    EXPECT_FALSE(manager->hasPendingSave());
}

TEST_F(Statistics, APendingSaveIsFlushedAtQuitOrSleep) {
    prepare();
    manager->updateFor("B1", 1, 0, 0, 0, 0);
    manager->flushPendingSave();
    EXPECT_EQ(stored().size(), 1);
    const auto written = QFileInfo(path()).lastModified();
    queue->advance(1);  // the flushed save does not run a second time
    manager->flushPendingSave();
    EXPECT_EQ(QFileInfo(path()).lastModified(), written) << "nothing pending, nothing written";
}

// The data folder removed while the program runs: the quit writes the days again, pending or not.
TEST_F(Statistics, AFileThatWentIsWrittenWholeAgainAtQuit) {
    writeFile(dayJson(goodBreak));
    prepare();
    manager->updateFor("B2", 1, 0, 0, 1, 60);
    queue->advance(1);
    ASSERT_TRUE(QDir(dir.path() + "/Library").removeRecursively());
    EXPECT_FALSE(manager->hasPendingSave());
    manager->flushPendingSave();
    const QJsonArray days = stored();
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].toObject().value("breaks").toObject().value("B1").toObject().value("done").toInt(), 2);
    EXPECT_EQ(days[1].toObject().value("breaks").toObject().value("B2").toObject().value("done").toInt(), 1);
}

// Two copies of the program on one file: the one quitting writes its last breaks after the next one
// read the file at its start. The later save of the second copy must not put back its older view of
// the day: every count either copy recorded stays.
TEST_F(Statistics, ACopyThatReadTheFileEarlierNeverWritesADaySmaller) {
    prepare();
    manager->updateFor("B1", 1, 0, 0, 1, 60);
    queue->advance(1);

    auto next = std::make_shared<StatisticsManager>(clock, queue);
    next->prepareWithFolderURL(QUrl::fromLocalFile(dir.path() + "/Library"));
    // The first copy's quit: a break done and one postponed since the second copy read the file.
    manager->updateFor("B1", 2, 0, 0, 2, 120);
    manager->updateFor("B3", 1, 1, 0, 0, 0);
    manager->flushPendingSave();

    next->updateFor("B2", 1, 0, 1, 0, 0);
    next->flushPendingSave();
    const QJsonObject breaks = stored()[0].toObject().value("breaks").toObject();
    EXPECT_EQ(breaks.value("B1").toObject().value("done").toInt(), 2);
    EXPECT_EQ(breaks.value("B1").toObject().value("duration").toInt(), 120);
    EXPECT_EQ(breaks.value("B3").toObject().value("postponed").toInt(), 1);
    EXPECT_EQ(breaks.value("B2").toObject().value("skipped").toInt(), 1);
    EXPECT_EQ(next->days()[0]->breaks().value("B1").done, 2) << "and the second copy shows them";
}

// Counters that a launch could not match to the day (they start again from nothing) are an older view
// of it: the day's record keeps what it held, field by field, in memory and on disk after a reload.
TEST_F(Statistics, ARecordingNeverLowersTheDaysCounts) {
    prepare();
    manager->updateFor("B1", 3, 2, 1, 2, 120);
    manager->saveStatistics();

    auto next = std::make_shared<StatisticsManager>(clock, queue);
    next->prepareWithFolderURL(QUrl::fromLocalFile(dir.path() + "/Library"));
    next->updateFor("B1", 4, 1, 0, 0, 0);
    EXPECT_EQ(next->days()[0]->breaks().value("B1"), (StatsBreak{1, 4, 2, 1, 2, 120}));
    next->saveStatistics();
    EXPECT_EQ(stored()[0].toObject().value("breaks").toObject().value("B1").toObject().value("postponed").toInt(), 2);

    // Another day starts from its own counts.
    clock->advance(86400);
    next->updateFor("B1", 1, 0, 0, 0, 0);
    EXPECT_EQ(next->days()[1]->breaks().value("B1"), (StatsBreak{1, 1, 0, 0, 0, 0}));
}

// The disk is full when the day's last break is recorded: the file stays as it was, and the list is
// written again on its own until it is on disk (no later break needs to end first), with the
// failure logged once. A quit in between still has a save to flush.
TEST_F(Statistics, AFailedSaveIsTriedAgainUntilTheDaysAreOnDisk) {
    prepare();
    manager->updateFor("B1", 1, 0, 0, 1, 60);
    queue->advance(0.3);
    const auto storedDuration = [this] {
        return stored()[0].toObject().value("breaks").toObject().value("B1").toObject().value("duration").toInt();
    };
    ASSERT_EQ(storedDuration(), 60);

    const auto run = testkit::runWithFileSizeLimit(64, [&] {
        QStringList problems;
        manager->updateFor("B1", 2, 0, 0, 2, 180);
        queue->advance(0.3);
        if (storedDuration() != 60) problems << "the file changed on a full disk";
        if (!manager->hasPendingSave()) problems << "the failed save is not pending";
        // The day ends, no other break does, and the disk is still full at the next try.
        clock->advance(15 * 3600);
        queue->advance(StatisticsManager::retryDelay);
        if (storedDuration() != 60) problems << "the file changed on a full disk";
        testkit::liftFileSizeLimit();
        queue->advance(StatisticsManager::retryDelay);
        if (storedDuration() != 180) problems << "the day's breaks did not reach the disk once there was room";
        if (manager->hasPendingSave()) problems << "a save is still pending";
        return problems;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    // The writer says each failed try; the store dumps the error once.
    EXPECT_EQ(run.log.filter("FileWriteError").size(), 1) << run.log.join('\n').toStdString();
    EXPECT_TRUE(run.logged("Saved statistics after an earlier failure"));
}

TEST_F(Statistics, RecordsTheBreaksCountersForToday) {
    prepare();
    Break breakModel;
    breakModel.info()->setIdentifier("B7");
    auto counts = std::make_shared<Break::State::Counts>();
    counts->todayStart = 4;
    counts->todayPostpone = 3;
    counts->todaySkip = 2;
    counts->todayDone = 1;
    counts->todayDuration = 120;
    counts->totalStart = 99;
    breakModel.state()->setCounts(counts);
    manager->recordBreakStatistics(breakModel);
    EXPECT_EQ(manager->days()[0]->breaks().value("B7"), (StatsBreak{1, 4, 3, 2, 1, 120}));
}

// A file that holds two records of one date (older builds began a record of its own at a zone's
// noon: noon in Kolkata beside noon in Berlin, each with the counts made there) reads as one day
// holding the counts of both; before it is first written over, the file is kept.
TEST_F(Statistics, TwinRecordsOfOneDateReadAsOneDayAndTheFileIsKeptFirst) {
    const QByteArray twins = QByteArray(dayJson(goodBreak, "2025-03-05T11:00:00Z"))
                                 .replace("}]", R"(}, {"version": 1, "date": "2025-03-05T06:30:00Z", "breaks": {"B1": {"started": 3, "postponed": 4, "skipped": 0, "done": 1, "duration": 900}, "B9": {"started": 1, "postponed": 0, "skipped": 0, "done": 1, "duration": 60}}}])");
    writeFile(twins);
    prepare();
    ASSERT_EQ(manager->days().size(), 1u);
    EXPECT_EQ(manager->days()[0]->date().toISOString(), "2025-03-05T11:00:00Z");
    EXPECT_EQ(manager->days()[0]->breaks().value("B1"), (StatsBreak{1, 6, 5, 0, 3, 1500}));
    EXPECT_EQ(manager->days()[0]->breaks().value("B9"), (StatsBreak{1, 1, 0, 0, 1, 60}));
    EXPECT_TRUE(QFile::exists(path()));  // loading never writes

    manager->updateFor("B2", 1, 0, 0, 1, 60);
    queue->advance(0.25);
    const QJsonArray days = stored();
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0].toObject().value("breaks").toObject().keys(), (QStringList{"B1", "B2", "B9"}));
    EXPECT_EQ(days[0].toObject().value("day").toString(), "2025-03-05");
    QFile backup(path() + ".backup");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), twins);
    EXPECT_TRUE(log.contains("it held 1 more record of a date already recorded, joined with that date's"))
        << log.lines().join('\n').toStdString();
}

// Twin records of one date, each way older builds wrote them, read so that every break counts once:
// the counters carried on through a zone change on that date (the second record, at the other
// zone's noon, holds the first one's counts too), or begun again on the date met again in the same
// zone (the same noon, counts of their own).
TEST_F(Statistics, TwinRecordsCountEachBreakOnce) {
    const auto record = [](const char* noon, const char* counts, const char* day = nullptr) {
        return QStringLiteral(R"({"version": 1, "date": "%1", %2"breaks": {"B1": {"version": 1, %3}}})")
            .arg(QLatin1String(noon), day ? QStringLiteral(R"("day": "%1", )").arg(QLatin1String(day)) : QString(),
                 QLatin1String(counts));
    };
    const struct {
        const char* name;
        QString first, second;
        StatsBreak read;
    } rows[] = {
        {"carried on from Berlin to Kolkata: 1 break, then 1 more",
         record("2025-03-05T11:00:00Z", R"("started": 1, "postponed": 0, "skipped": 0, "done": 1, "duration": 60)"),
         record("2025-03-05T06:30:00Z", R"("started": 2, "postponed": 1, "skipped": 0, "done": 2, "duration": 120)"),
         {1, 2, 1, 0, 2, 120}},
        {"carried on, each record saying its date",
         record("2025-03-05T06:30:00Z", R"("started": 1, "postponed": 0, "skipped": 0, "done": 1, "duration": 60)", "2025-03-05"),
         record("2025-03-05T11:00:00Z", R"("started": 1, "postponed": 2, "skipped": 1, "done": 1, "duration": 60)", "2025-03-05"),
         {1, 1, 2, 1, 1, 60}},
        {"begun again on the date met again in Berlin",
         record("2025-03-05T11:00:00Z", R"("started": 1, "postponed": 0, "skipped": 0, "done": 1, "duration": 60)"),
         record("2025-03-05T11:00:00Z", R"("started": 1, "postponed": 0, "skipped": 0, "done": 1, "duration": 60)"),
         {1, 2, 0, 0, 2, 120}},
        {"begun again, the second stretch longer",
         record("2025-03-05T11:00:00Z", R"("started": 1, "postponed": 1, "skipped": 0, "done": 1, "duration": 60)", "2025-03-05"),
         record("2025-03-05T11:00:00Z", R"("started": 3, "postponed": 1, "skipped": 2, "done": 3, "duration": 180)", "2025-03-05"),
         {1, 4, 2, 2, 4, 240}},
        {"two zones, neither holding all of the other's counts: begun again",
         record("2025-03-05T11:00:00Z", R"("started": 2, "postponed": 0, "skipped": 0, "done": 2, "duration": 120)"),
         record("2025-03-05T06:30:00Z", R"("started": 1, "postponed": 3, "skipped": 0, "done": 1, "duration": 60)"),
         {1, 3, 3, 0, 3, 180}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(path());
        QFile::remove(path() + ".backup");
        manager = std::make_shared<StatisticsManager>(clock, queue);
        writeFile(QStringLiteral("[%1, %2]").arg(row.first, row.second).toUtf8());
        prepare();
        ASSERT_EQ(manager->days().size(), 1u);
        EXPECT_EQ(manager->days()[0]->breaks().value("B1"), row.read);
        // Written and read again: the same day.
        manager->saveStatistics();
        manager = std::make_shared<StatisticsManager>(clock, queue);
        prepare();
        ASSERT_EQ(manager->days().size(), 1u);
        EXPECT_EQ(manager->days()[0]->breaks().value("B1"), row.read);
    }
}

// Records are told apart by the date their counts were made on, never by their noon read in the
// zone the program runs in now: zones up to 26 hours apart read one noon as different dates. Each
// row records on dates in turn (a zone each), then reads the list back in each zone: one record a
// date, each with its own counts, in date order, and a file that a later launch reads the same.
TEST_F(Statistics, EachRecordIsOfTheDateItsCountsWereMadeOnInAnyZone) {
    struct Step {
        const char* zone;
        int day, hour;
        qint64 done;  // the day's count as the break holds it then
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } rows[] = {
        {"UTC, Kiritimati 26 hours ahead, UTC again", {{"UTC", 10, 21, 1}, {"Pacific/Kiritimati", 11, 11, 1}, {"UTC", 10, 22, 2}}},
        {"one noon for two dates: Pago Pago and Apia", {{"Pacific/Pago_Pago", 10, 9, 1}, {"Pacific/Apia", 11, 9, 2}}},
        {"New York, Berlin, Tokyo", {{"America/New_York", 9, 10, 2}, {"Europe/Berlin", 10, 9, 1}, {"Asia/Tokyo", 11, 9, 1}}},
        {"Los Angeles, then Sydney", {{"America/Los_Angeles", 10, 18, 1}, {"Australia/Sydney", 11, 14, 2}}},
        // A break served before midnight and counted at a launch after it: the late day goes before.
        {"a late day's record", {{"Europe/Berlin", 11, 0, 1}, {"Europe/Berlin", 10, 0, 1}, {"Europe/Berlin", 12, 0, 1}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(dir.path() + "/Library").removeRecursively();
        auto store = std::make_shared<StatisticsManager>(clock, queue);
        store->prepareWithFolderURL(QUrl::fromLocalFile(dir.path() + "/Library"));
        QMap<QDate, qint64> made;
        for (const Step& step : row.steps) {
            CalendarContext::Pin zone{QByteArray(step.zone)};
            const QDate day(2026, 12, step.day);
            clock->setNow(*CalendarContext::current().date(day, QTime(step.hour, 0)));
            store->updateFor("B1", day, StatsBreak{1, step.done, 0, 0, step.done, 60 * step.done},
                             CalendarContext::current().timeZone());
            made[day] = step.done;
        }
        store->saveStatistics();
        for (const char* reading : {"UTC", "Pacific/Kiritimati", "Pacific/Pago_Pago", "Asia/Tokyo"}) {
            SCOPED_TRACE(std::string("read in ") + reading);
            CalendarContext::Pin zone{QByteArray(reading)};
            auto reread = std::make_shared<StatisticsManager>(clock, queue);
            reread->prepareWithFolderURL(QUrl::fromLocalFile(dir.path() + "/Library"));
            for (const StatisticsManager* read : {static_cast<const StatisticsManager*>(store.get()), static_cast<const StatisticsManager*>(reread.get())}) {
                QList<QDate> days;
                for (const StatsDayPtr& record : read->days()) days << record->day();
                EXPECT_EQ(days, made.keys()) << "one record a date, in date order";
                for (auto it = made.begin(); it != made.end(); ++it)
                    EXPECT_EQ(read->countsOfDay("B1", it.key()).value_or(StatsBreak{}).done, it.value())
                        << it.key().toString(Qt::ISODate).toStdString();
            }
        }
        EXPECT_FALSE(log.contains("already recorded"));
    }
}

// A record made by a launch in another zone than the one its counts were made in (a break served
// in Los Angeles, counted at a launch in Kiritimati) is keyed by the noon of the counts' zone, the
// key older builds read its date from, and written so.
TEST_F(Statistics, ARecordIsKeyedByTheNoonOfTheZoneItsCountsWereMadeIn) {
    CalendarContext::Pin running{QByteArray("Pacific/Kiritimati")};
    prepare();
    const QDate day(2026, 12, 10);
    manager->updateFor("B1", day, StatsBreak{1, 1, 0, 0, 1, 60}, QTimeZone("America/Los_Angeles"));
    ASSERT_EQ(manager->days().size(), 1u);
    EXPECT_EQ(manager->days()[0]->date().toISOString(), "2026-12-10T20:00:00Z");
    manager->saveStatistics();
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0].toObject().value("date").toString(), "2026-12-10T20:00:00Z");
}

// A file written before records said their date: two days of a traveller, New York's 9 December and
// Berlin's 10 December, read in Tokyo, where both noons fall on the 10th, stay two days.
TEST_F(Statistics, RecordsOfAnOlderFileAreReadAsTheDatesTheirNoonsAre) {
    CalendarContext::Pin tokyo{"Asia/Tokyo"};
    writeFile(R"([{"version": 1, "date": "2026-12-09T17:00:00Z", "breaks": {"B1": {"started": 2, "postponed": 0, "skipped": 0, "done": 2, "duration": 120}}},
                  {"version": 1, "date": "2026-12-10T11:00:00Z", "breaks": {"B1": {"started": 1, "postponed": 0, "skipped": 0, "done": 1, "duration": 60}}}])");
    prepare();
    ASSERT_EQ(manager->days().size(), 2u);
    EXPECT_EQ(manager->countsOfDay("B1", QDate(2026, 12, 9))->done, 2);
    EXPECT_EQ(manager->countsOfDay("B1", QDate(2026, 12, 10))->done, 1);
    EXPECT_FALSE(log.contains("already recorded"));
    {
        CalendarContext::Pin honolulu{"Pacific/Honolulu"};
        EXPECT_EQ(StatsDay::dayOfNoon(*Date::fromISOString("2026-12-10T22:00:00Z")), QDate(2026, 12, 10)) << "Honolulu's noon";
    }
    {
        CalendarContext::Pin kiritimati{"Pacific/Kiritimati"};
        EXPECT_EQ(StatsDay::dayOfNoon(*Date::fromISOString("2026-12-10T22:00:00Z")), QDate(2026, 12, 11)) << "Kiritimati's";
    }
}

// Counts below 0 or past the 64-bit range read as the nearest of 0 and the largest 64-bit integer,
// which every total then stops at; a fraction or a text still makes the file unreadable. The file is
// kept before it is first written over.
TEST_F(Statistics, CountsOutOfRangeAreReadWithinTheirBounds) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    const struct {
        const char* text;
        qint64 read;
        bool clamped;
    } cases[] = {
        {"-1000000", 0, true},
        {"-9223372036854775808", 0, true},
        {"9223372036854775807", max, false},
        {"9223372036854775808", max, true},
        {"1e300", max, true},
        {"12", 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QByteArray text =
            dayJson(QStringLiteral(R"("B1": {"started": %1, "postponed": 0, "skipped": 0, "done": 0, "duration": %1})")
                        .arg(QLatin1String(c.text)));
        bool clamped = false;
        const auto decoded = StatisticsFile::decode(text, &clamped);
        ASSERT_TRUE(std::holds_alternative<StatsDayList>(decoded)) << std::get<QString>(decoded).toStdString();
        EXPECT_EQ(std::get<StatsDayList>(decoded)[0]->breaks().value("B1").started, c.read);
        EXPECT_EQ(std::get<StatsDayList>(decoded)[0]->breaks().value("B1").duration, c.read);
        EXPECT_EQ(clamped, c.clamped);
    }

    const QByteArray negative =
        dayJson(R"("B1": {"started": -5, "postponed": 0, "skipped": 0, "done": 0, "duration": 0})", "2025-03-05T11:00:00Z");
    writeFile(negative);
    prepare();
    manager->updateFor("B1", 1, 0, 0, 0, 0);
    queue->advance(0.25);
    EXPECT_EQ(stored()[0].toObject().value("breaks").toObject().value("B1").toObject().value("started").toInt(), 1);
    QFile backup(path() + ".backup");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), negative);
}

TEST_F(Statistics, AFileThatCannotBeDecodedIsKeptAsideBeforeTheNextSave) {
    const QByteArray damaged = dayJson(R"("B1": {"started": 3})");
    writeFile(damaged);
    prepare();
    EXPECT_TRUE(manager->days().empty());
    EXPECT_FALSE(log.dumps().isEmpty());
    EXPECT_TRUE(QFile::exists(path()));  // loading never writes or moves anything

    manager->updateFor("B1", 1, 0, 0, 0, 0);
    queue->advance(0.25);
    const QStringList aside = QDir(dir.path() + "/Library").entryList({"Statistics-unreadable-*.lvstats"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.path() + "/Library/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
    EXPECT_EQ(stored().size(), 1);
    EXPECT_TRUE(log.contains("could not be decoded; kept it as"));
}

TEST_F(Statistics, WithoutAFolderNothingIsReadOrWritten) {
    manager->loadStatistics();
    manager->updateFor("B1", 1, 0, 0, 0, 0);
    queue->advance(1);
    EXPECT_EQ(manager->days().size(), 1u);
    EXPECT_TRUE(log.lines().contains("Loading statistics: invalid URL"));
    EXPECT_TRUE(log.lines().contains("Saving statistics: invalid URL"));
}

}  // namespace
