#include "platform/QtTimerFactory.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/ManualTimerFactory.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>
#include <vector>

using lumivex::Timer;
using lumivex::TimerFactory;
using lumivex::testkit::ManualQueue;
using lumivex::testkit::ManualTimerFactory;
using lumivex::testkit::runEventLoopFor;
using lumivex::testkit::runEventLoopUntil;

namespace {

struct ManualTimers : ::testing::Test {
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    ManualTimerFactory factory{queue};
    double start = queue->clock()->uptime();
    double elapsed() const { return queue->clock()->uptime() - start; }
};

}  // namespace

TEST_F(ManualTimers, RepeatingTimerKeepsItsGridAndStopsWhenInvalidated) {
    std::vector<double> fires;
    auto timer = factory.scheduledTimer(2, true, [&](Timer& t) {
        fires.push_back(elapsed());
        if (fires.size() == 3) t.invalidate();
    });
    EXPECT_EQ(factory.activeTimerCount(), 1);
    queue->advance(1);
    timer->fire();  // an extra call now does not move the schedule
    queue->advance(20);
    EXPECT_EQ(fires, (std::vector<double>{1, 2, 4}));
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(factory.activeTimerCount(), 0);
}

TEST_F(ManualTimers, OneShotFiresOnceThenIsInvalid) {
    int fired = 0;
    auto timer = factory.scheduledTimer(5, false, [&](Timer&) { ++fired; });
    queue->advance(4.9);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->isValid());
    queue->advance(100);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(ManualTimers, DestroyedTimerNeverFiresEvenFromInsideItsBlock) {
    int fired = 0;
    auto dropped = factory.scheduledTimer(1, true, [&](Timer&) { ++fired; });
    dropped.reset();

    std::unique_ptr<Timer> self;
    int selfFired = 0;
    self = factory.scheduledTimer(1, true, [&](Timer&) {
        ++selfFired;
        self.reset();  // the owner lets go inside the block
    });
    queue->advance(10);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(selfFired, 1);
    EXPECT_EQ(factory.activeTimerCount(), 0);
}

TEST(QtTimerFactory, RealTimersFire) {
    const auto factory = TimerFactory::system();
    QElapsedTimer clock;
    clock.start();
    qint64 oneShotAt = -1;
    int repeats = 0;
    auto oneShot = factory->scheduledTimer(0.05, false, [&](Timer&) { oneShotAt = clock.elapsed(); });
    auto repeating = factory->scheduledTimer(0.01, true, [&](Timer& t) {
        if (++repeats == 3) t.invalidate();
    });
    ASSERT_TRUE(runEventLoopUntil([&] { return oneShotAt >= 0 && repeats >= 3; }));
    EXPECT_GE(oneShotAt, 50);
    EXPECT_FALSE(oneShot->isValid());
    runEventLoopFor(40);
    EXPECT_EQ(repeats, 3) << "an invalidated timer stays quiet";
    EXPECT_FALSE(repeating->isValid());
}

TEST(QtTimerFactory, TimerMayBeDestroyedInsideItsOwnBlock) {
    std::unique_ptr<Timer> timer;
    int fired = 0;
    timer = TimerFactory::system()->scheduledTimer(0.005, true, [&](Timer&) {
        ++fired;
        timer.reset();
    });
    ASSERT_TRUE(runEventLoopUntil([&] { return fired > 0; }));
    runEventLoopFor(30);
    EXPECT_EQ(fired, 1);
}
