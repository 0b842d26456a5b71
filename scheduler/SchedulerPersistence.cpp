#include "scheduler/SchedulerPersistence.h"

#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Info.h"
#include "model/settings/SettingsManager.h"
#include "platform/Log.h"
#include "scheduler/Scheduler.h"

namespace lumivex {

void SchedulerPersistence::saveBreak(const std::shared_ptr<Break>& breakModel) {
    // The description is only for the log line; a whole break's is costly to build on every save.
    QString description;
    if (scheduler_.logChanges()) description = breakModel ? breakModel->description() : QStringLiteral("(null)");
    bool deferred = deferNaturalBreakSaves_;
    if (breakModel && deferNaturalBreakSaves_) hasPendingNaturalBreakSave_ = true;
    scheduler_.doInMain([this, description, breakModel, deferred] {
        handleSaveBreakRequest(description, breakModel, deferred);
    });
}

void SchedulerPersistence::handleSaveBreakRequest(const QString& description, const std::shared_ptr<Break>& breakModel,
                                                  bool deferred) {
    if (scheduler_.logChanges()) {
        const QString text = !description.isEmpty() ? description
                             : breakModel             ? breakModel->description()
                                                      : QStringLiteral("(null)");
        log::line(QStringLiteral("saveBreak received: %1").arg(text));
    }
    if (!breakModel) return;
    const QString identifier = breakModel->info()->identifier();
    for (const auto& listed : scheduler_.breakModels()) {
        if (listed->info()->identifier() != identifier) continue;
        // Another object under the same identifier replaced this one: its state is not ours to write.
        if (listed == breakModel && !deferred) scheduler_.services().breakManager->save(breakModel);
        return;
    }
}

void SchedulerPersistence::flushNaturalBreakSave(bool force) {
    const double uptime = scheduler_.services().clock->uptime();
    if (hasPendingNaturalBreakSave_) {
        if (!force && nextNaturalBreakSaveUptime_ > uptime) return;
        hasPendingNaturalBreakSave_ = false;
        scheduler_.doInMain([this] { writeAllBreaks(); });
        nextNaturalBreakSaveUptime_ = uptime + 60.0;
    }
    if (force) nextNaturalBreakSaveUptime_ = 0;
}

void SchedulerPersistence::writeAllBreaks() {
    // A copy: a save may rebuild observers of the list, never the list itself, but stay safe.
    const auto breaks = scheduler_.breakModels();
    for (const auto& breakModel : breaks) scheduler_.services().breakManager->save(breakModel);
}

void SchedulerPersistence::saveAllBreaks() {
    writeAllBreaks();
    hasPendingNaturalBreakSave_ = false;
}

void SchedulerPersistence::saveSettings() { scheduler_.services().settingsManager->save(); }

void SchedulerPersistence::runOnMainActor(const std::function<void()>& work) {
    scheduler_.checkMainThread("runOnMainActor");
    if (work) work();
}

}  // namespace lumivex
