#include "platform/desktop/ScreenSaverIdleSource.h"

#include "platform/Log.h"

#include <QVariant>

#include <cmath>

namespace lumivex {

namespace {

// A count in milliseconds grows a thousand times faster than the time passing; a count in seconds
// cannot grow even twice as fast. Seconds are believed only after a longer stretch, so that a few
// small millisecond answers in a row (the user busy typing) are not taken for one. Over half a
// second a count in seconds grows by one at most, never by the hundreds.
constexpr double millisecondsGrowthPerSecond = 500;
constexpr double millisecondsStretch = 0.5;
constexpr double secondsStretch = 5;
constexpr double secondsSlack = 1.5;

}  // namespace

ScreenSaverIdleSource::ScreenSaverIdleSource(std::shared_ptr<SessionBus> bus, std::shared_ptr<Clock> clock)
    : DBusIdleSource(std::move(bus),
                     {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                      QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("GetSessionIdleTime")},
                     std::move(clock)) {
    probe();
}

void ScreenSaverIdleSource::learnUnit(double count, double uptime) const {
    // Input in between starts the count again.
    if (!run_ || count < run_->lastCount) run_ = Run{count, uptime, count};
    run_->lastCount = count;
    const double growth = count - run_->firstCount;
    const double elapsed = uptime - run_->firstUptime;
    Unit learned = unit_;
    if (elapsed >= millisecondsStretch && growth >= millisecondsGrowthPerSecond * elapsed)
        learned = Unit::milliseconds;
    else if (unit_ == Unit::unknown && elapsed >= secondsStretch && growth > 0 &&
             std::abs(growth - elapsed) <= secondsSlack)
        learned = Unit::seconds;
    if (learned == unit_) return;
    unit_ = learned;
    log::line(QStringLiteral("Idle time: %1 counts in %2")
                  .arg(name(), unit_ == Unit::seconds ? QStringLiteral("seconds") : QStringLiteral("milliseconds")));
}

std::optional<double> ScreenSaverIdleSource::idleSecondsIn(const QVariant& answer, double uptime) const {
    const auto value = count(answer);
    if (!value) return std::nullopt;
    learnUnit(*value, uptime);
    switch (unit_) {
    case Unit::seconds: return *value;
    case Unit::milliseconds: return *value / 1000.0;
    case Unit::unknown: break;
    }
    return 0.0;
}

}  // namespace lumivex
