#pragma once

#include "platform/ApplicationSource.h"
#include "platform/desktop/EwmhConnection.h"

#include <QHash>

namespace lumivex {

// The front application from the window manager's active window and its process; the running
// ones from this user's processes. Names come from the matching desktop entries. Without an X
// server (Wayland without X11) there is no front application.
class EwmhApplicationSource final : public ApplicationSource {
public:
    explicit EwmhApplicationSource(const QByteArray& displayName = QByteArray());

    std::optional<RunningApplication> frontApplication() const override;
    QList<RunningApplication> runningApplications() const override;

    // The application of a process; none when its executable cannot be read.
    std::optional<RunningApplication> application(qint64 processIdentifier) const;

private:
    std::optional<QString> nameOf(const QString& executable) const;

    mutable EwmhConnection x_;
    // Desktop entries' names by program path and by window class, read once.
    mutable std::optional<QHash<QString, QString>> namesByProgram_;
    mutable QHash<QString, QString> namesByClass_;
};

}  // namespace lumivex
