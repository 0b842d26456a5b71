#include "app/SchedulerControlAdapter.h"

#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsOther.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerLifecycle.h"

namespace lumivex {

namespace {

// The shell's choices are never negative; a negative one (a bad URL argument) means skip.
quint64 choiceOf(qint64 choice) { return choice < 0 ? 0 : static_cast<quint64>(choice); }

}  // namespace

static_assert(SchedulerControl::pauseUntilResumed == Scheduler::pauseIndefinitely);

SchedulerControlAdapter::SchedulerControlAdapter(std::shared_ptr<Scheduler> scheduler, bool holdsInstanceLock)
    : scheduler_(std::move(scheduler)), holdsInstanceLock_(holdsInstanceLock) {}

void SchedulerControlAdapter::prepare() { scheduler_->prepare(holdsInstanceLock_); }
void SchedulerControlAdapter::setupEventMonitors() { scheduler_->setupEventMonitors(); }
std::shared_ptr<SettingsBridge> SchedulerControlAdapter::settings() const { return scheduler_->settings(); }

SchedulerControl::Breaks SchedulerControlAdapter::breaks() const { return scheduler_->breaks(); }
SchedulerControl::BreakRef SchedulerControlAdapter::nextBreak() const { return scheduler_->nextBreak(); }
SchedulerControl::BreakRef SchedulerControlAdapter::currentBreak() const { return scheduler_->currentBreak(); }
SchedulerControl::BreakRef SchedulerControlAdapter::currentOrNextBreak() const {
    return scheduler_->currentOrNextBreak();
}
SchedulerControl::BreakRef SchedulerControlAdapter::breakWithIdentifier(const QString& identifier) const {
    return scheduler_->breakWithIdentifier(identifier);
}

void SchedulerControlAdapter::startBreak(const BreakRef& breakItem, bool isManual) {
    if (breakItem) scheduler_->startBreak(breakItem, isManual);
}
void SchedulerControlAdapter::stopBreakWithDefer(qint64 choice) { scheduler_->stopBreakWithDefer(choiceOf(choice)); }
void SchedulerControlAdapter::deferBreak(const BreakRef& breakItem, qint64 withDefer) {
    if (breakItem) scheduler_->deferBreak(breakItem, choiceOf(withDefer));
}
void SchedulerControlAdapter::postponeBreak(const BreakRef& breakItem, qint64 forMinutes) {
    if (breakItem) scheduler_->postponeBreak(breakItem, forMinutes);
}
void SchedulerControlAdapter::postponeAllBreaksForMinutes(qint64 minutes) {
    scheduler_->postponeAllBreaksForMinutes(minutes);
}
void SchedulerControlAdapter::pauseBreak(const BreakRef& breakItem, qint64 forSeconds) {
    if (breakItem) scheduler_->pauseBreak(breakItem, forSeconds);
}
void SchedulerControlAdapter::pauseAllBreaksForSeconds(qint64 seconds) { scheduler_->pauseAllBreaksForSeconds(seconds); }
void SchedulerControlAdapter::resetBreak(const BreakRef& breakItem, const QString& reason) {
    if (breakItem) scheduler_->resetBreak(breakItem, reason);
}
void SchedulerControlAdapter::resetAllDueDates() { scheduler_->resetAllDueDates(); }
void SchedulerControlAdapter::reloadCalendarSchedules() { scheduler_->reloadCalendarSchedules(); }
void SchedulerControlAdapter::addBreak(const BreakRef& breakItem) {
    if (breakItem) scheduler_->addBreak(breakItem);
}
void SchedulerControlAdapter::deleteBreak(const BreakRef& breakItem) {
    if (breakItem) scheduler_->deleteBreak(breakItem);
}
void SchedulerControlAdapter::saveSettings() { scheduler_->saveSettings(); }
void SchedulerControlAdapter::saveBreak(const BreakRef& breakItem) { scheduler_->saveBreak(breakItem); }
bool SchedulerControlAdapter::isSoundPlaying() const { return scheduler_->isSoundPlaying(); }
void SchedulerControlAdapter::stopAllSound() { scheduler_->stopAllSound(); }

std::optional<QUrl> SchedulerControlAdapter::scriptsDirectoryURL() const {
    const auto& settings = scheduler_->settings();
    return settings ? settings->other()->scriptsURL() : std::nullopt;
}

bool SchedulerControlAdapter::isReady() const { return scheduler_->settings() && scheduler_->rulesManager(); }
bool SchedulerControlAdapter::isEvaluatingRules() const { return scheduler_->lifecycle().isEvaluatingRules(); }

bool SchedulerControlAdapter::isReachingBreakWindow() const {
    const auto& starter = scheduler_->services().starter;
    return starter && starter->isReachingBreakWindow();
}
void SchedulerControlAdapter::requestStart(const BreakRef& breakItem, bool isManual, bool isPreview) {
    if (breakItem) scheduler_->lifecycle().requestStart(breakItem->document(), isManual, isPreview);
}
void SchedulerControlAdapter::stopBreak(qint64 choice) { scheduler_->lifecycle().stopBreak(choiceOf(choice)); }
void SchedulerControlAdapter::setDueDate(std::optional<Date> date, const BreakRef& breakItem) {
    if (breakItem) scheduler_->setDueDate(date, breakItem);
}
void SchedulerControlAdapter::withBoundary(const BreakRef& breakItem, const std::function<void()>& work) {
    scheduler_->withBoundary(breakItem, work);
}
void SchedulerControlAdapter::runPass() { scheduler_->runPassInActivity(); }
QVariant SchedulerControlAdapter::labelImageForBreak(const BreakRef& breakItem) {
    return breakItem ? scheduler_->labelImageForBreak(breakItem) : QVariant();
}

}  // namespace lumivex
