#include "platform/testing/VirtualClock.h"

namespace lumivex::testkit {

VirtualClock::VirtualClock(Date now, double uptime, double continuousTime)
    : now_(now), uptime_(uptime), continuous_(continuousTime) {}

Date VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

double VirtualClock::uptime() const {
    std::lock_guard lock(mutex_);
    return uptime_;
}

double VirtualClock::continuousTime() const {
    std::lock_guard lock(mutex_);
    return continuous_;
}

void VirtualClock::setNow(Date now) {
    std::lock_guard lock(mutex_);
    now_ = now;
}

void VirtualClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    now_ = now_.addingTimeInterval(seconds);
    uptime_ += seconds;
    continuous_ += seconds;
}

void VirtualClock::sleep(double seconds) {
    std::lock_guard lock(mutex_);
    now_ = now_.addingTimeInterval(seconds);
    continuous_ += seconds;
}

}  // namespace lumivex::testkit
