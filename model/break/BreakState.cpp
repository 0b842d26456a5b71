/*
 * Lets the selector-based layer read and change a break's run state through flat accessors,
 * although the state itself keeps its dates and its counters in two separate objects. Calls pass
 * through state(), which looks up the break's current run state, and then go to the state itself,
 * to its dates or to its counts. Positions are converted to enumeration cases on the way in and
 * back on the way out. The one function that starts from no existing break is the JSON decoder,
 * which creates one to hold its result.
 */
#include "model/break/BreakState.h"

#include "model/break/EnumText.h"
#include "model/break/State.h"

namespace lumivex {
namespace {

using Phase = Break::State::Phase;
using Idle = Break::State::Idle;

}  // namespace

// A bridge needs an owning break, so a new one is made first and then handed over to the bridge,
// which keeps it alive. It belongs to no other break's state: changes made through the result do
// not reach the break the data came from.
std::shared_ptr<BreakState> BreakState::decodeFromJSON(const QByteArray& data) {
    auto breakModel = std::make_shared<Break>();
    try {
        // Decoding finishes before setState is called, so a DecodingError leaves the state the new
        // break started with in place, and the empty handler is enough. Other exception types are
        // not caught here.
        breakModel->setState(AbstractJSON::decode<Break::State>(data));
    } catch (const DecodingError&) {
        // A new run state, as the new break already has.
    }
    return std::make_shared<BreakState>(std::move(breakModel));
}

// Gives a changeable state even from a const bridge, which lets getters and setters share it. The
// pointer is dereferenced without a check, so the break must hold a state. Use the reference at
// once and do not store it: a later setState on the break can replace the object behind it.
Break::State& BreakState::state() const { return *breakModel()->state(); }

std::optional<QByteArray> BreakState::json() const { return state().json(); }
bool BreakState::pendingDeletion() const { return state().pendingDeletion(); }
// Either condition is enough: a session set to delete the break when done, or a deletion already
// pending. With the first true and the second false, tracking is already on before the deletion is
// pending.
bool BreakState::tracksAutomaticActions() const { return state().sessionDeleteWhenDone() || state().pendingDeletion(); }
qint64 BreakState::runningAutomaticActions() const { return state().runningAutomaticActions(); }
void BreakState::setRunningAutomaticActions(qint64 value) { state().setRunningAutomaticActions(value); }

// The date accessors down to lastCheckedDate write one field each and leave the others alone, so a
// caller moving a break to a new time sets each related date itself. No order between dates is
// checked here.
Date BreakState::nextDueDate() const { return state().dates()->nextDue; }
void BreakState::setNextDueDate(Date value) { state().dates()->nextDue = value; }
Date BreakState::lastPreparingDate() const { return state().dates()->lastPreparing; }
void BreakState::setLastPreparingDate(Date value) { state().dates()->lastPreparing = value; }
Date BreakState::lastStartedDate() const { return state().dates()->lastStarted; }
void BreakState::setLastStartedDate(Date value) { state().dates()->lastStarted = value; }
Date BreakState::lastDeferredDate() const { return state().dates()->lastDeferred; }
void BreakState::setLastDeferredDate(Date value) { state().dates()->lastDeferred = value; }
Date BreakState::lastDoneDate() const { return state().dates()->lastDone; }
void BreakState::setLastDoneDate(Date value) { state().dates()->lastDone = value; }
Date BreakState::lastMessagedDate() const { return state().dates()->lastMessaged; }
void BreakState::setLastMessagedDate(Date value) { state().dates()->lastMessaged = value; }
Date BreakState::pausedUntilDate() const { return state().dates()->pausedUntil; }
void BreakState::setPausedUntilDate(Date value) { state().dates()->pausedUntil = value; }
Date BreakState::nextEndDate() const { return state().dates()->nextEnd; }
void BreakState::setNextEndDate(Date value) { state().dates()->nextEnd = value; }
Date BreakState::nextEventStartDate() const { return state().dates()->nextEventStart; }
void BreakState::setNextEventStartDate(Date value) { state().dates()->nextEventStart = value; }
Date BreakState::lastCheckedDate() const { return state().dates()->lastChecked; }
void BreakState::setLastCheckedDate(Date value) { state().dates()->lastChecked = value; }

// Last and current phase share phaseNames, while idle has its own table, so a position is valid
// just within its own kind. Passing -1 stores the first phase, which reads back as position 0.
qint64 BreakState::lastPhase() const { return EnumText::index(state().lastPhase()); }
void BreakState::setLastPhase(qint64 index) {
    state().setLastPhase(EnumText::fromIndexOrFirst<Phase>(index, Break::State::phaseNames));
}
qint64 BreakState::idle() const { return EnumText::index(state().idle()); }
void BreakState::setIdle(qint64 index) {
    state().setIdle(EnumText::fromIndexOrFirst<Idle>(index, Break::State::idleNames));
}
QString BreakState::statusString() const { return state().statusString(); }
void BreakState::setStatusString(const QString& value) { state().setStatusString(value); }
bool BreakState::isEnabled() const { return state().isEnabled(); }
void BreakState::setIsEnabled(bool value) { state().setIsEnabled(value); }

// Each counter setter touches a single number: setting today's starts to 5 leaves the total as it
// was. To count an event, use the increment methods at the end, which leave the choice of counters
// to the run state.
qint64 BreakState::todayStartCount() const { return state().counts()->todayStart; }
void BreakState::setTodayStartCount(qint64 value) { state().counts()->todayStart = value; }
qint64 BreakState::totalStartCount() const { return state().counts()->totalStart; }
void BreakState::setTotalStartCount(qint64 value) { state().counts()->totalStart = value; }
qint64 BreakState::breakPostponeCount() const { return state().counts()->breakPostpone; }
void BreakState::setBreakPostponeCount(qint64 value) { state().counts()->breakPostpone = value; }
qint64 BreakState::hourPostponeCount() const { return state().counts()->hourPostpone; }
void BreakState::setHourPostponeCount(qint64 value) { state().counts()->hourPostpone = value; }
qint64 BreakState::todayPostponeCount() const { return state().counts()->todayPostpone; }
void BreakState::setTodayPostponeCount(qint64 value) { state().counts()->todayPostpone = value; }
qint64 BreakState::totalPostponeCount() const { return state().counts()->totalPostpone; }
void BreakState::setTotalPostponeCount(qint64 value) { state().counts()->totalPostpone = value; }
qint64 BreakState::breakSkipCount() const { return state().counts()->breakSkip; }
void BreakState::setBreakSkipCount(qint64 value) { state().counts()->breakSkip = value; }
qint64 BreakState::hourSkipCount() const { return state().counts()->hourSkip; }
void BreakState::setHourSkipCount(qint64 value) { state().counts()->hourSkip = value; }
qint64 BreakState::todaySkipCount() const { return state().counts()->todaySkip; }
void BreakState::setTodaySkipCount(qint64 value) { state().counts()->todaySkip = value; }
qint64 BreakState::totalSkipCount() const { return state().counts()->totalSkip; }
void BreakState::setTotalSkipCount(qint64 value) { state().counts()->totalSkip = value; }
qint64 BreakState::todayDoneCount() const { return state().counts()->todayDone; }
void BreakState::setTodayDoneCount(qint64 value) { state().counts()->todayDone = value; }
qint64 BreakState::totalDoneCount() const { return state().counts()->totalDone; }
void BreakState::setTotalDoneCount(qint64 value) { state().counts()->totalDone = value; }
qint64 BreakState::todayDurationCount() const { return state().counts()->todayDuration; }
void BreakState::setTodayDurationCount(qint64 value) { state().counts()->todayDuration = value; }
qint64 BreakState::totalDurationCount() const { return state().counts()->totalDuration; }
void BreakState::setTotalDurationCount(qint64 value) { state().counts()->totalDuration = value; }

// Setting the current phase does not copy the old one into lastPhase at this level; the two have
// separate setters.
qint64 BreakState::currentPhase() const { return EnumText::index(state().currentPhase()); }
void BreakState::setCurrentPhase(qint64 index) {
    state().setCurrentPhase(EnumText::fromIndexOrFirst<Phase>(index, Break::State::phaseNames));
}
// Both descriptions are the raw text of the case, made from the same state as the positions above,
// so they suit logs and comparisons rather than translated display.
QString BreakState::currentPhaseDescription() const { return Break::State::rawValue(state().currentPhase()); }
QString BreakState::lastPhaseDescription() const { return Break::State::rawValue(state().lastPhase()); }
QString BreakState::nextDueRelativeDescription() const { return state().nextDueRelativeDescription(); }
// These two are asked of the dates object by function call, not read as fields, and have no
// setters here: change the underlying dates instead.
Date BreakState::lastEnded() const { return state().dates()->lastEnded(); }
double BreakState::lastDuration() const { return state().dates()->lastDuration(); }
bool BreakState::isPaused() const { return state().isPaused(); }

// The resets cover the hour and today groups; there is none here for the per-break or total
// counters.
void BreakState::resetHourCounts() { state().resetHourCounts(); }
void BreakState::resetTodayCounts() { state().resetTodayCounts(); }
void BreakState::incrementStartCounts() { state().incrementStartCounts(); }
void BreakState::incrementPostponeCounts() { state().incrementPostponeCounts(); }
void BreakState::incrementSkipCounts() { state().incrementSkipCounts(); }
void BreakState::incrementDoneCounts() { state().incrementDoneCounts(); }
void BreakState::addDuration(qint64 seconds) { state().addDuration(seconds); }

}  // namespace lumivex
