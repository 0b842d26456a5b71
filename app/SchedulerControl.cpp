#include "app/SchedulerControl.h"

#include "model/break/Schedule.h"
#include "model/break/State.h"

namespace lumivex {

bool SchedulerControl::canStartWithSchedule(const BreakRef& breakItem, bool isManual, bool isPreview) const {
    if (!breakItem) return false;
    const Break& breakModel = *breakItem->document();
    // As the scheduler: ranges out of order are read in order; only lengths that are no length stop it.
    if (breakModel.schedule()->randomRangesError() == Break::Schedule::invalidRangesMessage) return false;
    if (breakModel.state()->pendingDeletion()) return false;
    if (isPreview) return true;
    const auto kind = breakModel.schedule()->kind();
    if (kind == Break::Schedule::Kind::every) return true;
    if (!breakModel.state()->isEnabled()) return false;
    return isManual || kind != Break::Schedule::Kind::manually;
}

void SchedulerControl::setDueDate(std::optional<Date> date, const BreakRef& breakItem) {
    if (!date || !breakItem) return;
    const Break& breakModel = *breakItem->document();
    if (breakModel.schedule()->kind() == Break::Schedule::Kind::manually) return;
    breakModel.state()->setOnceConsumed(false);
    breakModel.state()->dates()->nextDue = *date;
    saveBreak(breakItem);
}

}  // namespace lumivex
