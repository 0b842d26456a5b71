#pragma once

#include "platform/Subscription.h"

#include <QString>

#include <functional>

namespace lumivex {

// How long the user has left keyboard and pointer alone, and what the mouse buttons do. The
// scheduler reads it once a second; the desktop answers (on X11 the screen-saver extension and the
// pointer state, on Wayland the desktop's idle monitor, which tells nothing of mouse buttons).
class IdleSource {
public:
    // Which input counts: every input device of the session, or only the physical devices (asked
    // when the session's answer is implausible).
    enum class InputState { combinedSession, hidSystem };
    enum class MouseButton { left, right, other };
    // Events sent to other programs, or to this one.
    enum class MonitorScope { otherApplications, thisApplication };

    virtual ~IdleSource() = default;

    // False when the back end cannot answer here (no display server); the scheduler then counts
    // no idle time from input.
    virtual bool isAvailable() const = 0;
    // The back end's name, for the log line that says which one was picked.
    virtual QString name() const = 0;

    // Seconds since the last input event of any kind.
    virtual double secondsSinceLastInput(InputState state) const = 0;
    // Whether any mouse button is held down now.
    virtual bool anyMouseButtonPressed() const = 0;
    // Seconds since that button was last released; a large number when it never was.
    virtual double secondsSinceMouseUp(MouseButton button) const = 0;

    // Whether this program may watch input events itself; with `prompt` the desktop may ask the user.
    virtual bool isTrustedForInputMonitoring(bool prompt) = 0;
    // Calls `onEvent` on the main thread for every pointer, key, scroll, tablet or gesture event of
    // the scope (never for modifier-only changes). An inactive subscription when the desktop refuses.
    [[nodiscard]] virtual Subscription monitorInputEvents(MonitorScope scope, std::function<void()> onEvent) = 0;
};

}  // namespace lumivex
