/*
 * Runs the Wayland idle source against a fake compositor and a clock moved by hand, so idle
 * seconds can be checked as exact numbers. The fixture tests send a compositor event, run the
 * event loop until the source's idled state changes, then advance the clock and read the count.
 * The last test hands such a compositor to the factory to see when this source is chosen.
 */
#include "platform/desktop/IdleSources.h"
#include "platform/desktop/WaylandIdleSource.h"
#include "platform/desktop/testing/FakeIdleCompositor.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::runEventLoopUntil;
using Combined = IdleSource::InputState;

class WaylandIdleSourceTest : public ::testing::Test {
protected:
    // A skip here keeps the test body from running, so connect() is not called with an empty
    // socket name.
    void SetUp() override {
        if (compositor.socketName().isEmpty()) GTEST_SKIP() << "the compositor stand-in could not open its socket";
    }
    std::unique_ptr<WaylandIdleSource> connect() {
        return std::make_unique<WaylandIdleSource>(clock, WaylandIdleSource::Options{compositor.socketName(), {}});
    }
    double idleSeconds(const WaylandIdleSource& source) { return source.secondsSinceLastInput(Combined::combinedSession); }

    // Outlives the sources under test: they are locals of the test bodies and go before the
    // fixture's members.
    testkit::FakeIdleCompositor compositor;
    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>();
};

TEST_F(WaylandIdleSourceTest, CountsFromTheIdledEventAndStartsAgainWhenInputComes) {
    const auto source = connect();
    ASSERT_TRUE(source->isAvailable());
    EXPECT_EQ(source->protocol(), WaylandIdleSource::Protocol::extIdleNotify);
    EXPECT_EQ(source->name(), QStringLiteral("the Wayland idle protocol"));
    EXPECT_EQ(compositor.timeouts(), std::vector<std::uint32_t>{1000}) << "one notification of one second";

    // 40 seconds pass on the clock, yet without an event the count stays 0 rather than growing
    // from the connection.
    clock->advance(40);
    EXPECT_EQ(idleSeconds(*source), 0) << "no idled event yet: the user counts as active";

    compositor.sendIdled();
    ASSERT_TRUE(runEventLoopUntil([&] { return source->idled(); }));
    // The last input came a timeout before the event.
    EXPECT_DOUBLE_EQ(idleSeconds(*source), 1.0);
    // 299 seconds since the event plus the one second timeout before it make 300.
    clock->advance(299);
    EXPECT_DOUBLE_EQ(idleSeconds(*source), 300.0) << "the count follows the clock with no event of its own";
    compositor.sendIdled();
    // A repeated event changes nothing that could be waited for, so the loop runs a fixed time to
    // let it arrive. A restarted count would read 1.0 here.
    testkit::runEventLoopFor(50);
    EXPECT_DOUBLE_EQ(idleSeconds(*source), 300.0) << "a repeated idled event does not start the count again";

    compositor.sendResumed();
    ASSERT_TRUE(runEventLoopUntil([&] { return !source->idled(); }));
    EXPECT_EQ(idleSeconds(*source), 0);
    clock->advance(10);
    EXPECT_EQ(idleSeconds(*source), 0);
}

TEST_F(WaylandIdleSourceTest, ACompositorThatGoesAwayLeavesTheUserActiveAndIsLoggedOnce) {
    const auto source = connect();
    compositor.sendIdled();
    // Idle has to be reached first, or the wait for !idled() below would pass before the
    // disconnection was noticed.
    ASSERT_TRUE(runEventLoopUntil([&] { return source->idled(); }));
    testkit::LogCapture log;
    compositor.disconnectClients();
    ASSERT_TRUE(runEventLoopUntil([&] { return !source->idled(); }));
    // Had the idle state outlived the connection, the count would now be at least 60.
    clock->advance(60);
    EXPECT_EQ(idleSeconds(*source), 0);
    // Gives a second log line the time to appear before the lines are counted.
    testkit::runEventLoopFor(100);
    EXPECT_EQ(log.lines().filter(QStringLiteral("Wayland compositor closed the connection")).size(), 1)
        << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST(WaylandIdleSourceFactoryTest, ComesAfterGnomesMonitorAndBeforeTheScreenSaverOnWayland) {
    testkit::FakeIdleCompositor compositor;
    if (compositor.socketName().isEmpty()) GTEST_SKIP() << "the compositor stand-in could not open its socket";
    const auto clock = std::make_shared<testkit::VirtualClock>();
    struct Case {
        const char* what;
        bool wayland;
        QByteArray display;
        QString chosen;
    };
    // The last case has a compositor that would answer, so its "none" can only come from
    // waylandSession being false.
    const Case cases[] = {
        {"a Wayland desktop with the idle protocol", true, compositor.socketName(), QStringLiteral("the Wayland idle protocol")},
        {"no compositor at that socket", true, QByteArrayLiteral("lumivex-no-such-compositor"), QStringLiteral("none")},
        {"an X11 session never asks the compositor", false, compositor.socketName(), QStringLiteral("none")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::LogCapture log;
        IdleSources::Options options;
        options.waylandSession = c.wayland;
        // No session bus: neither GNOME's monitor nor the screen saver answers.
        options.sessionBus = nullptr;
        // No server has this name, so an X11 idle source cannot be chosen in place of the expected
        // one.
        options.x11Display = QByteArrayLiteral(":lumivex-no-such-display");
        options.waylandDisplay = c.display;
        const auto source = IdleSources::make(clock, options);
        EXPECT_EQ(source->name(), c.chosen);
        if (c.chosen != QStringLiteral("none")) {
            EXPECT_TRUE(log.contains(QStringLiteral("Idle time: from ") + c.chosen));
        }
    }
}

}  // namespace
}  // namespace lumivex
