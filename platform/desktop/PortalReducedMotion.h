#pragma once

#include "platform/ReducedMotion.h"

#include <QObject>

#include <memory>

namespace lumivex {

class SessionBus;

// Reduced motion as the desktop's settings portal tells it: GNOME's "enable-animations" switched
// off means reduce. Off when the portal does not answer (no portal, another desktop).
// The user may switch animations at any moment: each question gives the last answer and asks again
// without waiting, so the answer follows within one question.
class PortalReducedMotion final : public QObject, public ReducedMotion {
public:
    static constexpr int callTimeoutMs = 2000;

    explicit PortalReducedMotion(std::shared_ptr<SessionBus> bus);

    bool shouldReduceMotion() const override;

private:
    void ask() const;

    std::shared_ptr<SessionBus> bus_;
    mutable bool reduce_ = false;
    mutable bool asking_ = false;
};

}  // namespace lumivex
