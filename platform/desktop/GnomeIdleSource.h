#pragma once

#include "platform/desktop/DBusIdleSource.h"

namespace lumivex {

// Idle time from GNOME's compositor, which sees all input of the session, Wayland or X11.
class GnomeIdleSource final : public DBusIdleSource {
public:
    GnomeIdleSource(std::shared_ptr<SessionBus> bus, std::shared_ptr<Clock> clock);

    QString name() const override { return QStringLiteral("GNOME's idle monitor"); }

protected:
    std::optional<double> idleSecondsIn(const QVariant& answer, double uptime) const override;
};

}  // namespace lumivex
