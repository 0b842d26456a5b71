#pragma once

#include "platform/Date.h"
#include "platform/Subscription.h"
#include "platform/Workspace.h"
#include "scheduler/SchedulerServices.h"

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class Break;
class BreakBridge;
class SchedulerCycle;
class SchedulerDueDates;
class SchedulerIdle;
class SchedulerIntegration;
class SchedulerLifecycle;
class SchedulerPersistence;
class SettingsBridge;

// The hub of break scheduling: one per process, on the main thread. It holds the settings, the
// rules and the environment, and six parts that do the work: the lifecycle of a break session, idle
// detection, due dates, persistence, the one-second cycle and the integration with the desktop.
// The shell, menus, tray item, sidebar and automation reach scheduling only through the commands
// and queries here.
class Scheduler {
public:
    // Notifications posted on the injected center.
    static inline const QString addedOrRemovedBreakNotification = QStringLiteral("addedOrRemovedBreakNotification");
    static inline const QString breakRescheduledNotification = QStringLiteral("breakRescheduledNotification");
    static inline const QString pausedOrResumedBreaksNotification =
        QStringLiteral("pausedOrResumedBreaksNotification");
    // What the shell shows (and then quits) when another copy holds the single-instance lock and
    // cannot be reached.
    static inline const QString anotherCopyMessage = QStringLiteral("Another copy of Lumivex is already running.");
    static inline const QString anotherCopyInformativeText = QStringLiteral("Please quit the other Lumivex.");
    // Pause "until resumed".
    static constexpr qint64 pauseIndefinitely = std::numeric_limits<qint64>::max();

    enum class PrepareResult {
        prepared,
        // Another copy owns the files: nothing was read or written.
        notInstanceOwner,
        alreadyPrepared,
    };

    explicit Scheduler(SchedulerServices services);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The program's instance, installed by the shell at launch.
    static std::shared_ptr<Scheduler> shared();
    static void setShared(std::shared_ptr<Scheduler> scheduler);

    // ---- Start-up ----

    // Loads the settings and breaks, prepares the neighbours, restores due dates after the absence,
    // runs one pass and starts the one-second timer and the workspace observers. Only the copy that
    // holds the single-instance lock may run it: without the lock nothing is read or written.
    PrepareResult prepare(bool holdsInstanceLock);
    bool isPrepared() const { return prepared_; }
    // Installs the input monitors when the idle detector asks for them (after the launch).
    void setupEventMonitors();
    // The program is about to quit: every break is written now.
    void applicationWillTerminate();

    // ---- Properties ----

    const std::shared_ptr<SettingsBridge>& settings() const { return settings_; }
    void setSettings(std::shared_ptr<SettingsBridge> settings) { settings_ = std::move(settings); }
    const std::shared_ptr<RulesService>& rulesManager() const { return rulesManager_; }
    void setRulesManager(std::shared_ptr<RulesService> rules) { rulesManager_ = std::move(rules); }
    EnvironmentManager& environmentManager() { return environment_; }
    bool oldShowStatus() const { return oldShowStatus_; }
    void setOldShowStatus(bool value) { oldShowStatus_ = value; }
    // The last other program that came to the front.
    const std::optional<RunningApplication>& frontAppBeforeApp() const { return frontAppBeforeApp_; }
    void setFrontAppBeforeApp(std::optional<RunningApplication> app) { frontAppBeforeApp_ = std::move(app); }

    // The breaks in priority order; each break keeps one bridge for as long as it is in the list.
    std::vector<std::shared_ptr<BreakBridge>> breaks();
    std::shared_ptr<BreakBridge> currentBreak() const { return currentBreakWrapper_; }
    void setCurrentBreak(const std::shared_ptr<BreakBridge>& breakBridge);
    std::shared_ptr<BreakBridge> nextBreak();
    std::shared_ptr<BreakBridge> currentOrNextBreak();
    // The first break of the list is paused.
    bool paused();
    std::shared_ptr<StatusItemController> statusItemController();
    std::shared_ptr<UndoManager> undoManager();
    QUrl groupContainerURL() const;
    QUrl themesDirectoryURL() const;
    QVariant labelImageForBreak(const std::shared_ptr<BreakBridge>& breakBridge);
    // A missing identifier is compared as the empty text.
    std::shared_ptr<BreakBridge> breakWithIdentifier(const std::optional<QString>& identifier);
    bool isSoundPlaying() const;

    // ---- Commands ----

    std::shared_ptr<BreakBridge> addBreak();
    void addBreak(const std::shared_ptr<BreakBridge>& breakBridge);
    std::shared_ptr<BreakBridge> duplicateBreak(const std::shared_ptr<BreakBridge>& breakBridge);
    void deleteBreak(const std::shared_ptr<BreakBridge>& breakBridge);
    // Runs the block on the settings now and saves them on a later turn of the main queue.
    void updateSettings(const std::function<void(SettingsBridge&)>& block);
    void saveSettings();
    void saveBreak(const std::shared_ptr<BreakBridge>& breakBridge);
    void saveBreaks();
    void startBreak(const std::shared_ptr<BreakBridge>& breakBridge, bool isManual, bool isPreview = false);
    // Choices: 0 skip, 1 the first postpone button, 2 the second.
    void stopBreakWithDefer(quint64 choice);
    void deferBreak(const std::shared_ptr<BreakBridge>& breakBridge, quint64 choice);
    void postponeBreak(const std::shared_ptr<BreakBridge>& breakBridge, qint64 minutes);
    void postponeAllBreaksForMinutes(qint64 minutes);
    void setDueDate(std::optional<Date> date, const std::shared_ptr<BreakBridge>& breakBridge);
    void resetBreak(const std::shared_ptr<BreakBridge>& breakBridge, const std::optional<QString>& reason);
    void resetAllDueDates();
    void reloadCalendarSchedules();
    void adjustDueDateUsingAvailabilityForBreak(const std::shared_ptr<BreakBridge>& breakBridge);
    // pauseIndefinitely pauses until resumed; 0 resumes; a negative number pauses nothing.
    void pauseBreak(const std::shared_ptr<BreakBridge>& breakBridge, qint64 seconds);
    void pauseAllBreaksForSeconds(qint64 seconds);
    void notifyPauseResumeForBreak(const std::shared_ptr<BreakBridge>& breakBridge);
    void stopAllSound();
    // The sidebar's and the postpone intent's entries: on the model, leaving the boundary alone.
    void deferBreakWithDefer(const std::shared_ptr<Break>& breakModel, quint64 choice);
    void postponeBreakForMinutes(const std::shared_ptr<Break>& breakModel, qint64 minutes);

    // ---- For the parts ----

    SchedulerLifecycle& lifecycle() { return *lifecycle_; }
    SchedulerIdle& idle() { return *idle_; }
    SchedulerDueDates& dueDates() { return *dueDates_; }
    SchedulerPersistence& persistence() { return *persistence_; }
    SchedulerCycle& schedulingCycle() { return *cycle_; }
    SchedulerIntegration& integration() { return *integration_; }
    const SchedulerServices& services() const { return services_; }

    // The wall clock, after any change of it since the last pass has been followed: what is
    // computed from it is never moved a second time.
    Date now() const;
    // Whether the scheduler follows changes of the wall clock (it does once started).
    bool followsClock() const { return followsClock_; }
    // The change-logging setting, read afresh.
    bool logChanges() const;
    // The model breaks in priority order.
    const std::vector<std::shared_ptr<Break>>& breakModels() const;
    // The bridge the command being run was handed, else the list's, else the running break's, else a
    // new one.
    std::shared_ptr<BreakBridge> bridgeBreakForBreak(const std::shared_ptr<Break>& breakModel);
    void refreshCurrentBreakWrapper();
    std::shared_ptr<BreakBridge> findNextBreak();
    const std::shared_ptr<BreakBridge>& boundaryBreak() const { return boundaryBreak_; }
    // Runs `work` with the bridge as the boundary break, then puts the previous one back.
    void withBoundary(const std::shared_ptr<BreakBridge>& breakBridge, const std::function<void()>& work);
    // Puts work on the main queue; it runs on a later turn even when called on the main thread.
    void doInMain(std::function<void()> work);
    void postRescheduled(const std::shared_ptr<Break>& breakModel);
    // Reports a call off the main thread (and carries on). A command then follows a change of the
    // clock; the pass, which reads the clocks itself, does not (`followClock` false).
    void checkMainThread(const char* operation, bool followClock = true) const;
    // The pass with the process's background activity around it (none on Linux).
    void runPassInActivity();

    // ---- Coalescing ----

    // An observer that would redo the same work after each of many notifications of one pass (a
    // pass reschedules every break while the user is away) hands that work here: while a batch is
    // open it runs once, when the outermost batch closes, in the order first asked; otherwise at
    // once. `owner` tells the works apart: a second request of the same owner is dropped.
    void coalesce(const void* owner, std::function<void()> work);
    bool isBatching() const { return batchDepth_ > 0; }
    // Runs `work` at the end of every pass, inside its batch (so a coalesced work it asks for is
    // done once with the pass's own), for as long as the subscription lives: what shows the clock
    // (a countdown) follows it without a timer of its own.
    Subscription afterEachPass(std::function<void()> work);
    // Opens a batch for its lifetime (the pass, and the commands that go over every break).
    class Batch {
    public:
        explicit Batch(Scheduler& scheduler);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Scheduler& scheduler_;
    };

private:
    void addBreakWithUndo(const std::shared_ptr<BreakBridge>& breakBridge);
    void deleteBreakWithUndo(const std::shared_ptr<BreakBridge>& breakBridge);
    std::shared_ptr<BreakBridge> duplicateBreakWithUndo(const std::shared_ptr<BreakBridge>& breakBridge);
    void setDueDateForBreak(std::optional<Date> date, const std::shared_ptr<BreakBridge>& breakBridge);
    void pauseBreakForSeconds(const std::shared_ptr<BreakBridge>& breakBridge, qint64 seconds);
    void pauseAllBreaks(qint64 seconds);
    void resetBreakWithReason(const std::shared_ptr<BreakBridge>& breakBridge, const std::optional<QString>& reason);
    bool isRunningBreak(const Break* breakModel) const;
    void focusDidChange(bool focused);

    SchedulerServices services_;
    std::shared_ptr<SettingsBridge> settings_;
    std::shared_ptr<RulesService> rulesManager_;
    EnvironmentManager environment_;
    bool oldShowStatus_ = false;
    std::optional<RunningApplication> frontAppBeforeApp_;
    std::shared_ptr<BreakBridge> currentBreakWrapper_;
    std::shared_ptr<BreakBridge> boundaryBreak_;
    // One bridge per break in the list, so that the same break always answers the same bridge.
    std::map<const Break*, std::shared_ptr<BreakBridge>> bridges_;
    Subscription focusSubscription_;
    Subscription clockSetSubscription_;
    Subscription calendarsSubscription_;
    bool prepared_ = false;
    // From the first pass to the end: reading the clock first follows a change of it.
    bool followsClock_ = false;
    std::function<bool()> previousTimingsWanted_;
    std::shared_ptr<const Scheduler*> timingsToken_;
    int batchDepth_ = 0;
    std::map<int, std::function<void()>> passObservers_;
    int nextPassObserver_ = 0;
    std::vector<std::pair<const void*, std::function<void()>>> coalesced_;

    std::unique_ptr<SchedulerLifecycle> lifecycle_;
    std::unique_ptr<SchedulerIdle> idle_;
    std::unique_ptr<SchedulerDueDates> dueDates_;
    std::unique_ptr<SchedulerPersistence> persistence_;
    std::unique_ptr<SchedulerCycle> cycle_;
    std::unique_ptr<SchedulerIntegration> integration_;
};

}  // namespace lumivex
