/*
 * Runs a scheduler over real settings and break managers and checks that it stores breaks and
 * their pauses, picks the next break from them and announces pauses, yet only logs when asked to
 * start one. The managers, the scheduler and the notification center share one manual queue or its
 * clock. Break states read a static clock, which is set before any break exists and cleared at the
 * end.
 */
#include "app/StoreBackedScheduler.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualQueue.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

TEST(StoreBackedSchedulerTest, KeepsBreaksAndTheirPausesButStartsNothing) {
    auto queue = std::make_shared<ManualQueue>();
    Break::State::setClock(queue->clock());
    BundleInfo info(QJsonObject{{"ZarvoProductGroupIdentifier", "com.zarvo.lumivex-stand-in-test"}});
    auto settings = std::make_shared<SettingsManager>(info, queue->clock());
    auto breaks = std::make_shared<BreakManager>(settings->groupContainerURL(), [] { return QStringList(); },
                                                 std::make_shared<FileMenuHook>());
    auto center = std::make_shared<NotificationCenter>(queue);
    int notified = 0;
    // The subscription is kept in a variable so that the observer stays registered for the whole
    // test.
    Subscription observer = center->addObserver(SchedulerControl::pausedOrResumedBreaksNotification(),
                                                [&](const Notification&) { ++notified; });
    LogCapture log;
    StoreBackedScheduler scheduler(std::make_shared<SettingsManagerBridge>(settings),
                                   std::make_shared<BreakManagerBridge>(breaks), queue->clock(), center);
    scheduler.prepare();
    EXPECT_TRUE(log.contains("Break scheduling is not available in this build"));
    ASSERT_TRUE(scheduler.settings());

    auto first = BreakBridge::makeBreak();
    first->document()->info()->setName("First");
    auto second = BreakBridge::makeBreak();
    second->document()->info()->setName("Second");
    scheduler.addBreak(first);
    scheduler.addBreak(second);
    scheduler.resetBreak(scheduler.breaks()[0], "reset");
    scheduler.resetBreak(scheduler.breaks()[1], "reset");
    ASSERT_EQ(scheduler.breaks().size(), 2u);
    EXPECT_EQ(scheduler.nextBreak()->document()->info()->name(), "First");

    // A pause without an end is stored as the distant future, so First drops out of the choice and
    // Second comes next.
    scheduler.pauseBreak(scheduler.breakWithIdentifier(first->document()->info()->identifier()),
                         SchedulerControl::pauseUntilResumed);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(first->document()->state()->dates()->pausedUntil, Date::distantFuture());
    EXPECT_EQ(scheduler.nextBreak()->document()->info()->name(), "Second");
    // Zero seconds lifts the pause, so First is next again; the call posts one notification for
    // all breaks, taking the count from 1 to 2.
    scheduler.pauseAllBreaksForSeconds(0);
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(scheduler.nextBreak()->document()->info()->name(), "First");

    // Emptied so that only what startBreak logs can satisfy the next check.
    log.clear();
    scheduler.startBreak(scheduler.nextBreak(), true);
    EXPECT_TRUE(log.contains("Start First: break scheduling is not available in this build"));
    EXPECT_EQ(scheduler.currentBreak(), nullptr);
    Break::State::setClock(nullptr);
}

}  // namespace
}  // namespace lumivex::testkit
