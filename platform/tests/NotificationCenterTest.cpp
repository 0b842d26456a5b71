/*
 * Checks who receives a posted notification, in which order and on which thread. A post from the
 * main side calls the matching observers before it returns; a post from elsewhere is handed to the
 * main queue given to the center and arrives once that queue runs. Delivery lasts as long as the
 * Subscription is held, so the tests keep these in variables even where they are not read again.
 * Most tests use a ManualQueue to control that moment, and the last one uses a real thread and the
 * Qt event loop.
 */
#include "platform/NotificationCenter.h"
#include "platform/QtMainQueue.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <thread>

using lumivex::Notification;
using lumivex::NotificationCenter;
using lumivex::QtMainQueue;
using lumivex::Subscription;
using lumivex::testkit::ManualQueue;
using lumivex::testkit::runEventLoopUntil;

namespace {

struct Thing {
    QString name;
};

}  // namespace

TEST(NotificationCenter, DeliversByNameAndSenderBeforePostReturns) {
    NotificationCenter center(std::make_shared<ManualQueue>());
    auto a = std::make_shared<Thing>(Thing{"a"});
    auto b = std::make_shared<Thing>(Thing{"b"});
    QStringList seen;
    // An empty name matches every notification.
    auto all = center.addObserver(QString(), [&](const Notification& n) { seen << "all:" + n.name; });
    auto named = center.addObserver("changed", [&](const Notification& n) {
        seen << "changed:" + (n.objectAs<Thing>() ? n.objectAs<Thing>()->name : QString("-")) + ":" +
                    n.userInfo.value("k").toString();
    });
    // The sender is matched by its address, so a post from b must not reach this observer.
    auto fromA = center.addObserver("changed", a.get(), [&](const Notification&) { seen << "fromA"; });

    center.post("changed", a, {{"k", "1"}});
    center.post("changed", b);
    center.post("other");
    // Observers are called in the order they were added. The post from b carries no "k", which
    // leaves the text after its last colon empty.
    EXPECT_EQ(seen, (QStringList{"all:changed", "changed:a:1", "fromA", "all:changed", "changed:b:", "all:other"}));
    EXPECT_EQ(center.observerCount(), 3);
}

TEST(NotificationCenter, DroppedSubscriptionStopsDeliveryAtOnce) {
    NotificationCenter center(std::make_shared<ManualQueue>());
    QStringList seen;
    // Declared before the first observer, whose callback refers to it, and filled only afterwards.
    Subscription second;
    auto first = center.addObserver("n", [&](const Notification&) {
        seen << "first";
        second.cancel();  // removed during this very delivery
    });
    second = center.addObserver("n", [&](const Notification&) { seen << "second"; });
    // "first" was added earlier, so it runs first and cancels "second" before its turn comes, even
    // though the post is already under way.
    center.post("n");
    center.post("n");
    EXPECT_EQ(seen, (QStringList{"first", "first"}));

    { auto scoped = center.addObserver("n", [&](const Notification&) { seen << "scoped"; }); }
    // Assigning an empty Subscription releases the old one, which removes the observer just as
    // cancel() does.
    first = Subscription();
    center.post("n");
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, SubscriptionMayOutliveTheCenter) {
    // Declared outside the block so that it is still active when the center is destroyed.
    Subscription token;
    {
        NotificationCenter center(std::make_shared<ManualQueue>());
        token = center.addObserver("n", [](const Notification&) {});
    }
    token.cancel();  // nothing left to remove, and no crash
    EXPECT_FALSE(token.isActive());
}

TEST(NotificationCenter, PostOffTheMainThreadIsDeliveredOnMain) {
    // On the manual queue: nothing arrives until the main queue runs.
    auto manual = std::make_shared<ManualQueue>();
    NotificationCenter center(manual);
    int delivered = 0;
    bool onMain = false;
    auto token = center.addObserver("n", [&](const Notification&) {
        ++delivered;
        onMain = manual->isMainThread();
    });
    manual->background().async([&] { center.post("n"); });
    manual->runPending(ManualQueue::Side::Background);
    // The background side has run the post, but the delivery itself is now waiting as main work.
    EXPECT_EQ(delivered, 0);
    manual->runPending();
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(onMain);
}

TEST(NotificationCenter, PostFromARealThreadArrivesOnTheEventLoop) {
    auto queue = std::make_shared<QtMainQueue>();
    NotificationCenter center(queue);
    const auto mainId = std::this_thread::get_id();
    std::atomic<int> delivered{0};
    std::atomic<bool> onMain{false};
    auto token = center.addObserver("n", [&](const Notification& n) {
        onMain = std::this_thread::get_id() == mainId;
        // Adding the posted number, not just one, also shows that the user info survives the
        // change of thread.
        delivered += n.userInfo.value("count").toInt();
    });
    std::thread([&] { center.post("n", {{"count", 1}}); }).join();
    // The thread has ended, so the post is complete, yet nothing may arrive before the event loop
    // runs.
    EXPECT_EQ(delivered, 0);
    ASSERT_TRUE(runEventLoopUntil([&] { return delivered == 1; }));
    EXPECT_TRUE(onMain);
}
