#pragma once

#include "platform/ReducedMotion.h"

#include <QDBusConnection>

namespace lumivex {

// Reduced motion as the desktop's settings portal tells it: GNOME's "enable-animations" switched
// off means reduce. Off when the portal does not answer (no portal, another desktop).
class PortalReducedMotion final : public ReducedMotion {
public:
    static constexpr int callTimeoutMs = 300;

    explicit PortalReducedMotion(QDBusConnection connection = QDBusConnection::sessionBus())
        : connection_(std::move(connection)) {}

    // Asked afresh each time: the user may switch animations at any moment.
    bool shouldReduceMotion() const override;

private:
    QDBusConnection connection_;
};

}  // namespace lumivex
