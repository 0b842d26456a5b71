#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace lumivex {

// Whether the desktop session is a Wayland one: the compositor's socket is named, or the login
// manager says so. XWayland's DISPLAY may be set too, but what comes through it (the X idle
// counter, the pointer, window placement) sees only X11 windows. Header-only, so that both
// programs can ask without linking the desktop back ends.
inline bool isWaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland");
}

// The Qt platform for windows that must cover every screen, each with its own panels placed on it:
// "xcb" on a Wayland session that has XWayland, since a Wayland client may not place its windows
// (Qt's Wayland platform leaves the panels wherever the compositor puts them, under the full-screen
// windows on some), while the window manager keeps an X11 client's full-screen and above hints.
// Empty otherwise, and when QT_QPA_PLATFORM names a platform other than Wayland.
inline QByteArray platformForCoveringWindows() {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (!chosen.isEmpty() && !chosen.startsWith("wayland")) return {};
    if (!isWaylandSession() || qEnvironmentVariableIsEmpty("DISPLAY")) return {};
    return QByteArrayLiteral("xcb");
}

}  // namespace lumivex
