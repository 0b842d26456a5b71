/*
 * Keeps three readings and the observers of a set clock under one mutex, so threads can read while
 * a test moves time. Only setNow() calls observers; advance() and sleep() just add seconds.
 */
#include "platform/testing/VirtualClock.h"

#include <vector>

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

Subscription VirtualClock::observeWallClockSet(std::function<void()> changed) {
    std::lock_guard lock(mutex_);
    const int key = nextObserver_++;
    setObservers_.emplace(key, std::move(changed));
    // The closure reaches back into the clock, which must still exist when the subscription runs
    // it.
    return Subscription([this, key] {
        std::lock_guard lock(mutex_);
        setObservers_.erase(key);
    });
}

void VirtualClock::setNow(Date now, bool announce) {
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(mutex_);
        now_ = now;
        if (announce)
            for (const auto& entry : setObservers_) observers.push_back(entry.second);
    }
    // Called from a copy after the lock is released: an observer that reads now() would otherwise
    // deadlock on the mutex.
    for (const auto& observer : observers) observer();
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
