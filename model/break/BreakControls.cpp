/*
 * Reads and writes the settings in a break's Controls object on behalf of the selector-based
 * layer. Each call fetches the controls from the break again and keeps nothing here, so a change
 * made directly on the model shows at the next read. Plain numbers and flags pass through
 * unchanged, the early-end interval travels inside an IntervalBridge, and limit kinds cross as
 * integer indexes.
 */
#include "model/break/BreakControls.h"

#include "model/break/Controls.h"
#include "model/break/EnumText.h"

namespace lumivex {
namespace {

using Controls = Break::Controls;

// Both limit kind setters convert through this one function, so postpone and skip accept the same
// indexes with the same meaning. The conversion is left to EnumText, working from the names in
// limitKindNames.
Controls::LimitKind limitKindAt(qint64 index) {
    return EnumText::fromIndexOrFirst<Controls::LimitKind>(index, Controls::limitKindNames);
}

}  // namespace

// The result of controls() is used without a check, here and in the methods below, so the break
// must have a controls object whenever one of them is called.
qint64 BreakControls::beginningSeconds() const { return breakModel()->controls()->beginningSeconds(); }
// No range check happens at this level: a negative or very large value reaches the model's setter
// as given.
void BreakControls::setBeginningSeconds(qint64 value) { breakModel()->controls()->setBeginningSeconds(value); }
qint64 BreakControls::endingSeconds() const { return breakModel()->controls()->endingSeconds(); }
void BreakControls::setEndingSeconds(qint64 value) { breakModel()->controls()->setEndingSeconds(value); }
bool BreakControls::showPostpone1() const { return breakModel()->controls()->showPostpone1(); }
void BreakControls::setShowPostpone1(bool value) { breakModel()->controls()->setShowPostpone1(value); }
bool BreakControls::showPostpone2() const { return breakModel()->controls()->showPostpone2(); }
void BreakControls::setShowPostpone2(bool value) { breakModel()->controls()->setShowPostpone2(value); }
bool BreakControls::showSkip() const { return breakModel()->controls()->showSkip(); }
void BreakControls::setShowSkip(bool value) { breakModel()->controls()->setShowSkip(value); }
bool BreakControls::showEndEarly() const { return breakModel()->controls()->showEndEarly(); }
void BreakControls::setShowEndEarly(bool value) { breakModel()->controls()->setShowEndEarly(value); }
bool BreakControls::showEndWhenDone() const { return breakModel()->controls()->showEndWhenDone(); }
void BreakControls::setShowEndWhenDone(bool value) { breakModel()->controls()->setShowEndWhenDone(value); }
// Minutes stay minutes: a value of 5 is passed on as 5, with no conversion to seconds, unlike the
// settings whose names end in Seconds.
qint64 BreakControls::postponeMinutes1() const { return breakModel()->controls()->postponeMinutes1(); }
void BreakControls::setPostponeMinutes1(qint64 value) { breakModel()->controls()->setPostponeMinutes1(value); }
qint64 BreakControls::postponeMinutes2() const { return breakModel()->controls()->postponeMinutes2(); }
void BreakControls::setPostponeMinutes2(qint64 value) { breakModel()->controls()->setPostponeMinutes2(value); }
// Each call wraps the interval in a new bridge, so two results are different objects even when
// nothing has changed in between.
std::shared_ptr<IntervalBridge> BreakControls::endEarlyInterval() const {
    return std::make_shared<IntervalBridge>(breakModel()->controls()->endEarlyInterval());
}
void BreakControls::setEndEarlyInterval(const IntervalBridge& interval) {
    breakModel()->controls()->setEndEarlyInterval(interval.interval());
}
bool BreakControls::deferDelay() const { return breakModel()->controls()->deferDelay(); }
void BreakControls::setDeferDelay(bool value) { breakModel()->controls()->setDeferDelay(value); }
qint64 BreakControls::deferDelaySeconds() const { return breakModel()->controls()->deferDelaySeconds(); }
void BreakControls::setDeferDelaySeconds(qint64 value) { breakModel()->controls()->setDeferDelaySeconds(value); }
bool BreakControls::showDeferCounters() const { return breakModel()->controls()->showDeferCounters(); }
void BreakControls::setShowDeferCounters(bool value) { breakModel()->controls()->setShowDeferCounters(value); }
bool BreakControls::shareToHealthKit() const { return breakModel()->controls()->shareToHealthKit(); }
void BreakControls::setShareToHealthKit(bool value) { breakModel()->controls()->setShareToHealthKit(value); }
// The flag, the limit and the limit kind are set by separate calls, and this layer does not link
// them. Setting a limit does not switch the flag on here, so a caller that wants both makes both
// calls.
bool BreakControls::limitPostpone() const { return breakModel()->controls()->limitPostpone(); }
void BreakControls::setLimitPostpone(bool value) { breakModel()->controls()->setLimitPostpone(value); }
bool BreakControls::limitSkip() const { return breakModel()->controls()->limitSkip(); }
void BreakControls::setLimitSkip(bool value) { breakModel()->controls()->setLimitSkip(value); }
qint64 BreakControls::postponeLimit() const { return breakModel()->controls()->postponeLimit(); }
void BreakControls::setPostponeLimit(qint64 value) { breakModel()->controls()->setPostponeLimit(value); }
qint64 BreakControls::skipLimit() const { return breakModel()->controls()->skipLimit(); }
void BreakControls::setSkipLimit(qint64 value) { breakModel()->controls()->setSkipLimit(value); }
// The getter turns the model's enum value into an index and the setter turns an index back, so
// callers never handle LimitKind itself. The indexes follow the enum, so reordering its values
// would change what a stored or hard-coded index means.
qint64 BreakControls::postponeLimitKind() const { return EnumText::index(breakModel()->controls()->postponeLimitKind()); }
void BreakControls::setPostponeLimitKind(qint64 index) {
    breakModel()->controls()->setPostponeLimitKind(limitKindAt(index));
}
qint64 BreakControls::skipLimitKind() const { return EnumText::index(breakModel()->controls()->skipLimitKind()); }
void BreakControls::setSkipLimitKind(qint64 index) { breakModel()->controls()->setSkipLimitKind(limitKindAt(index)); }

}  // namespace lumivex
