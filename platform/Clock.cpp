#include "platform/Clock.h"

#include <QDateTime>

#include <ctime>

namespace lumivex {
namespace {

double readClock(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class SystemClock final : public Clock {
public:
    Date now() const override { return Date::fromTimeIntervalSince1970(readClock(CLOCK_REALTIME)); }
    double uptime() const override { return readClock(CLOCK_MONOTONIC); }
    double continuousTime() const override { return readClock(CLOCK_BOOTTIME); }
};

}  // namespace

std::shared_ptr<Clock> Clock::system() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace lumivex
