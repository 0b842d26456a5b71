#pragma once

#include "activity/ActivityEntry.h"
#include "activity/ActivityType.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace lumivex {

class ActivityRecorder;
class Break;
class BreakBridge;
class Clock;
class NotificationCenter;

// The one door through which the program records activity. Each call says that something has just
// begun: the entry open until now is closed (it lasted until now), appended to today and announced
// with "ActivityAddedNotification", and the new entry stays open. Main thread only.
class ActivityManager {
public:
    ActivityManager(std::shared_ptr<ActivityRecorder> recorder, std::shared_ptr<Clock> clock,
                    std::shared_ptr<NotificationCenter> center);

    // The program's manager, over the shared recorder, unless one was set.
    static std::shared_ptr<ActivityManager> shared();
    static void setShared(std::shared_ptr<ActivityManager> manager);

    const std::shared_ptr<ActivityRecorder>& recorder() const { return recorder_; }

    // Sets the activity folder and reads today's file into today (in the background).
    void prepareWithFolderURL(const QUrl& folder);
    // Records the quit and writes today's file before returning.
    void quitting();
    void startingTracking();
    void stoppingTracking();
    void startingMacSleep();
    void startingScreenOff();
    void startingScreensaver();
    void startingIdle();
    void startingBreakWithBreakItem(const BreakBridge& breakItem);
    void startingBreak(const Break& breakModel);
    // The open entry of the break lasts `seconds` (what the break was shown), not until the next
    // entry begins; today is written at once. Nothing happens when the break's entry is not open.
    void breakShown(const Break& breakModel, double seconds);
    // The break shown again in a fresh window: its open range goes on; a new one if it was closed.
    void resumingBreak(const Break& breakModel);
    // Without application tracking the name is left out, so all applications form one span.
    // Nothing happens while the same application stays in front.
    void startingAppWithName(const QString& name, const QString& filename, bool trackingApps);
    void clearAllActivity();

    void startSchedulerActivity(SchedulerActivityKind kind);
    // Closes the open entry into today and opens `entry`; writes today at once when a break begins
    // or ends, else starts a background save when one is due.
    void startActivity(ActivityEntryPtr entry);

private:
    const std::shared_ptr<ActivityRecorder> recorder_;
    const std::shared_ptr<Clock> clock_;
    const std::shared_ptr<NotificationCenter> center_;
};

}  // namespace lumivex
