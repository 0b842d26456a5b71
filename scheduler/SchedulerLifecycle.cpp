#include "scheduler/SchedulerLifecycle.h"

#include "model/break/BreakBridge.h"
#include "model/break/BreakWord.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsBridge.h"
#include "platform/Log.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerDueDates.h"
#include "scheduler/SchedulerIntegration.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/SchedulerText.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

namespace {

using Kind = Break::Schedule::Kind;
using Due = Break::Schedule::Due;

constexpr qint64 detectorOff = 0;

}  // namespace

void SchedulerLifecycle::setCurrentBreak(std::shared_ptr<Break> breakModel) {
    currentBreak_ = std::move(breakModel);
    scheduler_.refreshCurrentBreakWrapper();
}

// ---- Due checks ----

void SchedulerLifecycle::checkDueBreaks(double idleSeconds) {
    const bool logging = scheduler_.logChanges();
    const qint64 detector = scheduler_.settings()->advanced()->idleDetector();
    if (pendingRuleEvaluationIdentifier) return;
    const auto breaks = scheduler_.breakModels();
    for (const auto& breakModel : breaks) {
        const auto& schedule = *breakModel->schedule();
        const auto& state = *breakModel->state();
        if (schedule.kind() == Kind::manually || state.pendingDeletion() ||
            (schedule.kind() == Kind::once && state.onceConsumed()))
            continue;
        const Date now = scheduler_.now();
        const Date due = state.dates()->nextDue;
        if (due.timeIntervalSince(now) > 0) continue;
        const auto& calendar = scheduler_.services().calendar;
        if (breakModel->isCalendarBased() && !(calendar && calendar->canStartScheduledBreak(*breakModel))) {
            scheduler_.dueDates().resetBreak(breakModel, QStringLiteral("calendar schedule unavailable"));
            continue;
        }
        const QString name = breakModel->info()->name();
        if (logging)
            log::line(QStringLiteral("%1 is due (at %2, %3 seconds ago)")
                          .arg(withBreakWord(name), text::shortDateTime(due), text::numberObject(now.timeIntervalSince(due))));
        if (!breakDueDate) breakDueDate = now;
        const double waited = now.timeIntervalSince(*breakDueDate);
        if (isMouseBusy()) {
            if (logging)
                log::line(QStringLiteral("Due to start %1, but a mouse button is pressed or was recently released").arg(name));
            continue;
        }
        if (detector == detectorOff || schedule.due() != Due::waitForIdle || idleSeconds > dueIdleSeconds ||
            waited > dueWaitSeconds) {
            requestStart(breakModel, false, false);
            breakDueDate.reset();
            continue;
        }
        if (logging)
            log::line(QStringLiteral("Due to start %1, but still busy (idle %2 seconds, due %3 seconds ago)")
                          .arg(name, text::cFixed(idleSeconds, 2), text::cFixed(waited, 0)));
    }
}

bool SchedulerLifecycle::isMouseBusy() const {
    const auto& source = scheduler_.services().idleSource;
    if (!source || !source->isAvailable()) return false;
    if (source->anyMouseButtonPressed()) return true;
    using Button = IdleSource::MouseButton;
    const double since = std::min({source->secondsSinceMouseUp(Button::left), source->secondsSinceMouseUp(Button::right),
                                   source->secondsSinceMouseUp(Button::other)});
    return since < mouseUpSeconds;
}

double SchedulerLifecycle::currentSessionDuration() const {
    if (!currentBreak_) return 0;
    if (currentCalendarEndDate)
        return std::max(0.0, currentCalendarEndDate->timeIntervalSince(currentBreak_->state()->dates()->lastPreparing));
    return currentBreak_->durationTimeInterval();
}

void SchedulerLifecycle::checkRunawayBreak() {
    if (!currentBreak_ || currentBreakIsPreview || currentBreakWaitsForEnd) return;
    const auto& state = *currentBreak_->state();
    const auto& schedule = *currentBreak_->schedule();
    // The time its window program was stopped is no time of the break's: the window counts none of it.
    const auto& starter = scheduler_.services().starter;
    const double elapsed = scheduler_.now().timeIntervalSince(state.dates()->lastPreparing) -
                           (starter ? starter->helperStoppedSeconds() : 0.0);
    const double ask = state.sessionKind() == Kind::manually ? 0.0 : schedule.dueAskInterval()->timeInterval();
    // An endless ("forever") session never runs away.
    if (!(elapsed > std::max(ask, currentSessionDuration()) + runawayMarginSeconds)) return;
    if (scheduler_.logChanges())
        log::line(QStringLiteral("runaway break: %1 was supposed to take %2, but hasn't stopped properly")
                      .arg(currentBreak_->info()->name(), schedule.durationInterval()->amountWithFullUnitsName()));
    endSession(false);
}

// ---- Priorities ----

std::shared_ptr<Break> SchedulerLifecycle::higherPriorityBreak(const std::shared_ptr<Break>& breakModel) {
    const double threshold = breakModel->schedule()->skipForHigherPriorityInterval()->timeInterval();
    const QString identifier = breakModel->info()->identifier();
    const Date now = scheduler_.now();
    const Date due = breakModel->state()->dates()->nextDue;
    for (const auto& higher : scheduler_.breakModels()) {
        if (higher->info()->identifier() == identifier) return nullptr;
        const auto& state = *higher->state();
        if (state.dates()->pausedUntil > now || !state.isEnabled()) continue;
        // A break due never comes near any other.
        if (due.isDistantFuture() || state.dates()->nextDue.isDistantFuture()) continue;
        // The gap between the end of the earlier break and the start of the later one.
        double distance = state.dates()->nextDue.timeIntervalSince(due);
        if (distance < 0)
            distance += higher->durationTimeInterval();
        else
            distance -= breakModel->durationTimeInterval();
        if (-threshold <= distance && distance <= threshold) return higher;
        // How long ago it ended is a span, whatever the clock was set to since.
        const Date ended = std::max(state.dates()->lastDoneAsSpan(), state.dates()->lastDeferredAsSpan());
        if (!ended.isDistantPast() && due.timeIntervalSince(ended) < threshold) {
            if (scheduler_.logChanges())
                scheduler_.integration().logLine(
                    higher->info()->name() + QStringLiteral(" break last ended: ") + ended.description() +
                    QStringLiteral(" (") + QString::number(static_cast<qint64>(now.timeIntervalSince(ended))) +
                    QStringLiteral(" seconds ago)"));
            return higher;
        }
    }
    return nullptr;
}

void SchedulerLifecycle::resolvePriorities() {
    const bool logging = scheduler_.logChanges();
    const auto breaks = scheduler_.breakModels();
    for (const auto& breakModel : breaks) {
        const auto& schedule = *breakModel->schedule();
        if (!schedule.isRepeating() || !schedule.skipForHigherPriority()) continue;
        // A break that a natural break holds (its countdown paused, counting back or reset while the
        // user is away) cannot come due before the user is back. Its pause pulls it back to within
        // one interval on every pass, into the window of the break it was moved away from: resolved
        // now, it would be reset, skipped and written on every pass of the absence. It is resolved
        // on the first pass after the natural break.
        if (breakModel->state()->idle() != Break::State::Idle::inactive) continue;
        auto higher = higherPriorityBreak(breakModel);
        for (int attempt = 0; higher; ++attempt) {
            if (attempt == priorityAttemptCap) break;
            const auto describe = [&] {
                const Date due = higher->state()->dates()->nextDue;
                return QStringLiteral(" as ") + higher->info()->name() + QStringLiteral(" is due at ") +
                       text::shortDateTime(due) + QStringLiteral(" (in ") + scheduler_.dueDates().relativeDueText(due) +
                       QStringLiteral(", for ") + higher->schedule()->durationInterval()->amountWithBriefUnitsName() +
                       QStringLiteral("); skip threshold ") +
                       schedule.skipForHigherPriorityInterval()->amountWithBriefUnitsName();
            };
            const QString lead = breakModel->info()->name() + QStringLiteral(" (duration ") +
                                 schedule.durationInterval()->amountWithBriefUnitsName() + QStringLiteral(")");
            if (attempt == 0 && !breakModel->isCalendarBased()) {
                if (logging) scheduler_.integration().logLine(QStringLiteral("auto-resetting ") + lead + describe());
                scheduler_.dueDates().resetBreak(breakModel, QStringLiteral("auto-reset for higher priority"));
            } else {
                if (logging)
                    scheduler_.integration().logLine(QStringLiteral("auto-skipping ") + lead +
                                                     QStringLiteral(", try %1,").arg(attempt + 1) + describe());
                scheduler_.dueDates().rescheduleAfterBreak(breakModel, QStringLiteral("skipped for higher priority"));
            }
            higher = higherPriorityBreak(breakModel);
        }
    }
}

void SchedulerLifecycle::resetOtherBreaksAfterFinish(const std::shared_ptr<Break>& finished) {
    const auto breaks = scheduler_.breakModels();
    for (auto it = breaks.rbegin(); it != breaks.rend(); ++it) {
        const auto& lower = *it;
        if (lower->info()->identifier() == finished->info()->identifier()) return;
        const auto& schedule = *lower->schedule();
        if (!schedule.isRepeating() || !schedule.resetWhenFinishingHigherPriority()) continue;
        if (scheduler_.logChanges())
            scheduler_.integration().logLine(QStringLiteral("resetting ") + lower->info()->name() +
                                             QStringLiteral(" (duration ") +
                                             schedule.durationInterval()->amountWithBriefUnitsName() +
                                             QStringLiteral(") as higher priority ") + finished->info()->name() +
                                             QStringLiteral(" was finished"));
        scheduler_.dueDates().resetBreak(lower, QStringLiteral("reset for higher priority"));
    }
}

// ---- Start and session ----

void SchedulerLifecycle::requestStart(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview) {
    if (!breakModel) return;
    if (const auto& starter = scheduler_.services().starter) {
        starter->requestStart(breakModel, isManual, isPreview);
        return;
    }
    if (scheduler_.logChanges())
        log::line(QStringLiteral("Unable to start %1: no break window is available").arg(breakModel->info()->name()));
}

void SchedulerLifecycle::endSession(bool ended) {
    if (!ended && currentBreak_ && !currentBreakIsPreview) {
        auto& state = *currentBreak_->state();
        if (state.sessionKind() == Kind::once) {
            state.setOnceConsumed(false);
            if (currentBreak_->schedule()->kind() == Kind::once && currentOnceDueDate)
                state.dates()->nextDue = *currentOnceDueDate;
        }
        state.setSessionKind(std::nullopt);
        state.setSessionDuration(std::nullopt);
        state.setSessionDeleteWhenDone(false);
        state.setCurrentPhase(Break::State::Phase::pending);
        state.setStatusString(QStringLiteral("ready"));
        // Ended without being counted: nothing is left for a later launch to count.
        state.setServed(std::nullopt);
        currentBreak_->resetRemainingActions();
        scheduler_.persistence().saveBreak(currentBreak_);
    }
    if (const auto& starter = scheduler_.services().starter) starter->sessionEnding();
    presentationOptionsBeforeBreak.reset();
    frontAppBeforeBreak.reset();
    currentBreakIsPreview = false;
    currentBreakWaitsForEnd = false;
    setCurrentBreak(nullptr);
    currentCalendarEndDate.reset();
    currentOnceDueDate.reset();
    activeCallbackIdentifier.reset();
    if (const auto& starter = scheduler_.services().starter) starter->stopSession(ended);
}

// ---- Defer commands ----

QString SchedulerLifecycle::postponeReason(qint64 minutes) { return QStringLiteral("postponed %1 minutes").arg(minutes); }

qint64 SchedulerLifecycle::deferMinutesForChoice(quint64 choice, const Break& breakModel) const {
    const auto& controls = *breakModel.controls();
    // A postpone of less than a minute is no postpone at all: it is not offered, and never becomes a skip.
    const auto postpone = [&](bool shown, qint64 minutes) -> qint64 {
        return shown && minutes >= 1 && breakModel.canPostpone() ? minutes : 0;
    };
    switch (choice) {
    case 1: return postpone(controls.showPostpone1(), controls.postponeMinutes1());
    case 2: return postpone(controls.showPostpone2(), controls.postponeMinutes2());
    default:
        return controls.showSkip() && (!controls.limitSkip() || breakModel.skipsRemaining() >= 1) ? -1 : 0;
    }
}

bool SchedulerLifecycle::isRunning(const std::shared_ptr<Break>& breakModel, Running running) const {
    switch (running) {
    case Running::yes: return true;
    case Running::no: return false;
    case Running::decide: break;
    }
    return breakModel == currentBreak_;
}

void SchedulerLifecycle::stopBreak(quint64 choice) {
    const auto& starter = scheduler_.services().starter;
    if (currentBreak_ && starter && starter->hasSession()) {
        // The limits are read from the counters of this hour and day, not of one that is over.
        scheduler_.integration().rollOverCounts(currentBreak_, scheduler_.now());
        const qint64 minutes = deferMinutesForChoice(choice, *currentBreak_);
        if (minutes != 0) starter->sendStop(minutes);
        return;
    }
    const auto next = scheduler_.findNextBreak();
    if (next) deferBreak(next->document(), choice, Running::decide);
}

void SchedulerLifecycle::postponeDueDate(const std::shared_ptr<Break>& breakModel, qint64 minutes, bool running) {
    // An overdue break counts from now: counted from its past due date, the result would still lie in
    // the past and be pushed a whole interval ahead.
    const bool fromNow = running || breakModel->state()->dates()->nextDue < scheduler_.now();
    scheduler_.dueDates().setNextDueDate(breakModel, fromNow, false, postponeReason(minutes),
                                         static_cast<double>(minutes) * 60.0);
}

void SchedulerLifecycle::deferBreak(const std::shared_ptr<Break>& breakModel, quint64 choice, Running running) {
    if (!breakModel) return;
    const auto& starter = scheduler_.services().starter;
    const auto sessionKind = breakModel->state()->sessionKind();
    if (breakModel == currentBreak_ && starter && starter->hasSession() &&
        (sessionKind == Kind::manually || sessionKind == Kind::once)) {
        stopBreak(choice);
        return;
    }
    // A switched-off break has no due date to move: a skip or postpone of it would only be counted.
    if (!breakModel->state()->isEnabled() && !isRunning(breakModel, running)) return;
    // Before the limits are read: a skip or postpone of a new hour or day is checked against its
    // counters, and the counters of the one that is over reach its record first.
    const Date now = scheduler_.now();
    scheduler_.integration().rollOverCounts(breakModel, now);
    const qint64 minutes = deferMinutesForChoice(choice, *breakModel);
    if (minutes == 0) return;
    if (minutes < 0) {
        scheduler_.dueDates().rescheduleAfterBreak(breakModel, QStringLiteral("skipped"));
        breakModel->state()->incrementSkipCounts(now);
    } else {
        postponeDueDate(breakModel, minutes, isRunning(breakModel, running));
        breakModel->state()->incrementPostponeCounts(now);
    }
    // A due date moved from the old one is not written by the move itself, nor are the counts.
    scheduler_.persistence().saveBreak(breakModel);
    if (const auto& statistics = scheduler_.services().statistics) statistics->recordBreakStatistics(*breakModel);
}

void SchedulerLifecycle::postponeBreak(const std::shared_ptr<Break>& breakModel, qint64 minutes, Running running) {
    if (!breakModel || minutes < 1) return;
    const Date now = scheduler_.now();
    scheduler_.integration().rollOverCounts(breakModel, now);
    if (!breakModel->canPostpone()) return;
    const bool runningBreak = isRunning(breakModel, running);
    if (!breakModel->state()->isEnabled() && !runningBreak) return;
    const auto& starter = scheduler_.services().starter;
    if (starter && starter->hasSession() && runningBreak) {
        starter->sendStop(minutes);
        return;
    }
    postponeDueDate(breakModel, minutes, runningBreak);
    breakModel->state()->incrementPostponeCounts(now);
    scheduler_.persistence().saveBreak(breakModel);
    // The statistics show the postpone at once, not at the break's next start.
    if (const auto& statistics = scheduler_.services().statistics) statistics->recordBreakStatistics(*breakModel);
}

void SchedulerLifecycle::cancelRuleEvaluation(const Break& breakModel) {
    if (pendingRuleEvaluationBreakIdentifier != breakModel.info()->identifier()) return;
    pendingRuleEvaluationIdentifier.reset();
    pendingRuleEvaluationBreakIdentifier.reset();
    pendingRuleEvaluationDueDate.reset();
}

}  // namespace lumivex
