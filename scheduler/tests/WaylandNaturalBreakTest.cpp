#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Advanced.h"
#include "model/settings/Settings.h"
#include "platform/desktop/WaylandIdleSource.h"
#include "platform/desktop/testing/FakeIdleCompositor.h"
#include "platform/testing/EventLoop.h"
#include "scheduler/SchedulerIdle.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::SchedulerHarness;
using Detector = Settings::Advanced::IdleDetector;
using ScheduleIdle = Break::Schedule::Idle;
using StateIdle = Break::State::Idle;

namespace {

// The scheduler reading idle time from a Wayland compositor that speaks the idle protocol: the
// compositor's events arrive on the event loop, the passes run on virtual time.
TEST(WaylandNaturalBreak, TheCompositorsIdleAndResumeMakeANaturalBreakAndEndIt) {
    testkit::FakeIdleCompositor compositor;
    if (compositor.socketName().isEmpty()) GTEST_SKIP() << "the compositor stand-in could not open its socket";
    std::shared_ptr<WaylandIdleSource> wayland;
    SchedulerHarness h(nullptr, nullptr, [&](const std::shared_ptr<testkit::VirtualClock>& clock) {
        wayland = std::make_shared<WaylandIdleSource>(clock, WaylandIdleSource::Options{compositor.socketName(), {}});
        return wayland;
    });
    ASSERT_TRUE(wayland && wayland->isAvailable());
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    h.settings().advanced()->setIdleDetector(Detector::eventSource);
    h.settings().advanced()->setIdleSeconds(300);
    const auto micro = h.addBreak(QStringLiteral("Micro"), [&](Break& b) {
        b.schedule()->setIdle(ScheduleIdle::pauseCountdown);
        b.state()->dates()->nextDue = h.now().addingTimeInterval(20 * 60);
    });

    // At work: no event from the compositor, so the break counts down.
    h.tick(120);
    EXPECT_EQ(micro->state()->idle(), StateIdle::inactive);
    EXPECT_FALSE(h.scheduler->idle().idleDate());

    // The user leaves; a second later the compositor says so.
    h.tick(1);
    compositor.sendIdled();
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return wayland->idled(); }));
    h.tick(600);
    ASSERT_TRUE(h.scheduler->idle().idleDate()) << "officially idle after twice the idle seconds";
    EXPECT_EQ(micro->state()->idle(), StateIdle::pausedCountdown);
    const double left = micro->state()->dates()->nextDue.timeIntervalSince(h.now());
    h.tick(60);
    EXPECT_NEAR(micro->state()->dates()->nextDue.timeIntervalSince(h.now()), left, 1e-6) << "the countdown waits";

    // Back at the keyboard: the natural break ends at the next pass.
    compositor.sendResumed();
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return !wayland->idled(); }));
    h.tick(1);
    EXPECT_FALSE(h.scheduler->idle().idleDate());
    EXPECT_EQ(micro->state()->idle(), StateIdle::inactive);
    h.tick(30);
    EXPECT_LT(micro->state()->dates()->nextDue.timeIntervalSince(h.now()), left) << "counting down again";
}

}  // namespace
