/*
 * Pairs the settings store with a bridge around its current document and forwards loading and
 * saving to the store. Loading replaces the held bridge, while saving leaves it as it is. Both
 * first log a call made off the main thread, then run anyway.
 */
#include "model/settings/SettingsManagerBridge.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace lumivex {
namespace {

// Reports a call off the main thread and carries on, like the platform's main-thread checker.
void checkMainThread(const char* selector, int line) {
    // Without an application object there is no main thread to compare with, so the check passes
    // silently.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        log::error(QStringLiteral("Main thread check failed: SettingsManager:%1: %2 called on a background thread")
                       .arg(line)
                       .arg(QLatin1String(selector)));
}

}  // namespace

SettingsManagerBridge::SettingsManagerBridge() : SettingsManagerBridge(SettingsManager::shared()) {}

// Members initialise in declaration order, so settingsManager_ is already set when settings_ reads
// it; the parameter is moved from by then.
SettingsManagerBridge::SettingsManagerBridge(std::shared_ptr<SettingsManager> manager)
    : settingsManager_(std::move(manager)),
      settings_(std::make_shared<SettingsBridge>(settingsManager_->settings())) {}

std::shared_ptr<SettingsManagerBridge> SettingsManagerBridge::shared() {
    static std::once_flag once;
    static std::shared_ptr<SettingsManagerBridge> bridge;
    // The first call also fixes which store is used, so SettingsManager::setShared has to run
    // before it.
    std::call_once(once, [] { bridge = std::make_shared<SettingsManagerBridge>(); });
    return bridge;
}

std::shared_ptr<SettingsBridge> SettingsManagerBridge::load() {
    checkMainThread("load", 30);
    settingsManager_->load();
    // Wrapped only after the store has loaded, since loading may put another document in place.
    settings_ = std::make_shared<SettingsBridge>(settingsManager_->settings());
    return settings_;
}

void SettingsManagerBridge::save() {
    checkMainThread("save", 38);
    settingsManager_->save();
}

}  // namespace lumivex
