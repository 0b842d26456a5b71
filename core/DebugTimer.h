#pragma once

#include "platform/Clock.h"
#include "platform/Date.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace lumivex {

// Named timings written to the log: start an operation, report steps, report the total.
// Used from the main thread only.
class DebugTimer {
public:
    static DebugTimer& shared();

    void start(const QString& operation, qint64 level = 0);
    void log(const QString& operation, const std::optional<QString>& step = std::nullopt);

    // Tests pin time; the program uses the system clock.
    void setClock(std::shared_ptr<Clock> clock);
    // Seconds with at least one integer digit and exactly six fraction digits; "?" when not finite.
    static QString format(double seconds);
    // The line written for an operation that has no timing.
    static QString forgotToStartLine(const QString& operation);

private:
    DebugTimer();
    struct Info {
        Date start;
        Date step;
        qint64 level = 0;
    };
    QHash<QString, Info> info_;
    std::shared_ptr<Clock> clock_;
};

// Reports its operation's total when it goes away.
class DebugScopeTimer {
public:
    explicit DebugScopeTimer(QString operation, qint64 level = 0);
    ~DebugScopeTimer();
    DebugScopeTimer(const DebugScopeTimer&) = delete;
    DebugScopeTimer& operator=(const DebugScopeTimer&) = delete;

private:
    QString operation_;
};

}  // namespace lumivex
