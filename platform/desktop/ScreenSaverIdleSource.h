#pragma once

#include "platform/desktop/DBusIdleSource.h"

#include <optional>

namespace lumivex {

// Idle time from GetSessionIdleTime of the desktop's screen saver service (org.freedesktop.ScreenSaver).
// Its interface documents seconds, but KDE's implementation answers its idle-time library's
// milliseconds, so the unit is learned from how fast the count grows while no input comes; until
// then the user counts as active.
class ScreenSaverIdleSource final : public DBusIdleSource {
public:
    ScreenSaverIdleSource(std::shared_ptr<SessionBus> bus, std::shared_ptr<Clock> clock);

    QString name() const override { return QStringLiteral("the screen saver service"); }

    enum class Unit { unknown, seconds, milliseconds };
    Unit unit() const { return unit_; }

protected:
    std::optional<double> idleSecondsIn(const QVariant& answer, double uptime) const override;

private:
    void learnUnit(double count, double uptime) const;

    // Answers since the count last went down: it has grown by this much in that time.
    struct Run {
        double firstCount;
        double firstUptime;
        double lastCount;
    };
    mutable std::optional<Run> run_;
    mutable Unit unit_ = Unit::unknown;
};

}  // namespace lumivex
