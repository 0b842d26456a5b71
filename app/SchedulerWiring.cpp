#include "app/SchedulerWiring.h"

#include "actions/SchedulerActionsAdapter.h"
#include "activity/SchedulerActivityAdapter.h"
#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsOther.h"
#include "rules/SchedulerRulesAdapter.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerIntegration.h"

namespace lumivex {

std::shared_ptr<Scheduler> makeScheduler(SchedulerServices services, const SchedulerSubsystems& subsystems) {
    if (subsystems.activity) services.activity = std::make_shared<SchedulerActivityAdapter>(subsystems.activity);
    if (subsystems.statistics)
        services.statistics = std::make_shared<SchedulerStatisticsAdapter>(subsystems.statistics);
    if (subsystems.calendar) services.calendar = std::make_shared<SchedulerCalendarAdapter>(subsystems.calendar);
    if (subsystems.health) services.health = std::make_shared<SchedulerMindfulAdapter>(subsystems.health);
    if (subsystems.doNotDisturb) services.focus = std::make_shared<SchedulerFocusAdapter>(subsystems.doNotDisturb);
    if (subsystems.actions) services.actions = std::make_shared<SchedulerActionsAdapter>(subsystems.actions);

    // The rules are made during prepare, when the scheduler exists; it is reached weakly so that
    // the rules it owns do not keep it alive.
    auto self = std::make_shared<std::weak_ptr<Scheduler>>();
    if (subsystems.rules) {
        services.makeRules = [self, rulesServices = *subsystems.rules](const std::shared_ptr<SettingsBridge>& settings) {
            auto rules = std::make_shared<RulesManager>(settings, rulesServices);
            return std::make_shared<SchedulerRulesAdapter>(
                rules, [self](const std::shared_ptr<BreakBridge>& breakBridge, std::function<void()> work) {
                    if (auto scheduler = self->lock()) scheduler->integration().performOnMainActor(breakBridge, work);
                });
        };
    }
    auto scheduler = std::make_shared<Scheduler>(std::move(services));
    *self = scheduler;
    return scheduler;
}

void SchedulerActionsHost::setSessionSources(SessionSource running, SessionSource temporary) {
    running_ = std::move(running);
    temporary_ = std::move(temporary);
}

bool SchedulerActionsHost::logChanges() const {
    const auto scheduler = scheduler_.lock();
    return scheduler && scheduler->settings() && scheduler->logChanges();
}

std::shared_ptr<HelperFlashSession> SchedulerActionsHost::runningBreakSession() {
    return running_ ? running_() : nullptr;
}

std::shared_ptr<HelperFlashSession> SchedulerActionsHost::openTemporaryHelperSession() {
    return temporary_ ? temporary_() : nullptr;
}

std::optional<QUrl> SchedulerActionsHost::scriptsURL() const {
    const auto scheduler = scheduler_.lock();
    if (!scheduler || !scheduler->settings()) return std::nullopt;
    return scheduler->settings()->other()->scriptsURL();
}

bool SchedulerActionsHost::setScriptsURL(const QUrl& url) {
    const auto scheduler = scheduler_.lock();
    if (!scheduler || !scheduler->settings()) return false;
    scheduler->updateSettings([&url](SettingsBridge& settings) { settings.other()->setScriptsURL(url); });
    return true;
}

}  // namespace lumivex
