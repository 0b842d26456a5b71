/*
 * Turns edits of the selected break's schedule into a consistent schedule and due date. Bindings
 * read and write the live schedule through breakItem_, and all but nextDueBinding() hand a write
 * to scheduleDidChange(). That method brings dependent fields into line, resets or adjusts the due
 * date where needed, emits changed() and has the controller maintain its controls. Calendar
 * searches run through findNextCalendarEvent() and end in rescheduleBreak(), with isReloading_
 * keeping a second search out meanwhile. schedule() needs a selected break, so callers check
 * breakItem_ first.
 */
#include "settings-ui/schedule/SchedulePageModel.h"

#include "activity/CalendarManager.h"
#include "core/ZarvoDo.h"
#include "model/break/BreakBridge.h"
#include "model/break/FieldBounds.h"
#include "model/break/State.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerDueDates.h"
#include "scheduler/SchedulerPersistence.h"
#include "settings-ui/base/AbstractPageController.h"

#include <QSet>

#include <algorithm>

namespace lumivex {

namespace {

using Schedule = Break::Schedule;
using Kind = Schedule::Kind;

// A copy that follows the original no further.
std::shared_ptr<Interval> copiedInterval(const std::shared_ptr<Interval>& interval) {
    // Assigning the pointer itself would leave two fields of a schedule sharing one object. The
    // interval must not be null.
    return std::make_shared<Interval>(interval->amount(), interval->units());
}

// Ends may be in different units, so they are compared as lengths of time: 90 minutes ranks above
// 1 hour although an hour has the smaller unit count.
double seconds(const std::shared_ptr<Interval>& interval) { return interval->timeInterval(); }

// A random break's four ends stay in order (shortest break, longest break, shortest gap, longest
// gap) as each is typed: the end the user set wins and carries its neighbours along, as an every
// break's frequency follows its duration. A schedule stored out of order could not be drawn from.
void keepRandomRangesOrdered(Schedule& s, ScheduleField edited) {
    if (s.kind() != Kind::randomly) return;
    // raise overwrites the later end and lower the earlier one, in both cases only when the two
    // are out of order. Equal ends are left alone. The copy carries over the winner's amount and
    // units.
    const auto raise = [](const std::shared_ptr<Interval>& low, const std::shared_ptr<Interval>& high,
                          auto setHigh) {
        if (seconds(high) < seconds(low)) setHigh(copiedInterval(low));
    };
    const auto lower = [](const std::shared_ptr<Interval>& low, const std::shared_ptr<Interval>& high, auto setLow) {
        if (seconds(high) < seconds(low)) setLow(copiedInterval(high));
    };
    const auto setD = [&](std::shared_ptr<Interval> v) { s.setDurationInterval(std::move(v)); };
    const auto setBigD = [&](std::shared_ptr<Interval> v) { s.setMaximumDurationInterval(std::move(v)); };
    const auto setF = [&](std::shared_ptr<Interval> v) { s.setFrequencyInterval(std::move(v)); };
    const auto setBigF = [&](std::shared_ptr<Interval> v) { s.setMaximumFrequencyInterval(std::move(v)); };
    // Upwards from an end: each later end is at least the one before it.
    const auto upFromDuration = [&] {
        // The order matters, as each step compares with the end the step before may have raised.
        // Ends of 10, 5, 8 and 20 minutes become 10, 10, 8, 20, then 10, 10, 10, 20, and the last
        // step changes nothing.
        raise(s.durationInterval(), s.maximumDurationInterval(), setBigD);
        raise(s.maximumDurationInterval(), s.frequencyInterval(), setF);
        raise(s.frequencyInterval(), s.maximumFrequencyInterval(), setBigF);
    };
    // Downwards from an end: each earlier end is at most the one after it.
    const auto downFromFrequency = [&] {
        // Works back from the shortest gap. If that is set to 4 minutes with durations of 5 and
        // 10, the longest break drops to 4 and then the shortest does too.
        lower(s.maximumDurationInterval(), s.frequencyInterval(), setBigD);
        lower(s.durationInterval(), s.maximumDurationInterval(), setD);
    };
    switch (edited) {
    case ScheduleField::maximumDurationInterval:
        // This end has neighbours on both sides, so it pushes both ways. Setting it to 30 minutes
        // in 10, 30, 20, 25 leaves the first end alone and gives 10, 30, 30, 30.
        lower(s.durationInterval(), s.maximumDurationInterval(), setD);
        raise(s.maximumDurationInterval(), s.frequencyInterval(), setF);
        raise(s.frequencyInterval(), s.maximumFrequencyInterval(), setBigF);
        break;
    case ScheduleField::frequencyInterval:
        raise(s.frequencyInterval(), s.maximumFrequencyInterval(), setBigF);
        downFromFrequency();
        break;
    case ScheduleField::maximumFrequencyInterval:
        // The shortest gap has to come down first, because downFromFrequency() starts from it.
        // With 5, 10, 15 and a longest gap set to 6, the result is 5, 6, 6, 6.
        lower(s.frequencyInterval(), s.maximumFrequencyInterval(), setF);
        downFromFrequency();
        break;
    default:
        // The duration, and a kind just chosen: the ranges grow from the shortest break.
        upFromDuration();
        break;
    }
}

// Reads day numbers separated by bars: "1|7" gives 1 and 7. Empty parts and parts that are not
// numbers are dropped, repeated days count once, and an empty text gives an empty set.
QSet<int> excludedWeekdays(const QString& text) {
    QSet<int> days;
    for (const QString& part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int day = part.toInt(&ok);
        if (ok) days.insert(day);
    }
    return days;
}

}  // namespace

// A highlight request for one of these paths opens the extra options. The first two are the paths
// the natural rows and the due row are tagged with.
const QStringList& SchedulePageModel::moreOptionsPaths() {
    static const QStringList paths{QStringLiteral("break.selected.schedule.natural"),
                                   QStringLiteral("break.selected.schedule.due"),
                                   QStringLiteral("break.selected.schedule.idle"),
                                   QStringLiteral("break.selected.schedule.resetWhenIdle"),
                                   QStringLiteral("break.selected.schedule.resetWhenFinishingHigherPriority"),
                                   QStringLiteral("break.selected.schedule.skipForHigherPriority")};
    return paths;
}

std::shared_ptr<MainQueue> SchedulePageModel::queue() const { return queue_ ? queue_ : ZarvoDo::defaultDo()->mainQueue(); }

SchedulePageModel::SchedulePageModel(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<CalendarManager> calendar,
                                     std::shared_ptr<NotificationCenter> center,
                                     std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), scheduler_(std::move(scheduler)), calendar_(std::move(calendar)), center_(std::move(center)),
      defaults_(std::move(defaults)) {
    // Read through the setter, so the value read is written back.
    setShowsMoreOptions(defaults_ && defaults_->boolForKey(showsMoreOptionsKey));
}

// Breaks are compared by pointer, so an edit inside the same break does not count as a change
// here. refresh() emits changed() itself for that case.
void SchedulePageModel::setBreakItem(const std::shared_ptr<BreakBridge>& item) {
    if (item == breakItem_) return;
    breakItem_ = item;
    emit changed();
}

// Returns the break's own schedule and not a copy, so a write through the reference takes effect
// at once. It must not be called without a selected break.
Break::Schedule& SchedulePageModel::schedule() const { return *breakItem_->document()->schedule(); }

// The value is stored on each call, but the signal goes out only when it differs from the one
// held.
void SchedulePageModel::setShowsMoreOptions(bool shows) {
    const bool changedValue = shows != showsMoreOptions_;
    showsMoreOptions_ = shows;
    if (defaults_) defaults_->setBool(shows, showsMoreOptionsKey);
    if (changedValue) emit showsMoreOptionsChanged();
}

// Taking up a different break emits changed() twice: once from setBreakItem() and once after the
// revision has gone up. A null item clears the selection and ends there.
void SchedulePageModel::refresh(const std::shared_ptr<BreakBridge>& item) {
    setBreakItem(item);
    ++revision_;
    emit changed();
    if (!item || !item->isCalendarBased()) return;
    const auto& dates = *item->document()->state()->dates();
    // A due time after the end, such as 15:00 against 14:00, cannot describe one event, so the
    // calendar is searched again. Equal times do not start a search.
    if (dates.nextDue > dates.nextEnd) findNextCalendarEvent(false, false);
}

// Other paths are ignored, and no path closes the options. Going through the setter also stores
// the opened state.
void SchedulePageModel::handleHighlightRequest(const QString& path) {
    if (moreOptionsPaths().contains(path)) setShowsMoreOptions(true);
}

// ---- Bindings ----

IntervalBinding SchedulePageModel::intervalBinding(ScheduleField field) {
    using Getter = const std::shared_ptr<Interval>& (Schedule::*)() const;
    using Setter = void (Schedule::*)(std::shared_ptr<Interval>);
    // The accessors are chosen once, but the closures look up the break whenever they run. A
    // control can therefore keep its binding while the selection changes. The closures hold this,
    // so they must not be used after the model is gone.
    Getter get = nullptr;
    Setter set = nullptr;
    switch (field) {
    case ScheduleField::durationInterval: get = &Schedule::durationInterval; set = &Schedule::setDurationInterval; break;
    case ScheduleField::maximumDurationInterval:
        get = &Schedule::maximumDurationInterval;
        set = &Schedule::setMaximumDurationInterval;
        break;
    case ScheduleField::frequencyInterval: get = &Schedule::frequencyInterval; set = &Schedule::setFrequencyInterval; break;
    case ScheduleField::maximumFrequencyInterval:
        get = &Schedule::maximumFrequencyInterval;
        set = &Schedule::setMaximumFrequencyInterval;
        break;
    case ScheduleField::resetWhenIdleInterval:
        get = &Schedule::resetWhenIdleInterval;
        set = &Schedule::setResetWhenIdleInterval;
        break;
    case ScheduleField::skipForHigherPriorityInterval:
        get = &Schedule::skipForHigherPriorityInterval;
        set = &Schedule::setSkipForHigherPriorityInterval;
        break;
    // Any other field is handled as the ask interval. field is changed as well, so that
    // scheduleDidChange() is told of the field really written.
    default: get = &Schedule::dueAskInterval; set = &Schedule::setDueAskInterval; field = ScheduleField::dueAskInterval;
    }
    // With no break the reader gets a new interval of zero minutes, never null.
    return {[this, get] { return breakItem_ ? (schedule().*get)() : std::make_shared<Interval>(0, Interval::Units::minute); },
            [this, set, field](std::shared_ptr<Interval> value) {
                if (!breakItem_) return;
                (schedule().*set)(std::move(value));
                scheduleDidChange(field);
            }};
}

// Works like intervalBinding(). Fields without a case of their own are handled as deleteWhenDone,
// and the reader gives false when no break is selected.
Binding<bool> SchedulePageModel::boolBinding(ScheduleField field) {
    using Getter = bool (Schedule::*)() const;
    using Setter = void (Schedule::*)(bool);
    Getter get = nullptr;
    Setter set = nullptr;
    switch (field) {
    case ScheduleField::resetWhenIdle: get = &Schedule::resetWhenIdle; set = &Schedule::setResetWhenIdle; break;
    case ScheduleField::resetWhenFinishingHigherPriority:
        get = &Schedule::resetWhenFinishingHigherPriority;
        set = &Schedule::setResetWhenFinishingHigherPriority;
        break;
    case ScheduleField::skipForHigherPriority:
        get = &Schedule::skipForHigherPriority;
        set = &Schedule::setSkipForHigherPriority;
        break;
    default: get = &Schedule::deleteWhenDone; set = &Schedule::setDeleteWhenDone; field = ScheduleField::deleteWhenDone;
    }
    return {[this, get] { return breakItem_ && (schedule().*get)(); },
            [this, set, field](bool value) {
                if (!breakItem_) return;
                (schedule().*set)(value);
                scheduleDidChange(field);
            }};
}

// Enum values cross as plain integers so that they can be kept as item data in a pop-up. They are
// cast back without a check, so a caller must pass a value of the enum that belongs to the field.
Binding<int> SchedulePageModel::enumBinding(ScheduleField field) {
    const auto read = [this, field]() -> int {
        if (!breakItem_) return 0;
        const Schedule& s = schedule();
        switch (field) {
        case ScheduleField::kind: return int(s.kind());
        case ScheduleField::adjustment: return int(s.adjustment());
        case ScheduleField::availability: return int(s.availability());
        case ScheduleField::idle: return int(s.idle());
        default: return int(s.due());
        }
    };
    const auto write = [this, field](int value) {
        if (!breakItem_) return;
        Schedule& s = schedule();
        switch (field) {
        case ScheduleField::kind: s.setKind(Kind(value)); break;
        case ScheduleField::adjustment: s.setAdjustment(Schedule::Adjustment(value)); break;
        case ScheduleField::availability: s.setAvailability(Schedule::Availability(value)); break;
        case ScheduleField::idle: s.setIdle(Schedule::Idle(value)); break;
        // A field not named above is read and written as the due choice.
        default: s.setDue(Schedule::Due(value)); break;
        }
        scheduleDidChange(field);
    };
    return {read, write};
}

Binding<qint64> SchedulePageModel::adjustmentMinutesBinding() {
    return {[this] { return breakItem_ ? schedule().adjustmentMinutes() : qint64(0); },
            [this](qint64 value) {
                if (!breakItem_) return;
                // The value is brought into range before it is compared. The follow-up runs even
                // if nothing was stored, so a control holding an out-of-range number is told to
                // refresh after the clamp returns it to the old value.
                const qint64 minutes = FieldBounds::adjustmentMinutes.clamped(value);
                if (minutes != schedule().adjustmentMinutes()) schedule().setAdjustmentMinutes(minutes);
                scheduleDidChange(ScheduleField::adjustmentMinutes);
            }};
}

Binding<QString> SchedulePageModel::eventFilterBinding() {
    return {[this] { return breakItem_ ? schedule().calendarEventFilter() : QString(); },
            [this](QString value) {
                if (!breakItem_) return;
                schedule().setCalendarEventFilter(std::move(value));
                scheduleDidChange(ScheduleField::calendarEventFilter);
            }};
}

Binding<QTime> SchedulePageModel::timeBinding(ScheduleField field) {
    // Any field other than fromTime means the end time, in the reader, the writer and the
    // follow-up alike.
    const bool from = field == ScheduleField::fromTime;
    return {[this, from] {
                if (!breakItem_) return QTime(0, 0);
                const Time& t = from ? schedule().fromTime() : schedule().toTime();
                return QTime(int(t.hour()), int(t.minute()), int(t.second()));
            },
            [this, from](QTime value) {
                if (!breakItem_) return;
                const Time time(value.hour(), value.minute(), value.second());
                if (from) schedule().setFromTime(time);
                else schedule().setToTime(time);
                scheduleDidChange(from ? ScheduleField::fromTime : ScheduleField::toTime);
            }};
}

// The schedule stores the excluded days while the binding speaks of allowed ones, so the sense is
// reversed in both directions. Without a break each day reads as allowed.
Binding<bool> SchedulePageModel::weekdayBinding(int weekday) {
    return {[this, weekday] {
                return !breakItem_ || !excludedWeekdays(schedule().exceptWeekdays()).contains(weekday);
            },
            [this, weekday](bool allowed) {
                if (!breakItem_) return;
                QSet<int> days = excludedWeekdays(schedule().exceptWeekdays());
                if (allowed) days.remove(weekday);
                else days.insert(weekday);
                // The break must keep at least one day.
                if (days.size() >= 7) return;
                // A set has no dependable order, so the days are sorted to give the same text for
                // the same choice. Excluding day 1 when 7 is already out gives "1|7".
                QList<int> sorted(days.begin(), days.end());
                std::sort(sorted.begin(), sorted.end());
                QStringList parts;
                for (const int day : sorted) parts << QString::number(day);
                schedule().setExceptWeekdays(parts.join(QLatin1Char('|')));
                scheduleDidChange(ScheduleField::exceptWeekdays);
            }};
}

// The scheduler sets the due date itself, so this writer bypasses scheduleDidChange(). The distant
// future stands for having no due time, and is also what is read without a break.
Binding<Date> SchedulePageModel::nextDueBinding() {
    return {[this] { return breakItem_ ? breakItem_->document()->state()->dates()->nextDue : Date::distantFuture(); },
            [this](Date date) {
                if (!breakItem_) return;
                scheduler_->setDueDate(date, breakItem_);
                maintainController();
            }};
}

// ---- Calendar ----

void SchedulePageModel::chooseCalendar(const QString& identifier) {
    if (!breakItem_) return;
    Schedule& s = schedule();
    s.setCalendarIdentifier(identifier);
    // The old titles are cleared before the lookup, so the previous calendar's names do not remain
    // if nothing is found.
    s.setCalendarTitle(QString());
    s.setCalendarSourceTitle(QString());
    // Stores the found calendar's identifier and titles back into the schedule.
    if (calendar_) calendar_->calendarForBreak(*breakItem_->document());
    findNextCalendarEvent(true, false);
}

void SchedulePageModel::findNextCalendarEvent(bool fromNow, bool bumpCalendarRevision) {
    // isReloading_ covers a search started by this model, and the calendar's own flag covers one
    // started elsewhere. In either case the new request is dropped, not queued.
    if (!breakItem_ || isReloading_ || !calendar_ || calendar_->isFindingNextEvent()) return;
    // Set before the search starts, so that a callback that runs at once still clears it.
    isReloading_ = true;
    if (bumpCalendarRevision) ++calendarRevision_;
    emit changed();
    QPointer<SchedulePageModel> self = this;
    // The callback keeps the break, scheduler and notification center alive itself. The result is
    // thus saved for the break the search was started for, even if the selection has moved or the
    // model is gone.
    const auto item = breakItem_;
    const auto scheduler = scheduler_;
    const auto center = center_;
    // The bool passed to the callback is not looked at, so each outcome clears the reloading flag
    // and saves the break.
    calendar_->findNextEvent(*item->document(), fromNow, [self, item, scheduler, center](bool) {
        rescheduleBreak(self, *scheduler, *center, item);
    });
}

void SchedulePageModel::rescheduleBreak(QPointer<SchedulePageModel> model, Scheduler& scheduler,
                                        NotificationCenter& center, const std::shared_ptr<BreakBridge>& item) {
    if (model) {
        // Cleared before the notification below, because the refresh it leads to may need to start
        // a search, which would be turned away while the flag is set.
        model->isReloading_ = false;
        emit model->changed();
    }
    scheduler.withBoundary(item, [&] { scheduler.persistence().saveBreak(item->document()); });
    // The break is saved first, so observers are told only after that step. They may delete the
    // model, which is why the guarded pointer is tested again afterwards.
    center.post(Scheduler::breakRescheduledNotification, item);
    if (model) model->maintainController();
}

// ---- Follow-up ----

void SchedulePageModel::resetCountdown(const QString& reason) {
    scheduler_->withBoundary(breakItem_, [&] { scheduler_->dueDates().resetBreak(breakItem_->document(), reason); });
}

// Edits to the duration, frequency, days and hours come here instead of to resetCountdown(). The
// same need for a selected break applies.
void SchedulePageModel::adjustForAvailability() {
    scheduler_->withBoundary(breakItem_,
                             [&] { scheduler_->dueDates().adjustDueDateUsingAvailability(breakItem_->document()); });
}

void SchedulePageModel::maintainController() {
    // A model without a controller still applies its edits and emits changed().
    if (controller_) controller_->maintainControls();
}

// Called after the field has been written, so the schedule already holds the new value. Each case
// settles what depends on that field, and the steps after the switch run for all of them.
void SchedulePageModel::scheduleDidChange(ScheduleField field) {
    if (!breakItem_) return;
    // Keeps the break held while s and state refer into it, even if the selection changes during a
    // callback.
    const auto item = breakItem_;
    Schedule& s = schedule();
    auto& state = *item->document()->state();
    switch (field) {
    case ScheduleField::kind: {
        // The ranges are set up before they are ordered. A kind is not one of the four ends, so
        // the shortest break wins and the others are raised to it.
        s.configureRandomRanges();
        keepRandomRangesOrdered(s, field);
        if (s.kind() == Kind::every || s.kind() == Kind::randomly) {
            // An every break cannot come round sooner than it lasts: 10 minutes long every 5
            // becomes every 10. The duration wins here, as it does when the duration is edited.
            if (s.kind() == Kind::every && s.frequencyInterval()->timeInterval() < s.durationInterval()->timeInterval())
                s.setFrequencyInterval(copiedInterval(s.durationInterval()));
            // With unusable random ranges the countdown is not reset here. The check after the
            // switch does it once a later edit makes them usable.
            if (!s.randomRangesError()) resetCountdown(QStringLiteral("changed schedule kind"));
        } else if (s.kind() == Kind::manually) {
            // A manual break has no due time, which the distant future expresses.
            state.dates()->nextDue = Date::distantFuture();
            state.setStatusString(QStringLiteral("ready"));
        } else if (s.kind() == Kind::once) {
            // A break not yet used up gets a due time only if it has none: at 14:00 with a
            // frequency of 30 minutes it is due at 14:30. An existing time is kept. A break
            // already used up is put back to no due time.
            if (!state.onceConsumed() && state.dates()->nextDue.isDistantFuture())
                state.dates()->nextDue = scheduler_->now().addingTimeInterval(s.frequencyInterval()->timeInterval());
            else if (state.onceConsumed())
                state.dates()->nextDue = Date::distantFuture();
        }
        state.setIdle(Break::State::Idle::inactive);
        // The manual and once branches change the dates directly, so the break is saved and its
        // reschedule announced here for all kinds.
        scheduler_->withBoundary(item, [&] { scheduler_->persistence().saveBreak(item->document()); });
        center_->post(Scheduler::breakRescheduledNotification, item);
        break;
    }
    case ScheduleField::durationInterval:
        keepRandomRangesOrdered(s, field);
        if (s.kind() == Kind::every && s.frequencyInterval()->timeInterval() < s.durationInterval()->timeInterval())
            s.setFrequencyInterval(copiedInterval(s.durationInterval()));
        adjustForAvailability();
        break;
    case ScheduleField::frequencyInterval:
        keepRandomRangesOrdered(s, field);
        // The edited field wins, so here the duration gives way: a frequency of 5 minutes cuts a
        // 10-minute break to 5.
        if (s.kind() == Kind::every && s.frequencyInterval()->timeInterval() < s.durationInterval()->timeInterval())
            s.setDurationInterval(copiedInterval(s.frequencyInterval()));
        adjustForAvailability();
        break;
    case ScheduleField::adjustment: {
        const auto adjustment = s.adjustment();
        // Both adjustments take the due time from outside the countdown, and idle handling is
        // switched to ignore with them.
        if (adjustment == Schedule::Adjustment::fixedTime || adjustment == Schedule::Adjustment::calendar)
            s.setIdle(Schedule::Idle::ignore);
        if (adjustment == Schedule::Adjustment::calendar) {
            s.setAvailability(Schedule::Availability::everyDay);
            // The search may finish later. The countdown is still reset below without waiting, and
            // rescheduleBreak() saves and announces the result when it comes.
            findNextCalendarEvent(true, true);
        }
        resetCountdown(QStringLiteral("changed schedule"));
        break;
    }
    case ScheduleField::availability:
    case ScheduleField::fromTime:
    case ScheduleField::toTime:
    case ScheduleField::exceptWeekdays:
        adjustForAvailability();
        break;
    case ScheduleField::adjustmentMinutes:
        // New minutes past the hour move a fixed-time break's next due time to them at once.
        if (s.isFixedTime()) {
            resetCountdown(QStringLiteral("changed schedule"));
            break;
        }
        // Minutes that do not move a fixed-time break go on to the same check as a new event
        // filter.
        [[fallthrough]];
    case ScheduleField::calendarEventFilter:
        // Only a schedule adjusted to a fixed time that has no due time yet is given one here.
        // Otherwise the edit just leads to the notices at the end.
        if (s.adjustment() == Schedule::Adjustment::fixedTime && state.dates()->nextDue.isDistantFuture())
            adjustForAvailability();
        break;
    case ScheduleField::maximumDurationInterval:
    case ScheduleField::maximumFrequencyInterval:
        // Moving an upper end does not by itself touch the due date.
        keepRandomRangesOrdered(s, field);
        break;
    default:
        break;
    }
    // A random break with usable ranges but no drawn frequency has nothing to count down from, so
    // it is reset now. This also serves a break whose ranges were unusable when its kind was
    // chosen.
    if (s.kind() == Kind::randomly && !s.randomRangesError() && !state.randomFrequency())
        resetCountdown(QStringLiteral("changed random range"));
    emit changed();
    maintainController();
}

}  // namespace lumivex
