#pragma once

#include "platform/IdleSource.h"
#include "platform/testing/VirtualClock.h"

#include <functional>
#include <map>
#include <memory>

namespace lumivex::testkit {

// Idle time the test scripts: input "happens" when the test says so, and the idle seconds are read
// off the virtual clock from then on, so they grow as the test advances time.
class FakeIdleSource final : public IdleSource {
public:
    explicit FakeIdleSource(std::shared_ptr<VirtualClock> clock) : clock_(std::move(clock)) { input(); }

    bool isAvailable() const override { return available_; }
    QString name() const override { return QStringLiteral("fake"); }

    double secondsSinceLastInput(InputState state) const override {
        if (state == InputState::combinedSession && sessionOverride_) return *sessionOverride_;
        return clock_->uptime() - lastInputUptime_;
    }
    bool anyMouseButtonPressed() const override { return pressed_; }
    double secondsSinceMouseUp(MouseButton) const override { return clock_->uptime() - lastMouseUpUptime_; }

    bool isTrustedForInputMonitoring(bool prompt) override {
        trustPrompts_ += prompt ? 1 : 0;
        return trusted_;
    }
    Subscription monitorInputEvents(MonitorScope scope, std::function<void()> onEvent) override {
        if (refuseMonitors_) return {};
        monitors_[scope] = std::move(onEvent);
        return Subscription([this, scope] { monitors_.erase(scope); });
    }

    // ---- Script ----
    // The user touches a key now: idle time starts again from 0 and the monitors see an event.
    void input() {
        lastInputUptime_ = clock_->uptime();
        for (auto& [scope, handler] : monitors_) handler();
    }
    // The user has been idle for this long, as of now.
    void setIdleSeconds(double seconds) { lastInputUptime_ = clock_->uptime() - seconds; }
    // An answer of the session state that does not follow the clock (an implausible one, say).
    void overrideSessionAnswer(std::optional<double> seconds) { sessionOverride_ = seconds; }
    void pressMouse() { pressed_ = true; }
    void releaseMouse() {
        pressed_ = false;
        lastMouseUpUptime_ = clock_->uptime();
    }
    void setTrusted(bool trusted) { trusted_ = trusted; }
    void setAvailable(bool available) { available_ = available; }
    void setRefuseMonitors(bool refuse) { refuseMonitors_ = refuse; }
    int monitorCount() const { return static_cast<int>(monitors_.size()); }
    int trustPrompts() const { return trustPrompts_; }

private:
    std::shared_ptr<VirtualClock> clock_;
    double lastInputUptime_ = 0;
    double lastMouseUpUptime_ = -1e9;
    std::optional<double> sessionOverride_;
    bool pressed_ = false;
    bool trusted_ = true;
    bool available_ = true;
    bool refuseMonitors_ = false;
    int trustPrompts_ = 0;
    std::map<MonitorScope, std::function<void()>> monitors_;
};

}  // namespace lumivex::testkit
