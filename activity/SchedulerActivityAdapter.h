/*
 * Declares the thin layer through which the scheduler reaches activity logging, statistics,
 * calendars, focus and mindful sessions. Each adapter implements one service interface and shares
 * ownership of the object it forwards to, so that object lives at least as long as its adapter.
 * The pointers are used without a null check and must be set at construction.
 */
#pragma once

#include "activity/ActivityServices.h"

#include <memory>

namespace lumivex {

// Forward declarations are enough here because a shared_ptr member can hold an incomplete type;
// the source file includes the full definitions it calls into.
class ActivityManager;
class CalendarManager;
class DoNotDisturbSource;
class HealthManager;
class StatisticsManager;

// The activity log, the statistics, the calendars, do-not-disturb and the mindful sessions as the
// scheduler calls them, over the managers that own them.

class SchedulerActivityAdapter final : public ActivityService {
public:
    explicit SchedulerActivityAdapter(std::shared_ptr<ActivityManager> manager) : manager_(std::move(manager)) {}
    void prepare(const QUrl& folder) override;
    void startingApp(const std::optional<QString>& name, const std::optional<QString>& filename,
                     bool trackingApps) override;
    void startingIdle() override;
    void startingScreenOff() override;
    void startingMacSleep() override;
    void startingScreensaver() override;
    void startBreakActivity(const Break& breakModel) override;
    void resumeBreakActivity(const Break& breakModel) override;
    void breakShown(const Break& breakModel, double seconds) override;

private:
    std::shared_ptr<ActivityManager> manager_;
};

class SchedulerStatisticsAdapter final : public StatisticsRecorder {
public:
    explicit SchedulerStatisticsAdapter(std::shared_ptr<StatisticsManager> manager) : manager_(std::move(manager)) {}
    void prepare(const QUrl& folder) override;
    void recordBreakStatistics(const Break& breakModel) override;
    // Empty when the manager has no counts for that identifier and day.
    std::optional<DayCounts> countsOfDay(const QString& identifier, QDate day) const override;

private:
    std::shared_ptr<StatisticsManager> manager_;
};

class SchedulerCalendarAdapter final : public CalendarService {
public:
    explicit SchedulerCalendarAdapter(std::shared_ptr<CalendarManager> manager) : manager_(std::move(manager)) {}
    // Worth asking before a search, since one requested during another is dropped without an
    // answer.
    bool isFindingNextEvent() const override;
    // The manager raises its own guard when the search starts and lowers it before the completion.
    void setFindingNextEvent(bool) override {}
    void findNextEvent(const std::shared_ptr<Break>& breakModel, bool fromNow,
                       std::function<void(bool found)> completion) override;
    // Relies on the end date left by the last search, so a break not yet searched for has no event
    // to start on.
    bool canStartScheduledBreak(const Break& breakModel) const override;
    // Hears of a replaced store, which is the moment to search again, as dates found earlier came
    // from the old one.
    Subscription observeCalendarsChanged(std::function<void()> changed) override;

private:
    std::shared_ptr<CalendarManager> manager_;
};

class SchedulerFocusAdapter final : public FocusSource {
public:
    explicit SchedulerFocusAdapter(std::shared_ptr<DoNotDisturbSource> source) : source_(std::move(source)) {}
    Subscription observe(std::function<void(bool focused)> callback) override;

private:
    // The source itself rather than a manager: observe() builds an observer over it for each call.
    std::shared_ptr<DoNotDisturbSource> source_;
};

class SchedulerMindfulAdapter final : public MindfulSessionService {
public:
    explicit SchedulerMindfulAdapter(std::shared_ptr<HealthManager> manager) : manager_(std::move(manager)) {}
    // Returns nothing, so the scheduler does not learn whether the session was stored; refused
    // dates and store errors go to the log.
    void saveMindfulness(Date start, Date end) override;

private:
    std::shared_ptr<HealthManager> manager_;
};

}  // namespace lumivex
