/*
 * Backs the settings tests with a host that writes its calls to a list and a context that runs on
 * virtual time.
 */
#include "settings-ui/base/testing/RecordingSettingsHost.h"

#include "model/break/BreakInfo.h"
#include "model/break/State.h"

#include <QDir>
#include <QUuid>

namespace lumivex::testkit {

RecordingSettingsHost::RecordingSettingsHost()
    : settingsBridge(std::make_shared<SettingsBridge>(std::make_shared<Settings>())) {}

void RecordingSettingsHost::saveSettings() {
    calls.append(QStringLiteral("saveSettings"));
    // Saving makes the current JSON the last saved one, as a real save would; if no JSON can be
    // made, the call is still logged.
    if (const auto json = settingsBridge->json()) settingsBridge->document()->setLastSavedJSON(*json);
}

void RecordingSettingsHost::saveBreak(const std::shared_ptr<BreakBridge>& breakItem) {
    calls.append(QStringLiteral("saveBreak %1").arg(breakItem ? breakItem->info()->name() : QString()));
}

std::shared_ptr<BreakBridge> RecordingSettingsHost::addBreak(const QString& name) {
    auto item = BreakBridge::makeBreak();
    item->info()->setName(name);
    breakList.push_back(item);
    return item;
}

SettingsTestContext::SettingsTestContext() {
    // The clock is set on the class, not on one break, so the newest context's clock counts.
    Break::State::setClock(clock);
    // A fresh UUID in the file name keeps tests from reading each other's defaults.
    defaults = std::make_shared<UserDefaults>(
        QDir::tempPath() + QStringLiteral("/defaults-%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)),
        clock);
    center = std::make_shared<NotificationCenter>(queue);
    context = SettingsContext::make(&host, queue, clock, defaults, center, reducedMotion);
}

}  // namespace lumivex::testkit
