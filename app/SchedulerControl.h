#pragma once

#include "model/break/BreakBridge.h"
#include "model/settings/SettingsBridge.h"
#include "platform/Date.h"

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <limits>

#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

// What the application shell needs of the break scheduler: its launch steps, the list of breaks
// as the menus, URL commands and setup assistant see it, and the commands that act on breaks.
// Everything runs on the main thread.
class SchedulerControl {
public:
    using BreakRef = std::shared_ptr<BreakBridge>;
    using Breaks = std::vector<BreakRef>;

    // The largest pause length: paused until resumed.
    static constexpr qint64 pauseUntilResumed = std::numeric_limits<qint64>::max();

    // Posted (object: the break bridge, or none for all) after a pause or resume.
    static QString pausedOrResumedBreaksNotification() { return QStringLiteral("pausedOrResumedBreaksNotification"); }

    virtual ~SchedulerControl() = default;

    // ---- Launch ----
    // Brings up the settings and the break list (and everything that schedules them); the
    // settings and breaks exist afterwards.
    virtual void prepare() = 0;
    // Installs the idle detector's monitors once the launch is complete.
    virtual void setupEventMonitors() = 0;
    // The settings document's bridge; none before prepare.
    virtual std::shared_ptr<SettingsBridge> settings() const = 0;

    // ---- The list of breaks ----
    virtual Breaks breaks() const = 0;
    // Due next: earliest next due date among enabled, unpaused, scheduled breaks.
    virtual BreakRef nextBreak() const = 0;
    // The break whose session runs now, or none.
    virtual BreakRef currentBreak() const = 0;
    virtual BreakRef currentOrNextBreak() const = 0;
    virtual BreakRef breakWithIdentifier(const QString& identifier) const = 0;

    // ---- Commands ----
    virtual void startBreak(const BreakRef& breakItem, bool isManual) = 0;
    // Choice 0 skip, 1 first postpone button, 2 second: the break in progress, else the next one.
    virtual void stopBreakWithDefer(qint64 choice) = 0;
    // The same choice applied to one named break (the session is stopped when it is running).
    virtual void deferBreak(const BreakRef& breakItem, qint64 withDefer) = 0;
    virtual void postponeBreak(const BreakRef& breakItem, qint64 forMinutes) = 0;
    virtual void postponeAllBreaksForMinutes(qint64 minutes) = 0;
    // pauseUntilResumed pauses until resumed, 0 resumes.
    virtual void pauseBreak(const BreakRef& breakItem, qint64 forSeconds) = 0;
    virtual void pauseAllBreaksForSeconds(qint64 seconds) = 0;
    virtual void resetBreak(const BreakRef& breakItem, const QString& reason) = 0;
    virtual void resetAllDueDates() = 0;
    virtual void reloadCalendarSchedules() = 0;
    virtual void addBreak(const BreakRef& breakItem) = 0;
    virtual void deleteBreak(const BreakRef& breakItem) = 0;
    // Asynchronous on the main queue.
    virtual void saveSettings() = 0;
    virtual void saveBreak(const BreakRef& breakItem) = 0;
    virtual bool isSoundPlaying() const = 0;
    virtual void stopAllSound() = 0;
    virtual std::optional<QUrl> scriptsDirectoryURL() const = 0;

    // ---- The tray item and automation ----
    // The defaults serve a scheduler without rules or sessions; the real scheduler answers with
    // its own parts.
    // Settings and rules are loaded: automation may act.
    virtual bool isReady() const { return settings() != nullptr; }
    // A start request still waits for its start rules.
    virtual bool isEvaluatingRules() const { return false; }
    // A break is on its way to its window, not yet running.
    virtual bool isReachingBreakWindow() const { return false; }
    // Whether the break's schedule lets it start now (random ranges valid, not being deleted;
    // a preview or an "every" break always; otherwise enabled, and manual or not manual-only).
    virtual bool canStartWithSchedule(const BreakRef& breakItem, bool isManual, bool isPreview) const;
    // A start through the break's start rules.
    virtual void requestStart(const BreakRef& breakItem, bool isManual, bool isPreview) {
        (void)isPreview;
        startBreak(breakItem, isManual);
    }
    // Choice 0 skip, 1 first postpone button, 2 second, for the running session.
    virtual void stopBreak(qint64 choice) { stopBreakWithDefer(choice); }
    // A new due date for a scheduled break (a one-time break may run again); none does nothing.
    virtual void setDueDate(std::optional<Date> date, const BreakRef& breakItem);
    // Runs the work with the break as the one bridge every lookup during it yields.
    virtual void withBoundary(const BreakRef& breakItem, const std::function<void()>& work) {
        (void)breakItem;
        work();
    }
    // One pass of the one-second cycle, now.
    virtual void runPass() {}
    // The break's cached label image (a QImage), drawn when missing; invalid when none is made.
    virtual QVariant labelImageForBreak(const BreakRef& breakItem) {
        (void)breakItem;
        return {};
    }
};

}  // namespace lumivex
