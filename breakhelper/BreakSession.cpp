/*
 * Runs a break from fade-in to shutdown as a small state machine driven by timers. start() fades
 * the panels in, panelsShown() then starts either the break clock or the wait for the user, and
 * startBreak() leads from that wait into the break. tick() works out texts, progress and the end
 * from the time since startDate_, so a late timer step loses no time. end() acts once and hands
 * over to complete(), after a fade if the break finished; isEnding_ turns away callbacks that
 * arrive later. Windows and notices are reached through the weakly held delegate, which may be
 * gone.
 */
#include "breakhelper/BreakSession.h"

#include "breakhelper/BreakWindowCoordinator.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Changes.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace lumivex {

// hadMessage_ reads the message parameter, so the move into message_ has to wait for the body. A
// preview drops its message; otherwise hadMessage_ still tells that there was one after the card
// has gone.
BreakSession::BreakSession(HelperServices services, std::shared_ptr<Break> breakItem,
                           std::shared_ptr<Settings> settings, bool isPreview,
                           std::optional<BreakMessageTeaser> message, std::weak_ptr<BreakSessionDelegate> delegate)
    : services_(std::move(services)),
      breakItem_(std::move(breakItem)),
      settings_(std::move(settings)),
      isPreview_(isPreview),
      hadMessage_(!isPreview && message.has_value()),
      delegate_(std::move(delegate)),
      clockOriginDate_(services_.clock->now()),
      clockOriginTime_(services_.clock->continuousTime()),
      startDate_(clockOriginDate_) {
    if (!isPreview_) message_ = std::move(message);
    controlsEnabled_ = !breakItem_->controls()->deferDelay();
    // Preview takes precedence over waiting, and a manually scheduled break starts at once even if
    // its schedule says ask. The mode must be settled before updateTexts, which words the texts by
    // it.
    if (isPreview_) {
        mode_ = Mode::preview;
    } else if (!manuallyScheduled() && breakItem_->schedule()->due() == Break::Schedule::Due::ask) {
        mode_ = Mode::waitingToStart;
    }
    updateTexts(0, wholeSeconds(breakItem_->durationTimeInterval()), false);
}

BreakSession::~BreakSession() = default;

Date BreakSession::now() const {
    return clockOriginDate_.addingTimeInterval(services_.clock->continuousTime() - clockOriginTime_);
}

bool BreakSession::logsChanges() const { return settings_->changes()->logChanges(); }

// Null once the delegate is gone, which includes the time after detach(). The pointer is borrowed
// from the delegate, so callers fetch it anew for each use and do not store it.
BreakWindowCoordinator* BreakSession::coordinator() const {
    const auto d = delegate();
    return d ? d->windowCoordinator() : nullptr;
}

bool BreakSession::manuallyScheduled() const {
    return breakItem_->schedule()->kind() == Break::Schedule::Kind::manually;
}

double BreakSession::askIntervalSeconds() const { return breakItem_->schedule()->dueAskInterval()->timeInterval(); }

// The end itself counts as over: an event ending at 10:00:00 is over at exactly 10:00:00. Breaks
// not based on a calendar never are.
bool BreakSession::calendarEventIsOver() const {
    return breakItem_->isCalendarBased() &&
           breakItem_->state()->dates()->nextEnd.timeIntervalSinceReferenceDate() <=
               now().timeIntervalSinceReferenceDate();
}

// ---- Clock texts ----

std::optional<qint64> BreakSession::wholeSeconds(double seconds) {
    // Beyond this a double no longer converts to a 64-bit integer.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18) return std::nullopt;
    return static_cast<qint64>(std::trunc(seconds));
}

// Negative input is clamped and reads "0 seconds". 125 gives m = 2 and r = 5, so "2 minutes, 5
// seconds"; 120 has r = 0 and drops the seconds part. The minutes text is built for short lengths
// too, but used only from 60 up.
QString BreakSession::durationText(std::optional<qint64> n) {
    if (!n) return noTimeLimitText;
    const qint64 s = std::max<qint64>(*n, 0);
    const qint64 m = s / 60;
    const qint64 r = s % 60;
    const QString minutes = (s >= 60 && s < 120) ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(m);
    if (r == 1) return *n >= 60 ? minutes + QStringLiteral(", 1 second") : QStringLiteral("1 second");
    const QString secondsPart = QStringLiteral("%1 seconds").arg(r);
    if (*n > 59) return r == 0 ? minutes : minutes + QStringLiteral(", ") + secondsPart;
    return secondsPart;
}

// Rounds down, so 119 still reads "1 minute" and 120 is the first "2 minutes".
QString BreakSession::shortDurationText(std::optional<qint64> n) {
    if (!n) return noTimeLimitText;
    const qint64 s = std::max<qint64>(*n, 0);
    if (*n > 59) return s < 120 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(s / 60);
    return *n == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(s);
}

void BreakSession::updateTexts(std::optional<qint64> elapsed, std::optional<qint64> remaining, bool overtime) {
    if (mode_ == Mode::waitingToStart) {
        // A break that never starts by itself has nothing to count down to.
        const auto ask = wholeSeconds(askIntervalSeconds());
        QString leading;
        // The time left appears only in the second half of the ask interval. With 15 seconds the
        // halved value is 7, so the text is empty up to 6 and reads "8 seconds left" at 7. The
        // other text shows the full break length without a sign.
        if (ask && elapsed && *elapsed >= *ask / 2) leading = shortDurationText(*ask - *elapsed) + QStringLiteral(" left");
        set(elapsedText_, leading, "elapsedText");
        set(remainingText_, shortDurationText(remaining), "remainingText");
        return;
    }
    set(elapsedText_, durationText(elapsed), "elapsedText");
    // A countdown that has run out reads "0 seconds": nothing is left to take away.
    const QString sign = !remaining ? QString()
                         : overtime ? QStringLiteral("+")
                                    : (*remaining > 0 ? QStringLiteral("-") : QString());
    set(remainingText_, sign + durationText(remaining), "remainingText");
}

// ---- Timing ----

void BreakSession::fadePanels(double alpha, double duration, std::function<void(BreakSession&)> then) {
    // The callback may come after the session has been released, so it holds a weak reference and
    // does nothing if the lock fails.
    std::weak_ptr<BreakSession> weak = weak_from_this();
    auto completion = [weak, then = std::move(then)] {
        if (const auto self = weak.lock()) then(*self);
    };
    if (auto* windows = coordinator()) {
        windows->animatePanels(alpha, duration, std::move(completion));
        return;
    }
    // Without windows nobody would call back: the fade's time passes all the same.
    fadeWait_ = std::make_unique<Wait>(services_, duration, std::move(completion));
}

void BreakSession::start() {
    // A waiting break is announced by startBreak() instead, once it really starts; announcing it
    // here too would report the start twice.
    if (mode_ != Mode::waitingToStart)
        if (const auto d = delegate()) d->notifyStartingBreak(breakItem_);
    const auto& controls = *breakItem_->controls();
    const double fade = mode_ == Mode::waitingToStart ? 0.5 : static_cast<double>(controls.beginningSeconds());
    const bool hidden = controls.panelVisibility() == Break::Controls::PanelVisibility::hideInitially;
    const double opacity = hidden ? 0.0 : 1.0;
    // Hidden panels are tracked from before the fade, visible ones only from panelsShown() on, so
    // tracking starts at one of the two places and not at both.
    if (hidden)
        if (auto* windows = coordinator()) windows->startPanelVisibilityTracking();
    fadePanels(opacity, fade, [opacity](BreakSession& self) { self.panelsShown(opacity); });
    if (controls.deferDelay()) {
        // The constructor left the controls disabled for this delay. If the break has become ready
        // to end by then, the flag is left as it is.
        deferDelayWait_ = std::make_unique<Wait>(services_, static_cast<double>(controls.deferDelaySeconds()), [this] {
            if (!readyToEndBreak_) set(controlsEnabled_, true, "controlsEnabled");
        });
    }
}

void BreakSession::detach() {
    // Dropping the delegate first means that nothing below or later reaches it or its windows.
    // Unlike end(), this sends no ending notices; setting isEnding_ also makes a later end()
    // return at once.
    delegate_.reset();
    set(isEnding_, true, "isEnding");
    cancelCycle();
    deferDelayWait_.reset();
    messageDismissWait_.reset();
    fadeWait_.reset();
    set(actionRequests_, {}, "actionRequests");
}

void BreakSession::panelsShown(double opacity) {
    // A fade begun earlier can complete after the break has ended; going on would start a clock on
    // a finished session.
    if (isEnding_) return;
    if (opacity > 0)
        if (auto* windows = coordinator()) windows->startPanelVisibilityTracking();
    // The mode is read when the fade completes, not when it began. The ask interval counts from
    // this moment, so the fade does not use it up, and a preview gets no clock at all.
    switch (mode_) {
    case Mode::normal: beginBreak(); break;
    case Mode::waitingToStart:
        set(startDate_, now(), "startDate");
        runCycle(&BreakSession::waitingTick);
        break;
    case Mode::preview: break;
    }
}

// Resetting startDate_ here keeps the fade-in, and any wait for the user, out of the break's
// length.
void BreakSession::beginBreak() {
    if (isEnding_) return;
    if (const auto d = delegate()) d->notifyBeginningBreak(breakItem_);
    set(startDate_, now(), "startDate");
    runCycle(&BreakSession::tick);
}

void BreakSession::cancelCycle() {
    cycleTimer_.reset();
    cycleWait_.reset();
}

// Takes the step as a member pointer so that waiting and the running break share one timer slot.
// Cancelling first ensures that the two clocks never run side by side.
void BreakSession::runCycle(void (BreakSession::*step)()) {
    cancelCycle();
    // The first step comes on the next turn of the event loop, then one every step interval.
    cycleTimer_ = services_.timers->scheduledTimer(0, false, [this, step](Timer&) {
        // The repeating timer is in place before the first step runs, so a step that ends the
        // break can cancel it. In the other order, a break that ended in its first step would get
        // a new timer afterwards.
        cycleTimer_ = services_.timers->scheduledTimer(stepInterval, true, [this, step](Timer&) { (this->*step)(); });
        (this->*step)();
    });
}

// The calendar check comes first, so an event that ran out during the wait is skipped, not started
// late. An infinite ask interval is never reached, which leaves the start to the user.
void BreakSession::waitingTick() {
    if (calendarEventIsOver()) return end(skipped);
    const double elapsed = now().timeIntervalSince(startDate_);
    updateTexts(wholeSeconds(elapsed), wholeSeconds(breakItem_->durationTimeInterval()), false);
    if (askIntervalSeconds() <= elapsed) startBreak();
}

// Reached from the user and from waitingTick(); the mode check lets only the first call through.
// The mode has to change before updateTexts, which would otherwise still write the waiting texts.
void BreakSession::startBreak() {
    if (mode_ != Mode::waitingToStart) return;
    if (calendarEventIsOver()) return end(skipped);
    set(mode_, Mode::normal, "mode");
    cancelCycle();
    updateTexts(0, wholeSeconds(breakItem_->durationTimeInterval()), false);
    set(progress_, 0.0, "progress");
    if (const auto d = delegate()) d->notifyStartingBreak(breakItem_);
    if (auto* windows = coordinator()) windows->makeBreakWindows();
    // The exchange empties the held click as it is reported, so complete() does not send it a
    // second time.
    if (const auto d = delegate(); d && heldMessageClick_) d->notifyMessageClicked(*std::exchange(heldMessageClick_, {}));
    // The break clock starts only after the beginning time has passed. The wait sits in
    // cycleWait_, so cancelCycle() stops it if the break ends before then.
    cycleWait_ = std::make_unique<Wait>(services_, static_cast<double>(breakItem_->controls()->beginningSeconds()),
                                        [this] { beginBreak(); });
}

void BreakSession::tick() {
    const double elapsed = now().timeIntervalSince(startDate_);
    // A calendar break runs to the event's end, read afresh on every step, so a changed end takes
    // effect while the break runs. An end before the start gives length 0, and the break is done
    // on its first step.
    double length = breakItem_->isCalendarBased()
                        ? std::max(breakItem_->state()->dates()->nextEnd.timeIntervalSince(startDate_), 0.0)
                        : breakItem_->durationTimeInterval();
    // NaN would fail every comparison below; as infinity it leaves progress at 0 and the break
    // without an automatic end.
    if (std::isnan(length)) length = std::numeric_limits<double>::infinity();
    // The test for zero length avoids a division by zero and counts such a break as complete.
    const double progress = length <= 0 ? 1.0 : elapsed / length;
    const auto& controls = *breakItem_->controls();
    const bool overtime = controls.showEndWhenDone() && length <= elapsed;
    const double shownElapsed = overtime ? length : elapsed;
    // Flooring the elapsed time keeps both texts in step: at 10.7 of 300 seconds they show 10 and
    // 290, where truncating 289.3 would show 289. In overtime the elapsed text stays at the full
    // length while the other counts up, so 312.4 of 300 shows 12 with a plus sign.
    const double shownRemaining = overtime ? std::floor(elapsed - length) : length - std::floor(elapsed);
    set(progress_, progress, "progress");
    updateTexts(wholeSeconds(shownElapsed), wholeSeconds(shownRemaining), overtime);
    if (controls.showEndEarly() && controls.endEarlyInterval()->timeInterval() <= elapsed)
        set(readyToEndBreak_, true, "readyToEndBreak");
    if (progress >= 1) {
        if (controls.showEndWhenDone()) {
            set(readyToEndBreak_, true, "readyToEndBreak");
            // With an end button the clock keeps running past the end and comes here on every
            // step; the flag limits the notice to the first.
            if (!served_) {
                served_ = true;
                if (const auto d = delegate()) d->notifyServedBreak(breakItem_);
            }
        } else {
            end(finished);
        }
    }
}

// isEnding_ is set before anything is called, so a nested or repeated call returns at once and the
// first reason stands. Pending waits go next, so that none of them acts on a closing break.
void BreakSession::end(qint64 deferMinutes) {
    if (isEnding_) return;
    set(isEnding_, true, "isEnding");
    cancelCycle();
    if (deferDelayWait_) deferDelayWait_->cancel();
    messageDismissWait_.reset();
    fadeWait_.reset();
    if (auto* windows = coordinator()) windows->fadeOutBreakWindows();
    if (const auto d = delegate()) d->notifyEndingBreak(breakItem_, deferMinutes == finished);
    // Only a finished break gets the closing fade. Skipped, postponed and preview endings complete
    // immediately.
    if (deferMinutes == finished) {
        fadePanels(0.0, static_cast<double>(breakItem_->controls()->endingSeconds()),
                   [](BreakSession& self) { self.complete(finished); });
    } else {
        complete(deferMinutes);
    }
}

// The order matters: a click still held, because the break never started, is reported before the
// ended notice, and termination is requested last, after the panels have closed. The local pointer
// keeps the delegate alive throughout.
void BreakSession::complete(qint64 deferMinutes) {
    if (logsChanges()) log::line(QStringLiteral("notifying of completion; defer minutes: %1").arg(deferMinutes));
    const auto d = delegate();
    if (d && heldMessageClick_) d->notifyMessageClicked(*std::exchange(heldMessageClick_, {}));
    if (d) d->notifyEndedBreak(breakItem_, deferMinutes);
    if (auto* windows = coordinator()) windows->closeControlPanels();
    if (logsChanges()) log::line(QStringLiteral("cleanup; invalidating timer"));
    if (d) d->scheduleTermination();
}

// ---- Teaser and manual actions ----

void BreakSession::acknowledgeMessage() {
    if (!message_ || messageDismissing_ || messageAcknowledged_) return;
    set(messageAcknowledged_, true, "messageAcknowledged");
    // During the wait for the start the id is only stored, and startBreak() or complete() passes
    // it on. The announcement is made at once in either case.
    const auto d = delegate();
    if (mode_ == Mode::waitingToStart)
        heldMessageClick_ = message_->id;
    else if (d)
        d->notifyMessageClicked(message_->id);
    if (d) d->announce(QStringLiteral("Ready to read after your break"));
    // Not cancelled by the end of the break: the card still goes away.
    acknowledgeWaits_.push_back(
        std::make_unique<Wait>(services_, 1.5, [this] { set(message_, std::optional<BreakMessageTeaser>(), "message"); }));
}

// The card stays in message_ for another 0.2 seconds with messageDismissing_ set, which also
// blocks a second dismissal or a late click. An acknowledged card can still be dismissed.
void BreakSession::dismissMessage() {
    if (!message_ || messageDismissing_) return;
    set(messageDismissing_, true, "messageDismissing");
    if (const auto d = delegate()) d->notifyMessageDismissed(message_->id);
    if (auto* windows = coordinator()) windows->resizeControlPanels();
    messageDismissWait_ = std::make_unique<Wait>(services_, 0.2, [this] {
        set(message_, std::optional<BreakMessageTeaser>(), "message");
        set(messageDismissing_, false, "messageDismissing");
    });
}

void BreakSession::performManualAction(const Break::Action& action) {
    const QString identifier = action.identifier();
    // An action already running is refused, so each identifier has at most one open request. The
    // list check below also refuses actions that this break does not offer as manual ones.
    if (isPreview_ || isEnding_ || action.stage() != Break::Action::Stage::whenButtonClicked ||
        runningActions_.count(identifier))
        return;
    const auto actions = manualActions();
    if (std::none_of(actions.begin(), actions.end(), [&](const auto& a) { return a->identifier() == identifier; })) return;
    const auto d = delegate();
    if (!d) return;
    const QString request = QString::number(++lastRequestNumber_);
    // The collections are copied, changed and handed to set(), which compares old with new.
    // Changing the field in place would leave nothing to compare and observers would not be told.
    auto requests = actionRequests_;
    requests[identifier] = request;
    set(actionRequests_, std::move(requests), "actionRequests");
    auto running = runningActions_;
    running.insert(identifier);
    set(runningActions_, std::move(running), "runningActions");
    auto completed = completedActions_;
    completed.erase(identifier);
    set(completedActions_, std::move(completed), "completedActions");
    auto errors = actionErrors_;
    errors.erase(identifier);
    set(actionErrors_, std::move(errors), "actionErrors");
    std::weak_ptr<BreakSession> weak = weak_from_this();
    // Called last, so that a reply arriving during the call already finds its request recorded.
    d->requestManualAction(identifier, [weak, identifier, request](std::optional<QString> error) {
        if (const auto self = weak.lock()) self->manualActionFinished(std::move(error), identifier, request);
    });
}

void BreakSession::manualActionFinished(std::optional<QString> error, const QString& actionIdentifier,
                                        const QString& requestIdentifier) {
    if (isEnding_) return;
    const auto found = actionRequests_.find(actionIdentifier);
    // A reply counts only for the request on record. If an action ran as "1" and was started again
    // as "2", another reply to "1" is dropped and cannot mark the second run as done.
    if (found == actionRequests_.end() || found->second != requestIdentifier) return;
    auto requests = actionRequests_;
    requests.erase(actionIdentifier);
    set(actionRequests_, std::move(requests), "actionRequests");
    auto running = runningActions_;
    running.erase(actionIdentifier);
    set(runningActions_, std::move(running), "runningActions");
    if (!error) {
        auto completed = completedActions_;
        completed.insert(actionIdentifier);
        set(completedActions_, std::move(completed), "completedActions");
    } else {
        auto errors = actionErrors_;
        errors[actionIdentifier] = *error;
        set(actionErrors_, std::move(errors), "actionErrors");
    }
}

void BreakSession::updateCountersOverflowHeight(double height) {
    // The comparison is with the last accepted height, so small changes add up: from 0.0, a height
    // of 0.4 is ignored, but 0.8 is stored and resizes the panels.
    if (std::fabs(height - countersOverflowHeight_) <= 0.5) return;
    set(countersOverflowHeight_, height, "countersOverflowHeight");
    if (auto* windows = coordinator()) windows->resizeControlPanels();
}

void BreakSession::updateManualActionsContentHeight(double height) {
    // Uses the same threshold: from the initial 34.0, a height of 34.5 changes nothing and 35.0
    // resizes.
    if (std::fabs(height - manualActionsContentHeight_) <= 0.5) return;
    set(manualActionsContentHeight_, height, "manualActionsContentHeight");
    if (auto* windows = coordinator()) windows->resizeControlPanels();
}

}  // namespace lumivex
