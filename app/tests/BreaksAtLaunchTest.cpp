// What a launch shows of the breaks a previous run left: the order they were listed in, and the
// breaks whose files could not be read.
#include "app/SchedulerControlAdapter.h"
#include "app/SchedulerWiring.h"
#include "app/SetupWindowController.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/settings/SettingsManager.h"
#include "platform/media/testing/FakeMedia.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/Printers.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPushButton>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

// The stores of the next launch over the harness's group folder, loaded as a launch loads them.
struct NextLaunch {
    std::shared_ptr<SettingsManager> settings;
    std::shared_ptr<BreakManager> breaks;

    explicit NextLaunch(const SchedulerHarness& h)
        : settings(std::make_shared<SettingsManager>(
              BundleInfo(QJsonObject{{"ZarvoProductGroupIdentifier", QFileInfo(h.groupPath()).fileName()}}), h.clock)),
          breaks(std::make_shared<BreakManager>(settings->groupContainerURL(), BreakManager::prioritiesOf(settings),
                                                std::make_shared<FileMenuHook>())) {
        settings->load();
        breaks->load();
    }

    QStringList names() const {
        QStringList result;
        for (const auto& b : breaks->breaks()) result.append(b->info()->name());
        return result;
    }
};

QStringList namesOf(const Scheduler& scheduler) {
    QStringList result;
    for (const auto& b : scheduler.breakModels()) result.append(b->info()->name());
    return result;
}

// The setup assistant makes Normal, then Micro; the sidebar adds a break and duplicates one. A
// restart lists them as they were listed before it, not by their names.
TEST(BreakOrderAtLaunch, TheBreaksOfTheSetupAssistantAndTheSidebarKeepTheirOrderAfterARestart) {
    SchedulerHarness h;
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    auto control = std::make_shared<SchedulerControlAdapter>(h.scheduler, true);
    QPointer<SetupWindowController> setup = SetupWindowController::setupWindowController(control, h.notifications);
    setup->showWindow();
    for (int page = 0; page < 2; ++page) {
        setup->viewController()->continueButton()->click();
        runEventLoopFor(1);
    }
    if (setup) setup->close();
    h.scheduler->persistence().saveAllBreaks();
    h.queue->runPending();
    ASSERT_EQ(namesOf(*h.scheduler), (QStringList{"Normal", "Micro"}));
    {
        NextLaunch restart(h);
        EXPECT_EQ(restart.names(), (QStringList{"Normal", "Micro"}));
    }

    // The sidebar's add (a new break, named by the user) and duplicate.
    auto added = h.scheduler->addBreak();
    added->document()->info()->setName("Aardvark");
    h.scheduler->duplicateBreak(h.scheduler->bridgeBreakForBreak(h.breakNamed("Micro")));
    h.scheduler->persistence().saveAllBreaks();
    h.queue->runPending();
    ASSERT_EQ(namesOf(*h.scheduler), (QStringList{"Normal", "Micro", "Aardvark", "Micro copy"}));
    {
        NextLaunch restart(h);
        EXPECT_EQ(restart.names(), (QStringList{"Normal", "Micro", "Aardvark", "Micro copy"}));
    }

    // A delete, then its undo: the break comes back last, and stays there.
    h.scheduler->deleteBreak(h.scheduler->bridgeBreakForBreak(h.breakNamed("Normal")));
    h.undo->undo();
    h.scheduler->persistence().saveAllBreaks();
    h.queue->runPending();
    ASSERT_EQ(namesOf(*h.scheduler), (QStringList{"Micro", "Aardvark", "Micro copy", "Normal"}));
    NextLaunch restart(h);
    EXPECT_EQ(restart.names(), (QStringList{"Micro", "Aardvark", "Micro copy", "Normal"}));
}

// A break whose Config.json cannot be read is kept as it is and said at every launch, once.
TEST(UnreadableBreaksAtLaunch, TheUserIsToldOncePerLaunchNamingTheBreakAndItsFolder) {
    SchedulerHarness h;
    const QString broken = h.groupPath() + "/Items/Stretch.lumivexbreak";
    ASSERT_TRUE(QDir().mkpath(broken));
    const QByteArray damaged = "{\"format\": 1, \"info\": {\"name\": \"Str";
    {
        QFile file(broken + "/Config.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    auto walk = std::make_shared<Break>();
    walk->info()->setName("Walk");
    h.storeBreak(walk);

    const auto expectToldOnce = [&](const FakeUserNotifications& notifications, const BreakManager& store) {
        QStringList names;
        for (const auto& b : store.breaks()) names.append(b->info()->name());
        EXPECT_EQ(names, QStringList{"Walk"});
        ASSERT_EQ(notifications.requests.size(), 1u);
        const auto& told = notifications.requests[0];
        EXPECT_EQ(told.title, "The break “Stretch” cannot be read");
        EXPECT_TRUE(told.body.contains(QDir::toNativeSeparators(broken))) << told.body.toStdString();
        // The file stays for a version that can read it.
        QFile file(broken + "/Config.json");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), damaged);
        EXPECT_EQ(QDir(broken).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.json"});
    };

    // The program's scheduler, wired as the program wires it. The breaks are read before the
    // notifications can be reached: they are told once they can.
    auto notifications = std::make_shared<FakeUserNotifications>();
    SchedulerSubsystems subsystems;
    subsystems.notifications = notifications;
    std::vector<std::function<void()>> whenReachable;
    subsystems.whenNotificationsReachable = [&](std::function<void()> work) { whenReachable.push_back(std::move(work)); };
    h.scheduler = makeScheduler(h.scheduler->services(), subsystems);
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    h.advance(60);
    h.scheduler->persistence().saveAllBreaks();
    h.queue->runPending();
    EXPECT_TRUE(notifications->requests.empty());
    ASSERT_EQ(whenReachable.size(), 1u);
    whenReachable.front()();
    expectToldOnce(*notifications, *h.breakManager);

    // The next launch, with the file still as it was, tells it again, once.
    auto nextNotifications = std::make_shared<FakeUserNotifications>();
    SchedulerSubsystems nextSubsystems;
    nextSubsystems.notifications = nextNotifications;
    auto services = h.scheduler->services();
    services.settingsManager = std::make_shared<SettingsManager>(
        BundleInfo(QJsonObject{{"ZarvoProductGroupIdentifier", QFileInfo(h.groupPath()).fileName()}}), h.clock);
    services.breakManager = std::make_shared<BreakManager>(services.settingsManager->groupContainerURL(),
                                                           BreakManager::prioritiesOf(services.settingsManager),
                                                           std::make_shared<FileMenuHook>());
    const auto nextScheduler = makeScheduler(services, nextSubsystems);
    ASSERT_NE(nextScheduler, nullptr);
    // What its preparation reads, in its order (the harness's queue and timers stay with the first).
    services.settingsManager->load();
    services.breakManager->load();
    expectToldOnce(*nextNotifications, *services.breakManager);
}

TEST(UnreadableBreaksAtLaunch, TheNoticeSaysWhyAndNamesEveryBreakInOne) {
    using Held = BreakManager::HeldPackage;
    const QString items = "/home/me/.local/share/com.zarvo.lumivex/Items";
    const auto one = [&](Held::Reason reason) {
        return unreadableBreaksNotice({Held{"Micro", items + "/Micro.lumivexbreak", reason}});
    };
    EXPECT_EQ(one(Held::Reason::unreadable).body,
              "Lumivex leaves it out until its file can be read, and keeps the file as it is, in the folder " + items +
                  "/Micro.lumivexbreak.");
    EXPECT_TRUE(one(Held::Reason::newerFormat).body.startsWith("A newer version of Lumivex saved it."));
    EXPECT_TRUE(one(Held::Reason::symbolicLink).body.startsWith("Its folder is a symbolic link"));

    const auto several = unreadableBreaksNotice({Held{"Micro", items + "/Micro.lumivexbreak", Held::Reason::unreadable},
                                                 Held{"Walk", items + "/Walk.lumivexbreak", Held::Reason::newerFormat}});
    EXPECT_EQ(several.title, "2 breaks cannot be read");
    EXPECT_EQ(several.body, "Lumivex leaves out “Micro”, “Walk” until their files can be read, and keeps the files as "
                            "they are, in the folder " +
                                items + ".");
}

}  // namespace
}  // namespace lumivex::testkit
