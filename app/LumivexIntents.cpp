/*
 * Carries out the automation intents against the scheduler and answers with a dialog text, break
 * entities or an error. An intent gives its work as a body to perform, which runs it on the main
 * queue, through waitThenRun if the scheduler is not ready yet. Inside, resolveBreak or
 * resolveBreaks picks the breaks, failed checks throw a Refusal, and LUMIVEX_INTENT_BODY turns
 * that into the result's error. seenIdentifiers_ grows across intents and tells a removed break
 * from an unknown one.
 */
#include "app/LumivexIntents.h"

#include "app/IntentBus.h"
#include "core/DateHelpers.h"
#include "model/break/BreakWord.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/SystemTimeZone.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

namespace lumivex {

namespace {

using BreakRef = SchedulerControl::BreakRef;

const Break& model(const BreakRef& item) { return *item->document(); }
QString nameOf(const BreakRef& item) { return model(item).info()->name(); }

}  // namespace

// ---- The entity ----

LumivexBreakEntity LumivexBreakEntity::make(const BreakRef& breakItem, const SchedulerControl& scheduler, Date now) {
    const Break& breakModel = model(breakItem);
    const auto& state = *breakModel.state();
    LumivexBreakEntity entity;
    entity.id = breakModel.info()->identifier();
    entity.name = breakModel.info()->name();
    const BreakRef running = scheduler.currentBreak();
    entity.isActive = running && running->document() == breakItem->document();
    // A pause that ended exactly now or earlier no longer counts, though its date may still be
    // stored.
    entity.isPaused = state.dates()->pausedUntil > now;
    if (entity.isPaused) entity.pausedUntil = state.dates()->pausedUntil;
    entity.isEnabled = state.isEnabled();
    const auto kind = breakModel.schedule()->kind();
    const Date due = state.dates()->nextDue;
    // The due date stays empty for a manual, disabled or paused break and for a one-time break
    // already used. distantFuture stands for no date.
    if (kind != Break::Schedule::Kind::manually && entity.isEnabled && !entity.isPaused && due != Date::distantFuture() &&
        !(kind == Break::Schedule::Kind::once && state.onceConsumed()))
        entity.nextDueDate = due;
    return entity;
}

// The first state that applies wins: a running break is called running even if it is also disabled
// or paused. reference decides whether the break is due, while the time left is measured from now.
QString LumivexBreakEntity::statusSentence(Date reference, Date now) const {
    if (isActive) return name + QStringLiteral(" is running.");
    if (!isEnabled) return name + QStringLiteral(" is disabled.");
    if (isPaused)
        return pausedUntil ? name + QStringLiteral(" is paused ") + LumivexIntents::untilText(*pausedUntil, now) + QStringLiteral(".")
                           : name + QStringLiteral(" is paused.");
    if (!nextDueDate) return name + QStringLiteral(" has no scheduled due date.");
    if (*nextDueDate > reference) {
        const QString in = zarvo_relativeStringForTimeInterval(nextDueDate->timeIntervalSince(now), 3, 1, false,
                                                               QStringLiteral("a long time"))
                               .value_or(QString());
        return name + QStringLiteral(" is due in ") + in + QStringLiteral(".");
    }
    return name + QStringLiteral(" is due now.");
}

// ---- Shared operations ----

LumivexIntents::LumivexIntents(std::shared_ptr<SchedulerControl> scheduler, std::shared_ptr<Clock> clock,
                               std::shared_ptr<MainQueue> queue)
    : scheduler_(std::move(scheduler)), clock_(std::move(clock)), queue_(std::move(queue)) {}

// 125 minutes gives "2 hours, 5 minutes", and 60 gives "1 hour". Zero keeps its minutes part, so
// the text is "0 minutes" and not empty.
QString LumivexIntents::durationText(qint64 minutes) {
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    QStringList parts;
    if (hours != 0) parts << (hours == 1 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(hours));
    if (rest != 0 || hours == 0)
        parts << (rest == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(rest));
    return parts.join(QStringLiteral(", "));
}

QString LumivexIntents::untilText(Date until, Date now) {
    // A pause past a century is the one made until resumed.
    if (until.isDistantFuture() || until.timeIntervalSince(now) > 100.0 * 365 * 86400) return QStringLiteral("until resumed");
    const QLocale locale;
    const QDateTime local = until.toQDateTime().toTimeZone(SystemTimeZone::current());
    QString text = locale.toString(local.time(), QLocale::ShortFormat);
    // The date is added only when the end falls on another local day than now: at 22:00 a pause of
    // three hours ends at 01:00 and shows the next day's date, while a pause of one hour shows
    // just the time.
    if (local.date() != now.toQDateTime().toTimeZone(SystemTimeZone::current()).date())
        text = locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') + text;
    return QStringLiteral("until ") + text;
}

// Both sides are folded alike before comparing, and the text may stand anywhere in the name. A
// text that folds to nothing matches every name.
bool LumivexIntents::nameMatches(const QString& name, const QString& text) {
    return intentbus::folded(name).contains(intentbus::folded(text));
}

// done is called from the main queue in every case. cancel is looked at only while waiting: with a
// ready scheduler the body runs without reading it.
void LumivexIntents::perform(Body body, Done done, Cancellation cancel) {
    // Runs on the main queue even when asked from elsewhere.
    queue_->async([this, body = std::move(body), done = std::move(done), cancel = std::move(cancel)] {
        if (scheduler_->isReady()) {
            done(body());
            return;
        }
        waitThenRun(0, body, done, cancel);
    });
}

// Each round waits for waitPause and then looks in a fixed order: cancelled, out of tries, ready.
// The last round gives up without asking the scheduler, so a waitTries of 3 would mean two looks
// after the one in perform. A round either calls done or queues the next one, so done hears one
// result.
void LumivexIntents::waitThenRun(int tries, Body body, Done done, Cancellation cancel) {
    queue_->asyncAfter(waitPause, [this, tries, body = std::move(body), done = std::move(done), cancel] {
        if (cancel && *cancel) {
            IntentResult result;
            result.cancelled = true;
            done(result);
            return;
        }
        const int next = tries + 1;
        if (next >= waitTries) {
            IntentResult result;
            result.error = stillStarting;
            done(result);
        } else if (scheduler_->isReady()) {
            done(body());
        } else {
            waitThenRun(next, body, done, cancel);
        }
    });
}

// Without an identifier the fallback is taken, unless it is null or being deleted. With one, the
// fallback is ignored and the scheduler's list decides. A failure leaves as a Refusal and not as a
// null reference, so the call belongs inside LUMIVEX_INTENT_BODY.
BreakRef LumivexIntents::resolveBreak(const std::optional<QString>& breakItem, const BreakRef& fallback) const {
    if (!breakItem) {
        if (fallback && !model(fallback).state()->pendingDeletion()) return fallback;
        throw Refusal{noApplicableBreak};
    }
    // Noted before the search, so that a break found now is still known after it has been removed.
    rememberIdentifiers();
    bool beingDeleted = false;
    for (const auto& item : scheduler_->breaks()) {
        // Identifiers are UUIDs, which compare without regard to case.
        if (model(item).info()->identifier().compare(*breakItem, Qt::CaseInsensitive) != 0) continue;
        beingDeleted = model(item).state()->pendingDeletion();
        if (beingDeleted) break;
        return item;
    }
    // A break on its way out, or one this program listed before, was a break; any other identifier
    // never named one that we know of.
    if (beingDeleted || seenIdentifiers_.contains(breakItem->toUpper())) throw Refusal{breakGone};
    throw Refusal{QUuid::fromString(*breakItem).isNull() ? noSuchBreak(*breakItem) : noBreakWithIdentifier(*breakItem)};
}

// Kept in upper case, since breaks are looked up without regard to case while the set compares
// exactly. Nothing is taken out here, which is how a removed break is still recognised.
void LumivexIntents::rememberIdentifiers() const {
    for (const auto& item : scheduler_->breaks()) seenIdentifiers_.insert(model(item).info()->identifier().toUpper());
}

// An identifier gives exactly one break or a Refusal. Without one the list holds the breaks that
// are not being deleted; it can be empty, so callers must check before using front.
SchedulerControl::Breaks LumivexIntents::resolveBreaks(const std::optional<QString>& breakItem) const {
    if (breakItem) return {resolveBreak(breakItem, nullptr)};
    rememberIdentifiers();
    SchedulerControl::Breaks list;
    for (const auto& item : scheduler_->breaks())
        if (!model(item).state()->pendingDeletion()) list.push_back(item);
    return list;
}

std::vector<LumivexBreakEntity> LumivexIntents::suggested() const {
    std::vector<LumivexBreakEntity> list;
    const Date now = clock_->now();
    for (const auto& item : resolveBreaks(std::nullopt)) list.push_back(LumivexBreakEntity::make(item, *scheduler_, now));
    return list;
}

// Turns a refusal thrown by the checks into the run's error.
#define LUMIVEX_INTENT_BODY(...)                                                                        \
    [=, this]() -> IntentResult {                                                                       \
        try {                                                                                           \
            __VA_ARGS__                                                                                 \
        } catch (const Refusal& refusal) {                                                              \
            IntentResult result;                                                                        \
            result.error = refusal.message;                                                             \
            return result;                                                                              \
        }                                                                                               \
    }

namespace {

IntentResult dialog(const QString& text) {
    IntentResult result;
    result.dialog = text;
    return result;
}

// Both ends are allowed. The upper limit also keeps the later sums small: 525600 minutes are
// 31536000 seconds.
bool minutesInRange(qint64 minutes, qint64 lowest) { return minutes >= lowest && minutes <= LumivexIntents::maximumMinutes; }

}  // namespace

// ---- The intents ----

void LumivexIntents::startBreak(std::optional<QString> breakItem, Done done, Cancellation cancel) {
    // The body holds copies of the arguments, because it runs from the queue and may do so after
    // the caller has gone. The scheduler's own state is checked before the break is resolved.
    // Without an identifier the next break is meant, and canStartWithSchedule is asked with the
    // same flags as requestStart.
    perform(LUMIVEX_INTENT_BODY({
                if (scheduler_->currentBreak()) throw Refusal{alreadyRunning};
                if (scheduler_->isEvaluatingRules()) throw Refusal{evaluatingRules};
                // Asked for now, it would be dropped: said, not accepted.
                if (scheduler_->isReachingBreakWindow()) throw Refusal{reachingBreakWindow};
                const BreakRef item = resolveBreak(breakItem, scheduler_->nextBreak());
                if (!scheduler_->canStartWithSchedule(item, true, false)) throw Refusal{cannotStart};
                scheduler_->withBoundary(item, [&] { scheduler_->requestStart(item, true, false); });
                return dialog(QStringLiteral("Requested the %1. Its usual start rules still apply.").arg(withBreakWord(nameOf(item))));
            }),
            std::move(done), std::move(cancel));
}

void LumivexIntents::pauseBreaks(std::optional<QString> breakItem, qint64 minutes, bool indefinitely, Done done,
                                 Cancellation cancel) {
    // minutes is ignored for an indefinite pause and must otherwise lie from 1 to maximumMinutes.
    // pauseBreak takes seconds: 90 minutes become 5400 and are reported as "1 hour, 30 minutes".
    // The range is checked before a break is touched, and the scheduler's pass runs once, after
    // the last one.
    perform(LUMIVEX_INTENT_BODY({
                if (!indefinitely && !minutesInRange(minutes, 1)) throw Refusal{durationFrom1};
                const qint64 seconds = indefinitely ? SchedulerControl::pauseUntilResumed : minutes * 60;
                const auto list = resolveBreaks(breakItem);
                if (list.empty()) throw Refusal{noBreaks};
                for (const auto& item : list) scheduler_->pauseBreak(item, seconds);
                scheduler_->runPass();
                const QString subject = breakItem ? nameOf(list.front()) : QStringLiteral("All breaks");
                return dialog(indefinitely ? subject + QStringLiteral(" paused indefinitely.")
                                           : subject + QStringLiteral(" paused for ") + durationText(minutes) +
                                                 QStringLiteral("."));
            }),
            std::move(done), std::move(cancel));
}

void LumivexIntents::resumeBreaks(std::optional<QString> breakItem, Done done, Cancellation cancel) {
    // Resuming is a pause of zero seconds. Without an identifier it goes to the breaks not being
    // deleted, paused or not, and the scheduler's pass follows once at the end.
    perform(LUMIVEX_INTENT_BODY({
                const auto list = resolveBreaks(breakItem);
                if (list.empty()) throw Refusal{noBreaks};
                for (const auto& item : list) scheduler_->pauseBreak(item, 0);
                scheduler_->runPass();
                const QString subject = breakItem ? nameOf(list.front()) : QStringLiteral("All breaks");
                return dialog(subject + QStringLiteral(" resumed."));
            }),
            std::move(done), std::move(cancel));
}

void LumivexIntents::postponeBreak(std::optional<QString> breakItem, qint64 minutes, Done done, Cancellation cancel) {
    // Without an identifier only a running break can be postponed; with none running the fallback
    // is null and resolveBreak refuses. canPostpone is asked before the disabled check, so its
    // refusal wins where both apply. postponeBreak takes minutes, unlike pauseBreak with its
    // seconds.
    perform(LUMIVEX_INTENT_BODY({
                if (!minutesInRange(minutes, 1)) throw Refusal{durationFrom1};
                const BreakRef item = resolveBreak(breakItem, scheduler_->currentBreak());
                if (!item->canPostpone()) throw Refusal{cannotPostpone};
                // A disabled break may still run when started by hand; only then is there a break to postpone.
                const BreakRef running = scheduler_->currentBreak();
                if (!model(item).state()->isEnabled() && !(running && running->document() == item->document()))
                    throw Refusal{postponeDisabled(nameOf(item))};
                scheduler_->withBoundary(item, [&] { scheduler_->postponeBreak(item, minutes); });
                return dialog(QStringLiteral("Requested postponing %1 for %2.").arg(nameOf(item), durationText(minutes)));
            }),
            std::move(done), std::move(cancel));
}

void LumivexIntents::makeBreakDueIn(std::optional<QString> breakItem, qint64 minutes, Done done, Cancellation cancel) {
    // The fallback is null, so an identifier is required. Zero is in range here and means due now,
    // though the checks on the running break and the break window can still refuse it. 90 minutes
    // move the date 5400 seconds ahead.
    perform(LUMIVEX_INTENT_BODY({
                const BreakRef item = resolveBreak(breakItem, nullptr);
                if (!minutesInRange(minutes, 0)) throw Refusal{durationFrom0};
                if (model(item).schedule()->kind() == Break::Schedule::Kind::manually) throw Refusal{manualOnly};
                // Said rather than dropped: the running break's own end, or the scheduler's rule for a
                // break due during another, would undo the new date at once.
                if (const BreakRef running = scheduler_->currentBreak()) {
                    if (running->document() == item->document()) throw Refusal{runningItself(nameOf(item))};
                    if (minutes == 0) throw Refusal{dueDuringAnother(nameOf(running), nameOf(item))};
                } else if (minutes == 0 && scheduler_->isReachingBreakWindow()) {
                    throw Refusal{reachingBreakWindow};
                }
                const Date due = clock_->now().addingTimeInterval(double(minutes) * 60.0);
                scheduler_->setDueDate(due, item);
                // The break's own priority rule may move it at once (another break is due close to it):
                // the answer says so rather than a due date that no longer holds.
                scheduler_->runPass();
                const auto& state = *model(item).state();
                if (state.dates()->nextDue != due && state.statusString().contains(QStringLiteral("higher priority"))) {
                    // Reached only if the stored date differs from the one just set and the status
                    // text has the words "higher priority"; changing that wording where it is made
                    // would turn this answer off. The time is read again, as the pass has run
                    // since.
                    const Date now = clock_->now();
                    const QString moved = LumivexBreakEntity::make(item, *scheduler_, now).statusSentence(now, now);
                    return dialog(nameOf(item) + QStringLiteral(" was skipped by its priority rule, as a break of higher "
                                                                "priority is due close to it. ") + moved);
                }
                const QString tail = QStringLiteral(" Its enabled and paused settings still apply.");
                return dialog(minutes != 0 ? nameOf(item) + QStringLiteral(" is due in ") + durationText(minutes) +
                                                 QStringLiteral(".") + tail
                                           : nameOf(item) + QStringLiteral(" is due now.") + tail);
            }),
            std::move(done), std::move(cancel));
}

void LumivexIntents::skipCurrentBreak(Done done, Cancellation cancel) {
    // Skipping must be offered by the break's controls. Where it is limited, at least one skip
    // must be left, so 0 remaining refuses and 1 passes; without a limit the number is not looked
    // at.
    perform(LUMIVEX_INTENT_BODY({
                const BreakRef item = scheduler_->currentBreak();
                if (!item) throw Refusal{noBreakRunning};
                const auto& controls = *model(item).controls();
                if (!controls.showSkip() || (controls.limitSkip() && item->skipsRemaining() < 1))
                    throw Refusal{skipUnavailable};
                scheduler_->stopBreak(0);
                return dialog(QStringLiteral("Requested skipping the %1.").arg(withBreakWord(nameOf(item))));
            }),
            std::move(done), std::move(cancel));
}

void LumivexIntents::resetBreakSchedule(std::optional<QString> breakItem, Done done, Cancellation cancel) {
    // Each break is reset within its own withBoundary call. No pass is asked for here, unlike
    // after a pause or a resume.
    perform(LUMIVEX_INTENT_BODY({
                const auto list = resolveBreaks(breakItem);
                if (list.empty()) throw Refusal{noBreaks};
                for (const auto& item : list)
                    scheduler_->withBoundary(item, [&] { scheduler_->resetBreak(item, QStringLiteral("reset")); });
                return dialog(breakItem ? QStringLiteral("The schedule for %1 reset.").arg(nameOf(list.front()))
                                        : QStringLiteral("All break schedules reset."));
            }),
            std::move(done), std::move(cancel));
}

void LumivexIntents::getBreakStatus(std::optional<QString> breakItem, Done done, Cancellation cancel) {
    // The break described is the running one, else the next one, else the first that is not being
    // deleted; an identifier overrides these. The entity describes that one break even where the
    // dialog speaks of all.
    perform(LUMIVEX_INTENT_BODY({
                BreakRef fallback = scheduler_->currentBreak();
                if (!fallback) fallback = scheduler_->nextBreak();
                if (!fallback) {
                    const auto list = resolveBreaks(std::nullopt);
                    if (!list.empty()) fallback = list.front();
                }
                const BreakRef item = resolveBreak(breakItem, fallback);
                const Date now = clock_->now();
                IntentResult result;
                result.entity = LumivexBreakEntity::make(item, *scheduler_, now);
                result.dialog = result.entity->statusSentence(now, now);
                // Every break paused (the tray's Pause, or pause with no break): said as such, with
                // the soonest end, rather than as this one break's pause.
                std::optional<Date> soonest;
                const auto list = resolveBreaks(std::nullopt);
                for (const auto& each : list) {
                    const Date until = model(each).state()->dates()->pausedUntil;
                    if (!(until > now)) {
                        // One break that is not paused is enough to drop the wording for all
                        // breaks; an empty soonest marks that.
                        soonest.reset();
                        break;
                    }
                    // The earliest end is kept: with pauses to 14:00 and 15:00 the text names
                    // 14:00, when the first break comes back.
                    if (!soonest || until < *soonest) soonest = until;
                }
                if (soonest && list.size() > 1 && result.entity->isPaused && !result.entity->isActive)
                    result.dialog = QStringLiteral("All breaks are paused ") + untilText(*soonest, now) + QStringLiteral(".");
                return result;
            }),
            std::move(done), std::move(cancel));
}

// ---- Query ----

void LumivexIntents::entities(const QStringList& identifiers, Done done, Cancellation cancel) {
    // Answers in the order asked. An identifier that is unknown or belongs to a break being
    // deleted is left out without an error, and one asked for twice comes twice.
    perform(
        [this, identifiers] {
            IntentResult result;
            const auto breaks = scheduler_->breaks();
            const Date now = clock_->now();
            for (const QString& identifier : identifiers) {
                // Only the first break with the identifier counts, even when it is being deleted.
                const auto found = std::find_if(breaks.begin(), breaks.end(), [&](const BreakRef& item) {
                    return model(item).info()->identifier().compare(identifier, Qt::CaseInsensitive) == 0;
                });
                if (found != breaks.end() && !model(*found).state()->pendingDeletion())
                    result.entities.push_back(LumivexBreakEntity::make(*found, *scheduler_, now));
            }
            return result;
        },
        std::move(done), std::move(cancel));
}

void LumivexIntents::suggestedEntities(Done done, Cancellation cancel) {
    // No LUMIVEX_INTENT_BODY is needed: without an identifier resolveBreaks throws no Refusal, so
    // an empty list is a normal answer.
    perform(
        [this] {
            IntentResult result;
            result.entities = suggested();
            return result;
        },
        std::move(done), std::move(cancel));
}

void LumivexIntents::entitiesMatching(const QString& text, Done done, Cancellation cancel) {
    perform(
        [this, text] {
            IntentResult result;
            // suggested returns a fresh list, so its entities can be moved out; the name is tested
            // before the move.
            for (auto& entity : suggested())
                if (nameMatches(entity.name, text)) result.entities.push_back(std::move(entity));
            return result;
        },
        std::move(done), std::move(cancel));
}

}  // namespace lumivex
