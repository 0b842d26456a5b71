#include "scheduler/SchedulerIntegration.h"

#include "core/CalendarContext.h"
#include "core/DateHelpers.h"
#include "core/DisplayStringHelpers.h"
#include "model/break/Info.h"
#include "model/break/Local.h"
#include "model/break/State.h"
#include "model/settings/SettingsActivity.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsOptions.h"
#include "platform/Log.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerCycle.h"
#include "scheduler/SchedulerIdle.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerPersistence.h"

#include <QFileInfo>

#include <cmath>

namespace lumivex {

// ---- Log lines ----

void SchedulerIntegration::logLine(const QString& line) {
    if (currentLoggingSummary_) {
        *currentLoggingSummary_ += QStringLiteral("\n\t") + line;
        return;
    }
    log::line(QStringLiteral("Scheduler: %1").arg(line));
}

QString SchedulerIntegration::strippedLoggingSummary(const QString& summary) {
    QString marked = summary;
    marked.replace(QLatin1Char('('), QLatin1Char('<')).replace(QLatin1Char(')'), QLatin1Char('>'));
    return zarvo_stringByStrippingHTML(marked);
}

void SchedulerIntegration::updateLoggingSummary() {
    std::optional<QString> stripped;
    if (currentLoggingSummary_) stripped = strippedLoggingSummary(*currentLoggingSummary_);
    // Settled either way: what the rest of the pass (or the time until the next pass) logs goes out
    // on its own instead of into a summary that nobody writes.
    const std::optional<QString> summary = std::exchange(currentLoggingSummary_, std::nullopt);
    if (previousLoggingSummary_ && stripped == previousLoggingSummary_) return;
    if (!summary && !previousLoggingSummary_) return;
    log::line(QStringLiteral("Scheduler: %1").arg(summary.value_or(QStringLiteral("(null)"))));
    previousLoggingSummary_ = stripped;
}

void SchedulerIntegration::endLoggingSummary() {
    const auto leftover = std::exchange(currentLoggingSummary_, std::nullopt);
    if (leftover && !leftover->isEmpty()) log::line(QStringLiteral("Scheduler: %1").arg(*leftover));
}

// ---- Workspace ----

void SchedulerIntegration::registerObservers() {
    const auto& workspace = scheduler_.services().workspace;
    if (!workspace || workspaceSubscription_.isActive()) return;
    workspaceSubscription_ = workspace->observe([this](const Workspace::Event& event) { handleWorkspaceEvent(event); });
}

void SchedulerIntegration::handleWorkspaceEvent(const Workspace::Event& event) {
    scheduler_.checkMainThread("workspace event");
    using Kind = Workspace::EventKind;
    switch (event.kind) {
    case Kind::didActivateApplication: didActivateApplication(event.application); break;
    case Kind::willSleep: willSleep(event.description); break;
    case Kind::didWake: didWake(event.description); break;
    case Kind::screensDidSleep: screenDidSleep(event.description); break;
    case Kind::screensDidWake: screenDidWake(event.description); break;
    case Kind::screenSaverDidStart: screenSaverDidStart(event.application); break;
    case Kind::screenSaverDidStop: screenSaverDidStop(); break;
    }
}

bool SchedulerIntegration::activityEnabled() const { return scheduler_.settings()->activity()->enabled(); }

void SchedulerIntegration::recordStartingApp(const std::optional<RunningApplication>& application) {
    const auto& activity = scheduler_.services().activity;
    if (!activity) return;
    std::optional<QString> name, filename;
    if (application) {
        name = application->localizedName;
        if (!application->bundlePath.isEmpty()) filename = QFileInfo(application->bundlePath).fileName();
    }
    activity->startingApp(name, filename, scheduler_.settings()->activity()->trackApps());
}

void SchedulerIntegration::screenSaverDidStart(const std::optional<RunningApplication>& application) {
    auto& environment = scheduler_.environmentManager();
    if (environment.isScreensaver()) return;
    environment.setIsScreensaver(true);
    if (activityEnabled() && !scheduler_.lifecycle().currentBreak() && scheduler_.services().activity)
        scheduler_.services().activity->startingScreensaver();
    if (scheduler_.logChanges())
        log::line(QStringLiteral("Activated screensaver (%1; %2)")
                      .arg(application ? application->localizedName : QStringLiteral("(null)"),
                           application ? application->bundleIdentifier : QStringLiteral("(null)")));
}

void SchedulerIntegration::screenSaverDidStop() {
    auto& environment = scheduler_.environmentManager();
    if (environment.isScreensaver() && scheduler_.logChanges()) log::line(QStringLiteral("Deactivated screensaver"));
    environment.setIsScreensaver(false);
}

void SchedulerIntegration::didActivateApplication(const std::optional<RunningApplication>& application) {
    scheduler_.schedulingCycle().resetTimerIfStalled();
    const QString name = application ? application->localizedName : QStringLiteral("(null)");
    const QString identifier = application ? application->bundleIdentifier : QStringLiteral("(null)");
    if (application && application->isSystemOverlay) {
        if (scheduler_.logChanges()) log::line(QStringLiteral("Ignored %1 (%2)").arg(name, identifier));
        return;
    }
    screenSaverDidStop();
    // Lumivex's own windows coming to the front leave the remembered program alone.
    if (!application || !application->bundleIdentifier.contains(ownIdentifierFragment))
        scheduler_.setFrontAppBeforeApp(application);
    if (activityEnabled() && !scheduler_.lifecycle().currentBreak()) recordStartingApp(application);
    if (scheduler_.logChanges()) log::line(QStringLiteral("Activated %1 (%2)").arg(name, identifier));
}

void SchedulerIntegration::screenDidSleep(const QString& description) {
    scheduler_.environmentManager().noteScreenDidSleep();
    if (activityEnabled() && scheduler_.services().activity) scheduler_.services().activity->startingScreenOff();
    if (scheduler_.logChanges()) log::line(QStringLiteral("Display off %1").arg(description));
}

void SchedulerIntegration::willSleep(const QString& description) {
    scheduler_.persistence().flushNaturalBreakSave(true);
    scheduler_.environmentManager().noteWillSleepAt(scheduler_.now());
    if (activityEnabled() && scheduler_.services().activity) scheduler_.services().activity->startingMacSleep();
    if (scheduler_.logChanges()) log::line(QStringLiteral("Will sleep %1").arg(description));
}

void SchedulerIntegration::screenDidWake(const QString& description) {
    scheduler_.environmentManager().noteScreenDidWake();
    if (scheduler_.logChanges()) log::line(QStringLiteral("Display back on %1").arg(description));
}

void SchedulerIntegration::didWake(const QString& description) {
    scheduler_.environmentManager().noteDidWake();
    if (scheduler_.logChanges()) log::line(QStringLiteral("Did wake %1").arg(description));
}

void SchedulerIntegration::applicationWillTerminate() {
    // The settings too: a file removed while the program ran is written again from memory.
    scheduler_.persistence().saveSettings();
    scheduler_.persistence().saveAllBreaks();
}

void SchedulerIntegration::trackFrontApplication() {
    const auto& environment = scheduler_.environmentManager();
    if (!activityEnabled() || scheduler_.lifecycle().currentBreak() || environment.isScreensaver() ||
        environment.isScreenOff() || environment.isAsleep() || environment.legacyFocused())
        return;
    if (!scheduler_.idle().idleDate()) {
        const auto& workspace = scheduler_.services().workspace;
        recordStartingApp(workspace ? workspace->frontmostApplication() : std::nullopt);
    } else if (const auto& activity = scheduler_.services().activity) {
        activity->startingIdle();
    }
}

// ---- Per pass ----

std::shared_ptr<StatusItemController> SchedulerIntegration::statusItemController() {
    if (!statusItemController_ && scheduler_.services().app)
        statusItemController_ = scheduler_.services().app->statusItemController();
    return statusItemController_;
}

void SchedulerIntegration::updateStatusItem() {
    if (holdStatusItem_) return;
    const bool show = scheduler_.settings()->options()->showStatusMenu();
    if (show != scheduler_.oldShowStatus())
        if (auto controller = statusItemController()) controller->showHide(show);
    scheduler_.setOldShowStatus(show);
    if (!show) return;
    if (auto controller = statusItemController()) controller->updateForBreaks(scheduler_.breaks());
}

void SchedulerIntegration::performActionsForBreaks() {
    if (const auto& actions = scheduler_.services().actions)
        actions->performActionsForBreaks(scheduler_.breaks(), scheduler_.logChanges());

    const auto breaks = scheduler_.breakModels();
    for (const auto& breakModel : breaks) {
        auto& state = *breakModel->state();
        if (!state.pendingDeletion()) continue;
        scheduler_.persistence().saveBreak(breakModel);
        if (breakModel->remainingActions().empty() && state.runningAutomaticActions() == 0 &&
            state.runningManualActions() == 0) {
            state.setPendingDeletion(false);
            state.setPendingDeletionActionIdentifiers(std::nullopt);
            scheduler_.deleteBreak(scheduler_.bridgeBreakForBreak(breakModel));
        }
    }
    for (const auto& breakModel : scheduler_.breakModels()) {
        auto& state = *breakModel->state();
        if (state.sessionKind() || state.currentPhase() != Break::State::Phase::pending) continue;
        state.setSessionDuration(std::nullopt);
        state.setSessionDeleteWhenDone(false);
    }
}

bool SchedulerIntegration::inCurrentLocalHour(Date date, Date now) {
    constexpr double refreshSeconds = 60;
    if (!localHour_ || now < localHour_->start || now >= localHour_->end ||
        now.timeIntervalSince(localHour_->workedOutAt) >= refreshSeconds || now < localHour_->workedOutAt) {
        // Local seconds start where UTC seconds do; the minute and second say how far into its hour.
        const double whole = std::floor(now.timeIntervalSinceReferenceDate());
        const Date start(whole - double(zarvo_minute(now) * 60 + zarvo_second(now)));
        localHour_ = LocalHour{start, start.addingTimeInterval(3600), now};
    }
    return date >= localHour_->start && date < localHour_->end;
}

void SchedulerIntegration::checkDayChange() {
    const Date now = scheduler_.now();
    const QByteArray zone = Break::State::Dates::currentTimeZone();
    for (const auto& breakModel : scheduler_.breakModels()) {
        auto& state = *breakModel->state();
        // Checked earlier in this very hour (of this zone): neither the day nor the hour has changed.
        // Reading the local time for every break on every pass cost more than the rest of the pass.
        if (state.dates()->timeZone == zone && inCurrentLocalHour(state.dates()->lastChecked, now)) continue;
        // The counters are written in place, without notifications: they reach the disk with the
        // next save.
        if (rollOverCounts(breakModel, now) == Break::State::RollOver::day && breakModel->info()->labelImage().isValid())
            breakModel->info()->setLabelImage(QVariant());
    }
}

Break::State::RollOver SchedulerIntegration::rollOverCounts(const std::shared_ptr<Break>& breakModel, Date at) {
    auto& state = *breakModel->state();
    const auto& statistics = scheduler_.services().statistics;
    auto& counts = *state.counts();
    // What the counters hold goes into their day's record before they are cleared, so no count of
    // that day rests only in them (a kill between the two writes left the record behind).
    if (statistics && state.countsDay(at) != CalendarContext::current().day(at) &&
        (counts.todayStart || counts.todayPostpone || counts.todaySkip || counts.todayDone || counts.todayDuration))
        statistics->recordBreakStatistics(*breakModel);
    const auto rolled = state.rollOverCounts(at);
    if (rolled != Break::State::RollOver::day || !statistics) return rolled;
    if (const auto held = statistics->countsOfDay(breakModel->info()->identifier(), state.countsDay(at))) {
        counts.todayStart = held->started;
        counts.todayPostpone = held->postponed;
        counts.todaySkip = held->skipped;
        counts.todayDone = held->done;
        counts.todayDuration = held->duration;
    }
    return rolled;
}

void SchedulerIntegration::performOnMainActor(const std::shared_ptr<BreakBridge>& breakBridge,
                                              const std::function<void()>& completion) {
    scheduler_.checkMainThread("performOnMainActor");
    if (completion) scheduler_.withBoundary(breakBridge, completion);
}

// ---- For the hub ----

QVariant SchedulerIntegration::labelImageForBreak(const std::shared_ptr<Break>& breakModel) {
    auto& info = *breakModel->info();
    if (info.labelImage().isValid()) return info.labelImage();
    const auto& app = scheduler_.services().app;
    if (!app) return {};
    QVariant image = app->pieImage(*breakModel);
    info.setLabelImage(image);
    return image;
}

std::shared_ptr<UndoManager> SchedulerIntegration::undoManager() {
    // Not kept while there is none: the settings window may not exist yet.
    if (!privateUndoManager_ && scheduler_.services().settingsWindow)
        privateUndoManager_ = scheduler_.services().settingsWindow->undoManager();
    return privateUndoManager_;
}

}  // namespace lumivex
