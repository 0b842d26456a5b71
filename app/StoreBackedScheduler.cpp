/*
 * Keeps break and settings state up to date through two stores while starting no break. The pause,
 * postpone and reset commands change a break's run state in place, write a status text in some
 * cases, and save that break through saveBreak(); pausing and resetting also post a notification.
 * Start, stop and defer requests only reach the log. Settings are held from prepare() on, whereas
 * breaks are asked of their store each time they are needed.
 */
#include "app/StoreBackedScheduler.h"

#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/SettingsOther.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

StoreBackedScheduler::StoreBackedScheduler(std::shared_ptr<SettingsManagerBridge> settingsStore,
                                           std::shared_ptr<BreakManagerBridge> breakStore,
                                           std::shared_ptr<Clock> clock, std::shared_ptr<NotificationCenter> center)
    : settingsStore_(std::move(settingsStore)),
      breakStore_(std::move(breakStore)),
      clock_(std::move(clock)),
      center_(std::move(center)) {}

// Has to run before settings() or scriptsDirectoryURL() can give anything, as settings_ stays null
// until this load.
void StoreBackedScheduler::prepare() {
    settings_ = settingsStore_->load();
    breakStore_->load();
    log::line(QStringLiteral("Break scheduling is not available in this build: breaks are loaded and saved, "
                             "but none will start"));
}

void StoreBackedScheduler::notAvailable(const QString& what) const {
    log::line(QStringLiteral("%1: break scheduling is not available in this build").arg(what));
}

SchedulerControl::Breaks StoreBackedScheduler::breaks() const { return breakStore_->breaks(); }

// Sorts a local list by due date and returns the first break that could come up on its own. The
// stable sort leaves breaks with equal due dates in the store's order, so the answer doesn't flip
// between calls. Null means that no break qualifies.
SchedulerControl::BreakRef StoreBackedScheduler::nextBreak() const {
    Breaks sorted = breaks();
    std::stable_sort(sorted.begin(), sorted.end(), [](const BreakRef& a, const BreakRef& b) {
        return a->document()->state()->dates()->nextDue < b->document()->state()->dates()->nextDue;
    });
    for (const auto& item : sorted) {
        const auto& model = *item->document();
        const auto& state = *model.state();
        if (state.isPaused() || !state.isEnabled() || state.pendingDeletion()) continue;
        if (model.schedule()->kind() == Break::Schedule::Kind::manually) continue;
        // A one-time break stays in the store after it has been used, so its due date alone would
        // still make it a candidate.
        if (model.schedule()->kind() == Break::Schedule::Kind::once && state.onceConsumed()) continue;
        return item;
    }
    return nullptr;
}

SchedulerControl::BreakRef StoreBackedScheduler::breakWithIdentifier(const QString& identifier) const {
    return breakStore_->itemWithIdentifier(identifier);
}

void StoreBackedScheduler::startBreak(const BreakRef& breakItem, bool) {
    if (breakItem) notAvailable(QStringLiteral("Start %1").arg(breakItem->document()->info()->name()));
}

void StoreBackedScheduler::stopBreakWithDefer(qint64) { notAvailable(QStringLiteral("Postpone or skip")); }

void StoreBackedScheduler::deferBreak(const BreakRef& breakItem, qint64) {
    if (breakItem) notAvailable(QStringLiteral("Postpone or skip %1").arg(breakItem->document()->info()->name()));
}

// Counts from the present moment, not from the old due date: 15 minutes at 10:00 gives 10:15 even
// if the break was due at 10:05. Less than one minute, a null break, or one that can't be
// postponed leaves everything unchanged.
void StoreBackedScheduler::postponeBreak(const BreakRef& breakItem, qint64 forMinutes) {
    if (!breakItem || forMinutes < 1 || !breakItem->canPostpone()) return;
    auto& state = *breakItem->document()->state();
    state.dates()->nextDue = clock_->now().addingTimeInterval(double(forMinutes) * 60.0);
    state.setStatusString(QStringLiteral("postponed %1 minutes").arg(forMinutes));
    state.incrementPostponeCounts();
    saveBreak(breakItem);
}

void StoreBackedScheduler::postponeAllBreaksForMinutes(qint64 minutes) {
    for (const auto& item : breaks()) postponeBreak(item, minutes);
}

// Doesn't test for null, so callers pass a real break. It posts nothing either, which lets each
// caller choose between one notification per break and one for the whole batch.
void StoreBackedScheduler::setPause(const BreakRef& breakItem, qint64 seconds) {
    auto& state = *breakItem->document()->state();
    // This marker value is compared first, otherwise it would be added to the clock as a number of
    // seconds.
    if (seconds == pauseUntilResumed) {
        state.dates()->pausedUntil = Date::distantFuture();
    } else if (seconds != 0) {
        state.dates()->pausedUntil = clock_->now().addingTimeInterval(double(seconds));
    } else {
        // Zero means resume: a pause that ends now is already over.
        state.dates()->pausedUntil = clock_->now();
        state.setStatusString(QStringLiteral("resumed"));
    }
    saveBreak(breakItem);
}

void StoreBackedScheduler::pauseBreak(const BreakRef& breakItem, qint64 forSeconds) {
    if (!breakItem) return;
    setPause(breakItem, forSeconds);
    center_->post(pausedOrResumedBreaksNotification(), breakItem);
}

void StoreBackedScheduler::pauseAllBreaksForSeconds(qint64 seconds) {
    for (const auto& item : breaks()) setPause(item, seconds);
    // One notification without a break stands for the whole batch, after every break has been
    // saved.
    center_->post(pausedOrResumedBreaksNotification());
}

void StoreBackedScheduler::resetBreak(const BreakRef& breakItem, const QString& reason) {
    if (!breakItem) return;
    auto& state = *breakItem->document()->state();
    const double frequency = breakItem->frequencyTimeInterval();
    // A repeat time of 1800 seconds makes the break due half an hour from now. An infinite, NaN,
    // zero or negative one gives no usable date, so the break moves to the distant future and
    // sorts last in nextBreak().
    state.dates()->nextDue = std::isfinite(frequency) && frequency > 0
                                 ? clock_->now().addingTimeInterval(frequency)
                                 : Date::distantFuture();
    state.setStatusString(reason);
    // Saved before the notification goes out, so an observer that reads the store finds the new
    // due date.
    saveBreak(breakItem);
    center_->post(BreakBridge::rescheduledNotification(), breakItem);
}

void StoreBackedScheduler::resetAllDueDates() {
    for (const auto& item : breaks()) resetBreak(item, QStringLiteral("reset"));
}

void StoreBackedScheduler::addBreak(const BreakRef& breakItem) {
    if (breakItem) breakStore_->addBreak(*breakItem);
}

void StoreBackedScheduler::deleteBreak(const BreakRef& breakItem) {
    if (breakItem) breakStore_->deleteBreak(*breakItem);
}

void StoreBackedScheduler::saveSettings() { settingsStore_->save(); }

void StoreBackedScheduler::saveBreak(const BreakRef& breakItem) {
    if (breakItem) breakStore_->saveBreak(*breakItem);
}

std::optional<QUrl> StoreBackedScheduler::scriptsDirectoryURL() const {
    if (!settings_) return std::nullopt;
    return settings_->other()->scriptsURL();
}

}  // namespace lumivex
