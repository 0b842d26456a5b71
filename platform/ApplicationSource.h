#pragma once

#include "platform/RunningApplication.h"

#include <QList>

#include <optional>

namespace lumivex {

// Which applications run, and which one is in front.
class ApplicationSource {
public:
    virtual ~ApplicationSource() = default;
    // The application of the active window; none without one (and always on a display server
    // that does not tell, such as Wayland without X11).
    virtual std::optional<RunningApplication> frontApplication() const = 0;
    // Every application of this user, background ones included.
    virtual QList<RunningApplication> runningApplications() const = 0;
};

}  // namespace lumivex
