#pragma once

#include "platform/IdleSource.h"

#include <QByteArray>

#include <array>
#include <memory>

namespace lumivex {

class Clock;

// Idle time from the X server's screen-saver extension, mouse buttons from the pointer state. The
// input monitor only notices that input happened (the idle counter starting again), never what it
// was. Without an X server it answers nothing and says so once in the log.
class X11IdleSource final : public IdleSource {
public:
    // $DISPLAY when the name is empty. The clock times the button releases.
    explicit X11IdleSource(std::shared_ptr<Clock> clock, const QByteArray& displayName = QByteArray());
    ~X11IdleSource() override;
    X11IdleSource(const X11IdleSource&) = delete;
    X11IdleSource& operator=(const X11IdleSource&) = delete;

    bool isAvailable() const override;
    QString name() const override;
    double secondsSinceLastInput(InputState state) const override;
    bool anyMouseButtonPressed() const override;
    // From the releases the last anyMouseButtonPressed() saw (callers ask that first): no round trip.
    double secondsSinceMouseUp(MouseButton button) const override;
    bool isTrustedForInputMonitoring(bool prompt) override;
    Subscription monitorInputEvents(MonitorScope scope, std::function<void()> onEvent) override;

    // How often the monitor of other programs' input looks at the idle counter (at the loop's next
    // wake after this many milliseconds), and after how long without a wake it looks regardless.
    static constexpr int monitorIntervalMs = 900;
    static constexpr int monitorBackstopMs = 1500;

private:
    // Reads the buttons and notes the moment each one was let go.
    unsigned int readButtons() const;

    std::shared_ptr<Clock> clock_;
    void* display_ = nullptr;  // Display
    bool hasExtension_ = false;
    void* info_ = nullptr;  // XScreenSaverInfo, filled by each read of the idle counter
    mutable unsigned int lastMask_ = 0;
    // Uptime of each button's last release; never released: none.
    mutable std::array<double, 3> releasedAt_;
};

}  // namespace lumivex
