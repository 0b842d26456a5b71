/*
 * Keeps a start time and a last-step time per operation name and writes the elapsed times to the
 * log. A name has to be started before it is logged, and starting it again overwrites its entry.
 * Logging leaves the entry in the table, so totals keep counting from the same start. Scope timers
 * use the same shared table, so nested scopes need different names.
 */
#include "core/DebugTimer.h"

#include "platform/Log.h"

#include <cmath>

namespace lumivex {

DebugTimer::DebugTimer() : clock_(Clock::system()) {}

DebugTimer& DebugTimer::shared() {
    static DebugTimer timer;  // thread-safe initialisation
    return timer;
}

// A null clock puts the system clock back, which undoes a pinned one.
void DebugTimer::setClock(std::shared_ptr<Clock> clock) { clock_ = clock ? std::move(clock) : Clock::system(); }

QString DebugTimer::format(double seconds) {
    if (!std::isfinite(seconds)) return QStringLiteral("?");
    return QString::number(seconds, 'f', 6);
}

QString DebugTimer::forgotToStartLine(const QString& operation) {
    return operation + QStringLiteral(": forgot to call start(_:) first!");
}

void DebugTimer::start(const QString& operation, qint64 level) {
    const Date now = clock_->now();
    info_.insert(operation, Info{now, now, std::max<qint64>(0, level)});
}

void DebugTimer::log(const QString& operation, const std::optional<QString>& step) {
    // Read before the lookup and the formatting, so their cost stays out of the reported times.
    const Date now = clock_->now();
    auto it = info_.find(operation);
    if (it == info_.end()) {
        log::line(forgotToStartLine(operation));
        return;
    }
    const double total = now.timeIntervalSince(it->start);
    QString line = QString(static_cast<int>(it->level) * 2, QLatin1Char(' ')) + operation + QStringLiteral(" took ") +
                   format(total) + QStringLiteral(" seconds");
    if (step) {
        const double stepTime = now.timeIntervalSince(it->step);
        line += QStringLiteral("; ") + *step + QStringLiteral(" took ") + format(stepTime) + QStringLiteral(" seconds");
        // One more mark per factor of ten: 0.05 s gets two, 0.5 s three, below 1 ms none.
        if (stepTime >= 1.0) line += QStringLiteral(" 🚨🚨🚨🚨");
        else if (stepTime >= 0.1) line += QStringLiteral(" 🚨🚨🚨");
        else if (stepTime >= 0.01) line += QStringLiteral(" 🚨🚨");
        else if (stepTime >= 0.001) line += QStringLiteral(" 🚨");
        it->step = now;
    }
    log::line(line);
}

DebugScopeTimer::DebugScopeTimer(QString operation, qint64 level) : operation_(std::move(operation)) {
    DebugTimer::shared().start(operation_, level);
}

DebugScopeTimer::~DebugScopeTimer() { DebugTimer::shared().log(operation_); }

}  // namespace lumivex
