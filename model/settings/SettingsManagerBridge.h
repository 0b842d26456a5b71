#pragma once

#include "model/settings/SettingsBridge.h"
#include "model/settings/SettingsManager.h"

#include <memory>

namespace lumivex {

// The older layer's face of the settings store. The scheduler loads the settings through it at
// launch; saves come through it or through the store. Main thread only (checked).
class SettingsManagerBridge {
public:
    // Around the program's store.
    SettingsManagerBridge();
    explicit SettingsManagerBridge(std::shared_ptr<SettingsManager> manager);

    static std::shared_ptr<SettingsManagerBridge> shared();

    const std::shared_ptr<SettingsManager>& settingsManager() const { return settingsManager_; }
    // The bridge of the document that was current when this object last made one.
    const std::shared_ptr<SettingsBridge>& settings() const { return settings_; }
    void setSettings(std::shared_ptr<SettingsBridge> settings) { settings_ = std::move(settings); }

    bool hasChanges() const { return settings_->hasChanges(); }

    // Loads the settings (failures are handled by the store) and answers a new bridge around
    // the document now current; earlier bridges keep presenting their own documents.
    std::shared_ptr<SettingsBridge> load();
    // The scheduler's name for load.
    std::shared_ptr<SettingsBridge> loadForBridge() { return load(); }
    void save();

private:
    std::shared_ptr<SettingsManager> settingsManager_;
    std::shared_ptr<SettingsBridge> settings_;
};

}  // namespace lumivex
