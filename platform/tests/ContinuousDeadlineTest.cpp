#include "platform/ContinuousDeadline.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/ManualTimerFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumivex;

TEST(ContinuousDeadline, OneTimerForWhatIsLeftWithTimeAsleepCounted) {
    auto queue = std::make_shared<testkit::ManualQueue>();
    auto timers = std::make_shared<testkit::ManualTimerFactory>(queue);
    ContinuousDeadline wait(queue->clock(), timers);
    int runs = 0;
    const auto count = [&runs] { ++runs; };

    // Nothing wakes before the six hours are up.
    wait.start(21600, count);
    EXPECT_EQ(timers->activeTimerCount(), 1);
    EXPECT_NEAR(queue->nextDelay().value_or(0), 21600, 1e-6);
    queue->advance(21599);
    EXPECT_EQ(runs, 0);
    queue->advance(1);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(wait.isPending());
    EXPECT_EQ(timers->activeTimerCount(), 0);

    // Asleep for most of the wait: the timer did not run then, and the wake's check waits only for the rest.
    wait.start(21600, count);
    queue->advance(3600);
    queue->clock()->sleep(14400);
    wait.check();
    EXPECT_EQ(runs, 1);
    EXPECT_NEAR(queue->nextDelay().value_or(0), 3600, 1e-6);
    queue->clock()->sleep(7200);
    wait.check();
    EXPECT_EQ(runs, 2);
    queue->advance(21600);
    EXPECT_EQ(runs, 2) << "the old timer does nothing more";

    // A replaced wait counts from its own start; a cancelled one never runs.
    wait.start(10, count);
    wait.start(20, count);
    queue->advance(10);
    EXPECT_EQ(runs, 2);
    queue->advance(10);
    EXPECT_EQ(runs, 3);
    wait.start(10, count);
    wait.cancel();
    queue->advance(100);
    wait.check();
    EXPECT_EQ(runs, 3);

    // The action may start the next wait.
    int chained = 0;
    std::function<void()> again = [&] {
        if (++chained < 3) wait.start(60, again);
    };
    wait.start(60, again);
    queue->advance(600);
    EXPECT_EQ(chained, 3);
}

TEST(ContinuousDeadline, NeverInsideStartAndAnActionMayDropItsOwnDeadline) {
    auto queue = std::make_shared<testkit::ManualQueue>();
    auto timers = std::make_shared<testkit::ManualTimerFactory>(queue);
    auto wait = std::make_unique<ContinuousDeadline>(queue->clock(), timers);
    int runs = 0;
    // Overdue already: the caller may be in the middle of an update, so the action waits for the next turn.
    wait->start(-5, [&] {
        ++runs;
        wait.reset();
    });
    EXPECT_EQ(runs, 0);
    EXPECT_LT(wait->remaining().value_or(0), 0);
    queue->advance(0.01);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(wait);
    EXPECT_EQ(timers->activeTimerCount(), 0);
}

TEST(ContinuousDeadline, EndlessWaitsAndTheLongestStep) {
    auto queue = std::make_shared<testkit::ManualQueue>();
    auto timers = std::make_shared<testkit::ManualTimerFactory>(queue);
    int runs = 0;
    const auto count = [&runs] { ++runs; };

    // An infinite or NaN wait holds no timer and never runs, whatever the wakes.
    for (const double seconds : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        ContinuousDeadline endless(queue->clock(), timers);
        endless.start(seconds, count);
        EXPECT_TRUE(endless.isPending());
        EXPECT_EQ(timers->activeTimerCount(), 0);
        queue->clock()->sleep(86400);
        endless.check();
        queue->advance(86400);
        EXPECT_EQ(runs, 0);
    }

    // Without wakes to hear of, a wait that spans a sleep ends within one step after it.
    ContinuousDeadline stepping(queue->clock(), timers, 5.0);
    stepping.start(30, count);
    EXPECT_NEAR(queue->nextDelay().value_or(0), 5, 1e-6);
    EXPECT_NEAR(stepping.remaining().value_or(0), 30, 1e-6);
    queue->advance(10);
    queue->clock()->sleep(40);
    EXPECT_EQ(runs, 0);
    queue->advance(5);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(stepping.remaining());
    EXPECT_EQ(timers->activeTimerCount(), 0);
}
