// The real X11 idle source and workspace, on a private X server and a private message bus.
#include "platform/desktop/LinuxWorkspace.h"
#include "platform/desktop/SessionBus.h"
#include "platform/desktop/X11IdleSource.h"
#include "platform/desktop/e2e/FakeSessionServices.h"

#include "platform/testing/EventLoop.h"
#include "platform/testing/FakeWindowManager.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/VirtualDisplay.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/VirtualClock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace lumivex {
namespace {

using testkit::runEventLoopUntil;

// ---- Idle time ----

TEST(X11IdleSourceTest, IdleTimeAdvancesAndInputResetsIt) {
    // The idle counter is the X server's and runs in real time, so the test waits for it. Button
    // releases are timed on the virtual clock instead.
    testkit::VirtualDisplay x;
    const QByteArray display = x.display();
    if (display.isEmpty()) GTEST_SKIP() << x.failure().toStdString();
    auto clock = std::make_shared<testkit::VirtualClock>(Date(0));
    X11IdleSource idle(clock, display);
    ASSERT_TRUE(idle.isAvailable());
    // The counter has to pass 0.3 first; otherwise the reading below 0.3 after the motion would
    // not prove that it started again.
    ASSERT_TRUE(runEventLoopUntil([&] { return idle.secondsSinceLastInput(IdleSource::InputState::combinedSession) >= 0.3; }));

    // A second connection plays the user. Xlib buffers requests, so each fake event needs the
    // XFlush that follows it.
    Display* input = XOpenDisplay(display.constData());
    ASSERT_TRUE(input);
    XTestFakeRelativeMotionEvent(input, 5, 5, CurrentTime);
    XFlush(input);
    EXPECT_TRUE(runEventLoopUntil([&] { return idle.secondsSinceLastInput(IdleSource::InputState::hidSystem) < 0.3; }));

    // A button held, then let go: the release is timed on the given clock.
    EXPECT_FALSE(idle.anyMouseButtonPressed());
    EXPECT_GT(idle.secondsSinceMouseUp(IdleSource::MouseButton::left), 1.0e6) << "never released yet";
    XTestFakeButtonEvent(input, 1, True, CurrentTime);
    XFlush(input);
    // The press has to be seen before the release is sent: readButtons() finds a release only by
    // comparing with the mask of its previous call. If both happened between two calls, no release
    // would be recorded.
    EXPECT_TRUE(runEventLoopUntil([&] { return idle.anyMouseButtonPressed(); }));
    XTestFakeButtonEvent(input, 1, False, CurrentTime);
    XFlush(input);
    EXPECT_TRUE(runEventLoopUntil([&] { return !idle.anyMouseButtonPressed(); }));
    clock->advance(3);
    // The release was stamped with the clock's uptime inside the loop above, so exactly 3 is
    // expected, however much real time the loop took.
    EXPECT_EQ(idle.secondsSinceMouseUp(IdleSource::MouseButton::left), 3);
    EXPECT_GT(idle.secondsSinceMouseUp(IdleSource::MouseButton::right), 1.0e6);

    // Other programs' input reaches the monitor as "something happened".
    int events = 0;
    // Declared after `idle` and `events` so that it is destroyed before them: its watch reads the
    // one and its callback counts in the other.
    Subscription monitor = idle.monitorInputEvents(IdleSource::MonitorScope::otherApplications, [&] { ++events; });
    // Lets the counter grow before the motion. A reset right after the start could hide in the
    // watch's 0.1 s of slack: from a last reading of 0.05, a look 0.9 s later finds 0.9, and 0.9 +
    // 0.1 is not below 0.05 + 0.9.
    testkit::runEventLoopFor(1200);
    XTestFakeRelativeMotionEvent(input, -5, -5, CurrentTime);
    XFlush(input);
    EXPECT_TRUE(runEventLoopUntil([&] { return events > 0; }));
    XCloseDisplay(input);
}

TEST(X11IdleSourceTest, WithoutADisplayThereIsNoIdleSource) {
    // In place before the source is made, because the constructor writes the line counted at the
    // end. Exactly one match shows that the queries in between add no more.
    testkit::LogCapture logs;
    X11IdleSource idle(std::make_shared<testkit::VirtualClock>(Date(0)), ":9876");
    EXPECT_FALSE(idle.isAvailable());
    EXPECT_EQ(idle.secondsSinceLastInput(IdleSource::InputState::combinedSession), 0);
    EXPECT_FALSE(idle.anyMouseButtonPressed());
    EXPECT_EQ(logs.lines().filter("screen saver extension not available (no X display)").size(), 1);
}

// ---- The program in front ----

class ActiveWindowTest : public ::testing::Test, protected testkit::FakeWindowManager {
protected:
    void SetUp() override {
        display = x.display();
        // A skip in SetUp() also keeps the test body from running, so the tests need no check of
        // their own for a missing X server.
        if (display.isEmpty()) GTEST_SKIP() << x.failure().toStdString();
        connectTo(display);
    }
    xcb_window_t window(quint32 pid) { return FakeWindowManager::window(0, 0, 10, 10, pid); }

    testkit::VirtualDisplay x;
    QByteArray display;
};

TEST_F(ActiveWindowTest, ActivationsFollowTheWindowManagersActiveWindow) {
    LinuxWorkspace::Options options;
    options.display = display;
    LinuxWorkspace workspace(options);
    ASSERT_TRUE(workspace.followsActiveWindow());
    std::vector<Workspace::Event> events;
    Subscription observer = workspace.observe([&](const Workspace::Event& event) { events.push_back(event); });

    // The windows carry the test's own process ID, so the program they lead to is known and its
    // path can be compared with Qt's.
    const auto ours = static_cast<quint32>(QCoreApplication::applicationPid());
    const xcb_window_t first = window(ours);
    const xcb_window_t second = window(ours);
    set(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {first});
    ASSERT_TRUE(runEventLoopUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0].kind, Workspace::EventKind::didActivateApplication);
    ASSERT_TRUE(events[0].application);
    EXPECT_EQ(events[0].application->processIdentifier, ours);
    // Compared in canonical form, since the test may have been started through a symbolic link.
    EXPECT_EQ(events[0].application->bundlePath, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(workspace.frontmostApplication(), events[0].application);

    // Another window of the same program is no switch; no active window is.
    set(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {second});
    set(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {0});
    ASSERT_TRUE(runEventLoopUntil([&] { return events.size() >= 2; }));
    // The wait ends at two events, and this and the next check tell which two. Had the second
    // window counted as a switch, events[1] would hold a program.
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[1].application);

    // Bringing a program forward asks the window manager for its topmost window.
    const quint32 substructure = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    // Selecting this mask on the root window puts the test in the window manager's place, so the
    // request for activation arrives on its connection.
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &substructure);
    set(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {first, second});
    RunningApplication program;
    program.processIdentifier = ours;
    EXPECT_TRUE(workspace.activateApplication(program));
    xcb_generic_event_t* event = nullptr;
    // The condition stores the event it takes off the queue; it belongs to the test from then on
    // and is freed below.
    ASSERT_TRUE(runEventLoopUntil([&] { return (event = xcb_poll_for_event(connection)) != nullptr; }));
    // The top bit of the type marks an event sent by another client and is masked off before the
    // comparison.
    ASSERT_EQ(event->response_type & 0x7f, XCB_CLIENT_MESSAGE);
    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
    // _NET_CLIENT_LIST_STACKING runs from bottom to top, so with {first, second} the topmost
    // window is the second.
    EXPECT_EQ(message->window, second);
    EXPECT_EQ(message->type, atom("_NET_ACTIVE_WINDOW"));
    free(event);
    // No window in the list belongs to process 1, so there is nothing to bring forward.
    program.processIdentifier = 1;
    EXPECT_FALSE(workspace.activateApplication(program));
}

// ---- Sleep and the screen saver ----

class BusTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address().isEmpty()) GTEST_SKIP() << bus.failure().toStdString();
    }
    // Qt keeps named connections for the whole process and hands out the existing one when a name
    // is used again. Both tests use "system", so without this the later one could get a connection
    // to the earlier test's bus.
    void TearDown() override {
        for (const QString& name : names) QDBusConnection::disconnectFromBus(name);
    }
    QDBusConnection connect(const QString& name) {
        names.append(name);
        return QDBusConnection::connectToBus(bus.address(), name);
    }

    testkit::PrivateBus bus;
    QStringList names;
};

TEST_F(BusTest, SleepHoldsADelayLockAndTheScreenSaverIsFollowed) {
    // The fakes speak from a connection of their own, so calls and signals really cross the bus.
    // Objects are registered before the service names, so whoever sees a name appear finds its
    // object there.
    QDBusConnection services = connect(QStringLiteral("services"));
    FakeLogind logind;
    FakeScreenSaver saver;
    ASSERT_TRUE(services.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(services.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(services.registerService(QStringLiteral("org.freedesktop.login1")));
    ASSERT_TRUE(services.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

    LinuxWorkspace::Options options;
    // Nothing is expected to listen on this display, which leaves only the bus side of the
    // workspace at work.
    options.display = ":9876";
    // One private bus stands for both the system and the session bus, through separate
    // connections.
    options.systemBus = connect(QStringLiteral("system"));
    options.sessionBus = std::make_shared<SessionBus>(bus.address());
    options.sessionBus->start();
    LinuxWorkspace workspace(options);
    ASSERT_TRUE(runEventLoopUntil([&] { return workspace.followsSleep() && workspace.followsScreenSaver(); }));
    std::vector<Workspace::EventKind> events;
    // Recorded inside the handler because the lock is already gone when the wait for its release
    // returns.
    bool lockHeldWhileSaving = false;
    Subscription observer = workspace.observe([&](const Workspace::Event& event) {
        events.push_back(event.kind);
        if (event.kind == Workspace::EventKind::willSleep) lockHeldWhileSaving = workspace.holdsSleepLock();
    });
    ASSERT_TRUE(runEventLoopUntil([&] { return workspace.holdsSleepLock(); }));
    EXPECT_EQ(logind.inhibits(), 1);

    emit logind.PrepareForSleep(true);
    ASSERT_TRUE(runEventLoopUntil([&] { return logind.releasedLocks() == 1; }));
    EXPECT_TRUE(lockHeldWhileSaving) << "the handlers run before the lock goes";
    emit logind.PrepareForSleep(false);
    // A lock serves for one sleep only: after waking, the workspace has to take a second one to be
    // able to delay the next.
    ASSERT_TRUE(runEventLoopUntil([&] { return logind.inhibits() == 2 && workspace.holdsSleepLock(); }));

    // Both changes are sent without a pause, so the comparison below also shows that neither is
    // lost nor swapped. Comparing the whole list catches extra events as well.
    saver.setActive(true);
    saver.setActive(false);
    ASSERT_TRUE(runEventLoopUntil([&] { return events.size() >= 4; }));
    EXPECT_EQ(events, (std::vector<Workspace::EventKind>{Workspace::EventKind::willSleep, Workspace::EventKind::didWake,
                                                         Workspace::EventKind::screenSaverDidStart,
                                                         Workspace::EventKind::screenSaverDidStop}));
}

TEST_F(BusTest, MissingServicesAreLoggedOnceAndReportNothing) {
    testkit::LogCapture logs;
    LinuxWorkspace::Options options;
    options.display = ":9876";
    options.systemBus = connect(QStringLiteral("system"));
    options.sessionBus = std::make_shared<SessionBus>(bus.address());
    options.sessionBus->start();
    LinuxWorkspace workspace(options);
    // Both services are found missing only while the event loop runs, so the state is checked once
    // both lines have been logged.
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return logs.contains("no screen saver service") && logs.contains("logind is not available"); }));
    EXPECT_FALSE(workspace.followsSleep());
    EXPECT_FALSE(workspace.followsScreenSaver());
    EXPECT_FALSE(workspace.followsActiveWindow());
    // Empty because the display cannot be opened either, so there is no active window to derive a
    // program from.
    EXPECT_FALSE(workspace.frontmostApplication());
    EXPECT_EQ(logs.lines().filter("logind is not available").size(), 1);
    EXPECT_EQ(logs.lines().filter("no screen saver service").size(), 1);
}

}  // namespace
}  // namespace lumivex
