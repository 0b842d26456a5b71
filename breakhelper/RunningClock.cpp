#include "breakhelper/RunningClock.h"

#include "platform/Log.h"

#include <atomic>
#include <csignal>

namespace lumivex {

namespace {

std::atomic<unsigned> continuesSeen{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "counted inside a signal handler");

void noteContinued(int) { continuesSeen.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

RunningClock::RunningClock(std::shared_ptr<Clock> base, std::shared_ptr<TimerFactory> timers,
                           std::function<unsigned()> continues)
    : base_(std::move(base)), continues_(std::move(continues)) {
    if (!continues_) continues_ = [] { return continuesSeen.load(std::memory_order_relaxed); };
    seenContinues_ = continues_();
    lastSeenUptime_ = base_->uptime();
    if (timers) heartbeat_ = timers->scheduledTimer(heartbeatSeconds, true, [this](Timer&) { look(); });
}

double RunningClock::continuousTime() const {
    look();
    return base_->continuousTime() - stopped_;
}

void RunningClock::look() const {
    const double uptime = base_->uptime();
    const unsigned continues = continues_();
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

void RunningClock::installContinueHandler() {
    struct sigaction action {};
    action.sa_handler = noteContinued;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &action, nullptr);
}

}  // namespace lumivex
