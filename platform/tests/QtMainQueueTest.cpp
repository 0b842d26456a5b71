/*
 * Runs the main-thread queue and the worker queue on real threads and a real Qt event loop,
 * checking order, delay, thread and lifetime. Blocks given to the main queue wait until a test
 * spins the loop with runEventLoopUntil, so each test queues first, spins next and compares last.
 * Results from other threads come back through atomics or under a mutex. The last two tests cover
 * teardown, where waiting blocks are dropped while a running one finishes.
 */
#include "platform/MainQueue.h"
#include "platform/QtMainQueue.h"
#include "platform/WorkerQueue.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <set>
#include <thread>

using lumivex::MainQueue;
using lumivex::QtMainQueue;
using lumivex::SerialQueue;
using lumivex::WorkerQueue;
using lumivex::testkit::runEventLoopUntil;

namespace {

QString currentThreadName() {
    // Linux thread names take at most 15 characters and a terminator, so 32 bytes hold one whole.
    // The zero fill leaves an empty string if the call fails.
    char name[32] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return QString::fromUtf8(name);
}

}  // namespace

TEST(QtMainQueue, AsyncRunsLaterOnTheEventLoopInOrder) {
    QtMainQueue queue;
    QStringList ran;
    // Submitted first but expected last: the deadline decides, not the order of the calls.
    queue.asyncAfter(0.05, [&] { ran << "later"; });
    queue.async([&] { ran << "first"; });
    queue.asyncAfter(0, [&] { ran << "second"; });
    // A negative delay counts as due now and keeps its place behind the zero delay before it.
    queue.asyncAfter(-1, [&] { ran << "third"; });
    // The caller is already on the main thread, yet async must not run a block inline.
    EXPECT_TRUE(ran.isEmpty());
    ASSERT_TRUE(runEventLoopUntil([&] { return ran.size() == 4; }));
    EXPECT_EQ(ran, (QStringList{"first", "second", "third", "later"}));
}

TEST(QtMainQueue, DelayIsNotShortened) {
    QtMainQueue queue;
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 firedAfter = -1;
    queue.asyncAfter(0.12, [&] { firedAfter = elapsed.elapsed(); });
    ASSERT_TRUE(runEventLoopUntil([&] { return firedAfter >= 0; }));
    // elapsed() drops fractions of a millisecond, so a block fired after 119.9 ms reads as 119 and
    // fails.
    EXPECT_GE(firedAfter, 120);
}

TEST(QtMainQueue, BackgroundIsOneNamedSerialThread) {
    const auto queue = MainQueue::system();
    EXPECT_TRUE(queue->isMainThread());
    SerialQueue& background = queue->background();
    EXPECT_EQ(background.label(), QStringLiteral("com.zarvo.do"));

    std::mutex mutex;
    QStringList names, order;
    std::set<std::thread::id> threads;
    bool offMain = true;
    const auto record = [&](const QString& what) {
        // The text is captured by value because the parameter is gone once record returns; the
        // shared lists are captured by reference and outlive the six blocks.
        return [&, what] {
            std::lock_guard lock(mutex);
            names << currentThreadName();
            order << what;
            threads.insert(std::this_thread::get_id());
            offMain = offMain && !queue->isMainThread() && queue->background().isCurrent();
        };
    };
    // The first block holds the thread until everything is queued: the rest then run one at a
    // time, due blocks in submission order, delayed ones by deadline.
    std::atomic<bool> gate{false};
    background.async([&] {
        while (!gate) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        record("gate")();
    });
    // Goes in before "1", "2" and "3" but runs after "soon", since 0.4 s lies beyond 0.05 s.
    background.asyncAfter(0.4, record("late"));
    for (const QString what : {"1", "2", "3"}) background.async(record(what));
    background.asyncAfter(0.05, record("soon"));
    gate = true;

    ASSERT_TRUE(runEventLoopUntil([&] {
        // The worker appends to the same lists while this condition polls them, so both sides take
        // the mutex.
        std::lock_guard lock(mutex);
        return order.size() == 6;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (QStringList{"gate", "1", "2", "3", "soon", "late"}));
    EXPECT_EQ(names, QStringList(6, QStringLiteral("com.zarvo.do")));
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    EXPECT_TRUE(offMain);
}

TEST(QtMainQueue, FromAnotherThreadWorkHopsToMain) {
    QtMainQueue queue;
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> asyncOnMain{false}, delayedOnMain{false}, syncOnMain{false}, syncReturnedAfterRun{false};
    std::atomic<bool> threadDone{false};
    std::thread other([&] {
        queue.async([&] { asyncOnMain = std::this_thread::get_id() == mainId; });
        queue.asyncAfter(0.02, [&] { delayedOnMain = std::this_thread::get_id() == mainId; });
        bool ran = false;
        // Blocks this thread until the main loop runs the block, which is why the main thread must
        // spin the loop before it joins.
        queue.sync([&] {
            ran = true;
            syncOnMain = std::this_thread::get_id() == mainId;
        });
        syncReturnedAfterRun = ran;
        threadDone = true;
    });
    // The thread can end before the 20 ms block is due, so its flag is awaited too; it turns true
    // only if the block ran on the main thread.
    const bool finished = runEventLoopUntil([&] { return threadDone && delayedOnMain; });
    // Joined before the assertion, because leaving the test with a joinable std::thread would
    // terminate the program.
    other.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(asyncOnMain);
    EXPECT_TRUE(syncOnMain);
    EXPECT_TRUE(syncReturnedAfterRun);
}

TEST(QtMainQueue, SyncOnMainRunsInline) {
    QtMainQueue queue;
    bool ran = false;
    // No event loop runs here, so a sync that queued the block and waited would hang.
    queue.sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(QtMainQueue, LastOwnerMayLetGoInsideABackgroundBlock) {
    auto queue = std::make_shared<QtMainQueue>();
    std::atomic<bool> mainRan{false}, mainLetGo{false}, released{false};
    queue->async([&] { mainRan = true; });
    queue->asyncAfter(0.01, [&] { mainRan = true; });
    // The extra level lets the block drop the inner pointer through its captured copy, which is
    // const inside the lambda.
    auto holder = std::make_shared<std::shared_ptr<QtMainQueue>>(queue);
    queue->background().async([holder, &mainLetGo, &released] {
        while (!mainLetGo) std::this_thread::yield();
        holder->reset();  // the last owner: the queue goes away on its own worker thread
        released = true;
    });
    // Both references held here must be gone before mainLetGo is set; otherwise the final release
    // could happen on this thread instead of the worker.
    holder.reset();
    queue.reset();
    mainLetGo = true;
    while (!released) std::this_thread::yield();  // the main loop has not run meanwhile
    // 30 ms of event loop outlasts the 10 ms delay, so both blocks would have shown up if they
    // were still queued.
    lumivex::testkit::runEventLoopFor(30);
    EXPECT_FALSE(mainRan) << "what was still queued is dropped";
}

TEST(WorkerQueue, DestroyingDropsWaitingWorkAndLetsRunningWorkFinish) {
    std::atomic<int> ran{0};
    std::atomic<bool> started{false};
    {
        WorkerQueue queue(QStringLiteral("test.worker"));
        queue.async([&] {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ++ran;
        });
        // Adds 100 so that a wrong run shows in the total: 1 means the running block finished and
        // this one was dropped, 101 that both ran.
        queue.asyncAfter(30, [&] { ran += 100; });
        while (!started) std::this_thread::yield();
    }
    EXPECT_EQ(ran, 1);
}
