/*
 * Holds the manual timer factory and the Qt one to the same behaviour, through typed tests that
 * run once per factory. RealTimers waits on the event loop in real time, while VirtualTimers
 * advances a ManualQueue, so the same test body drives either through runUntil and runFor. A
 * separate fixture checks the exact firing times that only virtual time makes predictable. The
 * returned pointer owns the timer, so tests keep it for as long as the timer should fire.
 */
#include "platform/QtTimerFactory.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/ManualTimerFactory.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <functional>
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
    // Members are initialised in the order declared, so the queue must stay above the factory and
    // this start time.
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
    // Ends at 21 s. The manual call gave 1, the grid gives 2 and 4, and the third call
    // invalidates, so 6 never comes. Had fire() moved the schedule, the list would read 1, 3, 5.
    queue->advance(20);
    EXPECT_EQ(fires, (std::vector<double>{1, 2, 4}));
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(factory.activeTimerCount(), 0);
}

// The contract every timer factory keeps, run against the real one on the Qt event loop and the
// manual one the tests drive, so the double cannot drift from what the program gets.
struct RealTimers {
    std::shared_ptr<TimerFactory> factory = TimerFactory::system();
    bool runUntil(const std::function<bool()>& condition) { return runEventLoopUntil(condition); }
    // The event loop helper takes whole milliseconds: 0.03 s becomes 30, and anything below 0.001
    // s becomes 0.
    void runFor(double seconds) { runEventLoopFor(int(seconds * 1000)); }
};

struct VirtualTimers {
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<TimerFactory> factory = std::make_shared<ManualTimerFactory>(queue);
    bool runUntil(const std::function<bool()>& condition) {
        // Up to 5000 steps of 1 ms give 5 virtual seconds. The condition is checked before each
        // step, so time stops at the first step that meets it.
        for (int step = 0; step < 5000 && !condition(); ++step) queue->advance(0.001);
        return condition();
    }
    void runFor(double seconds) { queue->advance(seconds); }
};

template <typename Timers>
struct TimerContract : ::testing::Test {
    Timers timers;
};
using Factories = ::testing::Types<RealTimers, VirtualTimers>;
TYPED_TEST_SUITE(TimerContract, Factories);

TYPED_TEST(TimerContract, OneShotFiresOnceThenIsInvalid) {
    int fired = 0;
    // Members of the base class need this-> here, since the base depends on the template
    // parameter.
    auto timer = this->timers.factory->scheduledTimer(0.02, false, [&](Timer&) { ++fired; });
    EXPECT_TRUE(timer->isValid());
    EXPECT_FALSE(timer->repeats());
    EXPECT_EQ(timer->timeInterval(), 0.02);
    ASSERT_TRUE(this->timers.runUntil([&] { return fired > 0; }));
    // Three more intervals, enough for a timer that wrongly repeats to fire again.
    this->timers.runFor(0.06);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
}

TYPED_TEST(TimerContract, RepeatingTimerFiresUntilInvalidatedInItsBlock) {
    int fired = 0;
    auto timer = this->timers.factory->scheduledTimer(0.005, true, [&](Timer& t) {
        if (++fired == 3) t.invalidate();
    });
    EXPECT_TRUE(timer->repeats());
    ASSERT_TRUE(this->timers.runUntil([&] { return fired >= 3; }));
    this->timers.runFor(0.03);
    EXPECT_EQ(fired, 3) << "an invalidated timer stays quiet";
    EXPECT_FALSE(timer->isValid());
}

TYPED_TEST(TimerContract, FireCallsNowAndEndsOnlyAOneShot) {
    int oneShotFired = 0, repeatingFired = 0;
    // With a 60 s interval the schedule cannot fire during the test, so the counts come from
    // fire() alone.
    auto oneShot = this->timers.factory->scheduledTimer(60, false, [&](Timer&) { ++oneShotFired; });
    auto repeating = this->timers.factory->scheduledTimer(60, true, [&](Timer&) { ++repeatingFired; });
    oneShot->fire();
    repeating->fire();
    EXPECT_EQ(oneShotFired, 1);
    EXPECT_EQ(repeatingFired, 1);
    EXPECT_FALSE(oneShot->isValid());
    EXPECT_TRUE(repeating->isValid());
}

TYPED_TEST(TimerContract, DestroyedTimerNeverFiresEvenFromInsideItsBlock) {
    int fired = 0;
    auto dropped = this->timers.factory->scheduledTimer(0.005, true, [&](Timer&) { ++fired; });
    // Dropped before any time passes, so even the first firing must not come.
    dropped.reset();

    // Declared ahead of the timer so that the block can capture the owner by reference and reset
    // it.
    std::unique_ptr<Timer> self;
    int selfFired = 0;
    self = this->timers.factory->scheduledTimer(0.005, true, [&](Timer&) {
        // Counted before the reset, so the block touches none of its captures once its timer is
        // destroyed.
        ++selfFired;
        self.reset();  // the owner lets go inside the block
    });
    ASSERT_TRUE(this->timers.runUntil([&] { return selfFired > 0; }));
    // Six intervals of 5 ms, in which either destroyed timer would have fired again.
    this->timers.runFor(0.03);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(selfFired, 1);
}

TYPED_TEST(TimerContract, IntervalsBelowTheMinimumAreRaisedToIt) {
    int fired = 0;
    // A repeating timer with interval 0 would have its next deadline at the present moment again
    // and again; the raised interval lets time move on to a second firing.
    auto timer = this->timers.factory->scheduledTimer(0, true, [&](Timer& t) {
        if (++fired == 2) t.invalidate();
    });
    EXPECT_TRUE(this->timers.runUntil([&] { return fired >= 2; }));
}
