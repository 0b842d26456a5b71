// The settings window asked for under a real X11 window manager (run by tests/e2e/settings-window-wm.sh
// only): made every time it is asked for, also after the window manager lost it.
#include "app/AppSettingsWindow.h"
#include "platform/testing/EventLoop.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QApplication>

#include <xcb/xcb.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

// The window as the X server has it, over a connection of the test's own: a window manager's view.
class ServerView {
public:
    ServerView() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~ServerView() { xcb_disconnect(connection_); }
    ServerView(const ServerView&) = delete;
    ServerView& operator=(const ServerView&) = delete;

    bool viewable(WId window) const {
        auto* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, static_cast<xcb_window_t>(window)), nullptr);
        const bool result = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return result;
    }
    // Unmapped by another client, as a window manager drops a window: Qt is not told it is hidden.
    void unmap(WId window) const {
        xcb_unmap_window(connection_, static_cast<xcb_window_t>(window));
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    xcb_connection_t* connection_;
};

TEST(SettingsWindowAsked, isMadeEveryTimeItIsAskedForAlsoOnceTheWindowManagerLostIt) {
    if (qEnvironmentVariableIsEmpty("LUMIVEX_SETTINGS_WINDOW_WM")) GTEST_SKIP() << "run by settings-window-wm.sh under a window manager";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    SettingsFixture f({QStringLiteral("Normal")});
    f.window = new SettingsWindowController(f.services);
    SettingsWindowController& window = *f.window;
    AppSettingsWindow settings;
    settings.setController(&window);
    // In the tray alone: no taskbar entry.
    settings.setTaskbarEntry(false);
    const ServerView server;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        settings.showWindow();
        ASSERT_TRUE(runEventLoopUntil([&] { return server.viewable(window.winId()); }, 20000)) << "not made when asked for";
        // The taskbar entry given and taken away as the tray host goes and comes, the window shown:
        // unmapped and mapped again at once, twice, which i3 often loses (under load also once).
        settings.setTaskbarEntry(true);
        settings.setTaskbarEntry(false);
        // Asked for ("Show Lumivex", a URL and a second start all ask the same): made.
        settings.showWindow();
        EXPECT_TRUE(runEventLoopUntil([&] { return window.isVisible() && server.viewable(window.winId()); }, 20000))
            << "asked for after its taskbar entry changed, the settings window was not made";
        // The window manager lost it (forced here): unmapped on the server, shown for Qt.
        server.unmap(window.winId());
        ASSERT_TRUE(runEventLoopUntil([&] { return !server.viewable(window.winId()); }, 20000));
        ASSERT_TRUE(window.isVisible());
        // Asked for again: made again.
        settings.showWindow();
        EXPECT_TRUE(runEventLoopUntil([&] { return server.viewable(window.winId()); }, 20000))
            << "asked for, the settings window was not made";
        settings.closeWindow();
        ASSERT_TRUE(runEventLoopUntil([&] { return !server.viewable(window.winId()); }, 20000));
    }
}

}  // namespace
}  // namespace lumivex::testkit
