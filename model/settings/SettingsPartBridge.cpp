/*
 * Takes over the caller's reference, keeping the document alive with the bridge.
 */
#include "model/settings/SettingsPartBridge.h"

namespace lumivex {

SettingsPartBridge::SettingsPartBridge(std::shared_ptr<Settings> document) : document_(std::move(document)) {}

}  // namespace lumivex
