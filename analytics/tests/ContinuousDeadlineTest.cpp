#include "analytics/ContinuousDeadline.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/ManualTimerFactory.h"

#include <gtest/gtest.h>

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
