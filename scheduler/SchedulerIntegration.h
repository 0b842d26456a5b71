#pragma once

#include "model/break/State.h"
#include "platform/Date.h"
#include "platform/Subscription.h"
#include "platform/Workspace.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class Break;
class BreakBridge;
class Scheduler;
class StatusItemController;
class UndoManager;

// Scheduling and the rest of the desktop: workspace events (front program, sleep and wake, screens,
// screen saver) keep the environment, the activity log and the remembered front program up to
// date; it owns the tray item's updates, writes the scheduler's log lines (one summary per pass),
// runs the due actions, finishes deferred deletions and rolls the day and hour counters over.
class SchedulerIntegration {
public:
    // Part of the identifier of every one of Lumivex's own programs.
    static inline const QString ownIdentifierFragment = QStringLiteral("com.zarvo.lumivex");

    explicit SchedulerIntegration(Scheduler& scheduler) : scheduler_(scheduler) {}

    // ---- Log lines ----
    void logLine(const QString& line);
    // The pass begins collecting its lines.
    void startLoggingSummary() { currentLoggingSummary_ = QString(); }
    void updateLoggingSummary();
    // The pass is over: whatever it still collected goes out, and later lines go straight out.
    void endLoggingSummary();
    // Parenthesised details removed, so passes that differ only in them compare equal.
    static QString strippedLoggingSummary(const QString& summary);
    const std::optional<QString>& currentLoggingSummary() const { return currentLoggingSummary_; }

    // ---- Workspace ----
    void registerObservers();
    void handleWorkspaceEvent(const Workspace::Event& event);
    void didActivateApplication(const std::optional<RunningApplication>& application);
    void screenDidSleep(const QString& description);
    void willSleep(const QString& description);
    void screenDidWake(const QString& description);
    void didWake(const QString& description);
    void screenSaverDidStart(const std::optional<RunningApplication>& application);
    void screenSaverDidStop();
    void applicationWillTerminate();
    void trackFrontApplication();

    // ---- Per pass ----
    void updateStatusItem();
    // While a pass runs, the tray item waits for the pass's own refresh at its end: a pass can
    // reschedule every break (each second while the user is away), and each would refresh it.
    void holdStatusItem(bool hold) { holdStatusItem_ = hold; }
    std::shared_ptr<StatusItemController> statusItemController();
    void performActionsForBreaks();
    void checkDayChange();
    // Clears the break's day (hour) counters once their day (hour) is over at `at`, and starts the
    // day counters of the day begun from what its statistics record holds of the break: a date met
    // again (the clock or the zone set back across midnight, a break counted into the day it was
    // served on) goes on from what it held. Every count goes through here first.
    Break::State::RollOver rollOverCounts(const std::shared_ptr<Break>& breakModel, Date at);

    // Runs a rules completion on the main thread with the break's bridge as the hub's boundary break,
    // so what it calls sees the break whose rules were refreshed.
    void performOnMainActor(const std::shared_ptr<BreakBridge>& breakBridge, const std::function<void()>& completion);

    // ---- For the hub ----
    QVariant labelImageForBreak(const std::shared_ptr<Break>& breakModel);
    std::shared_ptr<UndoManager> undoManager();

private:
    bool activityEnabled() const;
    // Whether `date` lies in the local hour of `now`, from the span worked out last; the span is
    // worked out again when now leaves it, or a minute later, so a change of time zone shows soon.
    bool inCurrentLocalHour(Date date, Date now);
    void recordStartingApp(const std::optional<RunningApplication>& application);

    Scheduler& scheduler_;
    std::shared_ptr<StatusItemController> statusItemController_;
    std::shared_ptr<UndoManager> privateUndoManager_;
    std::optional<QString> currentLoggingSummary_;
    std::optional<QString> previousLoggingSummary_;
    Subscription workspaceSubscription_;
    struct LocalHour {
        Date start;
        Date end;
        Date workedOutAt;
    };
    std::optional<LocalHour> localHour_;
    bool holdStatusItem_ = false;
};

}  // namespace lumivex
