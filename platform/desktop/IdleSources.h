#pragma once

#include "platform/IdleSource.h"
#include "platform/desktop/WaylandSession.h"

#include <QByteArray>
#include <QDBusConnection>

#include <memory>

namespace lumivex {
class Clock;
}

namespace lumivex::IdleSources {

struct Options {
    bool waylandSession = isWaylandSession();
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
    // The X display; $DISPLAY when empty.
    QByteArray x11Display;
    // The Wayland compositor's socket; $WAYLAND_DISPLAY when empty.
    QByteArray waylandDisplay;
};

// The first idle back end that answers, said in the log. On a Wayland session: GNOME's idle
// monitor, then the compositor's idle protocol (KDE Plasma, wlroots desktops), then the screen
// saver service; never the X server, whose counter there misses all input to Wayland windows. On an X11 session the X server comes first. With none, one that is
// not available: the scheduler then detects no idle time.
std::shared_ptr<IdleSource> make(std::shared_ptr<Clock> clock, const Options& options = Options());

}  // namespace lumivex::IdleSources
