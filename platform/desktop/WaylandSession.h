#pragma once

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

}  // namespace lumivex
