/*
 * Checks that work posted from other threads runs on the main thread, in order, and is dropped
 * there once its owner is gone. A HandOver is made for an owner, either a QObject or a weak
 * pointer, and copies of it or references to it go to workers that call post. Posted blocks run
 * when the main thread turns its event loop, which the tests do through runEventLoopUntil. Results
 * sit in plain containers without locks because the blocks alone write them, on the main thread.
 */
#include "platform/HandOver.h"
#include "platform/WorkerPool.h"
#include "platform/testing/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using lumivex::HandOver;
using lumivex::testkit::runEventLoopUntil;

namespace {

// Needs a living QCoreApplication, whose thread counts as the main one.
bool onMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Notes the thread it is destroyed on: what a dropped block held must go on the main thread.
struct Tracked {
    explicit Tracked(std::atomic<int>* mainThreadDestructions) : counter(mainThreadDestructions) {}
    // A destruction on another thread is not counted, so a test waiting for the count sees its
    // wait fail instead of passing by mistake. The counter is atomic because the destructor may
    // run on either side.
    ~Tracked() {
        if (onMainThread()) ++*counter;
    }
    std::atomic<int>* counter;
};

}  // namespace

TEST(HandOver, BlocksFromManyWorkersRunOnTheMainThreadEachWorkersInOrder) {
    QObject owner;
    const HandOver handOver = HandOver::to(&owner);
    constexpr int workers = 4;
    constexpr int blocks = 200;
    std::map<int, std::vector<int>> received;
    bool allOnMain = true;
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        // The worker's number is captured by value, since the loop variable changes while the
        // thread runs.
        threads.emplace_back([&, w] {
            for (int i = 0; i < blocks; ++i) {
                // Each block carries data made on the worker, read on the main thread.
                auto payload = std::make_shared<std::vector<int>>(1, i);
                handOver.post([&, w, payload] {
                    allOnMain = allOnMain && onMainThread();
                    received[w].push_back(payload->front());
                });
            }
        });
    }
    // The main thread is blocked here and runs no blocks, so post must return without waiting for
    // its block to run. All 4 * 200 = 800 blocks are then waiting when the loop starts.
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(runEventLoopUntil([&] {
        int total = 0;
        for (const auto& [w, list] : received) total += int(list.size());
        return total == workers * blocks;
    }));
    EXPECT_TRUE(allOnMain);
    for (const auto& [w, list] : received) {
        // Each worker's list has to be exactly 0 to 199. How the blocks of different workers
        // interleave is left open.
        std::vector<int> expected(blocks);
        for (int i = 0; i < blocks; ++i) expected[i] = i;
        EXPECT_EQ(list, expected) << "worker " << w;
    }
}

// A block the main thread hands over itself keeps its place among the other events the main thread
// posts, also when a worker's block waits ahead of it; the worker's runs as well.
TEST(HandOver, AMainThreadBlockKeepsItsPlaceAmongTheMainThreadsEvents) {
    for (const bool workerWaiting : {false, true}) {
        SCOPED_TRACE(workerWaiting ? "a worker's block waiting" : "no worker's block");
        QObject owner;
        const HandOver handOver = HandOver::to(&owner);
        QStringList order;
        // Joined at once, so the worker's block is posted before the main thread's first one.
        if (workerWaiting) std::thread([&] { handOver.post([&] { order << "worker-0"; }); }).join();
        handOver.post([&] { order << "main-handover-A"; });
        // The connection has to be queued: on the owner's own thread the default would run the
        // block immediately.
        QMetaObject::invokeMethod(&owner, [&] { order << "main-queued-B"; }, Qt::QueuedConnection);
        handOver.post([&] { order << "main-handover-C"; });
        QMetaObject::invokeMethod(&owner, [&] { order << "main-queued-D"; }, Qt::QueuedConnection);
        ASSERT_TRUE(runEventLoopUntil([&] { return order.size() == (workerWaiting ? 5 : 4); })) << order.join(", ").toStdString();
        QStringList mainOnly = order;
        // The place of the worker's block is not promised, so it is taken out before the order is
        // compared.
        mainOnly.removeAll(QStringLiteral("worker-0"));
        EXPECT_EQ(mainOnly, (QStringList{"main-handover-A", "main-queued-B", "main-handover-C", "main-queued-D"}))
            << order.join(", ").toStdString();
    }
}

TEST(HandOver, AnOwnerGoneDropsItsBlocksOnTheMainThread) {
    // Owners of both kinds, gone before the worker's block arrives, and gone before it is posted.
    struct Case {
        const char* name;
        bool qobject;
        bool goneBeforePost;
    };
    for (const Case& c : {Case{"object gone while the worker runs", true, false},
                          Case{"object gone before the post", true, true},
                          Case{"shared owner gone while the worker runs", false, false},
                          Case{"shared owner gone before the post", false, true}}) {
        SCOPED_TRACE(c.name);
        auto object = std::make_unique<QObject>();
        auto shared = std::make_shared<int>(0);
        const HandOver handOver = c.qobject ? HandOver::to(object.get()) : HandOver::to(std::weak_ptr<const void>(shared));
        std::atomic<int> destroyedOnMain{0};
        bool ran = false;
        std::atomic<bool> posted{false};
        // Lets the main thread decide whether the owner goes before or after the post.
        std::atomic<bool> mayPost{false};
        std::thread worker([&] {
            while (!mayPost) std::this_thread::yield();
            // The block holds the only reference to the Tracked object, so its destruction shows
            // that the block was dropped. Sharing it keeps the count at 1 even if the block is
            // copied.
            handOver.post([&ran, tracked = std::make_shared<Tracked>(&destroyedOnMain)] { ran = true; });
            posted = true;
        });
        if (c.goneBeforePost) {
            object.reset();
            shared.reset();
            mayPost = true;
            while (!posted) std::this_thread::yield();
        } else {
            mayPost = true;
            while (!posted) std::this_thread::yield();
            // The block cannot have run yet, because the main thread has not turned its event loop
            // since the post.
            object.reset();
            shared.reset();
        }
        worker.join();
        ASSERT_TRUE(runEventLoopUntil([&] { return destroyedOnMain == 1; }));
        EXPECT_FALSE(ran);
    }
}

TEST(HandOver, ABlockThatWaitsInANestedLoopLetsTheNextOnesRun) {
    QObject owner;
    const HandOver handOver = HandOver::to(&owner);
    std::vector<int> order;
    bool nestedSawSecond = false;
    std::thread worker([&] {
        handOver.post([&] {
            order.push_back(1);
            // A modal dialog's loop: the blocks behind this one are not held up by it.
            QEventLoop nested;
            // Ends the nested loop after two seconds if the second block does not arrive, so a
            // failure is reported instead of hanging.
            QTimer::singleShot(2000, &nested, &QEventLoop::quit);
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &nested, [&] {
                if (order.size() == 2) nested.quit();
            });
            poll.start(5);
            nested.exec();
            // False after a timeout, when the list still holds just the first entry.
            nestedSawSecond = order.size() == 2;
        });
        handOver.post([&] { order.push_back(2); });
    });
    worker.join();
    ASSERT_TRUE(runEventLoopUntil([&] { return order.size() == 2; }));
    EXPECT_TRUE(nestedSawSecond);
}

TEST(HandOver, WorkerPoolResultsComeBackThroughTheHandOver) {
    QObject owner;
    const HandOver handOver = HandOver::to(&owner);
    std::vector<int> results;
    for (int i = 0; i < 8; ++i) {
        // The task takes its own copy of the HandOver and a pointer to the results, which the
        // worker passes on without touching the vector.
        lumivex::WorkerPool::run([handOver, i, results = &results] {
            const int result = i * i;
            handOver.post([results, result] { results->push_back(result); });
        });
    }
    ASSERT_TRUE(runEventLoopUntil([&] { return results.size() == 8; }));
    int sum = 0;
    for (int r : results) sum += r;
    // The tasks may finish in any order, so the sum is compared: 0+1+4+9+16+25+36+49 = 140.
    EXPECT_EQ(sum, 140);
}
