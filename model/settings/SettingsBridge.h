#pragma once

#include "model/settings/Settings.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace lumivex {

class SettingsSynced;
class SettingsActivity;
class SettingsStatistics;
class SettingsChanges;
class SettingsOptions;
class SettingsShortcuts;
class SettingsAdvanced;
class SettingsOther;

// The older layer's face of one settings document, for the whole life of the bridge. It holds
// one bridge per group (the rules have none); replacing a held bridge leaves the document alone.
class SettingsBridge {
public:
    explicit SettingsBridge(std::shared_ptr<Settings> document);
    ~SettingsBridge();
    // Only ever made around a document.
    SettingsBridge() = delete;

    // Never fails: bytes that do not decode give a bridge around a new default document.
    static std::shared_ptr<SettingsBridge> decodeFromJSON(const QByteArray& bytes);

    const std::shared_ptr<Settings>& document() const { return document_; }

    bool haveSeenChanges() const { return document_->haveSeenChanges(); }
    bool hasChanges() const { return document_->hasChanges(); }
    std::optional<QByteArray> json() const { return document_->json(); }
    QString stats() const { return document_->statsText(); }

    const std::shared_ptr<SettingsSynced>& synced() const { return synced_; }
    void setSynced(std::shared_ptr<SettingsSynced> bridge) { synced_ = std::move(bridge); }
    const std::shared_ptr<SettingsActivity>& activity() const { return activity_; }
    void setActivity(std::shared_ptr<SettingsActivity> bridge) { activity_ = std::move(bridge); }
    const std::shared_ptr<SettingsStatistics>& statistics() const { return statistics_; }
    void setStatistics(std::shared_ptr<SettingsStatistics> bridge) { statistics_ = std::move(bridge); }
    const std::shared_ptr<SettingsChanges>& changes() const { return changes_; }
    void setChanges(std::shared_ptr<SettingsChanges> bridge) { changes_ = std::move(bridge); }
    const std::shared_ptr<SettingsOptions>& options() const { return options_; }
    void setOptions(std::shared_ptr<SettingsOptions> bridge) { options_ = std::move(bridge); }
    const std::shared_ptr<SettingsShortcuts>& shortcuts() const { return shortcuts_; }
    void setShortcuts(std::shared_ptr<SettingsShortcuts> bridge) { shortcuts_ = std::move(bridge); }
    const std::shared_ptr<SettingsAdvanced>& advanced() const { return advanced_; }
    void setAdvanced(std::shared_ptr<SettingsAdvanced> bridge) { advanced_ = std::move(bridge); }
    const std::shared_ptr<SettingsOther>& other() const { return other_; }
    void setOther(std::shared_ptr<SettingsOther> bridge) { other_ = std::move(bridge); }

private:
    std::shared_ptr<Settings> document_;
    std::shared_ptr<SettingsSynced> synced_;
    std::shared_ptr<SettingsActivity> activity_;
    std::shared_ptr<SettingsStatistics> statistics_;
    std::shared_ptr<SettingsChanges> changes_;
    std::shared_ptr<SettingsOptions> options_;
    std::shared_ptr<SettingsShortcuts> shortcuts_;
    std::shared_ptr<SettingsAdvanced> advanced_;
    std::shared_ptr<SettingsOther> other_;
};

}  // namespace lumivex
