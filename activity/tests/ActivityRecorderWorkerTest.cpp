#include "activity/ActivityManager.h"
#include "activity/ActivityNotification.h"
#include "activity/ActivityDayWriter.h"
#include "activity/ActivityRecorder.h"
#include "activity/ActivityType.h"
#include "activity/tests/ActivityTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/QtMainQueue.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/Printers.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace lumivex;
using activitytest::local;
using activitytest::storedActivity;
using activitytest::writeFile;

namespace {

// The recorder on the program's own queue: the day files are listed, read and written on its
// worker thread while the main thread goes on recording. Run under the thread checker, this is
// where a block sharing anything unguarded with the main thread shows.
TEST(ActivityRecorderWorker, ListsReadsAndSavesOnTheWorkerWhileTheMainThreadRecords) {
    const CalendarContext::Pin pin{activitytest::zone};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/Activity";
    const QJsonObject idle{{"type", "idle"}};
    writeFile(folder + "/2025/03/04.lvactivity", QJsonDocument(QJsonObject{{"activity", QJsonArray{idle}}}).toJson());
    writeFile(folder + "/2025/03/05.lvactivity", QJsonDocument(QJsonObject{{"activity", QJsonArray{idle, idle}}}).toJson());

    const auto clock = std::make_shared<testkit::VirtualClock>(local(2025, 3, 5, 9, 0));
    const auto queue = std::make_shared<QtMainQueue>(QStringLiteral("activity test"));
    const auto center = std::make_shared<NotificationCenter>(queue);
    const auto recorder = std::make_shared<ActivityRecorder>(clock, queue, center);
    ActivityManager manager{recorder, clock, center};
    int listed = 0;
    const Subscription observer =
        center->addObserver(ActivityNotification::loaded(), [&](const Notification&) { ++listed; });

    bool savedMeanwhile = false;
    manager.prepareWithFolderURL(QUrl::fromLocalFile(folder));  // today's file is read on the worker
    EXPECT_TRUE(recorder->previousActivityDays().empty());     // and the folder listed there
    // Records while the worker reads; every eleventh entry hands a save to the worker once today's
    // file is in, and the main thread records on meanwhile.
    for (int i = 0; i < 66; ++i) {
        clock->advance(60);
        if (i % 2 == 0) manager.startingIdle();
        else manager.startingAppWithName(QStringLiteral("Editor"), QStringLiteral("/usr/bin/editor"), true);
        if (i == 5) {
            // Today's file is in once its entries come first.
            ASSERT_TRUE(testkit::runEventLoopUntil([&] {
                const auto& entries = recorder->todayActivityDay()->activity();
                return entries && !entries->empty() && entries->front()->type() == ActivityType::idle;
            }));
        }
        savedMeanwhile = savedMeanwhile || recorder->isSaving();
    }
    EXPECT_TRUE(savedMeanwhile);
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return listed == 1 && !recorder->isSaving(); }));

    clock->advance(60);
    manager.quitting();  // written at once, on the main thread
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return !recorder->isSaving(); }));
    const QString today = folder + "/2025/03/05.lvactivity";
    const auto& entries = *recorder->todayActivityDay()->activity();
    // The two read from the file, the launch, 66 recorded, the quit: nothing older lands last.
    EXPECT_EQ(entries.size(), 2u + 1 + 66 + 1);
    EXPECT_EQ(storedActivity(today).size(), static_cast<qsizetype>(entries.size()));
    ASSERT_EQ(recorder->previousActivityDays().size(), 1u);
    EXPECT_EQ(recorder->previousActivityDays()[0]->date(), local(2025, 3, 4, 12));
}

// The listing opens each month folder as a store, removing what killed saves left there, on the
// worker, while the main thread may be writing a day file there. A save on a file system without
// nameless files has a moment when its temporary file is named and not yet locked: it holds the
// writer's lock through it, so the clean-up waits until the save is done and removes nothing of it.
TEST(ActivityRecorderWorker, AMonthFolderIsNotClearedWhileASaveHoldsTheWritersLock) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString month = dir.path() + "/Activity/2025/03";
    const QString day = month + "/05.lvactivity";
    const QString temporary = day + ".AbCdEf";
    activitytest::writeFile(temporary, R"({"version": 1, "activity": []})");
    ActivityDayWriter writer;
    {
        auto save = writer.hold();
        std::atomic<bool> cleared{false};
        std::thread listing([&] {
            writer.openMonthFolder(month, ".lvactivity");
            cleared = true;
        });
        // Until the clean-up either waits for the lock or is done without it: no time is guessed.
        while (!cleared && writer.waitingForLock() == 0) std::this_thread::yield();
        EXPECT_FALSE(cleared) << "the clean-up ran while a save held the writer's lock";
        EXPECT_TRUE(QFile::exists(temporary)) << "the save's temporary file was removed under it";
        // The save ends: its temporary file becomes the day's file.
        QFile::rename(temporary, day);
        save.unlock();
        listing.join();
    }
    EXPECT_EQ(storedActivity(day), QJsonArray());
    EXPECT_TRUE(QFile::exists(day));
}

}  // namespace
