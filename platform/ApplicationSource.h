#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lumivex {

// An application that runs now. On Linux an application is named by its executable's absolute path.
struct RunningApplication {
    qint64 processIdentifier = 0;
    std::optional<QString> executablePath;
    // From the matching desktop entry; none when no entry names the executable.
    std::optional<QString> localizedName;

    bool operator==(const RunningApplication&) const = default;
};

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
