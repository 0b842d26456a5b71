#pragma once

#include "platform/Date.h"
#include "platform/Subscription.h"

#include <QString>

#include <optional>

namespace lumivex {

class Scheduler;

// How long the user has been away, and what that does to the repeating breaks: while becoming idle
// their countdown pauses; while officially idle it pauses or counts backwards, and a long enough
// absence resets a break as a natural break. A sleep or a stalled cycle counts as time away.
class SchedulerIdle {
public:
    // Session idle answers beyond a year are not believed.
    static constexpr double implausibleIdleSeconds = 31536000.0;
    // A pass this long after the previous one, the machine asleep for at least as long between
    // them, counts the gap as time asleep (a sleep nobody announced).
    static constexpr double stalledPassSeconds = 60.0;

    explicit SchedulerIdle(Scheduler& scheduler) : scheduler_(scheduler) {}

    void setupEventMonitors();
    double systemIdleSeconds();
    double monitoredIdleSeconds();
    void logIdleState(double measuredSeconds);
    double asleepIdleSeconds();
    void updateNaturalBreaks(bool userActive);
    void ignoreIdle(const std::optional<QString>& reason);
    void becomeOfficiallyIdle(double idleSeconds, double tickSeconds);
    void noteTreatedAsIdle(const std::optional<QString>& reason, bool becoming);
    void becomeIdle(double tickSeconds);
    void checkNotYetIdle();
    void noteInputEvent();
    // The wall clock was set forward (positive) or back by that many seconds: the marks of the
    // idle period and of the last input move with it, so the change counts as neither idle nor asleep.
    void shiftDates(double seconds);

    const std::optional<Date>& idleDate() const { return idleDate_; }
    void setIdleDate(std::optional<Date> date) { idleDate_ = date; }
    const std::optional<Date>& awakeDate() const { return awakeDate_; }
    // Also marks how long the machine had slept by then, for a sleep nobody announces.
    void setAwakeDate(std::optional<Date> date);
    const std::optional<Date>& treatedAsIdleDate() const { return treatedAsIdleDate_; }
    void setTreatedAsIdleDate(std::optional<Date> date) { treatedAsIdleDate_ = date; }
    const std::optional<Date>& lastEventDate() const { return lastEventDate_; }
    bool hasGlobalEventMonitor() const { return globalEventMonitor_.isActive(); }
    bool hasLocalEventMonitor() const { return localEventMonitor_.isActive(); }

private:
    void logLine(const QString& line);
    // "2 hrs, 5 mins" since the date; "forever" beyond ten years; "(null)" for none.
    QString timeSince(const std::optional<Date>& date) const;

    Scheduler& scheduler_;
    std::optional<Date> idleDate_;
    std::optional<Date> awakeDate_;
    // Continuous time less uptime (the machine's time asleep since boot) at the awake date.
    double sleptAtAwakeDate_ = 0;
    std::optional<Date> treatedAsIdleDate_;
    Subscription globalEventMonitor_;
    Subscription localEventMonitor_;
    std::optional<Date> lastEventDate_;
};

}  // namespace lumivex
