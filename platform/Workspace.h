#pragma once

#include "platform/Subscription.h"

#include <QString>

#include <functional>
#include <optional>

namespace lumivex {

// A program running in the user's session, as the desktop reports it.
struct RunningApplication {
    QString localizedName;
    // A stable identifier: the desktop entry's name when there is one, else the executable's path.
    // Lumivex's own programs report identifiers that contain "com.zarvo.lumivex".
    QString bundleIdentifier;
    // The program's executable or desktop entry; empty when unknown.
    QString bundlePath;
    qint64 processIdentifier = 0;
    // Windows that come and go without the user switching programs (notification pop-ups, the lock
    // screen): the scheduler leaves its bookkeeping alone for them.
    bool isSystemOverlay = false;

    bool operator==(const RunningApplication&) const = default;
};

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
