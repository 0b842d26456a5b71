#pragma once

#include "actions/ActionsHost.h"
#include "model/break/BreakManager.h"
#include "platform/media/UserNotifications.h"
#include "rules/RulesManager.h"
#include "scheduler/SchedulerServices.h"

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class ActionsManager;
class ActivityManager;
class CalendarManager;
class DoNotDisturbSource;
class HealthManager;
class SessionBus;
class SettingsManager;
class Scheduler;
class StatisticsManager;

// The subsystems the scheduler calls, made before it (by the program, or by a test over doubles).
// One left empty is skipped by the scheduler.
struct SchedulerSubsystems {
    std::shared_ptr<ActivityManager> activity;
    std::shared_ptr<StatisticsManager> statistics;
    std::shared_ptr<CalendarManager> calendar;
    std::shared_ptr<HealthManager> health;
    std::shared_ptr<DoNotDisturbSource> doNotDisturb;
    std::shared_ptr<ActionsManager> actions;
    // What the rules read of the desktop; the rules themselves are made over the loaded settings.
    std::optional<RulesManager::Services> rules;
    // Where the user is told at launch of breaks whose files could not be read; the desktop's
    // notifications when none is given.
    std::shared_ptr<UserNotifications> notifications;
    // Runs the given work once the notifications can be reached; at once when not given. The
    // launch reads the breaks before the session bus is up, when a notification could only fail.
    std::function<void(std::function<void()>)> whenNotificationsReachable;
};

// Makes the scheduler over the given services (clock, queues, stores, desktop, break start) with
// each subsystem behind its adapter. The breaks whose files the break store's load leaves as they
// are (once per launch) are told to the user in one desktop notification.
std::shared_ptr<Scheduler> makeScheduler(SchedulerServices services, const SchedulerSubsystems& subsystems);

// Runs `work` once, as soon as the desktop's notification service can be reached on the program's
// session bus: the bus is up, and the service has an owner or the bus can start one. Waits for as
// long as it takes (the bus, or a notification server started after the program).
void whenNotificationServiceReachable(SessionBus& bus, std::function<void()> work);
// Shows the notification once the service can be reached (at once where `reachable` is empty), on
// `notifications` or else the system's; a failure is logged after `what`.
void tellWhenReachable(std::shared_ptr<UserNotifications> notifications,
                       const std::function<void(std::function<void()>)>& reachable, UserNotificationRequest request,
                       QString what);

// The notification naming the breaks that could not be read and the folder their files are kept in.
UserNotificationRequest unreadableBreaksNotice(const std::vector<BreakManager::HeldPackage>& held);

// Tells on the desktop, at its first refusal, that the settings were not saved for their size and
// what to shorten.
void tellRefusedSettingsSaves(SettingsManager& settings, std::shared_ptr<UserNotifications> notifications,
                              std::function<void(std::function<void()>)> reachable);
// The notification of a quit that leaves edits off the disk (refused for their size); none when
// everything is saved.
std::optional<UserNotificationRequest> notSavedAtQuitNotice(const std::vector<BreakManager::RefusedSave>& breaks,
                                                            bool settings);
// At a quit, after the last saves: what is still not on disk is logged and told on the desktop,
// waiting up to `waitMs` for the notification service to take it, so a quit never drops typed text
// without a word.
void tellNotSavedAtQuit(const BreakManager* breaks, const SettingsManager* settings,
                        std::shared_ptr<UserNotifications> notifications, int waitMs = 3000);

// What break actions need of the scheduler: its logging flag and the scripts folder in its
// settings. Made before the scheduler (the actions are), pointed at it once it exists.
class SchedulerActionsHost final : public ActionsHost {
public:
    using SessionSource = std::function<std::shared_ptr<HelperFlashSession>()>;

    void setScheduler(std::weak_ptr<Scheduler> scheduler) { scheduler_ = std::move(scheduler); }
    // The break start's helper sessions: the running break's, and one opened for a single flash.
    // Without them a flash action reports that it cannot reach the break window program.
    void setSessionSources(SessionSource running, SessionSource temporary);

    bool logChanges() const override;
    std::shared_ptr<HelperFlashSession> runningBreakSession() override;
    std::shared_ptr<HelperFlashSession> openTemporaryHelperSession() override;
    std::optional<QUrl> scriptsURL() const override;
    bool setScriptsURL(const QUrl& url) override;

private:
    std::weak_ptr<Scheduler> scheduler_;
    SessionSource running_;
    SessionSource temporary_;
};

}  // namespace lumivex
