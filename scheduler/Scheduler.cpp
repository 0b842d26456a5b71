/*
 * Runs the break scheduler's commands and queries on the main thread and hands the actual work to
 * the parts it owns. A command first checks its thread and follows a change of the clock, then
 * passes the break document to a part, while the bridge it was given stays set as the boundary, so
 * that notifications carry that same object. prepare must come first: it loads settings and
 * breaks, runs a first pass and only then subscribes to clock, calendar and focus changes. Batches
 * hold work back until the outermost one closes. Some commands act within the call, others queue
 * their work on the main queue.
 */
#include "scheduler/Scheduler.h"

#include "core/AbstractJSON.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/break/Local.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsChanges.h"
#include "model/settings/SettingsManager.h"
#include "model/settings/SettingsOptions.h"
#include "platform/Log.h"
#include "scheduler/SchedulerCycle.h"
#include "scheduler/SchedulerDueDates.h"
#include "scheduler/SchedulerIdle.h"
#include "scheduler/SchedulerIntegration.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/SchedulerText.h"

#include <QDir>

#include <algorithm>
#include <mutex>

namespace lumivex {

namespace {

// Guards just the pointer below. shared() hands out a copy, so a caller keeps its scheduler alive
// even when setShared replaces it meanwhile.
std::mutex sharedMutex;
std::shared_ptr<Scheduler> sharedScheduler;

using Kind = Break::Schedule::Kind;

QUrl folderURL(const QUrl& group, const QString& name) {
    if (group.isEmpty()) return {};
    return QUrl::fromLocalFile(QDir(group.toLocalFile()).filePath(name) + QLatin1Char('/'));
}

}  // namespace

// Each part gets a reference back to this scheduler before prepare has run, so settings_ is still
// null at this point and a part's constructor must not count on it.
Scheduler::Scheduler(SchedulerServices services)
    : services_(std::move(services)),
      lifecycle_(std::make_unique<SchedulerLifecycle>(*this)),
      idle_(std::make_unique<SchedulerIdle>(*this)),
      dueDates_(std::make_unique<SchedulerDueDates>(*this)),
      persistence_(std::make_unique<SchedulerPersistence>(*this)),
      cycle_(std::make_unique<SchedulerCycle>(*this)),
      integration_(std::make_unique<SchedulerIntegration>(*this)) {}

Scheduler::~Scheduler() {
    // With this off, now() and checkMainThread no longer go through cycle_ while members are being
    // torn down.
    followsClock_ = false;
    // The clock and calendar callbacks capture a bare pointer to this scheduler, so they are
    // cancelled before its members go.
    clockSetSubscription_.cancel();
    calendarsSubscription_.cancel();
    // A hook handed back out of order (two schedulers in one test program) must not reach this one.
    timingsToken_.reset();
    // Just a prepared scheduler has replaced the hook. Without this test, destroying an unprepared
    // one would overwrite the current hook with an empty one.
    if (prepared_) AbstractJSON::setTimingsWanted(std::move(previousTimingsWanted_));
}

std::shared_ptr<Scheduler> Scheduler::shared() {
    std::lock_guard lock(sharedMutex);
    return sharedScheduler;
}

void Scheduler::setShared(std::shared_ptr<Scheduler> scheduler) {
    std::lock_guard lock(sharedMutex);
    sharedScheduler = std::move(scheduler);
}

// ---- Start-up ----

Scheduler::PrepareResult Scheduler::prepare(bool holdsInstanceLock) {
    checkMainThread("prepare");
    if (prepared_) return PrepareResult::alreadyPrepared;
    // Two copies would run their passes over the same files; only the lock holder may touch them.
    if (!holdsInstanceLock) {
        log::line(QStringLiteral("Unable to prepare the scheduler: another copy of Lumivex holds the instance lock"));
        return PrepareResult::notInstanceOwner;
    }
    // Set before the services are touched, so a second call is refused even when it comes from
    // within the steps below.
    prepared_ = true;
    // The documents' encoding timings belong to this program's change logging.
    timingsToken_ = std::make_shared<const Scheduler*>(this);
    // The hook may outlive this scheduler, so it holds a weak token rather than the pointer
    // itself. Once the destructor has reset the token, the lock fails and the hook answers false.
    previousTimingsWanted_ = AbstractJSON::setTimingsWanted([token = std::weak_ptr<const Scheduler* const>(timingsToken_)] {
        const auto scheduler = token.lock();
        return scheduler && (*scheduler)->logChanges();
    });

    // Settings come first: the bridge wraps what was loaded, the rules are made from that bridge,
    // and logChanges() answers false until it exists.
    services_.settingsManager->load();
    settings_ = std::make_shared<SettingsBridge>(services_.settingsManager->settings());
    environment_ = EnvironmentManager();
    rulesManager_ = services_.makeRules ? services_.makeRules(settings_) : nullptr;
    lifecycle_->endSession(false);
    // Must stay ahead of the first pass below, which may already send a break of ours to the
    // window program.
    if (services_.starter) services_.starter->endStaleBreak();
    idle_->setIdleDate(std::nullopt);
    idle_->setTreatedAsIdleDate(std::nullopt);
    idle_->setAwakeDate(now());

    const QUrl group = groupContainerURL();
    if (services_.activity) services_.activity->prepare(folderURL(group, QStringLiteral("Activity")));
    if (services_.statistics) services_.statistics->prepare(folderURL(group, QStringLiteral("Library")));
    // The steps from here to the first pass work on the loaded breaks, so none of them may move
    // above this line.
    services_.breakManager->load();
    // What the stored dates mean in this zone, before anything is counted on them.
    cycle_->followZoneChange();
    if (services_.starter) services_.starter->countBreaksServedBeforeLaunch();
    if (services_.messages) services_.messages->prepare();
    if (services_.themes) services_.themes->prepare();
    if (services_.analytics) services_.analytics->prepare();

    // Done before the first pass, so that the pass reads the due dates as they stand after the
    // absence and not as they were stored.
    dueDates_->restoreDueDatesAfterAbsence();
    runPassInActivity();
    // Turned on after the first pass: until here now() reads the clock directly, and the commands'
    // checks do not look for a clock change.
    followsClock_ = true;
    clockSetSubscription_ = services_.clock->observeWallClockSet([this] { cycle_->followClockChange(); });
    // A calendar file added or removed reaches its breaks at once, as a restart would.
    if (services_.calendar)
        calendarsSubscription_ = services_.calendar->observeCalendarsChanged([this] { reloadCalendarSchedules(); });

    if (services_.focus) focusSubscription_ = services_.focus->observe([this](bool focused) { focusDidChange(focused); });
    cycle_->scheduleTimer();
    integration_->registerObservers();
    // The state shown at launch is kept as the old value, and the status item is shown just when
    // the option is on.
    oldShowStatus_ = settings_->options()->showStatusMenu();
    if (oldShowStatus_)
        if (auto controller = statusItemController()) controller->showHide(true);
    return PrepareResult::prepared;
}

// Records the new focus state in the environment and nothing more: no pass is run from here.
void Scheduler::focusDidChange(bool focused) {
    checkMainThread("focusDidChange");
    if (logChanges()) log::line(QStringLiteral("Focus is now %1").arg(focused ? QStringLiteral("on") : QStringLiteral("off")));
    environment_.updateLegacyFocused(focused);
}

void Scheduler::setupEventMonitors() {
    checkMainThread("setupEventMonitors");
    idle_->setupEventMonitors();
}

void Scheduler::applicationWillTerminate() {
    checkMainThread("applicationWillTerminate");
    // Comes before the integration's own ending, because a break counted as done here must still
    // reach the last saves.
    if (services_.starter) services_.starter->programEnding();
    integration_->applicationWillTerminate();
}

// The batch spans both the pass and its observers, so work they coalesce runs once, after the last
// observer has returned.
void Scheduler::runPassInActivity() {
    const Batch batch(*this);
    cycle_->runPass();
    // The callbacks are copied first, because an observer may subscribe or cancel while it runs,
    // which would change the map under the loop. One cancelled during this round is still called
    // in it.
    std::vector<std::function<void()>> observers;
    for (const auto& entry : passObservers_) observers.push_back(entry.second);
    for (const auto& observer : observers) observer();
}

// Keys are not reused, so cancelling an old subscription cannot remove a newer observer. The
// cancel function reaches into this scheduler and must therefore run while it is alive.
Subscription Scheduler::afterEachPass(std::function<void()> work) {
    const int key = nextPassObserver_++;
    passObservers_.emplace(key, std::move(work));
    return Subscription([this, key] { passObservers_.erase(key); });
}

// Outside a batch the work runs at once. Inside one, the first work of each owner is kept and
// later ones are dropped, so works posted under one owner must be interchangeable: ten resets that
// each post for the same owner end in one run.
void Scheduler::coalesce(const void* owner, std::function<void()> work) {
    if (batchDepth_ == 0) return work();
    for (const auto& pending : coalesced_)
        if (pending.first == owner) return;
    coalesced_.emplace_back(owner, std::move(work));
}

Scheduler::Batch::Batch(Scheduler& scheduler) : scheduler_(scheduler) { ++scheduler_.batchDepth_; }

// Batches nest by count: closing an inner one takes the depth from 2 to 1 and runs nothing,
// closing the outer one takes it to 0 and runs the kept works in the order they were posted. A
// work must not throw, since an exception leaving a destructor ends the program.
Scheduler::Batch::~Batch() {
    if (--scheduler_.batchDepth_ > 0) return;
    // A work may post again: with the batch closed, whatever it causes runs at once.
    auto pending = std::move(scheduler_.coalesced_);
    scheduler_.coalesced_.clear();
    for (auto& entry : pending) entry.second();
}

// ---- Helpers for the parts ----

Date Scheduler::now() const {
    // Once prepared, asking for the time also follows a change of the clock, so this call can do
    // more than read. Code that compares several dates should take the time once and keep it.
    if (followsClock_) return cycle_->followClockChange();
    return services_.clock->now();
}

// May be called before prepare: with no settings yet the answer is no.
bool Scheduler::logChanges() const { return settings_ && settings_->changes()->logChanges(); }

const std::vector<std::shared_ptr<Break>>& Scheduler::breakModels() const { return services_.breakManager->breaks(); }

// A call from the wrong thread is logged but not stopped: the caller carries on after this
// returns, and the clock is not followed for it. Without a main queue the thread is not tested at
// all.
void Scheduler::checkMainThread(const char* operation, bool followClock) const {
    if (services_.mainQueue && !services_.mainQueue->isMainThread()) {
        log::error(QStringLiteral("Main thread check failed: Scheduler: %1 called on a background thread")
                       .arg(QLatin1String(operation)));
        return;
    }
    // Every command starts here: a change of the clock since the last pass is followed before the
    // command reads any date.
    if (followsClock_ && followClock) cycle_->followClockChange();
}

// The work runs later from the main queue, not inside the call. Whatever holds just for the
// duration of a command, such as a batch or the boundary break, must be set up again inside the
// work.
void Scheduler::doInMain(std::function<void()> work) {
    services_.mainQueue->async([this, work = std::move(work)] { persistence_->runOnMainActor(work); });
}

// While the work runs, bridgeBreakForBreak answers the caller's own bridge for this break. The
// previous one is put back afterwards, so commands can nest.
void Scheduler::withBoundary(const std::shared_ptr<BreakBridge>& breakBridge, const std::function<void()>& work) {
    auto previous = std::exchange(boundaryBreak_, breakBridge);
    work();
    boundaryBreak_ = std::move(previous);
}

// Gives one bridge for each break, in list order, and the same object from call to call while the
// break stays listed. If the list goes from A, B to B, C, then B keeps its bridge, C gets a new
// one and A's is dropped from the map. The result is a separate vector, so loops over it survive a
// change of the list.
std::vector<std::shared_ptr<BreakBridge>> Scheduler::breaks() {
    std::vector<std::shared_ptr<BreakBridge>> result;
    std::map<const Break*, std::shared_ptr<BreakBridge>> kept;
    for (const auto& breakModel : breakModels()) {
        auto found = bridges_.find(breakModel.get());
        auto bridge = found != bridges_.end() ? found->second : std::make_shared<BreakBridge>(breakModel);
        kept[breakModel.get()] = bridge;
        result.push_back(std::move(bridge));
    }
    // Bridges of breaks that left the list go; each bridge holds its break, so no address is reused
    // while it is kept.
    bridges_ = std::move(kept);
    return result;
}

std::shared_ptr<BreakBridge> Scheduler::bridgeBreakForBreak(const std::shared_ptr<Break>& breakModel) {
    if (!breakModel) return nullptr;
    // The boundary goes first, so that a caller who passed its own bridge sees that object in
    // notifications, even for a break that is not in the list.
    if (boundaryBreak_ && boundaryBreak_->document() == breakModel) return boundaryBreak_;
    // A break of the list that has its bridge already: found without making the list again (every
    // reschedule asks, and a pass may reschedule every break).
    const auto& models = breakModels();
    // The list is asked as well as the map, because the map can still hold the bridge of a deleted
    // break until breaks() next rebuilds it.
    if (std::find(models.begin(), models.end(), breakModel) != models.end())
        if (const auto found = bridges_.find(breakModel.get()); found != bridges_.end()) return found->second;
    for (const auto& bridge : breaks())
        if (bridge->document() == breakModel) return bridge;
    // Reached when the running break has left the list: its wrapper still stands for it.
    if (currentBreakWrapper_ && currentBreakWrapper_->document() == breakModel) return currentBreakWrapper_;
    // This bridge is not stored, so two calls for an unlisted break give two different objects.
    return std::make_shared<BreakBridge>(breakModel);
}

// Has to be called after the running break changes, since currentOrNextBreak reads the stored
// wrapper and does not ask the lifecycle.
void Scheduler::refreshCurrentBreakWrapper() {
    const auto& running = lifecycle_->currentBreak();
    currentBreakWrapper_ = running ? bridgeBreakForBreak(running) : nullptr;
}

void Scheduler::postRescheduled(const std::shared_ptr<Break>& breakModel) {
    checkMainThread("postRescheduled");
    services_.notifications->post(breakRescheduledNotification, bridgeBreakForBreak(breakModel));
}

// Null stands for no break, so it matches when nothing is running. Otherwise the objects are
// compared, not their identifiers.
bool Scheduler::isRunningBreak(const Break* breakModel) const {
    if (!breakModel) return !lifecycle_->currentBreak();
    return lifecycle_->currentBreak().get() == breakModel;
}

// ---- Queries ----

void Scheduler::setCurrentBreak(const std::shared_ptr<BreakBridge>& breakBridge) {
    withBoundary(breakBridge, [&] { lifecycle_->setCurrentBreak(breakBridge ? breakBridge->document() : nullptr); });
}

std::shared_ptr<BreakBridge> Scheduler::findNextBreak() {
    // The soonest due of the breaks that can come due; on a tie the first in the list.
    const Date current = now();
    std::shared_ptr<BreakBridge> next;
    for (const auto& bridge : breaks()) {
        const auto& breakModel = *bridge->document();
        const auto& state = *breakModel.state();
        const Kind kind = breakModel.schedule()->kind();
        // A pause that ends exactly now no longer holds the break back. Resuming relies on this,
        // as it sets the pause end to the current time.
        if (state.dates()->pausedUntil > current || !state.isEnabled() || kind == Kind::manually ||
            state.pendingDeletion() || (kind == Kind::once && state.onceConsumed()))
            continue;
        // The strict comparison keeps the earlier entry on a tie: with due times 10:00, 9:30 and
        // 9:30 the second break is returned.
        if (!next || state.dates()->nextDue < next->document()->state()->dates()->nextDue) next = bridge;
    }
    return next;
}

std::shared_ptr<BreakBridge> Scheduler::nextBreak() { return findNextBreak(); }

std::shared_ptr<BreakBridge> Scheduler::currentOrNextBreak() {
    return currentBreakWrapper_ ? currentBreakWrapper_ : nextBreak();
}

// The first break stands for the whole list: with just the second one paused the answer is false.
// An empty list counts as not paused.
bool Scheduler::paused() {
    const auto& list = breakModels();
    return !list.empty() && list.front()->state()->dates()->pausedUntil > now();
}


std::shared_ptr<StatusItemController> Scheduler::statusItemController() { return integration_->statusItemController(); }
std::shared_ptr<UndoManager> Scheduler::undoManager() { return integration_->undoManager(); }

QUrl Scheduler::groupContainerURL() const { return services_.settingsManager->groupContainerURL(); }
QUrl Scheduler::themesDirectoryURL() const { return folderURL(groupContainerURL(), QStringLiteral("Themes")); }

QVariant Scheduler::labelImageForBreak(const std::shared_ptr<BreakBridge>& breakBridge) {
    if (!breakBridge) return {};
    return integration_->labelImageForBreak(breakBridge->document());
}

std::shared_ptr<BreakBridge> Scheduler::breakWithIdentifier(const std::optional<QString>& identifier) {
    // A missing identifier is looked up as an empty one, so it finds a break only if that break's
    // identifier is empty too.
    const QString wanted = identifier.value_or(QString());
    for (const auto& bridge : breaks())
        if (bridge->document()->info()->identifier() == wanted) return bridge;
    return nullptr;
}

bool Scheduler::isSoundPlaying() const { return services_.actions && services_.actions->isSoundPlaying(); }

// ---- Adding, deleting, duplicating ----

std::shared_ptr<BreakBridge> Scheduler::addBreak() {
    checkMainThread("addBreak");
    auto bridge = std::make_shared<BreakBridge>(std::make_shared<Break>());
    addBreakWithUndo(bridge);
    return bridge;
}

void Scheduler::addBreak(const std::shared_ptr<BreakBridge>& breakBridge) {
    checkMainThread("addBreak:");
    if (breakBridge) addBreakWithUndo(breakBridge);
}

std::shared_ptr<BreakBridge> Scheduler::duplicateBreak(const std::shared_ptr<BreakBridge>& breakBridge) {
    checkMainThread("duplicateBreak:");
    return breakBridge ? duplicateBreakWithUndo(breakBridge) : nullptr;
}

void Scheduler::deleteBreak(const std::shared_ptr<BreakBridge>& breakBridge) {
    checkMainThread("deleteBreak:");
    if (breakBridge) deleteBreakWithUndo(breakBridge);
}

// Adding and deleting each register the other as their undo, so an undo leaves its own reverse
// behind. The registered closures hold the bridge, which keeps a deleted break alive until it is
// brought back as the same object. The action name is left alone while undoing, so the original
// name stays.
void Scheduler::addBreakWithUndo(const std::shared_ptr<BreakBridge>& breakBridge) {
    if (auto undo = undoManager()) {
        undo->registerUndo([this, breakBridge] { deleteBreakWithUndo(breakBridge); });
        if (!undo->isUndoing()) undo->setActionName(QStringLiteral("New Break"));
    }
    // The list answers this very bridge for the break from now on (an undone delete gets it back).
    bridges_[breakBridge->document().get()] = breakBridge;
    services_.breakManager->add(breakBridge->document());
    // The kept order names the break at once; so must its package, whatever path brought it back
    // (an undone delete, a redone duplicate), or a crash leaves an order that points at nothing.
    persistence_->saveBreak(breakBridge->document());
    if (services_.app) services_.app->rebuildFileMenu();
    services_.notifications->post(addedOrRemovedBreakNotification, breakBridge);
}

void Scheduler::deleteBreakWithUndo(const std::shared_ptr<BreakBridge>& breakBridge) {
    if (auto undo = undoManager()) {
        undo->registerUndo([this, breakBridge] { addBreakWithUndo(breakBridge); });
        if (!undo->isUndoing()) undo->setActionName(QStringLiteral("Delete Break"));
    }
    // Cancelled before the break leaves the list, so that no evaluation is left pending for a
    // deleted break.
    lifecycle_->cancelRuleEvaluation(*breakBridge->document());
    services_.breakManager->deleteBreak(breakBridge->document());
    if (services_.app) services_.app->rebuildFileMenu();
    services_.notifications->post(addedOrRemovedBreakNotification, breakBridge);
}

// The copy is made by encoding the document and decoding it again, so it shares no parts with the
// original. If encoding fails nothing is added; if decoding fails a default break takes its place
// and is still renamed and added.
std::shared_ptr<BreakBridge> Scheduler::duplicateBreakWithUndo(const std::shared_ptr<BreakBridge>& breakBridge) {
    const auto json = breakBridge->document()->json();
    if (!json) return nullptr;
    std::shared_ptr<Break> copy;
    try {
        copy = Break::decodeDocument(*json);
    } catch (const std::exception&) {
        copy = std::make_shared<Break>();
    }
    auto bridge = std::make_shared<BreakBridge>(copy);
    // The new identifier must be set before the add below, which saves the break at once. With the
    // old one, two breaks would answer to the same identifier and breakWithIdentifier would find
    // just the first.
    copy->info()->setIdentifier(services_.uuids->make().toString(QUuid::WithoutBraces).toUpper());
    copy->info()->setName(copy->info()->name() + QStringLiteral(" copy"));
    // A start shortcut names one break: the copy starts without one.
    copy->local()->setStartShortcut(std::make_shared<ShortcutInfo>());
    addBreakWithUndo(bridge);
    // Set after the add, because the add has already named the action New Break.
    if (auto undo = undoManager(); undo && !undo->isUndoing()) undo->setActionName(QStringLiteral("Duplicate Break"));
    return bridge;
}

// ---- Settings and saves ----

void Scheduler::updateSettings(const std::function<void(SettingsBridge&)>& block) {
    checkMainThread("updateSettings:");
    // The change is applied within the call, while the save is queued, so several updates in a row
    // are in memory before the first write.
    if (block && settings_) block(*settings_);
    doInMain([this] { persistence_->saveSettings(); });
}

void Scheduler::saveSettings() {
    checkMainThread("saveSettings");
    doInMain([this] { persistence_->saveSettings(); });
}

void Scheduler::saveBreak(const std::shared_ptr<BreakBridge>& breakBridge) {
    checkMainThread("saveBreak:");
    withBoundary(breakBridge, [&] { persistence_->saveBreak(breakBridge ? breakBridge->document() : nullptr); });
}

void Scheduler::saveBreaks() {
    checkMainThread("saveBreaks");
    // Cleared now and not in the queued write, so a natural break save marked in between keeps its
    // mark.
    persistence_->setHasPendingNaturalBreakSave(false);
    doInMain([this] { persistence_->writeAllBreaks(); });
}

// ---- Starting and deferring ----

void Scheduler::startBreak(const std::shared_ptr<BreakBridge>& breakBridge, bool isManual, bool isPreview) {
    checkMainThread("startBreak:isManual:isPreview:");
    if (!breakBridge) return;
    withBoundary(breakBridge, [&] { lifecycle_->requestStart(breakBridge->document(), isManual, isPreview); });
}

void Scheduler::stopBreakWithDefer(quint64 choice) {
    checkMainThread("stopBreakWithDefer:");
    lifecycle_->stopBreak(choice);
}

void Scheduler::deferBreak(const std::shared_ptr<BreakBridge>& breakBridge, quint64 choice) {
    checkMainThread("deferBreak:withDefer:");
    if (!breakBridge) return;
    withBoundary(breakBridge, [&] { deferBreakWithDefer(breakBridge->document(), choice); });
}

void Scheduler::deferBreakWithDefer(const std::shared_ptr<Break>& breakModel, quint64 choice) {
    // Null is turned away first: isRunningBreak answers yes for null while nothing runs, and the
    // lifecycle would be told that a missing break is the running one.
    if (!breakModel) return;
    const auto running = isRunningBreak(breakModel.get()) ? SchedulerLifecycle::Running::yes
                                                          : SchedulerLifecycle::Running::no;
    lifecycle_->deferBreak(breakModel, choice, running);
}

void Scheduler::postponeBreak(const std::shared_ptr<BreakBridge>& breakBridge, qint64 minutes) {
    checkMainThread("postponeBreak:forMinutes:");
    if (!breakBridge) return;
    withBoundary(breakBridge, [&] { postponeBreakForMinutes(breakBridge->document(), minutes); });
}

void Scheduler::postponeBreakForMinutes(const std::shared_ptr<Break>& breakModel, qint64 minutes) {
    if (!breakModel) return;
    const auto running = isRunningBreak(breakModel.get()) ? SchedulerLifecycle::Running::yes
                                                          : SchedulerLifecycle::Running::no;
    lifecycle_->postponeBreak(breakModel, minutes, running);
}

void Scheduler::postponeAllBreaksForMinutes(qint64 minutes) {
    checkMainThread("postponeAllBreaksForMinutes:");
    // No break is left out here, whether disabled, manual or running. Each goes through the full
    // command with its own boundary.
    for (const auto& bridge : breaks()) postponeBreak(bridge, minutes);
}

// ---- Due dates ----

void Scheduler::setDueDate(std::optional<Date> date, const std::shared_ptr<BreakBridge>& breakBridge) {
    checkMainThread("setDueDate:forBreak:");
    setDueDateForBreak(date, breakBridge);
}

void Scheduler::setDueDateForBreak(std::optional<Date> date, const std::shared_ptr<BreakBridge>& breakBridge) {
    // No date means no change: the due date is neither cleared nor recomputed. Manual breaks are
    // turned away just below, as they do not come due.
    if (!date || !breakBridge) return;
    const auto& breakModel = breakBridge->document();
    if (breakModel->schedule()->kind() == Kind::manually) return;
    // A once break that has already run would be skipped by findNextBreak whatever its date, so a
    // new date makes it eligible again.
    breakModel->state()->setOnceConsumed(false);
    // Made due in so many minutes: a span from now, whatever the break's schedule.
    breakModel->state()->dates()->setNextDueAsSpan(*date);
    saveBreak(breakBridge);
    integration_->updateStatusItem();
    services_.notifications->post(breakRescheduledNotification, breakBridge);
    // Comes last, so that whatever the cycle does with the date finds it already stored in the
    // state.
    cycle_->alignWith(*date, true);
}

void Scheduler::resetBreak(const std::shared_ptr<BreakBridge>& breakBridge, const std::optional<QString>& reason) {
    checkMainThread("resetBreak:reason:");
    resetBreakWithReason(breakBridge, reason);
}

void Scheduler::resetBreakWithReason(const std::shared_ptr<BreakBridge>& breakBridge,
                                     const std::optional<QString>& reason) {
    if (breakBridge) {
        withBoundary(breakBridge, [&] { dueDates_->resetBreak(breakBridge->document(), reason); });
        return;
    }
    // Without a break nothing is reset: the save gets null, the status item is refreshed and the
    // notification carries no break.
    persistence_->saveBreak(nullptr);
    integration_->updateStatusItem();
    services_.notifications->post(breakRescheduledNotification);
}

void Scheduler::resetAllDueDates() {
    checkMainThread("resetAllDueDates");
    doInMain([this] {
        // Opened inside the queued work, as one opened by the command would have closed before the
        // work ran. The list is read here too, so breaks added in the meantime are reset as well.
        const Batch batch(*this);
        for (const auto& bridge : breaks())
            withBoundary(bridge, [&] { dueDates_->resetBreak(bridge->document(), QStringLiteral("reset")); });
    });
}

void Scheduler::reloadCalendarSchedules() {
    checkMainThread("reloadCalendarSchedules");
    const Batch batch(*this);
    for (const auto& bridge : breaks()) {
        // Other breaks keep their due dates, because a change of the calendars has no bearing on
        // them.
        if (!bridge->document()->isCalendarBased()) continue;
        withBoundary(bridge, [&] { dueDates_->resetBreak(bridge->document(), QStringLiteral("calendar reloaded")); });
    }
}

void Scheduler::adjustDueDateUsingAvailabilityForBreak(const std::shared_ptr<BreakBridge>& breakBridge) {
    checkMainThread("adjustDueDateUsingAvailabilityForBreak:");
    if (!breakBridge) return;
    withBoundary(breakBridge, [&] { dueDates_->adjustDueDateUsingAvailability(breakBridge->document()); });
}

// ---- Pausing ----

void Scheduler::pauseBreak(const std::shared_ptr<BreakBridge>& breakBridge, qint64 seconds) {
    checkMainThread("pauseBreak:forSeconds:");
    pauseBreakForSeconds(breakBridge, seconds);
}

// Writes the pause end into the break's state, then saves and notifies. At 14:00, 3600 seconds
// pause until 15:00, 0 sets the end to 14:00 and so resumes, and pauseIndefinitely sets the
// distant future. No pass is run here; pauseAllBreaks runs one itself.
void Scheduler::pauseBreakForSeconds(const std::shared_ptr<BreakBridge>& breakBridge, qint64 seconds) {
    std::optional<Date> pausedUntil;
    if (breakBridge) {
        auto& state = *breakBridge->document()->state();
        Date& until = state.dates()->pausedUntil;
        // Tested before the value is used as a length, because this one is a marker and not a
        // number of seconds.
        if (seconds == pauseIndefinitely) {
            until = Date::distantFuture();
        } else if (seconds != 0) {
            until = SchedulerDueDates::offsetDate(now(), static_cast<double>(seconds));
        } else {
            until = now();
            state.setStatusString(QStringLiteral("resumed"));
        }
        pausedUntil = until;
    }
    if (logChanges())
        log::line(QStringLiteral("pauseBreak: %1 forSeconds: %2; pausedUntil: %3")
                      .arg(breakBridge ? breakBridge->document()->description() : QStringLiteral("(null)"))
                      .arg(seconds)
                      .arg(pausedUntil ? pausedUntil->description() : QStringLiteral("(null)")));
    // Without a break there is nothing to save, but the notification still goes out.
    if (breakBridge) saveBreak(breakBridge);
    notifyPauseResumeForBreak(breakBridge);
}

void Scheduler::pauseAllBreaksForSeconds(qint64 seconds) {
    checkMainThread("pauseAllBreaksForSeconds:");
    doInMain([this, seconds] { pauseAllBreaks(seconds); });
}

void Scheduler::pauseAllBreaks(qint64 seconds) {
    // The pass comes after the loop, so it sees the whole list paused or resumed and cannot start
    // one break while others still wait for their pause.
    for (const auto& bridge : breaks()) pauseBreakForSeconds(bridge, seconds);
    runPassInActivity();
}

// A null break posts the notification without an object, so observers must be ready for one that
// names no break.
void Scheduler::notifyPauseResumeForBreak(const std::shared_ptr<BreakBridge>& breakBridge) {
    if (breakBridge)
        services_.notifications->post(pausedOrResumedBreaksNotification, breakBridge);
    else
        services_.notifications->post(pausedOrResumedBreaksNotification);
}

void Scheduler::stopAllSound() {
    checkMainThread("stopAllSound");
    doInMain([this] {
        // The service is looked at when the queued work runs; without one the command does
        // nothing.
        if (services_.actions) services_.actions->stopAllSound();
    });
}

}  // namespace lumivex
