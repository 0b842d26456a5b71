/*
 * Works out when a break is due next and stores that moment in the dates of the break's state.
 * Resets, delays and finished breaks of the repeating kinds go through setNextDueDate, which
 * repairs the stored schedule, turns a span or the break's own frequency into a date, bounds it,
 * fits a fixed time to its slots and then applies availability. One-time breaks branch off to
 * setOnceDueDate, and calendar-based ones to a search whose callback saves and announces the
 * result. The adjusting steps come before the rescheduled notice, because listeners may read the
 * date as soon as it is posted.
 */
#include "scheduler/SchedulerDueDates.h"

#include "core/CalendarContext.h"
#include "model/break/BreakBridge.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/Log.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerIntegration.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/SchedulerText.h"

#include <cmath>

namespace lumivex {

namespace {

using Kind = Break::Schedule::Kind;

// True when the list, such as "1|2|3|4|5|6|7", names each of the seven days in whatever order.
// Such a schedule excludes the whole week and leaves no day to be due on, so repairSchedule
// replaces it.
bool listsEveryWeekday(const QString& exceptWeekdays) {
    const QStringList days = exceptWeekdays.split(QLatin1Char('|'));
    for (int day = 1; day <= 7; ++day)
        if (!days.contains(QString::number(day))) return false;
    return true;
}

bool validTime(const Time& time) {
    return time.hour() >= 0 && time.hour() <= 23 && time.minute() >= 0 && time.minute() <= 59 && time.second() >= 0 &&
           time.second() <= 59;
}

// Makes a new object, so that a repaired schedule does not share its interval with the defaults it
// was taken from.
std::shared_ptr<Interval> copyOf(const Interval& interval) {
    return std::make_shared<Interval>(interval.amount(), interval.units());
}

}  // namespace

// Both kinds are tied to moments of the wall clock rather than to a span from now. After a clock
// change the cycle passes this answer on, since such a break may need another slot instead of a
// shifted date.
bool SchedulerDueDates::isSetToTheClock(const Break& breakModel) {
    return breakModel.isCalendarBased() || breakModel.schedule()->isFixedTime();
}

Date SchedulerDueDates::offsetDate(Date base, double seconds) {
    const double value = base.timeIntervalSinceReferenceDate() + seconds;
    // NaN compares false with everything, so it would slip through both range checks below; it has
    // to be caught first. An infinite span needs no case of its own: it ends at one of the two
    // limits.
    if (std::isnan(value)) return Date::distantFuture();
    if (value >= Date::distantFuture().timeIntervalSinceReferenceDate()) return Date::distantFuture();
    if (value <= Date::distantPast().timeIntervalSinceReferenceDate()) return Date::distantPast();
    return Date(value);
}

void SchedulerDueDates::logLine(const QString& line) { scheduler_.integration().logLine(line); }

QString SchedulerDueDates::relativeDueText(Date date) const { return text::relativeDue(date, scheduler_.now()); }

// With fromNow the span counts from the present, otherwise from the previous due date. Passing
// frequencySentinel as seconds asks for the break's own frequency. With limit set, a result
// further ahead than one frequency is pulled back to one frequency from now.
void SchedulerDueDates::setNextDueDate(const std::shared_ptr<Break>& breakModel, bool fromNow, bool limit,
                                       const std::optional<QString>& reason, double seconds) {
    if (!breakModel) return;
    const auto& schedule = *breakModel->schedule();
    auto& state = *breakModel->state();
    auto& dates = *state.dates();
    if (schedule.kind() == Kind::manually) return;
    if (schedule.kind() == Kind::once) {
        setOnceDueDate(breakModel, fromNow, reason, seconds);
        return;
    }

    // Comes before the frequency is read, so the arithmetic below does not start from a zero,
    // negative or infinite stored interval.
    repairSchedule(breakModel);
    state.setStatusString(reason.value_or(QString()));
    const bool own = seconds == frequencySentinel;
    // The search supplies the date for a calendar-based break, so none of the span arithmetic
    // below applies. Given an explicit span, such a break carries on here like the others.
    if (breakModel->isCalendarBased() && own) {
        requestCalendarSearch(breakModel, fromNow, false);
        return;
    }
    // The draw precedes the reading of the frequency below. A caller that passes explicit seconds
    // keeps the earlier draw, which is why resetBreak can draw first and then hand over a span
    // based on it.
    if (own) chooseRandomFrequency(breakModel);
    const Date previous = dates.nextDue;
    const double frequency = breakModel->frequencyTimeInterval();
    const double value = own ? frequency : seconds;
    double interval = value;
    if (fromNow) {
        // resetBreak can pass a negative span when a break lasts longer than its frequency: 300 -
        // 600 gives -300, and the full 300 seconds are used instead. The one-second floor below
        // keeps the new date ahead of now.
        interval = value < 0 ? frequency : value;
        if (interval < 1.0) interval = 1.0;
    }
    const Date now = scheduler_.now();
    Date due = offsetDate(fromNow ? now : previous, interval);

    // A repeating break is never left in the past, and a limited change never lies more than one
    // frequency ahead. An infinite frequency sets no limit.
    const double ahead = due.timeIntervalSince(now);
    // With a frequency of 1200 seconds and a previous date 3000 seconds ago, one step later is
    // still 1800 seconds in the past, so the break becomes due 1200 seconds from now. With limit
    // set, a request for 1500 seconds ahead is cut to 1200 as well.
    if (ahead < 0 || (limit && ahead > frequency)) {
        due = offsetDate(now, frequency);
        if (scheduler_.logChanges())
            logLine(QStringLiteral("limiting adjustment (to ") + text::fixed(frequency, 4) +
                    QStringLiteral(" seconds instead of ") + text::fixed(ahead, 4) + QStringLiteral(")"));
    }
    dates.setNextDueAsSpan(due);

    // Only a step of exactly one frequency is fitted to the slots. A delay by some other span
    // keeps the moment that was asked for.
    if (schedule.isFixedTime() && interval == frequency) {
        // From now (a reset), a due date still ahead, however far a span put it, gives only the
        // grid of its slots: the new date is the first slot far enough from now.
        Date anchor = previous;
        // Whole frequencies are taken off until the anchor is no longer ahead, which keeps it on
        // the same grid. With a frequency of 3600 and a date 5400 seconds ahead, the ceiling of
        // 1.5 is 2, so the anchor lands 1800 seconds before now.
        if (fromNow && !anchor.isDistantFuture() && anchor > now && std::isfinite(frequency) && frequency > 0)
            anchor = offsetDate(anchor, -frequency * std::ceil(anchor.timeIntervalSince(now) / frequency));
        adjustForFixedTime(breakModel, anchor);
    }
    if (scheduler_.logChanges())
        logLine(QStringLiteral("rescheduled ") + breakModel->info()->name() + QStringLiteral(" break (for ") +
                text::fixed(interval, 4) + QStringLiteral(" seconds ") +
                (fromNow ? QStringLiteral("from now") : QStringLiteral("later")) + QStringLiteral(", next due at ") +
                text::shortDateTime(dates.nextDue) + QStringLiteral(" in ") + relativeDueText(dates.nextDue) +
                QStringLiteral(")"));
    // Has to follow the slot fitting, so that it works on the fitted date, and precede the save
    // and the notice, so that both carry its result.
    adjustDueDateUsingAvailability(breakModel);
    if (fromNow) scheduler_.persistence().saveBreak(breakModel);
    scheduler_.integration().updateStatusItem();
    scheduler_.postRescheduled(breakModel);
    // Reached by a calendar-based break only after an explicit span. If that span carries it to or
    // past the end of its event, the event can no longer hold it and the next one is looked for.
    if (breakModel->isCalendarBased() && dates.nextDue >= dates.nextEnd) requestCalendarSearch(breakModel, fromNow, true);
}

void SchedulerDueDates::setOnceDueDate(const std::shared_ptr<Break>& breakModel, bool fromNow,
                                       const std::optional<QString>& reason, double seconds) {
    auto& state = *breakModel->state();
    auto& dates = *state.dates();
    // A one-time break has no frequency to fall back on, so the sentinel is refused. The negated
    // comparison turns away NaN along with zero and negative spans.
    if (seconds == frequencySentinel || !(seconds > 0)) return;
    // The clock is read before the stored due date, because reading it can move the stored dates
    // when the clock has been set.
    const Date now = scheduler_.now();
    Date base = now;
    if (state.onceConsumed()) {
        // Only its own running session may bring a used-up one-time break back.
        if (!fromNow || state.sessionKind() != Kind::once) return;
    } else if (!fromNow && dates.nextDue > now) {
        // A delay adds to a date still ahead: due in 600 seconds and put off by 300, the break is
        // due in 900. Once the date has passed, the 300 seconds count from now.
        base = dates.nextDue;
    }
    state.setOnceConsumed(false);
    dates.nextDue = offsetDate(base, seconds);
    state.setStatusString(reason.value_or(QString()));
    scheduler_.persistence().saveBreak(breakModel);
    scheduler_.postRescheduled(breakModel);
    scheduler_.integration().updateStatusItem();
}

// Starts the countdown of a repeating break afresh from now; other kinds are left alone. The
// repair comes first because the frequency is read here too, before setNextDueDate gets to it.
void SchedulerDueDates::resetBreak(const std::shared_ptr<Break>& breakModel, const std::optional<QString>& reason) {
    if (!breakModel || !breakModel->schedule()->isRepeating()) return;
    repairSchedule(breakModel);
    const QString why = reason.value_or(QStringLiteral("reset"));
    // A natural break keeps the frequency it drew.
    if (!(why == QStringLiteral("reset for natural break") && breakModel->state()->randomFrequency()))
        chooseRandomFrequency(breakModel);
    const auto& schedule = *breakModel->schedule();
    const double frequency = breakModel->frequencyTimeInterval();
    const double duration = breakModel->durationTimeInterval();
    // The next start normally comes one duration early: a frequency of 3600 seconds and a duration
    // of 300 give 3300. With the lastDone adjustment the full 3600 are used. Clock-bound breaks
    // pass the sentinel, since only that leads to the calendar search or reliably to the slot
    // fitting.
    double seconds = frequency - duration;
    if (breakModel->isCalendarBased() || schedule.isFixedTime())
        seconds = frequencySentinel;
    else if (schedule.adjustment() == Break::Schedule::Adjustment::lastDone)
        seconds = frequency;
    setNextDueDate(breakModel, true, true, why, seconds);
}

// Counts from the previous due date, not from the end of the break, to keep the rhythm. An hourly
// break without fixed times, due at 10:00 and ended at 10:05, is next due at 11:00 before
// availability is applied; ended at 11:10, it would be in the past and moves to 12:10.
void SchedulerDueDates::rescheduleAfterBreak(const std::shared_ptr<Break>& breakModel, const QString& reason) {
    if (!breakModel) return;
    if (breakModel->schedule()->kind() == Kind::once) {
        markNotScheduled(breakModel);
        return;
    }
    setNextDueDate(breakModel, false, false, reason, frequencySentinel);
}

void SchedulerDueDates::markNotScheduled(const std::shared_ptr<Break>& breakModel) {
    if (!breakModel) return;
    auto& state = *breakModel->state();
    // Set for whatever kind is passed in, while the far-off date and the status text below are for
    // one-time breaks only.
    state.setOnceConsumed(true);
    if (breakModel->schedule()->kind() == Kind::once) {
        state.dates()->nextDue = Date::distantFuture();
        state.setStatusString(QStringLiteral("not scheduled"));
    }
    scheduler_.persistence().saveBreak(breakModel);
    scheduler_.postRescheduled(breakModel);
}

void SchedulerDueDates::chooseRandomFrequency(const std::shared_ptr<Break>& breakModel) {
    const auto& schedule = *breakModel->schedule();
    if (schedule.kind() != Kind::randomly) return;
    double low = schedule.frequencyInterval()->timeInterval();
    double high = schedule.maximumFrequencyInterval()->timeInterval();
    // A range stored out of order (a file edited by hand) is drawn from in order.
    if (high < low) std::swap(low, high);
    // An unusable range leaves the previous draw in place.
    if (!std::isfinite(low) || !std::isfinite(high) || !(low > 0)) return;
    constexpr quint64 top = quint64(1) << 53;
    const quint64 draw = scheduler_.services().random->uniform(top);
    // The draw has 53 bits, which a double holds exactly, and is scaled to a fraction from 0 up to
    // 1. Between 600 and 1200, a draw of 2 to the power of 52 gives 0.5 and so 900 seconds. A draw
    // at the top value yields the upper bound itself.
    const double value = draw >= top ? high : low + (high - low) * std::ldexp(static_cast<double>(draw), -53);
    breakModel->state()->setRandomFrequency(value);
}

// Replaces only the fields that cannot be used and keeps the rest of the user's schedule. It saves
// once at the end, and not at all when nothing changed, which matters because it runs so often.
void SchedulerDueDates::repairSchedule(const std::shared_ptr<Break>& breakModel) {
    auto& schedule = *breakModel->schedule();
    // The defaults are a whole schedule to build: only when something needs them (this runs for
    // every break on every pass while the user is away).
    std::optional<Break::Schedule> made;
    const auto defaults = [&]() -> const Break::Schedule& { return made ? *made : made.emplace(); };
    bool changed = false;
    const double frequency = schedule.frequencyInterval()->timeInterval();
    if (!(frequency > 0) || !std::isfinite(frequency)) {
        schedule.setFrequencyInterval(copyOf(*defaults().frequencyInterval()));
        changed = true;
    }
    if (listsEveryWeekday(schedule.exceptWeekdays())) {
        schedule.setExceptWeekdays(defaults().exceptWeekdays());
        changed = true;
    }
    if (schedule.adjustmentMinutes() < 0) {
        schedule.setAdjustmentMinutes(defaults().adjustmentMinutes());
        changed = true;
    }
    if (!validTime(schedule.fromTime())) {
        schedule.setFromTime(defaults().fromTime());
        changed = true;
    }
    if (!validTime(schedule.toTime())) {
        schedule.setToTime(defaults().toTime());
        changed = true;
    }
    if (changed) scheduler_.persistence().saveBreak(breakModel);
}

// Puts the status of a natural break into the past tense and keeps its cause: "natural break due
// to sleep" becomes "had natural break due to sleep". Any other text, including one already
// converted, gives no value, so the caller can tell that nothing applied.
std::optional<QString> SchedulerDueDates::hadNaturalBreakStatus(const QString& status) {
    static const QStringList plain{QStringLiteral("starting natural break"),
                                   QStringLiteral("natural break, pausing countdown"),
                                   QStringLiteral("natural break, counting backwards"),
                                   QStringLiteral("reset for natural break")};
    if (plain.contains(status)) return QStringLiteral("had natural break");
    const QString had = QStringLiteral("had natural break due to ");
    for (const QString& lead : {QStringLiteral("starting natural break due to "), QStringLiteral("natural break due to ")}) {
        if (status.startsWith(lead)) {
            QString result = status;
            result.replace(lead, had);
            return result;
        }
    }
    return std::nullopt;
}

// ---- Calendar-based breaks ----

void SchedulerDueDates::requestCalendarSearch(const std::shared_ptr<Break>& breakModel, bool fromNow, bool afterEnd) {
    // Holds the break by shared pointer, so it stays alive until the search calls back. The
    // success flag is ignored: whatever dates the break has by then are saved and announced.
    auto complete = [this, breakModel, afterEnd](bool) {
        scheduler_.withBoundary(scheduler_.bridgeBreakForBreak(breakModel), [&] {
            if (afterEnd)
                rescheduleAfterCalendarEnd(breakModel);
            else
                rescheduleForCalendarEvent(breakModel);
        });
    };
    const auto& calendar = scheduler_.services().calendar;
    if (!calendar) {
        // No calendars can be read yet: the break waits as one whose calendar is missing.
        auto& dates = *breakModel->state()->dates();
        dates.nextDue = dates.nextEnd = dates.nextEventStart = Date::distantFuture();
        breakModel->state()->setStatusString(QStringLiteral("calendar unavailable"));
        complete(false);
        return;
    }
    // One flag serves the whole calendar service, not each break. While a search is under way this
    // request is dropped rather than queued, and the break keeps its present dates.
    if (calendar->isFindingNextEvent()) return;
    calendar->setFindingNextEvent(true);
    calendar->findNextEvent(breakModel, fromNow, complete);
}

void SchedulerDueDates::rescheduleForCalendarEvent(const std::shared_ptr<Break>& breakModel) {
    finishCalendarReschedule(breakModel, QStringLiteral(" break (for next calendar event, due at "));
}

void SchedulerDueDates::rescheduleAfterCalendarEnd(const std::shared_ptr<Break>& breakModel) {
    finishCalendarReschedule(breakModel, QStringLiteral(" break (for next calendar event, as exceeded end date, due at "));
}

// The due date is already in place by now; this only logs, saves and announces it. The two callers
// differ in nothing but the wording of the log line.
void SchedulerDueDates::finishCalendarReschedule(const std::shared_ptr<Break>& breakModel, const QString& lead) {
    const Date due = breakModel->state()->dates()->nextDue;
    if (scheduler_.logChanges())
        logLine(QStringLiteral("rescheduled ") + breakModel->info()->name() + lead + text::shortDateTime(due) +
                QStringLiteral(" in ") + relativeDueText(due) + QStringLiteral(")"));
    scheduler_.persistence().saveBreak(breakModel);
    scheduler_.integration().updateStatusItem();
    scheduler_.postRescheduled(breakModel);
}

// ---- After an absence ----

void SchedulerDueDates::restoreDueDatesAfterAbsence() {
    // A copy of the list, because resetBreak posts notices during the loop and what they trigger
    // must not disturb the iteration.
    const auto breaks = scheduler_.breakModels();
    for (const auto& breakModel : breaks) {
        const Date old = breakModel->state()->dates()->nextDue;
        const double seconds = old.timeIntervalSince(scheduler_.now());
        // Spares the user a break right after returning. One due in 120 seconds, or overdue,
        // starts its countdown again, while one due in 900 keeps its date. Calendar-based breaks
        // look for their event again however far off they are.
        if (breakModel->schedule()->kind() == Kind::every && (breakModel->isCalendarBased() || seconds < 300))
            resetBreak(breakModel, QStringLiteral("reset while away"));
        if (scheduler_.logChanges())
            log::line(QStringLiteral("Restored %1: was due in %2 seconds, at %3; now due at %4")
                          .arg(breakModel->info()->name(), text::cFixed(seconds, 0), text::shortDateTime(old),
                               text::shortDateTime(breakModel->state()->dates()->nextDue)));
    }
}

}  // namespace lumivex
