#include "breakhelper/RunningClock.h"

#include "platform/Log.h"

#include <csignal>
#include <tuple>

#include <pthread.h>

namespace lumivex {

namespace {

sigset_t continueSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCONT);
    return set;
}

// The continues waiting for this thread to take them. SIGCONT is held back in every thread (see
// holdContinueSignal), so a continue stays pending until the main thread looks: it cannot be taken
// by another thread while the main thread already reads the clocks that jumped with the stop.
unsigned continuesTaken() {
    static unsigned taken = 0;
    const sigset_t set = continueSignal();
    const timespec none{0, 0};
    while (sigtimedwait(&set, nullptr, &none) == SIGCONT) ++taken;
    return taken;
}

}  // namespace

RunningClock::RunningClock(std::shared_ptr<Clock> base, std::shared_ptr<TimerFactory> timers,
                           std::function<unsigned()> continues)
    : base_(std::move(base)), continues_(std::move(continues)) {
    if (!continues_) continues_ = continuesTaken;
    std::tie(seenContinues_, lastSeenUptime_) = sample();
    if (timers) heartbeat_ = timers->scheduledTimer(heartbeatSeconds, true, [this](Timer&) { look(); });
}

std::pair<unsigned, double> RunningClock::sample() const {
    // The program may be stopped between any two readings: the uptime is read again until no
    // continue came in around it, so that it is never one from before a stop counted after it.
    unsigned continues = continues_();
    for (;;) {
        const double uptime = base_->uptime();
        const unsigned after = continues_();
        if (after == continues) return {continues, uptime};
        continues = after;
    }
}

double RunningClock::continuousTime() const {
    // The same for the time itself: one read after a stop that the look before it did not see yet
    // would count the whole stop.
    for (;;) {
        look();
        const double time = base_->continuousTime();
        if (continues_() == seenContinues_) return time - stopped_;
    }
}

void RunningClock::look() const {
    const auto [continues, uptime] = sample();
    if (continues != seenContinues_) {
        seenContinues_ = continues;
        // Uptime leaves out sleep, which counts: only the awake time it stood is taken off.
        const double stood = uptime - lastSeenUptime_;
        if (stood > 0) stopped_ += stood;
        // A continue without a stop before it (anyone may send one) is no news.
        if (stood >= 1)
            log::line(QStringLiteral("Was stopped for %1 seconds, which do not count as break time")
                          .arg(QString::number(stood, 'f', 1)));
    }
    lastSeenUptime_ = uptime;
}

void RunningClock::holdContinueSignal() {
    const sigset_t set = continueSignal();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace lumivex
