/*
 * Checks the X11 sources for applications, windows and screen power against a virtual X server.
 * The test writes the window manager's properties through its own connection, and the sources,
 * given the same display name, report what the server then holds. Power levels are forced over a
 * separate Xlib connection. The last test takes the display away and expects empty answers.
 */
#include "platform/desktop/EwmhApplicationSource.h"
#include "platform/desktop/DpmsScreenState.h"
#include "platform/desktop/EwmhWindowList.h"
#include "platform/testing/FakeWindowManager.h"
#include "platform/testing/VirtualDisplay.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

#include <unistd.h>

namespace lumivex {
namespace {


// The test plays the window manager by writing the EWMH properties.
class EwmhSourcesTest : public ::testing::Test, protected testkit::FakeWindowManager {
protected:
    void SetUp() override {
        if (x.display().isEmpty()) GTEST_SKIP() << x.failure().toStdString();
        // A failed assertion in SetUp() also keeps the test body from running, so the tests can
        // count on a connection.
        ASSERT_TRUE(connectTo(x.display()));
    }
    xcb_window_t mappedWindow(int x0, int y0, int width, int height, quint32 pid) {
        return map(window(x0, y0, width, height, pid));
    }

    testkit::VirtualDisplay x{QStringLiteral("1280x800x24")};
};

TEST_F(EwmhSourcesTest, FrontApplicationAndWindowsComeFromTheWindowManagersProperties) {
    // Both are made before any property is written and asked again later, so an answer fixed at
    // construction would fail the test.
    EwmhApplicationSource applications(x.display());
    EwmhWindowList windows(x.display());
    EXPECT_FALSE(applications.frontApplication()) << "no active window yet";
    EXPECT_FALSE(windows.onScreenWindows()) << "no window manager list yet";

    // The test's own process id belongs to a live process whose executable can be compared with
    // /proc/self/exe.
    const quint32 pid = static_cast<quint32>(::getpid());
    const xcb_window_t main = mappedWindow(0, 0, 1280, 800, pid);
    const xcb_window_t minimized = mappedWindow(10, 10, 100, 100, pid);
    set(minimized, "_NET_WM_STATE", XCB_ATOM_ATOM, {atom("_NET_WM_STATE_HIDDEN")});
    const xcb_window_t panel = mappedWindow(0, 0, 1280, 24, 1);
    set(panel, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {atom("_NET_WM_WINDOW_TYPE_DOCK")});
    // Created without mappedWindow(), which would map it. Its id still goes into the client list
    // below, as does 0x7fffff, an id no window here was created with.
    const xcb_window_t unmapped = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, unmapped, root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    set(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {main, minimized, panel, unmapped, 0x7fffff});
    set(root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {main});

    const auto front = applications.frontApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->processIdentifier, pid);
    EXPECT_EQ(front->executablePath, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());

    const auto list = windows.onScreenWindows();
    ASSERT_TRUE(list);
    // Of the five ids listed, main and panel remain, in the order the property gave them.
    ASSERT_EQ(list->size(), 2) << "the minimized and unmapped windows and the vanished one are left out";
    EXPECT_EQ((*list)[0].processIdentifier, pid);
    EXPECT_EQ((*list)[0].bounds, QRectF(0, 0, 1280, 800));
    EXPECT_FALSE((*list)[0].layer);
    EXPECT_EQ((*list)[1].layer, EwmhWindowList::panelLayer);

    // Other processes may be listed too, so only the presence of this one is checked.
    bool found = false;
    for (const auto& running : applications.runningApplications()) found = found || running.processIdentifier == pid;
    EXPECT_TRUE(found);
}

TEST_F(EwmhSourcesTest, ScreensAsleepFollowTheServersPowerManagement) {
    DpmsScreenState state(x.display());
    if (!state.isAvailable()) GTEST_SKIP() << "this X server has no power management";
    Display* display = XOpenDisplay(x.display().constData());
    ASSERT_TRUE(display);
    DPMSEnable(display);
    DPMSForceLevel(display, DPMSModeOn);
    // XSync returns once the server has handled the requests. Without it they could still sit in
    // this connection's buffer when the state is read.
    XSync(display, False);
    EXPECT_FALSE(state.screensAreOff());
    DPMSForceLevel(display, DPMSModeOff);
    XSync(display, False);
    EXPECT_TRUE(state.screensAreOff());
    // The level forced last was off, so this shows that disabled power management counts as
    // screens on.
    DPMSDisable(display);
    XSync(display, False);
    EXPECT_FALSE(state.screensAreOff()) << "power management switched off";
    XCloseDisplay(display);
}

TEST(EwmhWithoutServerTest, NoDisplayMeansNoFrontApplicationAndNoWindowList) {
    // The sources below get no display name, and the variable is cleared so that they cannot fall
    // back on the desktop running the tests.
    qunsetenv("DISPLAY");
    EXPECT_FALSE(EwmhApplicationSource().frontApplication());
    EXPECT_FALSE(EwmhWindowList().onScreenWindows());
    EXPECT_FALSE(DpmsScreenState().isAvailable());
    EXPECT_FALSE(DpmsScreenState().screensAreOff());
}

}  // namespace
}  // namespace lumivex
