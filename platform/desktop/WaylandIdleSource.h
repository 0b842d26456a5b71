#pragma once

#include "platform/IdleSource.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace lumivex {

class Clock;

// Idle time from the compositor's idle protocol, on a Wayland connection of our own: the standard
// ext-idle-notify-v1, or KWin's older org_kde_kwin_idle. The compositor tells when no input came
// for a timeout ("idled") and when input came again ("resumed"); the idle time is worked out from
// those events and the clock. The connection's socket is watched by the event loop, so nothing is
// polled: while the user is away, or typing without a pause, the program is not woken at all.
//
// One notification of one second is enough for every threshold the scheduler compares with (its
// own are whole seconds, the smallest a few seconds), and gives the idle time to the second.
class WaylandIdleSource final : public IdleSource {
public:
    enum class Protocol { none, extIdleNotify, kdeIdle };
    struct Options {
        // The compositor's socket; $WAYLAND_DISPLAY when empty.
        QByteArray display;
        // Which protocol to bind; with `none`, the standard one where offered, else KWin's.
        // Tests choose, to check each against a compositor that offers both.
        Protocol only = Protocol::none;
    };

    explicit WaylandIdleSource(std::shared_ptr<Clock> clock);
    WaylandIdleSource(std::shared_ptr<Clock> clock, const Options& options);
    ~WaylandIdleSource() override;
    WaylandIdleSource(const WaylandIdleSource&) = delete;
    WaylandIdleSource& operator=(const WaylandIdleSource&) = delete;

    // Whether the compositor offered an idle protocol and a seat when the back end was made.
    bool isAvailable() const override;
    QString name() const override;
    double secondsSinceLastInput(InputState state) const override;
    bool anyMouseButtonPressed() const override { return false; }
    double secondsSinceMouseUp(MouseButton button) const override;
    // Other programs' input cannot be watched on Wayland; the scheduler reads the idle time instead.
    bool isTrustedForInputMonitoring(bool prompt) override;
    Subscription monitorInputEvents(MonitorScope scope, std::function<void()> onEvent) override;

    Protocol protocol() const;
    // Whether the compositor has said the user is idle, and not yet that input came again.
    bool idled() const;

    static constexpr int notificationTimeoutMs = 1000;

    struct Connection;

private:
    std::unique_ptr<Connection> connection_;
};

}  // namespace lumivex
