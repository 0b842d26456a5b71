/*
 * Passes the scheduler's calls on to the managers, turning optional values and result types into
 * the form the other side takes. The rules stay in the managers; focus is the exception, where an
 * observer is made for each subscription.
 */
#include "activity/SchedulerActivityAdapter.h"

#include "activity/ActivityManager.h"
#include "activity/CalendarManager.h"
#include "activity/DoNotDisturbObserver.h"
#include "activity/HealthManager.h"
#include "activity/StatisticsManager.h"
#include "model/break/Break.h"

namespace lumivex {

void SchedulerActivityAdapter::prepare(const QUrl& folder) { manager_->prepareWithFolderURL(folder); }

void SchedulerActivityAdapter::startingApp(const std::optional<QString>& name, const std::optional<QString>& filename,
                                           bool trackingApps) {
    // An absent name or file name becomes a null string, so the manager does not receive
    // optionals.
    manager_->startingAppWithName(name.value_or(QString()), filename.value_or(QString()), trackingApps);
}

void SchedulerActivityAdapter::startingIdle() { manager_->startingIdle(); }
void SchedulerActivityAdapter::startingScreenOff() { manager_->startingScreenOff(); }
void SchedulerActivityAdapter::startingMacSleep() { manager_->startingMacSleep(); }
void SchedulerActivityAdapter::startingScreensaver() { manager_->startingScreensaver(); }
void SchedulerActivityAdapter::startBreakActivity(const Break& breakModel) { manager_->startingBreak(breakModel); }
void SchedulerActivityAdapter::resumeBreakActivity(const Break& breakModel) { manager_->resumingBreak(breakModel); }
void SchedulerActivityAdapter::breakShown(const Break& breakModel, double seconds) {
    manager_->breakShown(breakModel, seconds);
}

void SchedulerStatisticsAdapter::prepare(const QUrl& folder) { manager_->prepareWithFolderURL(folder); }

void SchedulerStatisticsAdapter::recordBreakStatistics(const Break& breakModel) {
    manager_->recordBreakStatistics(breakModel);
}

std::optional<DayCounts> SchedulerStatisticsAdapter::countsOfDay(const QString& identifier, QDate day) const {
    const auto counts = manager_->countsOfDay(identifier, day);
    // No record for the day stays distinct from a record whose counts are zero.
    if (!counts) return std::nullopt;
    // The values are passed by position, so this order has to follow that of DayCounts.
    return DayCounts{counts->started, counts->postponed, counts->skipped, counts->done, counts->duration};
}

bool SchedulerCalendarAdapter::isFindingNextEvent() const { return manager_->isFindingNextEvent(); }

void SchedulerCalendarAdapter::findNextEvent(const std::shared_ptr<Break>& breakModel, bool fromNow,
                                             std::function<void(bool found)> completion) {
    // The manager runs the completion before it returns, so passing the break and the completion
    // by reference is enough. If a search is already running, the completion is not called at all.
    manager_->findNextEvent(*breakModel, fromNow, completion);
}

bool SchedulerCalendarAdapter::canStartScheduledBreak(const Break& breakModel) const {
    return manager_->canStartScheduledBreak(breakModel);
}

// The callback first runs inside this call, with the current state, before the caller has the
// subscription in hand.
Subscription SchedulerFocusAdapter::observe(std::function<void(bool focused)> callback) {
    // The source's change handler keeps the observer; ending the subscription silences it.
    auto observer = DoNotDisturbObserver::observer(source_, std::move(callback));
    // Held weakly so that the subscription does not prolong the observer's life. The source's
    // handler stays installed after the end, but finds an empty block and does nothing.
    return Subscription([weak = std::weak_ptr<DoNotDisturbObserver>(observer)] {
        if (auto live = weak.lock()) live->setObserverBlock({});
    });
}

void SchedulerMindfulAdapter::saveMindfulness(Date start, Date end) { manager_->saveMindfulness(start, end); }

Subscription SchedulerCalendarAdapter::observeCalendarsChanged(std::function<void()> changed) {
    // Subscribing does not call back by itself; the first call comes with the next replacement of
    // the store.
    return manager_->observeStoreChanges(std::move(changed));
}

}  // namespace lumivex
