/*
 * Measures how long named operations take and writes the figures to the log. One shared instance
 * holds an entry per name; startOperation creates it, and the calls that report or count only log
 * a line when it is missing. Steps are measured against times in the entry, while countOperation
 * gathers the statistics there that analyzeOperation prints. One mutex guards both the entries and
 * the clock pointer.
 */
#include "core/ZarvoDebugTimer.h"

#include "core/DebugTimer.h"
#include "platform/Log.h"

#include <algorithm>
#include <mutex>

namespace lumivex {

namespace {

QString seconds(double value) { return QString::number(value, 'f', 5); }

// The entries keep doubles but the figures are computed from them in single precision.
double single(double value) { return static_cast<double>(static_cast<float>(value)); }

QString summary(qint64 count, double minimum, double maximum, double average) {
    return QStringLiteral(" (%1 parts, min %2, max %3, avg %4)")
        .arg(QString::number(count), seconds(minimum), seconds(maximum), seconds(average));
}

}  // namespace

ZarvoDebugTimer::ZarvoDebugTimer() : clock_(Clock::system()) {}

ZarvoDebugTimer& ZarvoDebugTimer::sharedDebugTimer() {
    // Built on first use; the language makes this initialization thread-safe, so the mutex inside
    // is ready before a caller locks it.
    static ZarvoDebugTimer timer;
    return timer;
}

void ZarvoDebugTimer::setClock(std::shared_ptr<Clock> clock) {
    ZarvoDebugTimer& timer = sharedDebugTimer();
    const std::scoped_lock lock(timer.mutex_);
    timer.clock_ = clock ? std::move(clock) : Clock::system();
}

void ZarvoDebugTimer::startOperation(const QString& name) {
    ZarvoDebugTimer& timer = sharedDebugTimer();
    const std::scoped_lock lock(timer.mutex_);
    const Date now = timer.clock_->now();
    Entry entry;
    entry.start = entry.step = entry.partLog = now;
    // Inserting replaces an existing entry, so starting a name again discards its step time and
    // its statistics.
    timer.operations_.insert(name, entry);
}

void ZarvoDebugTimer::stepOperation(const QString& name) {
    ZarvoDebugTimer& timer = sharedDebugTimer();
    const std::scoped_lock lock(timer.mutex_);
    const Date now = timer.clock_->now();
    const auto it = timer.operations_.constFind(name);
    if (it == timer.operations_.constEnd()) {
        log::line(DebugTimer::forgotToStartLine(name));
        return;
    }
    log::line(name + QStringLiteral(" took ") + seconds(now.timeIntervalSince(it->start)) + QStringLiteral(" seconds"));
}

void ZarvoDebugTimer::stepOperation(const QString& name, const QString& step) {
    ZarvoDebugTimer& timer = sharedDebugTimer();
    const std::scoped_lock lock(timer.mutex_);
    const Date now = timer.clock_->now();
    const auto it = timer.operations_.find(name);
    if (it == timer.operations_.end()) {
        log::line(DebugTimer::forgotToStartLine(name));
        return;
    }
    log::line(name + QStringLiteral(" total ") + seconds(now.timeIntervalSince(it->start)) +
              QStringLiteral(" seconds: ") + step + QStringLiteral(" took ") +
              seconds(now.timeIntervalSince(it->step)) + QStringLiteral(" seconds"));
    // Only the step mark moves. Steps at 2 and 5 seconds log a total of 2 with a step of 2, then a
    // total of 5 with a step of 3.
    it->step = now;
}

void ZarvoDebugTimer::countOperation(const QString& name, const std::function<void()>& block) {
    ZarvoDebugTimer& timer = sharedDebugTimer();
    std::shared_ptr<Clock> clock;
    {
        const std::scoped_lock lock(timer.mutex_);
        // The shared pointer is copied so that both readings come from the same clock, even when
        // setClock swaps it while the block runs.
        clock = timer.clock_;
    }
    const Date t0 = clock->now();
    if (block) block();
    const Date t1 = clock->now();

    const std::scoped_lock lock(timer.mutex_);
    // The entry is looked up only after the block, which may itself have started the operation
    // anew. The block therefore runs even for a name that was never started.
    const auto it = timer.operations_.find(name);
    if (it == timer.operations_.end()) {
        log::line(DebugTimer::forgotToStartLine(name));
        return;
    }
    const double duration = t1.timeIntervalSince(t0);
    const double sinceLog = t1.timeIntervalSince(it->partLog);
    const qint64 count = it->partCount + 1;
    const double total = duration + single(it->partTotal);
    const double minimum = std::min(duration, single(it->partMinimum));
    const double maximum = std::max(duration, single(it->partMaximum));
    const double average = total / static_cast<double>(count);
    // The gap counts from the last summary, or from the start when there is none. Parts ending at
    // 3, 6 and 9 seconds log only at 6, since 9 is just 3 seconds later.
    if (sinceLog > 5.0) {
        log::line(name + QStringLiteral(" total ") + seconds(total) + QStringLiteral(" seconds so far") +
                  summary(count, minimum, maximum, average));
        it->partLog = t1;
    }
    it->partCount = count;
    it->partTotal = total;
    it->partMinimum = minimum;
    it->partMaximum = maximum;
    it->partAverage = average;
}

void ZarvoDebugTimer::analyzeOperation(const QString& name) {
    ZarvoDebugTimer& timer = sharedDebugTimer();
    const std::scoped_lock lock(timer.mutex_);
    const auto it = timer.operations_.constFind(name);
    if (it == timer.operations_.constEnd()) {
        log::line(DebugTimer::forgotToStartLine(name));
        return;
    }
    // Before a first part is counted this shows 0 parts and the entry's starting minimum,
    // 999999.00000.
    log::line(name + QStringLiteral(" took ") + seconds(single(it->partTotal)) + QStringLiteral(" seconds") +
              summary(it->partCount, single(it->partMinimum), single(it->partMaximum),
                      single(it->partAverage)));
}

}  // namespace lumivex
