#pragma once

#include "platform/Clock.h"

#include <map>
#include <mutex>

namespace lumivex::testkit {

// A clock that moves only when the test moves it.
class VirtualClock final : public Clock {
public:
    // Monday 2025-01-06 09:00:00 UTC.
    static constexpr Date defaultStart = Date(757846800.0);

    explicit VirtualClock(Date now = defaultStart, double uptime = 1000.0, double continuousTime = 1000.0);

    Date now() const override;
    double uptime() const override;
    double continuousTime() const override;

    Subscription observeWallClockSet(std::function<void()> changed) override;

    // The wall clock jumps (the user or the network set the time); uptime and continuous time stay.
    // The observers of a set clock hear of it at once, as the kernel tells them, unless `announce`
    // is false (a clock faked inside the process, which only the readings show).
    void setNow(Date now, bool announce = true);
    // Time passes while the machine is awake: all three clocks move.
    void advance(double seconds);
    // The machine sleeps: wall and continuous time move, uptime does not.
    void sleep(double seconds);

private:
    mutable std::mutex mutex_;
    Date now_;
    double uptime_;
    double continuous_;
    std::map<int, std::function<void()>> setObservers_;
    int nextObserver_ = 0;
};

}  // namespace lumivex::testkit
