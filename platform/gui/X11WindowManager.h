#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>
#include <qwindowdefs.h>

#include <functional>
#include <optional>

namespace lumivex {

// What an X11 window manager does with the windows of this program: which workspace it shows,
// whether it hid (minimised) a window, and the requests it takes from a pager. All of it does
// nothing off the X11 (xcb) platform.
namespace X11WindowManager {

bool isAvailable();
// The workspace shown (_NET_CURRENT_DESKTOP); none where no window manager says.
std::optional<quint32> currentWorkspace();
// Whether the window manager keeps the window hidden: WM_STATE Iconic or _NET_WM_STATE_HIDDEN.
bool isHidden(WId window);
// Whether the X server holds the window unmapped (false off X11).
bool isUnmapped(WId window);
// Whether no window manager holds the window: its WM_STATE withdrawn or gone. True off X11 and
// where no window manager runs.
bool isWithdrawn(WId window);
// Asks the window manager to activate the window as a pager asks, which window managers grant
// also while another program has the focus (they refuse a program that asks for itself).
void activate(WId window);
// Asks the window manager to put the window on the workspace it shows, unless it is there already
// or on every workspace. For a window asked to come forward: raised on a workspace nobody looks
// at, it is not seen.
void moveToCurrentWorkspace(WId window);
// The root's child that holds the window: the window manager's frame of it, or the window itself.
// That is what the X server stacks.
WId frameHolding(WId window);

}  // namespace X11WindowManager

// Calls `changed` (on the main thread, from the event loop) whenever the window manager shows
// another workspace, or changes the state of a window of this program (WM_STATE, _NET_WM_STATE,
// _NET_WM_DESKTOP). Lives as long as it is wanted; does nothing off X11.
class X11WindowManagerWatch final : public QAbstractNativeEventFilter {
public:
    explicit X11WindowManagerWatch(std::function<void()> changed);
    ~X11WindowManagerWatch() override;
    X11WindowManagerWatch(const X11WindowManagerWatch&) = delete;
    X11WindowManagerWatch& operator=(const X11WindowManagerWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> changed_;
    quint32 workspaceAtom_ = 0;
    quint32 watched_[3] = {0, 0, 0};
    bool installed_ = false;
};

// Calls `changed` (from the event loop) whenever the X server reports a change of its monitors
// (RandR), also one that changes nothing: some window managers re-place windows on any such report.
// Does nothing off X11 or without RandR.
class X11ScreenChangeWatch final : public QAbstractNativeEventFilter {
public:
    explicit X11ScreenChangeWatch(std::function<void()> changed);
    ~X11ScreenChangeWatch() override;
    X11ScreenChangeWatch(const X11ScreenChangeWatch&) = delete;
    X11ScreenChangeWatch& operator=(const X11ScreenChangeWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> changed_;
    quint8 firstEvent_ = 0;
    bool installed_ = false;
};

}  // namespace lumivex
