/*
 * Names the idle monitor's method for the base class, which does the calling and keeps the
 * answers, and converts each answer to seconds.
 */
#include "platform/desktop/GnomeIdleSource.h"

#include <QVariant>

namespace lumivex {

GnomeIdleSource::GnomeIdleSource(std::shared_ptr<SessionBus> bus, std::shared_ptr<Clock> clock)
    : DBusIdleSource(std::move(bus),
                     {QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                      QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime")},
                     std::move(clock)) {
    probe();
}

std::optional<double> GnomeIdleSource::idleSecondsIn(const QVariant& answer, double) const {
    // Milliseconds.
    const auto milliseconds = count(answer);
    if (!milliseconds) return std::nullopt;
    // Dividing by a floating-point number keeps the fraction: 2500 becomes 2.5 seconds.
    return *milliseconds / 1000.0;
}

}  // namespace lumivex
