#pragma once

// What the scheduler needs of the activity log, the environment, the calendars, the health store
// and the statistics. SchedulerActivityAdapter.h puts the real managers behind them; the scheduler
// runs without any of them (every call on a missing service is skipped).

#include "activity/EnvironmentManager.h"
#include "platform/Date.h"
#include "platform/Subscription.h"

#include <QDate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class Break;

// The activity log: one range at a time per day file.
class ActivityService {
public:
    virtual ~ActivityService() = default;
    // Points the recorder at its folder and loads the recorded days; a load failure is dropped.
    virtual void prepare(const QUrl& folder) = 0;
    // A range for the program in front (name and file name may be unknown).
    virtual void startingApp(const std::optional<QString>& name, const std::optional<QString>& filename,
                             bool trackingApps) = 0;
    virtual void startingIdle() = 0;
    virtual void startingScreenOff() = 0;
    virtual void startingMacSleep() = 0;
    virtual void startingScreensaver() = 0;
    // A break range starting now, named and coloured after the break.
    virtual void startBreakActivity(const Break& breakModel) = 0;
    // The same break shown again from its beginning in a fresh window (the last one was lost): its
    // open range goes on, one entry for the one break; a new range when it is no longer the open one.
    virtual void resumeBreakActivity(const Break& breakModel) { startBreakActivity(breakModel); }
    // The break's range lasts what the break was shown, as its counters have it, rather than until
    // the next range begins: the time either program stood still is no break time. Written at once,
    // so a program killed in the closing fade leaves the break with what it showed.
    virtual void breakShown(const Break& breakModel, double seconds) {
        (void)breakModel;
        (void)seconds;
    }
};

// One break's counts on one day, as the statistics hold them.
struct DayCounts {
    qint64 started = 0;
    qint64 postponed = 0;
    qint64 skipped = 0;
    qint64 done = 0;
    qint64 duration = 0;
};

// Per-day statistics of every break.
class StatisticsRecorder {
public:
    virtual ~StatisticsRecorder() = default;
    // Sets the library folder and loads the statistics file from it.
    virtual void prepare(const QUrl& folder) = 0;
    // Writes the break's day counters as its entry of the day they belong to (Break::State::countsDay):
    // today, or the day a break counted later was served on.
    virtual void recordBreakStatistics(const Break& breakModel) = 0;
    // What the day's record holds of the break: where the break's day counters start when the day
    // begins, so a date met again goes on from what it held. None when the day has no entry of it.
    virtual std::optional<DayCounts> countsOfDay(const QString& identifier, QDate day) const {
        (void)identifier;
        (void)day;
        return std::nullopt;
    }
};

// The calendars that calendar-based breaks follow.
class CalendarService {
public:
    virtual ~CalendarService() = default;
    // True while a next-event search runs; the scheduler sets it before it calls findNextEvent.
    virtual bool isFindingNextEvent() const = 0;
    virtual void setFindingNextEvent(bool finding) = 0;
    // Sets the break's nextDue/nextEnd/nextEventStart from the next matching event (distant future
    // when none) and its status text ("ready", "no more events", "calendar unavailable"), clears the
    // searching flag and calls `completion` with whether an event was found, before it returns.
    virtual void findNextEvent(const std::shared_ptr<Break>& breakModel, bool fromNow,
                               std::function<void(bool found)> completion) = 0;
    // The break's calendar exists and its nextEnd lies after now (and is not the distant future).
    virtual bool canStartScheduledBreak(const Break& breakModel) const = 0;
    // Runs `changed` whenever the set of calendars changes (a calendar file added or removed), for
    // as long as the subscription lives: every calendar break then searches its next event again.
    [[nodiscard]] virtual Subscription observeCalendarsChanged(std::function<void()> changed) {
        (void)changed;
        return {};
    }
};

// Do-not-disturb state: the callback runs at once with the current state and again on every change,
// on the main thread, while the subscription lives.
class FocusSource {
public:
    virtual ~FocusSource() = default;
    [[nodiscard]] virtual Subscription observe(std::function<void(bool focused)> callback) = 0;
};

// Mindful sessions of finished breaks.
class MindfulSessionService {
public:
    virtual ~MindfulSessionService() = default;
    virtual void saveMindfulness(Date start, Date end) = 0;
};

}  // namespace lumivex
