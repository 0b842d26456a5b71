/*
 * Turns each event the program reports into an activity entry and passes it to the recorder, which
 * holds the open entry and the days. The starting calls meet in startActivity(), which closes the
 * open entry, files it under its day, announces it, and decides whether today is saved now, in the
 * background or later. Two calls can leave the open entry running: a resumed break and an
 * application already in front.
 */
#include "activity/ActivityManager.h"

#include "activity/ActivityCalendar.h"
#include "activity/ActivityEntries.h"
#include "activity/ActivityNotification.h"
#include "activity/ActivityRecorder.h"
#include "model/break/BreakBridge.h"
#include "model/break/Info.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

std::shared_ptr<ActivityManager>& sharedManager() {
    static std::shared_ptr<ActivityManager> manager;
    return manager;
}

// Appends that bring today this far since its last save have it written.
constexpr int appendsPerSave = 11;

}  // namespace

ActivityManager::ActivityManager(std::shared_ptr<ActivityRecorder> recorder, std::shared_ptr<Clock> clock,
                                 std::shared_ptr<NotificationCenter> center)
    : recorder_(std::move(recorder)), clock_(std::move(clock)), center_(std::move(center)) {}

std::shared_ptr<ActivityManager> ActivityManager::shared() {
    // Must stay a reference: with a copy, the manager built below would be lost and each call
    // would build another.
    auto& manager = sharedManager();
    if (!manager)
        manager = std::make_shared<ActivityManager>(ActivityRecorder::shared(), Clock::system(),
                                                    NotificationCenter::defaultCenter());
    return manager;
}

// Setting null makes the next shared() build the default manager.
void ActivityManager::setShared(std::shared_ptr<ActivityManager> manager) { sharedManager() = std::move(manager); }

void ActivityManager::prepareWithFolderURL(const QUrl& folder) {
    // The folder comes first because loadDay() works out the file's path when called. A URL that
    // is not a local file leaves no folder, and days are then neither read nor written.
    recorder_->setActivityFolderURL(folder.isLocalFile() ? std::optional<QString>(folder.toLocalFile()) : std::nullopt);
    recorder_->loadDay(recorder_->todayActivityDay());
}

void ActivityManager::quitting() {
    startSchedulerActivity(SchedulerActivityKind::quit);
    // The second start closes the first quit entry, so the day records the quit itself.
    startSchedulerActivity(SchedulerActivityKind::quit);
    // Writes before returning, even when the day holds too few entries for a periodic save, and
    // first reads today's file if its load is still running.
    recorder_->appendActivity(true);
}

void ActivityManager::startingTracking() { startSchedulerActivity(SchedulerActivityKind::enabled); }
void ActivityManager::stoppingTracking() { startSchedulerActivity(SchedulerActivityKind::disabled); }
void ActivityManager::startingMacSleep() { startSchedulerActivity(SchedulerActivityKind::sleep); }
void ActivityManager::startingScreenOff() { startSchedulerActivity(SchedulerActivityKind::screenOff); }
void ActivityManager::startingScreensaver() { startSchedulerActivity(SchedulerActivityKind::screensaver); }

void ActivityManager::startingIdle() { startActivity(std::make_shared<IdleActivity>(clock_->now())); }

void ActivityManager::startingBreakWithBreakItem(const BreakBridge& breakItem) {
    if (breakItem.document()) startingBreak(*breakItem.document());
}

void ActivityManager::startingBreak(const Break& breakModel) {
    startActivity(std::make_shared<BreakActivity>(breakModel, clock_->now()));
}

void ActivityManager::resumingBreak(const Break& breakModel) {
    const auto* open = dynamic_cast<const BreakActivity*>(recorder_->currentActivity().get());
    if (!open || open->identifier() != breakModel.info()->identifier()) startingBreak(breakModel);
}

void ActivityManager::breakShown(const Break& breakModel, double seconds) {
    const auto* open = dynamic_cast<const BreakActivity*>(recorder_->currentActivity().get());
    if (!open || open->identifier() != breakModel.info()->identifier() || !std::isfinite(seconds)) return;
    // Set before the save, which writes the open break with this duration. It also outranks the
    // clock in startActivity(): a break shown for 300 seconds and followed by the next entry after
    // 1200 is closed at 300.
    recorder_->setCurrentActivityDuration(std::max(0.0, seconds));
    recorder_->saveTodayNow();
}

void ActivityManager::startingAppWithName(const QString& name, const QString& filename, bool trackingApps) {
    const QString recordedName = trackingApps ? name : QString();
    const auto* open = dynamic_cast<const AppActivity*>(recorder_->currentActivity().get());
    // Only names are compared, so the open entry keeps the filename it began with.
    if (open && open->name() == recordedName) return;
    startActivity(std::make_shared<AppActivity>(recordedName, filename, clock_->now()));
}

// The open entry outlives the clearing and is still filed when the next one begins.
void ActivityManager::clearAllActivity() { recorder_->clearAll(); }

void ActivityManager::startSchedulerActivity(SchedulerActivityKind kind) {
    startActivity(std::make_shared<SchedulerActivity>(kind, clock_->now()));
}

void ActivityManager::startActivity(ActivityEntryPtr entry) {
    const Date now = clock_->now();
    // Used without a null check: the recorder starts with a launch entry open, and each `entry`
    // passed in is the next to be closed, so it must not be null.
    const ActivityEntryPtr closed = recorder_->currentActivity();
    // Never less than nothing, also when the clock was set back while it was open.
    closed->setDateRange({closed->dateRange().start,
                          recorder_->currentActivityDuration().value_or(
                              std::max(0.0, now.timeIntervalSince(closed->dateRange().start)))});
    // Into the day it began on, which a change of date made before it ended may have left.
    const bool intoToday = recorder_->appendClosedActivity(closed);
    center_->post(ActivityNotification::added(), closed);

    // Fetched after the append, which may itself have begun a new today. If the change count
    // reaches 11 while a save is running, it is not reset here, so a later entry can still start
    // the save.
    const ActivityDayPtr today = recorder_->todayActivityDay();
    const bool sameDay = today->date() == ActivityCalendar::noonOfDay(now);
    // A break is something the user did: on disk as it begins and as it ends.
    const auto isBreak = [](const ActivityEntryPtr& e) { return e && e->type() == ActivityType::break_; };
    if (isBreak(closed) || isBreak(entry)) {
        // Opened before the save, because saveDay() adds a copy of an open break to the file. In
        // the other order a break just begun would be missing from disk.
        recorder_->setCurrentActivity(std::move(entry));
        recorder_->saveTodayNow();
        return;
    }
    // A new date begins at once, whatever save is still running: its entries go to its own file.
    if (!sameDay || (intoToday && today->changeCount() >= appendsPerSave && !recorder_->isSaving()))
        recorder_->appendActivity(false);
    recorder_->setCurrentActivity(std::move(entry));
}

}  // namespace lumivex
