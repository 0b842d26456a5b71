#pragma once

#include <QString>

#include <optional>

namespace lumivex {

// A program running in the user's session, as the desktop reports it. The workspace events fill
// the identifying texts; the rules' application source fills the executable.
struct RunningApplication {
    // The desktop entry's name; empty when unknown.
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
    // The executable's absolute path, by which rules name an application; none when unknown.
    std::optional<QString> executablePath;

    bool operator==(const RunningApplication&) const = default;
};

}  // namespace lumivex
