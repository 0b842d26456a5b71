#pragma once

#include "platform/IdleSource.h"
#include "platform/desktop/WaylandSession.h"

#include <QByteArray>

#include <memory>

namespace lumivex {
class Clock;
class SessionBus;
}

namespace lumivex::IdleSources {

struct Options {
    bool waylandSession = isWaylandSession();
    // The program's session bus; the desktop services on it are not asked without one.
    std::shared_ptr<SessionBus> sessionBus;
    // The X display; $DISPLAY when empty.
    QByteArray x11Display;
    // The Wayland compositor's socket; $WAYLAND_DISPLAY when empty.
    QByteArray waylandDisplay;
};

// The first idle back end that answers, said in the log. A service on the session bus answers later,
// without a wait of the caller's: until the choice is made, the user counts as active. On a Wayland session: GNOME's idle
// monitor, then the compositor's idle protocol (KDE Plasma, wlroots desktops), then the screen
// saver service; never the X server, whose counter there misses all input to Wayland windows. On an X11 session the X server comes first. With none, one that is
// not available: the scheduler then detects no idle time.
std::shared_ptr<IdleSource> make(std::shared_ptr<Clock> clock, const Options& options = Options());

// The back end that `source` (made above) follows: itself, or the one chosen since; null while
// none is chosen yet.
std::shared_ptr<IdleSource> backEnd(const std::shared_ptr<IdleSource>& source);

}  // namespace lumivex::IdleSources
