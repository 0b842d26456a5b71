// Calendar files changed on disk under the running program: the real calendar store and manager,
// the real scheduler on virtual time, and the file system's own change events.
#include "activity/CalendarManager.h"
#include "app/CalendarFilesWatcher.h"
#include "app/LumivexIntents.h"
#include "app/SchedulerControlAdapter.h"
#include "app/SchedulerWiring.h"
#include "model/break/BreakBridge.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/UserDefaults.h"
#include "platform/desktop/IcsEventStoreCache.h"
#include "platform/testing/Printers.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

// A daily meeting at 15:00 UTC; the harness starts on 2025-01-06 at 09:00 UTC.
const QByteArray meetings = R"(BEGIN:VCALENDAR
VERSION:2.0
X-WR-CALNAME:Work
BEGIN:VEVENT
UID:meeting
DTSTART:20250103T150000Z
DTEND:20250103T153000Z
RRULE:FREQ=DAILY
SUMMARY:Meeting
END:VEVENT
END:VCALENDAR
)";

class CalendarFilesWatcherTest : public ::testing::Test {
public:
    void SetUp() override {
        QDir().mkpath(QFileInfo(file).absolutePath());
        write(file, meetings);
        defaults->setObject(QStringList{chosen}, CalendarManager::calendarFilesKey);
        cache->setPaths({chosen});
        calendar = std::make_shared<CalendarManager>(cache->current(), h.clock);
        calendar->setQueue(h.queue);
        calendar->setCalendarFilesHandling(defaults, [this](const QStringList& paths) {
            cache->setPaths(paths);
            return std::static_pointer_cast<EventStore>(cache->current());
        });
        // As the program reopens its files.
        watcher = std::make_unique<CalendarFilesWatcher>(calendar, [this] {
            cache->setPaths(calendar->chosenCalendarFiles());
            calendar->setStore(cache->current());
        }, 50);

        SchedulerSubsystems subsystems;
        subsystems.calendar = calendar;
        h.scheduler = makeScheduler(h.scheduler->services(), subsystems);
        meeting = h.addBreak("Meeting", [&](Break& b) {
            b.schedule()->setAdjustment(Break::Schedule::Adjustment::calendar);
            b.schedule()->setCalendarIdentifier(QFileInfo(file).canonicalFilePath());
        });
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        h.tick();
        ASSERT_EQ(due(), at1500()) << due().description().toStdString();
    }

    static void write(const QString& path, const QByteArray& bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    Date due() const { return meeting->state()->dates()->nextDue; }
    Date at1500() const { return *Date::fromISOString("2025-01-06T15:00:00Z"); }
    QString status() {
        const SchedulerControlAdapter control(h.scheduler, true);
        const auto item = control.breakWithIdentifier(meeting->info()->identifier());
        return LumivexBreakEntity::make(item, control, h.now()).statusSentence(h.now(), h.now());
    }
    // Real time passes for the file system's events; the scheduler's clock stands still.
    static bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
        QDeadlineTimer deadline(milliseconds);
        while (!condition()) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }

    SchedulerHarness h;
    QTemporaryDir folder;
    QString file = folder.filePath("Calendars/work.ics");
    // What the user chose: the file, or the folder that holds it.
    QString chosen = file;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.filePath("defaults.json"), h.clock);
    std::shared_ptr<IcsEventStoreCache> cache = std::make_shared<IcsEventStoreCache>(QStringList{file});
    std::shared_ptr<CalendarManager> calendar;
    std::unique_ptr<CalendarFilesWatcher> watcher;
    std::shared_ptr<Break> meeting;
};

// Removed, put back as an editor saves (a new file renamed over the name), then spoilt: each
// reaches the break at once, its due date and status as a restart would find them.
TEST_F(CalendarFilesWatcherTest, AFileChangedOnDiskReachesItsBreakAtOnce) {
    EXPECT_EQ(status(), "Meeting is due in 6 hours.");

    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(waitFor([&] { return due() == Date::distantFuture(); }));
    EXPECT_EQ(meeting->state()->statusString(), CalendarManager::unavailableStatus);
    EXPECT_EQ(status(), "Meeting has no scheduled due date.");

    write(folder.filePath(".work.ics.new"), meetings);
    ASSERT_TRUE(QFile::rename(folder.filePath(".work.ics.new"), file));
    ASSERT_TRUE(waitFor([&] { return due() == at1500(); })) << due().description().toStdString();
    EXPECT_EQ(meeting->state()->statusString(), CalendarManager::readyStatus);

    // Saved over in place with what is no calendar: it cannot be read.
    write(file, "not a calendar");
    ASSERT_TRUE(waitFor([&] { return due() == Date::distantFuture(); }));
    EXPECT_EQ(meeting->state()->statusString(), CalendarManager::unavailableStatus);

    // The meeting moved to 16:00 in place: the new time is read as well.
    QByteArray later = meetings;
    later.replace("T150000Z", "T160000Z").replace("T153000Z", "T163000Z");
    write(file, later);
    ASSERT_TRUE(waitFor([&] { return due() == at1500().addingTimeInterval(3600); })) << due().description().toStdString();
    EXPECT_TRUE(h.logs.contains("Calendar files changed on disk; reading them again"));
}

// The folder that holds the chosen file removed, made again and the file copied back into it (or
// the chosen folder itself, the same): the break has its meeting again without a restart.
class CalendarFolderWatcherTest : public CalendarFilesWatcherTest {
protected:
    CalendarFolderWatcherTest() { chosen = QFileInfo(file).absolutePath(); }
};

void removeAndMakeAgain(const QString& file, const std::function<Date()>& due,
                        Date expected) {
    const QString holder = QFileInfo(file).absolutePath();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(QDir(holder).removeRecursively());
        ASSERT_TRUE(CalendarFilesWatcherTest::waitFor([&] { return due() == Date::distantFuture(); }));
        ASSERT_TRUE(QDir().mkpath(holder));
        // Long enough for the folder's own event to settle first, as a user's copy comes later.
        CalendarFilesWatcherTest::waitFor([] { return false; }, 200);
        CalendarFilesWatcherTest::write(file, meetings);
        ASSERT_TRUE(CalendarFilesWatcherTest::waitFor([&] { return due() == expected; })) << due().description().toStdString();
    }
}

TEST_F(CalendarFilesWatcherTest, TheFileSFolderRemovedAndMadeAgainIsWatchedAgain) {
    removeAndMakeAgain(file, [&] { return due(); }, at1500());
}

TEST_F(CalendarFolderWatcherTest, TheChosenFolderRemovedAndMadeAgainIsWatchedAgain) {
    removeAndMakeAgain(file, [&] { return due(); }, at1500());
}

// Other files coming and going beside the calendar read nothing again.
TEST_F(CalendarFilesWatcherTest, OtherFilesInTheFolderAreLeftAlone) {
    write(folder.filePath("notes.txt"), "x");
    QFile::remove(folder.filePath("notes.txt"));
    // Long enough for the watcher to settle several times over.
    waitFor([] { return false; }, 400);
    EXPECT_FALSE(h.logs.contains("Calendar files changed on disk"));
    EXPECT_EQ(due(), at1500());
}

}  // namespace
}  // namespace lumivex::testkit
