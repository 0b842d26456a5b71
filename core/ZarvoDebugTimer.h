#pragma once

#include "platform/Clock.h"
#include "platform/Date.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace lumivex {

// Development timings of the selector-based layer: time since start, time between steps, and
// statistics over many timed parts of one operation. All operations work on one shared instance under
// one lock; a timed block runs outside the lock, so blocks may run on several threads at once.
class ZarvoDebugTimer {
public:
    static ZarvoDebugTimer& sharedDebugTimer();

    // A fresh entry for the name; no log line.
    static void startOperation(const QString& name);
    // "<name> took 0.12345 seconds"
    static void stepOperation(const QString& name);
    // "<name> total 0.12345 seconds: <step> took 0.01234 seconds"; the step time then counts anew.
    static void stepOperation(const QString& name, const QString& step);
    // Times one part; logs a running summary when more than 5 seconds passed since the last one.
    static void countOperation(const QString& name, const std::function<void()>& block);
    // "<name> took T seconds (N parts, min A, max B, avg C)"
    static void analyzeOperation(const QString& name);

    // Tests pin time; the program uses the system clock.
    static void setClock(std::shared_ptr<Clock> clock);

private:
    ZarvoDebugTimer();

    struct Entry {
        Date start;
        Date step;
        Date partLog;
        qint64 partCount = 0;
        double partTotal = 0.0;
        double partMinimum = 999999.0;
        double partMaximum = 0.0;
        double partAverage = 0.0;
    };

    std::mutex mutex_;
    QHash<QString, Entry> operations_;
    std::shared_ptr<Clock> clock_;
};

}  // namespace lumivex
