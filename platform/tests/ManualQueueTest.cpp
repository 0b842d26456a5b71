/*
 * Checks the hand-driven clock and queue that other tests use in place of real time and real
 * threads. Work is only stored when submitted; it runs when a test calls runPending, advance or
 * drain, ordered by its due time on the queue's own clock. Main and background work share that
 * clock and can be run together or one side at a time. A sync call is the exception: it runs at
 * once inside queued work, but blocks a real second thread until the test runs the queue.
 */
#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <limits>
#include <thread>

using lumivex::Date;
using lumivex::testkit::ManualQueue;
using lumivex::testkit::VirtualClock;

TEST(VirtualClock, AwakeTimeMovesAllClocksSleepLeavesUptime) {
    // The three clocks start at different values, so a mix-up between them would show.
    VirtualClock clock(Date(100), 10, 20);
    clock.advance(5);
    EXPECT_EQ(clock.now(), Date(105));
    EXPECT_DOUBLE_EQ(clock.uptime(), 15);
    EXPECT_DOUBLE_EQ(clock.continuousTime(), 25);

    // Sleep takes the date from 105 to 165 and continuous time from 25 to 85, while uptime stays
    // at 15.
    clock.sleep(60);
    EXPECT_EQ(clock.now(), Date(165));
    EXPECT_DOUBLE_EQ(clock.uptime(), 15);
    EXPECT_DOUBLE_EQ(clock.continuousTime(), 85);

    clock.setNow(Date(0));  // the user turns the clock back
    EXPECT_EQ(clock.now(), Date(0));
    EXPECT_DOUBLE_EQ(clock.uptime(), 15);
}

TEST(ManualQueue, RunsByDeadlineThenSubmissionOrder) {
    ManualQueue queue;
    QStringList ran;
    queue.asyncAfter(2, [&] { ran << "b@2"; });
    queue.async([&] { ran << "main@0"; });
    queue.background().asyncAfter(1, [&] { ran << "bg@1"; });
    queue.asyncAfter(1, [&] { ran << "main@1"; });
    queue.background().async([&] { ran << "bg@0"; });
    queue.asyncAfter(-3, [&] { ran << "negative"; });  // due now, after what came before

    EXPECT_TRUE(ran.isEmpty()) << "nothing runs inside the calls";
    // Three items are due at time 0, counting both sides: the two without a delay and the one
    // whose negative delay is treated as zero.
    EXPECT_EQ(queue.runPending(), 3);
    EXPECT_EQ(ran, (QStringList{"main@0", "bg@0", "negative"}));
    EXPECT_EQ(queue.nextDelay(), 1.0);

    // "b@2" was submitted first but is due last. "bg@1" and "main@1" are due together, so the
    // earlier submission wins, whichever side it is on.
    EXPECT_EQ(queue.advance(2), 3);
    EXPECT_EQ(ran, (QStringList{"main@0", "bg@0", "negative", "bg@1", "main@1", "b@2"}));
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(ManualQueue, WorkScheduledByWorkRunsAtItsOwnDueTime) {
    ManualQueue queue;
    const double start = queue.clock()->uptime();
    std::vector<double> times;
    std::function<void()> tick = [&] {
        times.push_back(queue.clock()->uptime() - start);
        if (times.size() < 4) queue.asyncAfter(1.5, tick);
    };
    queue.asyncAfter(1.5, tick);
    queue.advance(10);
    // Inside a block the clock shows that block's due time, not the end of the advance. Otherwise
    // the first tick would read 10 and the next ones would fall outside the span.
    EXPECT_EQ(times, (std::vector<double>{1.5, 3.0, 4.5, 6.0}));
    EXPECT_DOUBLE_EQ(queue.clock()->uptime() - start, 10);
}

TEST(ManualQueue, SleepDoesNotBringDeadlinesCloser) {
    // Deadlines are on the uptime clock, which stops while the machine sleeps.
    ManualQueue queue;
    int ran = 0;
    queue.asyncAfter(10, [&] { ++ran; });
    queue.clock()->sleep(3600);
    // Uptime has not moved during the sleep, so the full 10 seconds are still to go.
    EXPECT_EQ(queue.runPending(), 0);
    queue.advance(10);
    EXPECT_EQ(ran, 1);
}

TEST(ManualQueue, MainAndBackgroundSides) {
    ManualQueue queue;
    std::vector<std::pair<bool, bool>> seen;  // isMainThread, background().isCurrent()
    const auto record = [&] { seen.emplace_back(queue.isMainThread(), queue.background().isCurrent()); };
    queue.background().async(record);
    queue.async(record);

    // Outside any queued work the test's own thread counts as main.
    EXPECT_TRUE(queue.isMainThread());
    EXPECT_EQ(queue.runPending(ManualQueue::Side::Main), 1);
    EXPECT_EQ(queue.pendingCount(ManualQueue::Side::Background), 1u);
    EXPECT_EQ(queue.runPending(ManualQueue::Side::Background), 1);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
}

TEST(ManualQueue, SyncRunsAtOnceAsMainWork) {
    ManualQueue queue;
    bool mainInside = false;
    // The inner block runs nested in background work, yet must count as main while it lasts.
    queue.background().async([&] { queue.sync([&] { mainInside = queue.isMainThread(); }); });
    queue.runPending();
    EXPECT_TRUE(mainInside);

    // From a real other thread the caller waits until the test runs the block.
    bool ran = false;
    std::thread other([&] { queue.sync([&] { ran = true; }); });
    while (queue.pendingCount() == 0) std::this_thread::yield();
    // The block is queued by now but has not run. Without the runPending below, the other thread
    // would stay blocked and join would never return.
    EXPECT_FALSE(ran);
    queue.runPending();
    other.join();
    EXPECT_TRUE(ran);
}

TEST(ManualQueue, InfiniteDelayNeverComesAndDrainStopsAtItsLimit) {
    ManualQueue queue;
    queue.asyncAfter(std::numeric_limits<double>::infinity(), [] { FAIL() << "never due"; });
    // Infinitely delayed work is not even stored, so it cannot hold up code that waits for an
    // empty queue.
    EXPECT_EQ(queue.pendingCount(), 0u);

    // Each run submits the next one a second later, so the queue never empties. The limit counts
    // blocks run, and drain has to move the clock to reach them.
    std::function<void()> endless = [&] { queue.asyncAfter(1, endless); };
    queue.async(endless);
    EXPECT_EQ(queue.drain(50), 50);
}
