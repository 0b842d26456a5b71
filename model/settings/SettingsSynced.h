#pragma once

#include "model/settings/SettingsPartBridge.h"

#include <QStringList>

namespace lumivex {

// The older layer's face of the synced group.
class SettingsSynced : public SettingsPartBridge {
public:
    using SettingsPartBridge::SettingsPartBridge;

    QStringList breakPriorities() const;
    void setBreakPriorities(const QStringList& identifiers);
};

}  // namespace lumivex
