#include "activity/ActivityEntries.h"
#include "activity/ActivityManager.h"
#include "activity/ActivityNotification.h"
#include "activity/ActivityRecorder.h"
#include "activity/tests/ActivityTestSupport.h"
#include "model/break/Break.h"
#include "model/break/BreakBridge.h"
#include "model/break/Info.h"
#include "platform/NotificationCenter.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTimeZone>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>

using namespace lumivex;
using activitytest::local;
using activitytest::storedActivity;
using activitytest::writeFile;
using testkit::LogCapture;
using testkit::ManualQueue;
using testkit::VirtualClock;

namespace {

class ActivityLog : public ::testing::Test {
protected:
    CalendarContext::Pin pin{activitytest::zone};
    QTemporaryDir dir;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(local(2025, 3, 5, 9, 0));
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>(queue);
    std::shared_ptr<ActivityRecorder> recorder = std::make_shared<ActivityRecorder>(clock, queue, center);
    ActivityManager manager{recorder, clock, center};
    LogCapture log;

    // A read still queued holds the queue it answers on: run it, or the queue and all it holds leak.
    void TearDown() override { queue->runPending(); }

    QString folder() const { return dir.path() + QStringLiteral("/Activity"); }
    QString dayPath(int year, int month, int day) const {
        return QStringLiteral("%1/%2/%3/%4.lvactivity")
            .arg(folder())
            .arg(year)
            .arg(month, 2, 10, QLatin1Char('0'))
            .arg(day, 2, 10, QLatin1Char('0'));
    }
    void prepare() { manager.prepareWithFolderURL(QUrl::fromLocalFile(folder())); }
    static QStringList kinds(const QJsonArray& activity) {
        QStringList out;
        for (const QJsonValue& v : activity) {
            const QJsonObject o = v.toObject();
            out << (o.contains("kind") ? o.value("kind").toString() : o.value("type").toString());
        }
        return out;
    }
    // One minute of some application, then the next event.
    void record(int count) {
        for (int i = 0; i < count; ++i) {
            clock->advance(60);
            if (i % 2 == 0) manager.startingIdle();
            else manager.startingAppWithName(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), true);
        }
    }
};

TEST_F(ActivityLog, DayFilesLieInYearAndMonthFolders) {
    EXPECT_EQ(std::get<ActivityRecorderError>(recorder->dayFileURL(clock->now())), ActivityRecorderError::noFolderURL);
    recorder->setActivityFolderURL(folder());
    const auto location = std::get<ActivityDayLocation>(recorder->dayFileURL(local(2025, 3, 5, 12)));
    EXPECT_EQ(location.file, dayPath(2025, 3, 5));
    EXPECT_EQ(location.monthFolder, folder() + "/2025/03");
    // Just after midnight in summer is still that local day, though UTC says the day before.
    EXPECT_EQ(std::get<ActivityDayLocation>(recorder->dayFileURL(local(2025, 7, 1, 0, 30))).file, dayPath(2025, 7, 1));
}

TEST_F(ActivityLog, ManagerClosesTheOpenEntryAndAnnouncesIt) {
    prepare();
    queue->runPending();
    std::vector<ActivityEntryPtr> announced;
    const Subscription observer = center->addObserver(ActivityNotification::added(), [&](const Notification& n) {
        announced.push_back(n.objectAs<ActivityEntry>());
    });

    clock->advance(30);
    manager.startingAppWithName("Editor", "/usr/bin/editor", true);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0]->name(), "Started Lumivex");
    EXPECT_EQ(announced[0]->dateRange(), (ActivityDateRange{local(2025, 3, 5, 9, 0), 30}));

    clock->advance(30);
    manager.startingAppWithName("Editor", "/usr/bin/editor", true);  // still in front: nothing new
    manager.startingAppWithName("Browser", "/usr/bin/browser", true);
    clock->advance(10);
    manager.startingAppWithName("Terminal", "/usr/bin/terminal", false);
    manager.startingAppWithName("Mail", "/usr/bin/mail", false);  // untracked applications form one span
    clock->advance(10);
    manager.startingIdle();
    manager.startingAppWithName("Mail", "/usr/bin/mail", false);  // idle in between splits them

    QStringList names;
    for (const auto& e : *recorder->todayActivityDay()->activity()) names << e->name();
    EXPECT_EQ(names, (QStringList{"Started Lumivex", "Editor", "Browser", "", "Natural breaks"}));
    EXPECT_EQ(announced.size(), 5u);
    EXPECT_EQ((*recorder->todayActivityDay()->activity())[1]->dateRange().duration, 30);
    EXPECT_EQ(recorder->currentActivity()->type(), ActivityType::app);
}

TEST_F(ActivityLog, BreaksAreRecordedFromTheBreakItem) {
    prepare();
    auto breakModel = std::make_shared<Break>();
    breakModel->info()->setName("Normal");
    manager.startingBreakWithBreakItem(BreakBridge(breakModel));
    clock->advance(300);
    manager.startingIdle();
    const auto& entries = *recorder->todayActivityDay()->activity();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1]->type(), ActivityType::break_);
    EXPECT_EQ(entries[1]->name(), "Normal");
    EXPECT_EQ(entries[1]->dateRange().duration, 300);
}

TEST_F(ActivityLog, EveryEleventhAppendWritesTodayInTheBackground) {
    prepare();
    queue->runPending();
    record(10);
    queue->runPending();
    EXPECT_FALSE(QFile::exists(dayPath(2025, 3, 5)));
    record(1);
    EXPECT_TRUE(recorder->isSaving());
    EXPECT_FALSE(QFile::exists(dayPath(2025, 3, 5)));  // handed to the queue, not written here
    queue->runPending();
    EXPECT_FALSE(recorder->isSaving());
    EXPECT_EQ(storedActivity(dayPath(2025, 3, 5)).size(), 11);
    EXPECT_EQ(recorder->todayActivityDay()->changeCount(), 0);
}

// Launched, then a break, and the program killed at some point: what its queues still held never runs,
// so the file is read as the kill left it. The next launch records a minute and quits. Today's file
// holds the break once, as far as it had come, or as long as it was shown once that was known.
TEST_F(ActivityLog, ABreakIsOnDiskWhateverMomentTheProgramIsKilledAfterItsStart) {
    const QStringList eleven{"launch", "idle", "app", "idle", "app", "idle", "app", "idle", "app", "idle", "app"};
    const struct {
        const char* name;
        double elapsed;  // from the break's start to the kill, or to its end
        // What the break was shown, as its counters have it, said before the kill or the end.
        std::optional<double> shown;
        bool ended;
        // A periodic save was handed over just before the break and has not run yet.
        bool saveQueued;
        double breakSeconds;  // the break's entry as the file shows it
        QStringList firstRun;
    } cases[] = {
        {"during the break", 60, std::nullopt, false, false, 0, {"launch", "break"}},
        {"just after it ended", 120, std::nullopt, true, false, 120, {"launch", "break"}},
        {"during the break, a save still queued", 60, std::nullopt, false, true, 0, eleven + QStringList({"idle", "break"})},
        {"just after it ended, a save still queued", 120, std::nullopt, true, true, 120, eleven + QStringList({"idle", "break"})},
        // Its whole length shown, killed in the closing fade: what it showed, not nothing.
        {"in its closing fade", 27, 25, false, false, 25, {"launch", "break"}},
        {"in its closing fade, a save still queued", 27, 25, false, true, 25, eleven + QStringList({"idle", "break"})},
        // A program stood still during it: the time shown, not the time until the next entry.
        {"after it ended late", 120, 100, true, false, 100, {"launch", "break"}},
    };
    auto breakModel = std::make_shared<Break>();
    breakModel->info()->setIdentifier("micro");
    breakModel->info()->setName("Micro");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        clock->setNow(local(2025, 3, 5, 9, 0));
        Date breakStart;
        {
            // The killed program's own queue: whatever it holds at the kill is lost with it.
            auto killedQueue = std::make_shared<ManualQueue>(clock);
            auto first = std::make_shared<ActivityRecorder>(clock, killedQueue, center);
            ActivityManager killed(first, clock, center);
            killed.prepareWithFolderURL(QUrl::fromLocalFile(folder()));
            killedQueue->runPending();
            clock->advance(60);
            if (c.saveQueued) {
                for (int i = 0; i < 11; ++i) {
                    if (i % 2 == 0) killed.startingIdle();
                    else killed.startingAppWithName("Editor", "/usr/bin/editor", true);
                    clock->advance(1);
                }
                ASSERT_TRUE(first->isSaving());
            }
            breakStart = clock->now();
            killed.startingBreak(*breakModel);
            clock->advance(c.elapsed);
            if (c.shown) killed.breakShown(*breakModel, *c.shown);
            if (c.ended) killed.startingAppWithName("Editor", "/usr/bin/editor", true);
            const QByteArray leftByTheKill = [&] {
                QFile file(dayPath(2025, 3, 5));
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            }();
            EXPECT_EQ(kinds(storedActivity(dayPath(2025, 3, 5))), c.firstRun);
            // Its queued work may not outlive the test (it holds the queue); the file is then put back
            // as the kill left it.
            killedQueue->runPending();
            QFile::remove(dayPath(2025, 3, 5));
            writeFile(dayPath(2025, 3, 5), leftByTheKill);
        }
        clock->advance(600);
        auto next = std::make_shared<ActivityRecorder>(clock, queue, center);
        ActivityManager launched(next, clock, center);
        launched.prepareWithFolderURL(QUrl::fromLocalFile(folder()));
        queue->runPending();
        clock->advance(60);
        launched.quitting();
        const QJsonArray stored = storedActivity(dayPath(2025, 3, 5));
        EXPECT_EQ(kinds(stored), c.firstRun + QStringList({"launch", "quit"}));
        const QJsonObject entry = stored[c.firstRun.size() - 1].toObject();
        EXPECT_EQ(entry.value("name").toString(), "Micro");
        EXPECT_EQ(entry.value("date").toString(), breakStart.toISOString());
        EXPECT_EQ(entry.value("duration").toDouble(), c.breakSeconds);
    }
}

// Only the open entry of that break takes the time it was shown.
TEST_F(ActivityLog, TheTimeShownIsTheOpenBreaksOnly) {
    prepare();
    queue->runPending();
    auto micro = std::make_shared<Break>();
    micro->info()->setIdentifier("micro");
    micro->info()->setName("Micro");
    auto walk = std::make_shared<Break>();
    walk->info()->setIdentifier("walk");
    walk->info()->setName("Walk");

    clock->advance(30);
    manager.breakShown(*micro, 5);  // no break open: the launch entry is
    manager.startingBreak(*micro);
    clock->advance(40);
    manager.breakShown(*walk, 5);  // another break's
    manager.startingAppWithName("Editor", "/usr/bin/editor", true);
    manager.breakShown(*micro, 5);  // its entry is closed already
    clock->advance(20);
    manager.startingBreak(*walk);
    clock->advance(20);
    manager.breakShown(*walk, 12);
    manager.startingIdle();

    QList<double> durations;
    for (const auto& e : *recorder->todayActivityDay()->activity()) durations << e->dateRange().duration;
    EXPECT_EQ(durations, (QList<double>{30, 40, 20, 12}));
}

TEST_F(ActivityLog, QuitWritesEvenAShortDayBeforeReturning) {
    prepare();
    queue->runPending();
    clock->advance(60);
    manager.quitting();
    const QJsonArray stored = storedActivity(dayPath(2025, 3, 5));
    EXPECT_EQ(kinds(stored), (QStringList{"launch", "quit"}));
    EXPECT_EQ(stored[0].toObject().value("duration").toDouble(), 60);
    EXPECT_EQ(stored[1].toObject().value("duration").toDouble(), 0);
}

TEST_F(ActivityLog, AnOlderSnapshotNeverLandsAfterTheQuitSave) {
    prepare();
    queue->runPending();
    record(11);  // a background save is queued but has not run
    ASSERT_EQ(queue->pendingCount(ManualQueue::Side::Background), 1u);
    clock->advance(60);
    manager.quitting();
    queue->runPending();  // the older snapshot comes too late and is dropped
    EXPECT_EQ(storedActivity(dayPath(2025, 3, 5)).size(), 13);
}

TEST_F(ActivityLog, TheChangeOfDateWritesTheOldDayAndListsItOnce) {
    // An earlier run already wrote a file for the day that is about to end.
    writeFile(dayPath(2025, 3, 4), QJsonDocument(QJsonObject{{"activity", QJsonArray{QJsonObject{{"type", "idle"}}}}}).toJson());
    clock->setNow(local(2025, 3, 4, 23, 58));
    recorder = std::make_shared<ActivityRecorder>(clock, queue, center);
    ActivityManager lateManager(recorder, clock, center);
    lateManager.prepareWithFolderURL(QUrl::fromLocalFile(folder()));
    queue->runPending();
    clock->advance(180);  // 00:01: the launch entry closes into the old day, which then holds two
    lateManager.startingAppWithName("Editor", "/usr/bin/editor", true);
    queue->runPending();

    EXPECT_EQ(recorder->todayActivityDay()->date(), local(2025, 3, 5, 12));
    EXPECT_TRUE(recorder->todayActivityDay()->activity()->empty());
    EXPECT_EQ(kinds(storedActivity(dayPath(2025, 3, 4))), (QStringList{"idle", "launch"}));
    // The listing found that day's file too; the day is there once, with its entries.
    const auto& previous = recorder->previousActivityDays();
    ASSERT_EQ(previous.size(), 1u);
    EXPECT_EQ(previous[0]->date(), local(2025, 3, 4, 12));
    EXPECT_EQ(previous[0]->activity()->size(), 2u);
}

TEST_F(ActivityLog, ListingAcceptsOnlyDayFilesOfTheLayout) {
    for (const char* path : {"2025/03/04.lvactivity", "2025/03/04.txt", "2025/03/01.lvactivity",
                             "2024/12/31.lvactivity", "2025/03/notes.lvactivity", "2025/03/.hidden",
                             "2025/03/04-unreadable-20250304T100000Z.lvactivity", "2025/13/01.lvactivity",
                             "2025/02/30.lvactivity", "drafts/03/02.lvactivity", "2025/03/05.lvactivity",
                             "2025/stray.lvactivity"})
        writeFile(folder() + "/" + path, "{}");
    int loaded = 0;
    const Subscription observer = center->addObserver(ActivityNotification::loaded(), [&](const Notification&) { ++loaded; });
    recorder->setActivityFolderURL(folder());
    EXPECT_TRUE(recorder->previousActivityDays().empty());
    queue->runPending();
    EXPECT_EQ(loaded, 1);
    QStringList dates;
    for (const auto& day : recorder->previousActivityDays()) {
        dates << day->date().toISOString();
        EXPECT_FALSE(day->activity());
    }
    EXPECT_EQ(dates, (QStringList{"2024-12-31T11:00:00Z", "2025-03-01T11:00:00Z", "2025-03-04T11:00:00Z"}));
}

TEST_F(ActivityLog, ListingWithoutAFolderSaysSoOnce) {
    EXPECT_TRUE(recorder->previousActivityDays().empty());
    recorder->setActivityFolderURL(folder());
    EXPECT_TRUE(recorder->previousActivityDays().empty());
    EXPECT_EQ(queue->runPending(), 0);
    EXPECT_EQ(log.lines().count("Missing Activity folder URL"), 1);
}

TEST_F(ActivityLog, TodaysFileComesBeforeWhatWasRecordedMeanwhile) {
    writeFile(dayPath(2025, 3, 5),
              QJsonDocument(QJsonObject{{"activity", QJsonArray{QJsonObject{{"type", "idle"}, {"date", "2025-03-05T06:00:00Z"}},
                                                                QJsonObject{{"type", "scheduler"}, {"kind", "quit"}}}}})
                  .toJson());
    prepare();
    clock->advance(60);
    manager.startingIdle();  // recorded before the file was read
    queue->runPending();
    const auto& entries = *recorder->todayActivityDay()->activity();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->type(), ActivityType::idle);
    EXPECT_EQ(entries[1]->name(), "Quit Lumivex");
    EXPECT_EQ(entries[2]->name(), "Started Lumivex");
    EXPECT_EQ(recorder->todayActivityDay()->changeCount(), 2);
    // Timing of a routine read: journal only, at debug priority.
    EXPECT_EQ(log.debugs().filter("loading 2025-03-05 11:00:00 +0000 took ").size(), 1);
}

TEST_F(ActivityLog, QuitBeforeTodaysFileWasReadKeepsItsEntries) {
    writeFile(dayPath(2025, 3, 5),
              QJsonDocument(QJsonObject{{"activity", QJsonArray{QJsonObject{{"type", "idle"}},
                                                                QJsonObject{{"type", "idle"}},
                                                                QJsonObject{{"type", "idle"}}}}})
                  .toJson());
    prepare();
    record(11);  // the periodic save waits for the read
    EXPECT_EQ(queue->pendingCount(ManualQueue::Side::Background), 1u);
    manager.quitting();
    EXPECT_EQ(storedActivity(dayPath(2025, 3, 5)).size(), 3 + 13);
    queue->runPending();  // the late answer of the first read changes nothing
    EXPECT_EQ(recorder->todayActivityDay()->activity()->size(), 16u);
}

// An entry with a duration out of range that the day file gained after the day was read (another
// stretch of the date wrote it): the next save joins it to the recorded entries bounded, as a day
// reads it, so that the day written, read back and written again holds the same entry.
TEST_F(ActivityLog, AnEntryOutOfRangeIsWrittenAsTheDayReadsIt) {
    prepare();
    queue->runPending();
    record(11);
    queue->runPending();
    QJsonArray held = storedActivity(dayPath(2025, 3, 5));
    ASSERT_EQ(held.size(), 11);
    held.prepend(QJsonObject{{"type", "break"}, {"name", "Micro"}, {"version", 1}, {"date", "2025-03-05T07:00:00Z"},
                             {"duration", 1e308}});
    writeFile(dayPath(2025, 3, 5), QJsonDocument(QJsonObject{{"version", 1}, {"activity", held}}).toJson());
    manager.quitting();
    ASSERT_EQ(storedActivity(dayPath(2025, 3, 5)).size(), 1 + 13);
    const QJsonObject written = storedActivity(dayPath(2025, 3, 5)).first().toObject();
    // Bounded to end 36 hours after the day's noon: at the second midnight after it.
    EXPECT_EQ(written.value("duration").toDouble(), local(2025, 3, 7, 0, 0).timeIntervalSince(*Date::fromISOString("2025-03-05T07:00:00Z")));

    queue->runPending();
    recorder = std::make_shared<ActivityRecorder>(clock, queue, center);
    ActivityManager again(recorder, clock, center);
    again.prepareWithFolderURL(QUrl::fromLocalFile(folder()));
    queue->runPending();
    again.quitting();
    EXPECT_EQ(storedActivity(dayPath(2025, 3, 5)).first().toObject(), written);
}

TEST_F(ActivityLog, AnUnusableTodayFileIsKeptAsideBeforeTodayIsWritten) {
    const struct {
        QByteArray content;
        const char* label;
    } cases[] = {{"{ not json", "unreadable"}, {"[1, 2]", "unreadable"}, {R"({"version": 2, "activity": []})", "newer"}};
    for (const auto& c : cases) {
        QDir(folder()).removeRecursively();
        recorder = std::make_shared<ActivityRecorder>(clock, queue, center);
        ActivityManager fresh(recorder, clock, center);
        writeFile(dayPath(2025, 3, 5), c.content);
        fresh.prepareWithFolderURL(QUrl::fromLocalFile(folder()));
        queue->runPending();
        EXPECT_TRUE(recorder->todayActivityDay()->activity()->empty()) << c.label;
        fresh.quitting();

        const QStringList aside = QDir(folder() + "/2025/03").entryList({QStringLiteral("05-%1-*").arg(c.label)});
        ASSERT_EQ(aside.size(), 1) << c.label;
        QFile kept(folder() + "/2025/03/" + aside[0]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.content);
        EXPECT_EQ(kinds(storedActivity(dayPath(2025, 3, 5))), (QStringList{"launch", "quit"}));
        EXPECT_TRUE(log.contains("kept it as")) << c.label;
    }
}

// Today's file read otherwise than it is stored (a duration out of range): the original is kept as
// a backup before the first save writes the entry as read, and the log says why; a file read as it
// stands gets no backup.
TEST_F(ActivityLog, ARepairedTodayFileIsBackedUpBeforeTodayIsWritten) {
    for (const bool repaired : {true, false}) {
        SCOPED_TRACE(repaired ? "a negative duration" : "as written");
        QDir(folder()).removeRecursively();
        recorder = std::make_shared<ActivityRecorder>(clock, queue, center);
        ActivityManager fresh(recorder, clock, center);
        const QByteArray content = QJsonDocument(QJsonObject{
            {"version", 1},
            {"date", "2025-03-05T11:00:00Z"},
            {"activity", QJsonArray{QJsonObject{{"type", "break"}, {"name", "Micro"}, {"date", "2025-03-05T07:00:00Z"},
                                                {"duration", repaired ? -5000.0 : 20.0}}}}}).toJson();
        writeFile(dayPath(2025, 3, 5), content);
        fresh.prepareWithFolderURL(QUrl::fromLocalFile(folder()));
        queue->runPending();
        fresh.quitting();

        QFile backup(dayPath(2025, 3, 5) + ".backup");
        EXPECT_EQ(backup.exists(), repaired);
        if (repaired) {
            ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
            EXPECT_EQ(backup.readAll(), content);
            EXPECT_TRUE(log.contains("with a duration out of range or not a number, read as the nearest one allowed"));
        }
        const QJsonArray stored = storedActivity(dayPath(2025, 3, 5));
        ASSERT_FALSE(stored.isEmpty());
        EXPECT_EQ(stored.first().toObject().value("duration").toDouble(), repaired ? 0.0 : 20.0);
    }
}

TEST_F(ActivityLog, LoadingReportsWhatIsWrongAndLeavesTheDay) {
    recorder->setActivityFolderURL(folder());
    writeFile(dayPath(2025, 3, 2), "[]");
    writeFile(dayPath(2025, 3, 3), "{ not json");
    const struct {
        int day;
        ActivityRecorderError error;
    } cases[] = {{1, ActivityRecorderError::noActivity},
                 {2, ActivityRecorderError::invalidJSON},
                 {3, ActivityRecorderError::fileError}};
    for (const auto& c : cases) {
        const auto day = ActivityDay::unloaded(local(2025, 3, c.day, 12));
        std::optional<ActivityRecorderFailure> result;
        bool called = false;
        recorder->loadDay(day, [&](const auto& failure) {
            called = true;
            result = failure;
        });
        queue->runPending();
        ASSERT_TRUE(called && result) << c.day;
        EXPECT_EQ(result->code, c.error) << c.day;
        EXPECT_FALSE(day->activity());
        EXPECT_FALSE(day->isShown());
    }
    // An earlier day that cannot be read is never written, so it is not moved either.
    EXPECT_TRUE(QFile::exists(dayPath(2025, 3, 3)));
}

TEST_F(ActivityLog, ClearingRemovesTheLogAndKeepsTheOpenEntry) {
    prepare();
    queue->runPending();
    record(11);  // a write is queued
    recorder->clearAll();
    queue->runPending();
    EXPECT_FALSE(QDir(folder()).exists());  // the queued write of the old day did not bring it back
    EXPECT_TRUE(recorder->previousActivityDays().empty());
    EXPECT_TRUE(recorder->todayActivityDay()->activity()->empty());

    clock->advance(60);
    manager.startingIdle();
    ASSERT_EQ(recorder->todayActivityDay()->activity()->size(), 1u);
    EXPECT_EQ((*recorder->todayActivityDay()->activity())[0]->name(), "Natural breaks");
}

// Whichever way a date begins, is met again or is left (midnight; the clock set back across it and on
// again; a launch on a date whose file an earlier stretch in another zone wrote), every day file ends
// with all it held first, then each entry closed while its date was today, once. With the queue run
// after each event, and with the reads and writes still queued while the dates change.
TEST_F(ActivityLog, EveryDayFileKeepsAllItHeldWhicheverWayItsDateIsMet) {
    const auto at = [](int day, int hour, int minute) { return local(2025, 3, day, hour, minute); };
    const struct {
        const char* name;
        std::vector<Date> events;  // the launch, then one entry begun at each
        bool settle;
    } rows[] = {
        {"midnight, the clock set back across it, then on again",
         {at(5, 23, 50), at(5, 23, 55), at(6, 0, 5), at(6, 0, 6), at(5, 23, 57), at(5, 23, 58), at(6, 0, 7), at(6, 0, 8)},
         true},
        {"the same, the files still being read and written",
         {at(5, 23, 50), at(5, 23, 55), at(6, 0, 5), at(6, 0, 6), at(5, 23, 57), at(5, 23, 58), at(6, 0, 7), at(6, 0, 8)},
         false},
        {"launched on the later date, then set back to the earlier",
         {at(6, 0, 10), at(6, 0, 11), at(5, 23, 50), at(5, 23, 51), at(6, 0, 20), at(6, 0, 21)}, true},
        {"left and met again, twice, the files still being read and written",
         {at(5, 23, 50), at(6, 0, 1), at(5, 23, 51), at(6, 0, 2), at(5, 23, 52), at(6, 0, 3), at(6, 0, 4)}, false},
    };
    const QMap<int, int> held{{5, 2}, {6, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir rowDir;
        const QString rowFolder = rowDir.path() + "/Activity";
        const auto path = [&](int day) { return QStringLiteral("%1/2025/03/%2.lvactivity").arg(rowFolder).arg(day, 2, 10, QLatin1Char('0')); };
        for (auto it = held.begin(); it != held.end(); ++it) {
            QJsonArray entries;
            for (int i = 0; i < it.value(); ++i)
                entries.append(QJsonObject{{"type", "app"}, {"name", "earlier"}, {"date", "2025-03-05T08:00:00Z"}});
            writeFile(path(it.key()), QJsonDocument(QJsonObject{{"activity", entries}}).toJson());
        }
        clock->setNow(row.events.front());
        auto rowRecorder = std::make_shared<ActivityRecorder>(clock, queue, center);
        ActivityManager rowManager(rowRecorder, clock, center);
        rowManager.prepareWithFolderURL(QUrl::fromLocalFile(rowFolder));
        if (row.settle) queue->runPending();
        QMap<int, int> closed;
        const auto dayOf = [](Date date) { return CalendarContext::current().day(date).day(); };
        for (std::size_t i = 1; i < row.events.size(); ++i) {
            clock->setNow(row.events[i]);
            if (i % 2) rowManager.startingIdle();
            else rowManager.startingAppWithName("Editor", "/usr/bin/editor", true);
            // The entry open until now belongs to the date of its own beginning's day.
            ++closed[dayOf(row.events[i - 1])];
            if (row.settle) queue->runPending();
        }
        rowManager.quitting();  // the open entry and the quit
        closed[dayOf(row.events.back())] += 2;
        queue->runPending();
        for (const int day : {5, 6}) {
            SCOPED_TRACE(QStringLiteral("the file of %1 March").arg(day).toStdString());
            const QJsonArray stored = storedActivity(path(day));
            EXPECT_EQ(stored.size(), held[day] + closed[day]);
            for (int i = 0; i < held[day] && i < stored.size(); ++i)
                EXPECT_EQ(stored[i].toObject().value("name").toString(), "earlier") << "what it held comes first";
        }
    }
}

// Every break in one day file, once, whatever dates begin, are met again or are left around it, in
// zones up to 26 hours apart: the day its start had in the zone it began in. The files keep every
// entry they held, and a break's entry lasts what it was shown.
TEST_F(ActivityLog, EveryBreakIsInTheFileOfTheDateItBeganOnOnce) {
    struct Step {
        const char* zone;
        int day, hour, minute, second;
        double shown;  // a break shown this long, then ended as lumivex hears of it: `heard` later
        double heard = 0;
        // The clock set to this (hour, minute of the same zone and date; -1: not) while it is shown.
        int backHour = -1, backMinute = 0, backDay = 0;
        // Something else begins first at that time; else the break is the first thing then.
        bool idleFirst = true;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } rows[] = {
        {"the first break after midnight",
         {{"Europe/Berlin", 10, 23, 50, 0, 0}, {"Europe/Berlin", 11, 0, 0, 10, 5, 0, -1, 0, 0, false}}},
        {"a break across midnight", {{"Europe/Berlin", 10, 23, 59, 51, 20}, {"Europe/Berlin", 11, 0, 5, 0, 5}}},
        {"ended before midnight, heard of after it", {{"Europe/Berlin", 10, 23, 59, 40, 16, 24}}},
        {"the clock set back across midnight during a break", {{"Europe/Berlin", 11, 0, 0, 5, 5, 0, 23, 59, 10}}},
        {"a zone round trip on one date",
         {{"Europe/Berlin", 10, 10, 0, 0, 5}, {"Europe/London", 10, 9, 30, 0, 5}, {"Europe/Berlin", 10, 11, 0, 0, 5}}},
        {"to a zone 11 hours behind on one date", {{"UTC", 10, 9, 0, 0, 5}, {"Pacific/Pago_Pago", 10, 0, 0, 0, 5}}},
        {"26 hours apart and back",
         {{"UTC", 10, 21, 0, 0, 5}, {"Pacific/Kiritimati", 11, 11, 5, 0, 5}, {"UTC", 10, 21, 30, 0, 5}}},
        {"24 hours apart, one noon for two dates",
         {{"Pacific/Pago_Pago", 10, 9, 0, 0, 5}, {"Pacific/Apia", 11, 9, 5, 0, 5}, {"Pacific/Pago_Pago", 10, 9, 10, 0, 5}}},
        {"west to east across two dates",
         {{"America/New_York", 9, 10, 0, 0, 5}, {"Europe/Berlin", 10, 9, 0, 0, 5}, {"Asia/Tokyo", 11, 9, 0, 0, 5}}},
    };
    for (const bool settle : {true, false}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (settle ? "" : ", the files still being read and written"));
            QTemporaryDir rowDir;
            const QString rowFolder = rowDir.path() + "/Activity";
            const auto path = [&](QDate day) {
                return QStringLiteral("%1/%2/%3/%4.lvactivity")
                    .arg(rowFolder)
                    .arg(day.year())
                    .arg(day.month(), 2, 10, QLatin1Char('0'))
                    .arg(day.day(), 2, 10, QLatin1Char('0'));
            };
            // Each date of the row holds two entries of an earlier run.
            QMap<QDate, int> held;
            for (const Step& step : row.steps) {
                const QDate day(2026, 12, step.day);
                for (const QDate date : {day, day.addDays(1), day.addDays(-1)}) {
                    if (held.contains(date)) continue;
                    held[date] = 2;
                    QJsonArray entries;
                    for (int i = 0; i < 2; ++i)
                        entries.append(QJsonObject{{"type", "app"}, {"name", "earlier"}, {"duration", 1},
                                                   {"date", QStringLiteral("%1T00:00:0%2Z").arg(date.toString(Qt::ISODate)).arg(i)}});
                    writeFile(path(date), QJsonDocument(QJsonObject{{"activity", entries}}).toJson());
                }
            }
            std::vector<std::unique_ptr<CalendarContext::Pin>> zones;
            zones.push_back(std::make_unique<CalendarContext::Pin>(QByteArray(row.steps.front().zone)));
            const auto at = [](const Step&, int day, int hour, int minute, int second) {
                return *CalendarContext::current().date(QDate(2026, 12, day), QTime(hour, minute, second));
            };
            const Step& first = row.steps.front();
            clock->setNow(at(first, first.day, first.hour, first.minute, first.second).addingTimeInterval(-600));
            auto rowRecorder = std::make_shared<ActivityRecorder>(clock, queue, center);
            ActivityManager rowManager(rowRecorder, clock, center);
            rowManager.prepareWithFolderURL(QUrl::fromLocalFile(rowFolder));
            if (settle) queue->runPending();
            QMap<QString, QDate> expected;
            QMap<QString, double> shown;
            std::vector<std::shared_ptr<Break>> breaks;
            for (const Step& step : row.steps) {
                zones.push_back(std::make_unique<CalendarContext::Pin>(QByteArray(step.zone)));
                clock->setNow(at(step, step.day, step.hour, step.minute, step.second));
                if (step.idleFirst) rowManager.startingIdle();
                if (settle) queue->runPending();
                if (step.shown == 0) continue;
                auto b = std::make_shared<Break>();
                b->info()->setIdentifier(QStringLiteral("b%1").arg(breaks.size()));
                b->info()->setName(QStringLiteral("Break %1").arg(breaks.size()));
                breaks.push_back(b);
                expected[b->info()->name()] = CalendarContext::current().day(clock->now());
                shown[b->info()->name()] = step.shown;
                rowManager.startingBreak(*b);
                if (settle) queue->runPending();
                if (step.backHour >= 0) clock->setNow(at(step, step.backDay, step.backHour, step.backMinute, 0));
                clock->advance(step.shown + step.heard);
                rowManager.breakShown(*b, step.shown);
                if (settle) queue->runPending();
                rowManager.startingIdle();
                if (settle) queue->runPending();
                clock->advance(60);
                rowManager.startingAppWithName("Editor", "/usr/bin/editor", true);
            }
            rowManager.quitting();
            queue->runPending();
            while (zones.size() > 1) zones.pop_back();

            QMap<QString, QList<QDate>> foundIn;
            QMap<QString, double> lasted;
            QDirIterator files(rowFolder, {"*.lvactivity"}, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = files.next();
                const QStringList parts = QDir(rowFolder).relativeFilePath(file).chopped(11).split('/');
                const QDate date(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
                const QJsonArray stored = storedActivity(file);
                int earlier = 0;
                for (const QJsonValue& value : stored) {
                    const QJsonObject entry = value.toObject();
                    if (entry.value("name") == "earlier") ++earlier;
                    if (entry.value("type") != "break") continue;
                    foundIn[entry.value("name").toString()].append(date);
                    lasted[entry.value("name").toString()] = entry.value("duration").toDouble();
                }
                EXPECT_EQ(earlier, held.value(date)) << "the file of " << date.toString(Qt::ISODate).toStdString() << ": "
                                                     << QJsonDocument(stored).toJson(QJsonDocument::Compact).toStdString();
            }
            for (auto it = expected.begin(); it != expected.end(); ++it) {
                EXPECT_EQ(foundIn.value(it.key()), QList<QDate>{it.value()}) << it.key().toStdString();
                EXPECT_EQ(lasted.value(it.key()), shown.value(it.key())) << it.key().toStdString();
            }
        }
    }
}

// The break shown again by a fresh window (its window died) is the same break: one entry, begun when
// it first began, lasting what it was shown in all.
TEST_F(ActivityLog, ABreakShownAgainStaysOneEntry) {
    prepare();
    queue->runPending();
    auto micro = std::make_shared<Break>();
    micro->info()->setIdentifier("micro");
    micro->info()->setName("Micro");
    clock->advance(30);
    manager.startingBreak(*micro);
    const Date began = clock->now();
    clock->advance(10);
    manager.resumingBreak(*micro);
    clock->advance(20);
    manager.breakShown(*micro, 28);
    manager.startingIdle();
    QStringList names;
    for (const auto& e : *recorder->todayActivityDay()->activity()) names << e->name();
    EXPECT_EQ(names, (QStringList{"Started Lumivex", "Micro"}));
    const auto& entry = recorder->todayActivityDay()->activity()->back();
    EXPECT_EQ(entry->dateRange(), (ActivityDateRange{began, 28}));
}

// The clock set back while an entry is open: it ends when the next begins, lasting nothing rather
// than less than nothing.
TEST_F(ActivityLog, AnEntryClosedAfterTheClockWentBackLastsNothing) {
    prepare();
    queue->runPending();
    clock->advance(60);
    manager.startingAppWithName("Editor", "/usr/bin/editor", true);
    clock->advance(-3600);
    manager.startingIdle();
    const auto& entries = *recorder->todayActivityDay()->activity();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1]->name(), "Editor");
    EXPECT_EQ(entries[1]->dateRange().duration, 0);
}

}  // namespace
