/*
 * Translates between a break's schedule and the plain integers, texts and bridge objects that the
 * selector-based layer can handle. Each accessor fetches the schedule anew from the break, does at
 * most one conversion and forwards the call, so no schedule state is held here. The conversions
 * sit in the helpers at the top: positions to enumeration cases, intervals to wrappers, and clock
 * times to and from copies. Intervals are shared with the schedule while times are not, so a
 * caller changes an interval by editing it but must hand a time back through its setter.
 */
#include "model/break/BreakSchedule.h"

#include "model/break/EnumText.h"
#include "model/break/Schedule.h"

namespace lumivex {
namespace {

using Schedule = Break::Schedule;

// The case type has to be named by the caller, while N is deduced from the names table. The
// table's length is what bounds the index: with three names, 0 to 2 pick a case, and 3 or -1 falls
// back to the first. Pair each type with its own table, as the setters below do.
template <typename E, std::size_t N>
E caseAt(qint64 index, const std::array<const char*, N>& names) {
    return EnumText::fromIndexOrFirst<E>(index, names);
}

// Makes a new wrapper on each call, so two reads of one interval give different bridge objects
// around the same Interval. Compare what they hold, not the bridge pointers.
std::shared_ptr<IntervalBridge> bridge(const std::shared_ptr<Interval>& interval) {
    return std::make_shared<IntervalBridge>(interval);
}

// This overload is picked when the argument is a Time rather than an interval pointer. It passes
// on three numbers, so 14:30:15 becomes a bridge built from 14, 30 and 15 with no tie to the
// schedule.
std::shared_ptr<TimeBridge> bridge(const Time& time) {
    return std::make_shared<TimeBridge>(time.hour(), time.minute(), time.second());
}

// The reverse of the overload above: a fresh Time from the same three numbers, so later changes to
// the caller's bridge do not reach the schedule.
Time timeOf(const TimeBridge& time) { return Time(time.hour(), time.minute(), time.second()); }

}  // namespace

// The number handed out is the case's position, and the setter looks it up by position in
// kindNames. Reordering the cases therefore changes what a number held by the other layer means.
qint64 BreakSchedule::kind() const { return EnumText::index(breakModel()->schedule()->kind()); }
void BreakSchedule::setKind(qint64 index) {
    breakModel()->schedule()->setKind(caseAt<Schedule::Kind>(index, Schedule::kindNames));
}
bool BreakSchedule::deleteWhenDone() const { return breakModel()->schedule()->deleteWhenDone(); }
void BreakSchedule::setDeleteWhenDone(bool value) { breakModel()->schedule()->setDeleteWhenDone(value); }

std::shared_ptr<IntervalBridge> BreakSchedule::maximumDurationInterval() const {
    return bridge(breakModel()->schedule()->maximumDurationInterval());
}
// Since the object itself is handed over, giving one bridge to two interval setters makes both
// settings share a single Interval, and an edit meant for one then shows in the other. Use a
// separate bridge for each setting.
void BreakSchedule::setMaximumDurationInterval(const IntervalBridge& interval) {
    breakModel()->schedule()->setMaximumDurationInterval(interval.interval());
}
std::shared_ptr<IntervalBridge> BreakSchedule::maximumFrequencyInterval() const {
    return bridge(breakModel()->schedule()->maximumFrequencyInterval());
}
void BreakSchedule::setMaximumFrequencyInterval(const IntervalBridge& interval) {
    breakModel()->schedule()->setMaximumFrequencyInterval(interval.interval());
}
std::shared_ptr<IntervalBridge> BreakSchedule::durationInterval() const {
    return bridge(breakModel()->schedule()->durationInterval());
}
void BreakSchedule::setDurationInterval(const IntervalBridge& interval) {
    breakModel()->schedule()->setDurationInterval(interval.interval());
}
std::shared_ptr<IntervalBridge> BreakSchedule::frequencyInterval() const {
    return bridge(breakModel()->schedule()->frequencyInterval());
}
void BreakSchedule::setFrequencyInterval(const IntervalBridge& interval) {
    breakModel()->schedule()->setFrequencyInterval(interval.interval());
}

qint64 BreakSchedule::adjustment() const { return EnumText::index(breakModel()->schedule()->adjustment()); }
void BreakSchedule::setAdjustment(qint64 index) {
    breakModel()->schedule()->setAdjustment(caseAt<Schedule::Adjustment>(index, Schedule::adjustmentNames));
}
// A plain signed number, unlike the adjustment kind next to it: it is not looked up in a table and
// no range is applied at this level.
qint64 BreakSchedule::adjustmentMinutes() const { return breakModel()->schedule()->adjustmentMinutes(); }
void BreakSchedule::setAdjustmentMinutes(qint64 value) { breakModel()->schedule()->setAdjustmentMinutes(value); }
QString BreakSchedule::calendarIdentifier() const { return breakModel()->schedule()->calendarIdentifier(); }
void BreakSchedule::setCalendarIdentifier(const QString& value) {
    breakModel()->schedule()->setCalendarIdentifier(value);
}
QString BreakSchedule::calendarEventFilter() const { return breakModel()->schedule()->calendarEventFilter(); }
void BreakSchedule::setCalendarEventFilter(const QString& value) {
    breakModel()->schedule()->setCalendarEventFilter(value);
}
qint64 BreakSchedule::availability() const { return EnumText::index(breakModel()->schedule()->availability()); }
void BreakSchedule::setAvailability(qint64 index) {
    breakModel()->schedule()->setAvailability(caseAt<Schedule::Availability>(index, Schedule::availabilityNames));
}

// Changing the returned bridge alone has no effect on the schedule. To move the start from 9:00 to
// 9:30, read it, change it and pass it to setFromTime.
std::shared_ptr<TimeBridge> BreakSchedule::fromTime() const { return bridge(breakModel()->schedule()->fromTime()); }
void BreakSchedule::setFromTime(const TimeBridge& time) { breakModel()->schedule()->setFromTime(timeOf(time)); }
std::shared_ptr<TimeBridge> BreakSchedule::toTime() const { return bridge(breakModel()->schedule()->toTime()); }
void BreakSchedule::setToTime(const TimeBridge& time) { breakModel()->schedule()->setToTime(timeOf(time)); }

QString BreakSchedule::exceptWeekdays() const { return breakModel()->schedule()->exceptWeekdays(); }
void BreakSchedule::setExceptWeekdays(const QString& value) { breakModel()->schedule()->setExceptWeekdays(value); }
// This is the schedule's own Idle enumeration with its own table, distinct from the run state's
// idle in BreakState, so positions must not be carried from one to the other.
qint64 BreakSchedule::idle() const { return EnumText::index(breakModel()->schedule()->idle()); }
void BreakSchedule::setIdle(qint64 index) {
    breakModel()->schedule()->setIdle(caseAt<Schedule::Idle>(index, Schedule::idleNames));
}
bool BreakSchedule::resetWhenIdle() const { return breakModel()->schedule()->resetWhenIdle(); }
void BreakSchedule::setResetWhenIdle(bool value) { breakModel()->schedule()->setResetWhenIdle(value); }
// The flag and its interval cross separately, and nothing here ties them together: a caller
// changing both makes two calls.
std::shared_ptr<IntervalBridge> BreakSchedule::resetWhenIdleInterval() const {
    return bridge(breakModel()->schedule()->resetWhenIdleInterval());
}
void BreakSchedule::setResetWhenIdleInterval(const IntervalBridge& interval) {
    breakModel()->schedule()->setResetWhenIdleInterval(interval.interval());
}
bool BreakSchedule::resetWhenFinishingHigherPriority() const {
    return breakModel()->schedule()->resetWhenFinishingHigherPriority();
}
void BreakSchedule::setResetWhenFinishingHigherPriority(bool value) {
    breakModel()->schedule()->setResetWhenFinishingHigherPriority(value);
}
bool BreakSchedule::skipForHigherPriority() const { return breakModel()->schedule()->skipForHigherPriority(); }
void BreakSchedule::setSkipForHigherPriority(bool value) { breakModel()->schedule()->setSkipForHigherPriority(value); }
std::shared_ptr<IntervalBridge> BreakSchedule::skipForHigherPriorityInterval() const {
    return bridge(breakModel()->schedule()->skipForHigherPriorityInterval());
}
void BreakSchedule::setSkipForHigherPriorityInterval(const IntervalBridge& interval) {
    breakModel()->schedule()->setSkipForHigherPriorityInterval(interval.interval());
}
qint64 BreakSchedule::due() const { return EnumText::index(breakModel()->schedule()->due()); }
void BreakSchedule::setDue(qint64 index) {
    breakModel()->schedule()->setDue(caseAt<Schedule::Due>(index, Schedule::dueNames));
}
std::shared_ptr<IntervalBridge> BreakSchedule::dueAskInterval() const {
    return bridge(breakModel()->schedule()->dueAskInterval());
}
void BreakSchedule::setDueAskInterval(const IntervalBridge& interval) {
    breakModel()->schedule()->setDueAskInterval(interval.interval());
}

}  // namespace lumivex
