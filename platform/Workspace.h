#pragma once

#include "platform/RunningApplication.h"
#include "platform/Subscription.h"

#include <QString>

#include <functional>
#include <optional>

namespace lumivex {

// What happens in the user's session around the scheduler: which program is in front, sleep and
// wake, screens going dark, the screen saver. Linux: EWMH active window, logind PrepareForSleep
// (the will-sleep handlers run while a delay lock is held), org.freedesktop.ScreenSaver.
class Workspace {
public:
    enum class EventKind {
        didActivateApplication,  // `application` is the program now in front (none when unknown)
        willSleep,               // handlers run before the machine sleeps
        didWake,
        screensDidSleep,
        screensDidWake,
        screenSaverDidStart,
        screenSaverDidStop,
    };
    struct Event {
        EventKind kind;
        std::optional<RunningApplication> application;
        // Printed in log lines, like a notification's description.
        QString description;
    };
    using Handler = std::function<void(const Event&)>;

    virtual ~Workspace() = default;

    // The program whose window is active now; none when the desktop cannot tell.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // Brings the program's window to the front; false when the desktop cannot.
    virtual bool activateApplication(const RunningApplication& application) {
        (void)application;
        return false;
    }
    // Handlers run on the main thread, in the order of the events. Stays while the subscription lives.
    [[nodiscard]] virtual Subscription observe(Handler handler) = 0;
};

}  // namespace lumivex
