// What each stage of a break's session does, the helper's requests, and the end of a session.
#include "scheduler/SchedulerSessions.h"

#include "core/DateHelpers.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakManager.h"
#include "model/break/BreakWord.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/SettingsActivity.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsBridge.h"
#include "platform/Log.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerCycle.h"
#include "scheduler/SchedulerDueDates.h"
#include "scheduler/SchedulerHelperSession.h"
#include "scheduler/SchedulerIntegration.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/SchedulerText.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

using Kind = Break::Schedule::Kind;
using Phase = Break::State::Phase;
using Stage = Break::Action::Stage;

const QString selectSidebarItemNotification = QStringLiteral("selectSidebarItemNotification");

// The break's Activity entry says what its counters count: the time shown, not the time either
// program stood still, and not nothing when lumivex is killed after the break was served.
void recordShown(const Scheduler& scheduler, const Break& breakModel, double seconds) {
    if (const auto& activity = scheduler.services().activity) activity->breakShown(breakModel, seconds);
}

}  // namespace

QString SchedulerSessions::describe(const std::shared_ptr<Break>& breakModel) {
    return breakModel ? breakModel->description() : QStringLiteral("(null)");
}

// ---- Stages ----

void SchedulerSessions::startingBreak(const std::shared_ptr<Break>& breakModel) {
    if (!breakModel || scheduler_->lifecycle().currentBreakIsPreview) return;
    if (scheduler_->logChanges()) logLine(QStringLiteral("startingBreak: %1").arg(describe(breakModel)));
    const bool resumed = resumesLostBreak(*breakModel);
    const auto& activity = scheduler_->services().activity;
    if (activity && scheduler_->settings()->activity()->trackBreaks()) {
        if (resumed)
            activity->resumeBreakActivity(*breakModel);
        else
            activity->startBreakActivity(*breakModel);
    }
    auto& state = *breakModel->state();
    state.setCurrentPhase(Phase::starting);
    const Date now = scheduler_->now();
    state.dates()->lastStarted = now;
    state.setStatusString(QStringLiteral("starting break"));
    scheduler_->integration().rollOverCounts(breakModel, now);
    if (!resumed) state.incrementStartCounts(now);
    // The start belongs to the day it happens on (a break across midnight ends on the next), and is
    // on disk at once: a main program killed during the break loses no start.
    recordStatistics(breakModel);
    scheduler_->persistence().saveBreak(breakModel);
    scheduler_->integration().performActionsForBreaks();
}

void SchedulerSessions::beginningBreak(const std::shared_ptr<Break>& breakModel) {
    auto& lifecycle = scheduler_->lifecycle();
    if (breakModel) {
        breakModel->state()->setCurrentPhase(Phase::started);
        breakModel->state()->setStatusString(QStringLiteral("having break"));
    }
    if (scheduler_->logChanges()) logLine(QStringLiteral("beginningBreak: %1").arg(describe(breakModel)));
    const auto& workspace = scheduler_->services().workspace;
    lifecycle.frontAppBeforeBreak = workspace ? workspace->frontmostApplication() : std::nullopt;
    if (workspace && session_ && scheduler_->settings()->advanced()->disableTermination()) {
        // The break windows go in front.
        if (const qint64 helper = session_->helperProcessIdentifier()) {
            RunningApplication windows;
            windows.processIdentifier = helper;
            workspace->activateApplication(windows);
        }
    }
    if (!lifecycle.currentBreakIsPreview) scheduler_->integration().performActionsForBreaks();
}

void SchedulerSessions::endingBreak(const std::shared_ptr<Break>& breakModel, bool finished) {
    if (breakModel) breakModel->state()->setCurrentPhase(Phase::finishing);
    if (scheduler_->logChanges())
        logLine(QStringLiteral("endingBreak: %1; finished: %2")
                    .arg(describe(breakModel), finished ? QStringLiteral("yes") : QStringLiteral("no")));
    restorePresentationOptions();
    if (!scheduler_->lifecycle().currentBreakIsPreview && finished) scheduler_->integration().performActionsForBreaks();
    handBackFrontApplication();
}

void SchedulerSessions::endedBreak(const std::shared_ptr<Break>& breakModel, qint64 deferMinutes,
                                   std::optional<double> shownSeconds) {
    if (!breakModel) return;
    dueBeforeStart_.reset();
    auto& lifecycle = scheduler_->lifecycle();
    auto& integration = scheduler_->integration();
    const bool logging = scheduler_->logChanges();
    auto& state = *breakModel->state();
    auto& dates = *state.dates();
    // Counted here, whatever the outcome: no later launch counts it again.
    state.setServed(std::nullopt);

    // A preview ends however its window was closed (Skip, Postpone, End Early, the program's skip
    // command): it never counts, and the break it shows is left as it was.
    if (deferMinutes == -2 || lifecycle.currentBreakIsPreview) {
        state.setCurrentPhase(Phase::pending);
        breakModel->resetRemainingActions();
        lifecycle.endSession(true);
        integration.trackFrontApplication();
        return;
    }

    const bool started = dates.lastStarted >= dates.lastPreparing;
    // Counted into the day it ended on, also when this program hears of it after midnight.
    const Date endedAt = reportedEnd(*breakModel, started, shownSeconds);
    integration.rollOverCounts(breakModel, endedAt);
    if (deferMinutes < 0) {
        state.setCurrentPhase(Phase::skipped);
        state.incrementSkipCounts(endedAt);
    } else if (deferMinutes == 0) {
        state.setCurrentPhase(Phase::done);
        state.incrementDoneCounts(endedAt);
    } else {
        state.setCurrentPhase(Phase::postponed);
        state.incrementPostponeCounts(endedAt);
    }
    const bool finished = deferMinutes == 0;
    const bool postponed = deferMinutes > 0;
    state.setLastPhase(state.currentPhase());
    if (breakModel->info()->labelImage().isValid()) breakModel->info()->setLabelImage(QVariant());
    const double postponement = static_cast<double>(deferMinutes) * 60.0;
    if (logging) {
        if (state.currentPhase() == Phase::postponed)
            logLine(QStringLiteral("Postponed the break by %1 minutes, which is %2 seconds.")
                        .arg(text::numberObject(static_cast<double>(deferMinutes)), text::numberObject(postponement)));
        else if (state.currentPhase() == Phase::skipped)
            logLine(QStringLiteral("Skipped the break."));
        else
            logLine(QStringLiteral("Finished the break!"));
    }

    const auto calendarEnd = lifecycle.currentCalendarEndDate;
    const Kind kind = state.sessionKind().value_or(breakModel->schedule()->kind());
    const bool deleteWhenDone = state.sessionDeleteWhenDone();
    const auto longest = longestShown(*breakModel);
    // The window's own count where it gives one: after this program stood still across the break, its
    // reports come all at once and the start to the end here says nothing. Else from the start to
    // the end. Never longer than the break can show; see longestShown().
    const auto shown = [&] {
        const double measured = shownSeconds.value_or(dates.lastDuration());
        return static_cast<qint64>(longest && measured > *longest + shownSlackSeconds ? *longest : measured);
    };
    lifecycle.endSession(true);

    auto& persistence = scheduler_->persistence();
    auto& dueDates = scheduler_->dueDates();
    if (finished) {
        const Date doneAt = endedAt;
        markDone(breakModel, doneAt);
        if (started) {
            recordShown(*scheduler_, *breakModel, static_cast<double>(shown()));
            state.addDuration(shown(), endedAt);
        }
        recordStatistics(breakModel);
        persistence.saveBreak(breakModel);
        lifecycle.resetOtherBreaksAfterFinish(breakModel);
        scheduleAfterDone(breakModel, doneAt, kind, started, deleteWhenDone);
    } else {
        dates.lastDeferred = endedAt;
        if (started) {
            recordShown(*scheduler_, *breakModel, static_cast<double>(shown()));
            state.addDuration(shown(), endedAt);
        }
        recordStatistics(breakModel);
        if (state.currentPhase() == Phase::skipped || kind == Kind::manually) {
            state.setStatusString(QStringLiteral("skipped"));
            persistence.saveBreak(breakModel);
        } else {
            if (breakModel->isCalendarBased() && calendarEnd) dates.nextEnd = *calendarEnd;
            dueDates.setNextDueDate(breakModel, true, false, SchedulerLifecycle::postponeReason(deferMinutes),
                                    postponement);
        }
    }
    if (kind == Kind::once && !finished) {
        if (!postponed)
            dueDates.markNotScheduled(breakModel);
        else
            state.setOnceConsumed(false);
    }
    state.setSessionKind(std::nullopt);
    persistence.saveBreak(breakModel);
    integration.performActionsForBreaks();
    integration.trackFrontApplication();
    if (lifecycle.preparedMessageIdentifier) {
        const QString message = *std::exchange(lifecycle.preparedMessageIdentifier, std::nullopt);
        if (const auto& messages = scheduler_->services().messages) messages->activatePreparedDetail(message);
        if (const auto& app = scheduler_->services().app) app->showSettings();
    }
}

// When the break ended: now, unless this program heard of it late. It stood still (stopped) while
// the window ended the break, and its reports came all at once: the window's count from the start,
// and the time the window itself stood still, say when it ended. Never later than now.
Date SchedulerSessions::reportedEnd(const Break& breakModel, bool started, std::optional<double> shownSeconds) const {
    const Date now = scheduler_->now();
    if (!started || !shownSeconds) return now;
    const Date end = breakModel.state()->dates()->lastStarted.addingTimeInterval(*shownSeconds + helperStoppedSeconds_);
    return now.timeIntervalSince(end) > shownSlackSeconds ? end : now;
}

// ---- The bookkeeping of a break done, whether counted as it ends or at the next launch ----

void SchedulerSessions::markDone(const std::shared_ptr<Break>& breakModel, Date doneAt) {
    auto& state = *breakModel->state();
    state.dates()->lastDone = doneAt;
    state.setLastPhase(Phase::done);
    state.setStatusString(QStringLiteral("ready"));
}

void SchedulerSessions::scheduleAfterDone(const std::shared_ptr<Break>& breakModel, Date doneAt, Kind kind,
                                          bool started, bool deleteWhenDone) {
    auto& state = *breakModel->state();
    auto& dates = *state.dates();
    auto& dueDates = scheduler_->dueDates();
    const auto& schedule = *breakModel->schedule();
    if (schedule.isRepeating() && schedule.adjustment() == Break::Schedule::Adjustment::lastDone &&
        (kind == Kind::every || kind == Kind::randomly)) {
        dueDates.resetBreak(breakModel, QStringLiteral("ready"));
        // Its interval runs from when it was done, which for a break counted at a later launch was
        // before now; one whose interval has run out since is due at once.
        const Date now = scheduler_->now();
        if (doneAt < now && !dates.nextDue.isDistantFuture()) {
            const Date due = SchedulerDueDates::offsetDate(doneAt, dates.nextDue.timeIntervalSince(now));
            dates.setNextDueAsSpan(std::max(due, now));
            scheduler_->persistence().saveBreak(breakModel);
        }
    }
    const auto& health = scheduler_->services().health;
    if (started && health && breakModel->controls()->shareToHealthKit()) health->saveMindfulness(dates.lastStarted, doneAt);
    if (kind == Kind::once) dueDates.markNotScheduled(breakModel);
    if (deleteWhenDone) {
        state.setPendingDeletion(true);
        QStringList identifiers;
        for (const auto& action : breakModel->remainingActions()) identifiers.append(action->identifier());
        state.setPendingDeletionActionIdentifiers(identifiers);
    }
}

// The longest a break can show: its fades and its length; none for one that waits in overtime for
// the user to end it, or has no end. A break counted as longer than that (and a little more for a
// busy machine) was not shown longer: one of the two programs stood still (stopped, or starved)
// and its reports came late.
std::optional<double> SchedulerSessions::longestShown(const Break& breakModel) const {
    const auto& controls = *breakModel.controls();
    const double length = breakModel.durationTimeInterval();
    if (controls.showEndWhenDone() || !std::isfinite(length) || length < 0) return std::nullopt;
    return static_cast<double>(controls.beginningSeconds()) + length + static_cast<double>(controls.endingSeconds());
}

// The day's counters go into the statistics once this break's time is in them, so the day's
// record holds every break of the day as soon as it ends.
void SchedulerSessions::recordStatistics(const std::shared_ptr<Break>& breakModel) {
    if (const auto& statistics = scheduler_->services().statistics) statistics->recordBreakStatistics(*breakModel);
}

// ---- Failures and the helper's other requests ----

bool SchedulerSessions::resumesLostBreak(const Break& breakModel) {
    const auto lost = std::exchange(lostBreak_, std::nullopt);
    const auto& counts = *breakModel.state()->counts();
    return lost && lost->identifier == breakModel.info()->identifier() && lost->postponed == counts.totalPostpone &&
           lost->skipped == counts.totalSkip && lost->done == counts.totalDone;
}

void SchedulerSessions::helperUnavailable(const QUuid& session) {
    if (!isRunningSession(session)) return;
    auto& lifecycle = scheduler_->lifecycle();
    const auto breakModel = lifecycle.currentBreak();
    const bool preview = lifecycle.currentBreakIsPreview;
    if (breakModel && !preview && dueBeforeStart_) breakModel->state()->dates()->nextDue = *std::exchange(dueBeforeStart_, {});
    // A preview that never showed or lost its window is over, as one that ended is: who watches it sees the end.
    if (breakModel && preview) {
        breakModel->state()->setCurrentPhase(Phase::pending);
        breakModel->resetRemainingActions();
    }
    lifecycle.endSession(false);
    if (breakModel && !preview) breakModel->state()->setStatusString(QStringLiteral("break helper unavailable"));
    // A break that goes on in a fresh window keeps its Activity entry open meanwhile.
    if (!breakModel || preview || !lostBreak_ || lostBreak_->identifier != breakModel->info()->identifier())
        scheduler_->integration().trackFrontApplication();
    scheduler_->integration().updateStatusItem();
}

void SchedulerSessions::messageClicked(const QString& messageIdentifier) {
    scheduler_->lifecycle().preparedMessageIdentifier = messageIdentifier;
    if (const auto& messages = scheduler_->services().messages) messages->prepareDetail(messageIdentifier);
    if (const auto& app = scheduler_->services().app) app->showSettings();
    scheduler_->services().notifications->post(
        Notification{selectSidebarItemNotification, std::any(QStringLiteral("messagesDetail")), nullptr, {}});
}

void SchedulerSessions::performManualAction(const QString& actionIdentifier, const QString& breakIdentifier,
                                            Reply reply) {
    auto& lifecycle = scheduler_->lifecycle();
    const auto breakModel = lifecycle.currentBreak();
    if (!breakModel || lifecycle.currentBreakIsPreview || breakModel->info()->identifier() != breakIdentifier)
        return reply(QStringLiteral("This break is no longer active."));
    std::shared_ptr<Break::Action> found;
    for (const auto& action : breakModel->actions())
        if (action->identifier() == actionIdentifier && action->stage() == Stage::whenButtonClicked) {
            found = action;
            break;
        }
    const auto& performer = scheduler_->services().actions;
    if (!found || !found->canTry() || !performer) return reply(QStringLiteral("This action is no longer available."));
    if (lifecycle.runningManualActionIdentifiers.contains(actionIdentifier))
        return reply(QStringLiteral("This action is already running."));
    lifecycle.runningManualActionIdentifiers.insert(actionIdentifier);
    auto& state = *breakModel->state();
    state.setRunningManualActions(state.runningManualActions() + 1);
    std::weak_ptr<SchedulerSessions*> self = self_;
    performer->performManualAction(
        BreakAction::makeBridge(breakModel, found),
        [self, breakModel, actionIdentifier, reply](std::optional<QString> error) {
            const auto alive = self.lock();
            if (!alive || !*alive) return;
            // The completion may come from anywhere: the bookkeeping happens on the main queue.
            (*alive)->scheduler_->doInMain([self, breakModel, actionIdentifier, reply, error] {
                const auto still = self.lock();
                if (!still || !*still) return;
                (*still)->scheduler_->lifecycle().runningManualActionIdentifiers.remove(actionIdentifier);
                auto& state = *breakModel->state();
                state.setRunningManualActions(state.runningManualActions() - 1);
                reply(error.value_or(QString()));
            });
        });
}

// ---- The helper's messages ----

bool SchedulerSessions::isRunningSession(const QUuid& session) const {
    const auto& active = scheduler_->lifecycle().activeCallbackIdentifier;
    return active && *active == session;
}

std::shared_ptr<Break> SchedulerSessions::validatedBreak(const QUuid& session, const QString& breakIdentifier) const {
    if (!isRunningSession(session)) return nullptr;
    const auto& running = scheduler_->lifecycle().currentBreak();
    if (!running || breakIdentifier.isEmpty() || running->info()->identifier() != breakIdentifier) return nullptr;
    return running;
}

void SchedulerSessions::handleMessage(const QUuid& session, const ipc::Message& message,
                                      const std::function<void(qint64, const std::optional<QString>&)>& answer) {
    if (silentSession_ == session) silentSession_.reset();
    // A report dates the break: a change of the clock since the last pass is followed first.
    scheduler_->schedulingCycle().followClockChange();
    if (const auto* m = std::get_if<ipc::StartingBreak>(&message)) {
        if (auto b = validatedBreak(session, m->breakIdentifier)) startingBreak(b);
    } else if (const auto* m = std::get_if<ipc::BeginningBreak>(&message)) {
        if (auto b = validatedBreak(session, m->breakIdentifier)) beginningBreak(b);
    } else if (const auto* m = std::get_if<ipc::EndingBreak>(&message)) {
        if (auto b = validatedBreak(session, m->breakIdentifier)) {
            // Ended by its clock: served, even should the window go before it says the end.
            if (m->finished && !served_) noteServed(b, std::nullopt);
            endingBreak(b, m->finished);
        }
    } else if (const auto* m = std::get_if<ipc::ServedBreak>(&message)) {
        if (auto b = validatedBreak(session, m->breakIdentifier)) {
            if (scheduler_->logChanges()) logLine(QStringLiteral("servedBreak: %1").arg(describe(b)));
            noteServed(b, m->shownSeconds);
        }
    } else if (const auto* m = std::get_if<ipc::EndedBreak>(&message)) {
        if (auto b = validatedBreak(session, m->breakIdentifier)) {
            // The helper saw a session through: it is well again.
            helperFailures_ = 0;
            endedBreak(b, m->deferMinutes, m->shownSeconds);
        }
    } else if (const auto* m = std::get_if<ipc::ClickedMessage>(&message)) {
        if (isRunningSession(session) && !m->messageIdentifier.isEmpty()) messageClicked(m->messageIdentifier);
    } else if (const auto* m = std::get_if<ipc::DismissedMessage>(&message)) {
        const auto& messages = scheduler_->services().messages;
        if (isRunningSession(session) && !m->messageIdentifier.isEmpty() && messages)
            messages->dismissMessage(m->messageIdentifier);
    } else if (const auto* m = std::get_if<ipc::PerformManualAction>(&message)) {
        // The answer goes back over the connection that asked, whatever has happened since.
        const qint64 id = m->id;
        const Reply reply = [answer, id](const std::optional<QString>& error) {
            answer(id, error && !error->isEmpty() ? error : std::nullopt);
        };
        if (!validatedBreak(session, m->breakIdentifier)) return reply(QStringLiteral("The break session has ended."));
        performManualAction(m->actionIdentifier, m->breakIdentifier, reply);
    } else if (const auto* m = std::get_if<ipc::Quitting>(&message)) {
        // It quits with a break it had taken (its idle limit came in the break): the closing follows.
        log::line(QStringLiteral("The break window program is quitting: %1").arg(m->reason));
    } else {
        log::line(QStringLiteral("Ignoring a %1 message from the break window").arg(ipc::typeOf(message)));
        if (const auto id = ipc::requestId(message)) answer(*id, QStringLiteral("This request is not handled here."));
    }
}

void SchedulerSessions::noteServed(const std::shared_ptr<Break>& breakModel, std::optional<double> shownSeconds) {
    served_ = Served{shownSeconds, scheduler_->services().clock->uptime(), helperStoppedSeconds_};
    if (scheduler_->lifecycle().currentBreakIsPreview) return;
    // Shown this long so far, as the next launch would count it should this program be killed now:
    // from the dates in whole seconds, as State.json keeps them.
    const auto& dates = *breakModel->state()->dates();
    if (dates.lastStarted >= dates.lastPreparing) {
        const auto stored = [](Date date) { return std::floor(date.timeIntervalSinceReferenceDate()); };
        const double measured = shownSeconds.value_or(std::max(0.0, stored(scheduler_->now()) - stored(dates.lastStarted)));
        const auto longest = longestShown(*breakModel);
        recordShown(*scheduler_, *breakModel, std::trunc(longest && measured > *longest + shownSlackSeconds ? *longest : measured));
    }
    // On disk at once: should this program be killed before the break ends, its next launch counts it.
    breakModel->state()->setServed(Break::State::Served{scheduler_->now(), shownSeconds});
    scheduler_->persistence().saveBreak(breakModel);
}

void SchedulerSessions::countBreaksServedBeforeLaunch() {
    if (!scheduler_) return;
    for (const auto& breakModel : scheduler_->breakModels()) {
        auto& state = *breakModel->state();
        const auto served = state.served();
        if (!served) {
            // The statistics are written a moment after a count, the run state at once: a kill in
            // between left today's record behind, and it catches up now (a recording never lowers it).
            const auto& dates = *state.dates();
            const auto& counts = *state.counts();
            const Date now = scheduler_->now();
            const bool countsToday = zarvo_isToday(dates.lastChecked, now) || zarvo_isToday(dates.lastStarted, now);
            if (countsToday && (counts.todayStart || counts.todayPostpone || counts.todaySkip || counts.todayDone ||
                                counts.todayDuration))
                recordStatistics(breakModel);
            continue;
        }
        state.setServed(std::nullopt);
        auto& dates = *state.dates();
        const bool started = dates.lastStarted >= dates.lastPreparing;
        // Shown up to the moment it was served: the time this program was gone is no break time.
        const double measured = served->shownSeconds.value_or(
            started ? std::max(0.0, served->date.timeIntervalSince(dates.lastStarted)) : 0.0);
        const auto longest = longestShown(*breakModel);
        const auto shown = static_cast<qint64>(longest && measured > *longest + shownSlackSeconds ? *longest : measured);
        markDone(breakModel, served->date);
        // Counted into the day it was served on, today's or an earlier one: the day counters go to
        // that day (from what its record holds) and its record gets the break. The next pass brings
        // them back to today's.
        scheduler_->integration().rollOverCounts(breakModel, served->date);
        state.incrementDoneCounts(served->date);
        if (started) state.addDuration(shown, served->date);
        recordStatistics(breakModel);
        log::line(QStringLiteral("The %1 had been served when lumivex ended (at %2, %3 seconds shown): "
                                 "counted done at launch")
                      .arg(withBreakWord(breakModel->info()->name()), served->date.toISOString(), QString::number(shown)));
        // Written before anything else happens: a second launch finds the break counted and no mark.
        scheduler_->services().breakManager->save(breakModel);
        // Then what follows for any break done, as if it had ended then (its session's kind as its
        // start took it: the session itself is not kept on disk).
        const auto& schedule = *breakModel->schedule();
        const Kind kind = state.sessionKind().value_or(schedule.kind());
        scheduleAfterDone(breakModel, served->date, kind, started,
                          state.sessionKind() ? state.sessionDeleteWhenDone() : kind == Kind::once && schedule.deleteWhenDone());
        state.setSessionKind(std::nullopt);
        scheduler_->services().breakManager->save(breakModel);
    }
}

bool SchedulerSessions::countServedBreak(const QString& why) {
    if (!scheduler_) return false;
    auto& lifecycle = scheduler_->lifecycle();
    const auto running = lifecycle.currentBreak();
    if (!served_ || !running || lifecycle.currentBreakIsPreview) return false;
    const Served served = *std::exchange(served_, std::nullopt);
    // On screen until now: what it had shown when served, and the overtime since, without the time
    // its window program was stopped (which the window leaves out of its own count too).
    std::optional<double> shown;
    if (served.shownSeconds)
        shown = *served.shownSeconds + std::max(0.0, scheduler_->services().clock->uptime() - served.uptime -
                                                         (helperStoppedSeconds_ - served.helperStopped));
    log::line(QStringLiteral("The %1 had been served when %2: counted done").arg(withBreakWord(running->info()->name()), why));
    if (running->state()->currentPhase() != Phase::finishing) endingBreak(running, true);
    endedBreak(running, 0, shown);
    return true;
}

void SchedulerSessions::programEnding() { countServedBreak(QStringLiteral("lumivex quit")); }

// ---- The end of a session ----

bool SchedulerSessions::sendStop(qint64 deferMinutes) {
    return session_ && session_->send(ipc::StopBreak{deferMinutes});
}

void SchedulerSessions::restorePresentationOptions() {
    auto& lifecycle = scheduler_->lifecycle();
    if (!lifecycle.presentationOptionsBeforeBreak) return;
    presentationOptions_ = lifecycle.presentationOptionsBeforeBreak->toUInt();
    lifecycle.presentationOptionsBeforeBreak.reset();
}

void SchedulerSessions::handBackFrontApplication() {
    auto& lifecycle = scheduler_->lifecycle();
    if (!lifecycle.frontAppBeforeBreak) return;
    const auto previous = *std::exchange(lifecycle.frontAppBeforeBreak, std::nullopt);
    const auto& workspace = scheduler_->services().workspace;
    if (!workspace) return;
    // Only while one of our own windows is in front: a program the user chose stays there.
    const auto front = workspace->frontmostApplication();
    if (!front || front->processIdentifier == 0) return;
    const qint64 helper = session_ ? session_->helperProcessIdentifier() : 0;
    if (front->processIdentifier == QCoreApplication::applicationPid() || front->processIdentifier == helper)
        workspace->activateApplication(previous);
}

void SchedulerSessions::sessionEnding() {
    if (!scheduler_) return;
    restorePresentationOptions();
    handBackFrontApplication();
}

void SchedulerSessions::stopSession(bool ended) {
    if (!session_ || !scheduler_) return;
    auto session = session_;
    session->stop();
    const auto& queue = scheduler_->services().mainQueue;
    // Closing the connection is its invalidation; the helper gets a moment to deliver its last words.
    queue->asyncAfter(1.0, [session] { session->close(); });
    if (!ended) session_.reset();
    std::weak_ptr<SchedulerSessions*> self = self_;
    std::weak_ptr<SchedulerHelperSession> weakSession = session;
    queue->asyncAfter(forgetSessionSeconds, [self, weakSession] {
        const auto alive = self.lock();
        if (!alive || !*alive) return;
        const auto stale = weakSession.lock();
        if (stale && (*alive)->session_ == stale) (*alive)->session_.reset();
    });
}

}  // namespace lumivex
