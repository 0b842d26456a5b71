/*
 * Wraps one settings document for the older layer and gives each group bridge the same shared
 * document, so a change made through one is seen through the others.
 */
#include "model/settings/SettingsBridge.h"

#include "model/settings/SettingsActivity.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsChanges.h"
#include "model/settings/SettingsOptions.h"
#include "model/settings/SettingsOther.h"
#include "model/settings/SettingsShortcuts.h"
#include "model/settings/SettingsStatistics.h"
#include "model/settings/SettingsSynced.h"

namespace lumivex {

// The parameter is empty once moved, so the bridges are built from document_. That works because
// document_ is declared first in the class and so initialised first.
SettingsBridge::SettingsBridge(std::shared_ptr<Settings> document)
    : document_(std::move(document)),
      synced_(std::make_shared<SettingsSynced>(document_)),
      activity_(std::make_shared<SettingsActivity>(document_)),
      statistics_(std::make_shared<SettingsStatistics>(document_)),
      changes_(std::make_shared<SettingsChanges>(document_)),
      options_(std::make_shared<SettingsOptions>(document_)),
      shortcuts_(std::make_shared<SettingsShortcuts>(document_)),
      advanced_(std::make_shared<SettingsAdvanced>(document_)),
      other_(std::make_shared<SettingsOther>(document_)) {}

SettingsBridge::~SettingsBridge() = default;

std::shared_ptr<SettingsBridge> SettingsBridge::decodeFromJSON(const QByteArray& bytes) {
    std::shared_ptr<Settings> document;
    try {
        document = AbstractJSON::decode<Settings>(bytes);
    } catch (const DecodingError&) {
        // The reason for the failure is dropped here; loadedVersion() of 0 still tells these
        // defaults from a decoded version 1 document.
        document = std::make_shared<Settings>();
    }
    return std::make_shared<SettingsBridge>(std::move(document));
}

}  // namespace lumivex
