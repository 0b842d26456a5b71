/*
 * Reads wall, monotonic and boot time as seconds and reports when the wall clock is set. The
 * report comes from a kernel timer whose descriptor is watched by the Qt event loop; each time it
 * turns readable, the timer is read, armed again, and then the callback runs. The watch lives
 * inside the closure given to the subscription.
 */
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdint>
#include <limits>

namespace lumivex {
namespace {

double readClock(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The kernel cancels a wall-clock timer armed with TFD_TIMER_CANCEL_ON_SET whenever the clock is
// set: its descriptor turns readable and the read fails with ECANCELED. Armed far in the future,
// it never fires for any other reason.
class WallClockSetWatch {
public:
    explicit WallClockSetWatch(std::function<void()> changed) : changed_(std::move(changed)) {
        fd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        // Without a timer or an armed one there is no notifier, so the callback never runs.
        if (fd_ < 0 || !arm()) return;
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readable(); });
    }
    ~WallClockSetWatch() {
        // The notifier goes first, so Qt stops watching the descriptor before it is closed and its
        // number can be reused.
        notifier_.reset();
        if (fd_ >= 0) ::close(fd_);
    }
    // The notifier's slot captures `this`, and the descriptor has one owner, so a copy would break
    // both.
    WallClockSetWatch(const WallClockSetWatch&) = delete;
    WallClockSetWatch& operator=(const WallClockSetWatch&) = delete;

private:
    bool arm() {
        itimerspec spec{};
        spec.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
        return ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
    }
    void readable() {
        std::uint64_t expirations = 0;
        const ssize_t read = ::read(fd_, &expirations, sizeof expirations);
        // Decided before arm(), whose own system call may overwrite errno.
        const bool set = read < 0 && errno == ECANCELED;
        // A cancelled timer stays readable until armed again.
        if (!arm()) notifier_->setEnabled(false);
        if (set && changed_) changed_();
    }

    std::function<void()> changed_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

class SystemClock final : public Clock {
public:
    Date now() const override { return Date::fromTimeIntervalSince1970(readClock(CLOCK_REALTIME)); }
    double uptime() const override { return readClock(CLOCK_MONOTONIC); }
    double continuousTime() const override { return readClock(CLOCK_BOOTTIME); }
    Subscription observeWallClockSet(std::function<void()> changed) override {
        // A socket notifier needs Qt's event loop, so without an application there is nothing to
        // watch with.
        if (!QCoreApplication::instance()) return {};
        auto watch = std::make_shared<WallClockSetWatch>(std::move(changed));
        return Subscription([watch]() mutable { watch.reset(); });
    }
};

}  // namespace

std::shared_ptr<Clock> Clock::system() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace lumivex
