#pragma once

#include "model/settings/SettingsPartBridge.h"

namespace lumivex {

// The older layer's face of the logging switches.
class SettingsChanges : public SettingsPartBridge {
public:
    using SettingsPartBridge::SettingsPartBridge;

    bool logChanges() const;
    void setLogChanges(bool on);
    bool showSchedule() const;
    void setShowSchedule(bool on);
    bool showBreaks() const;
    void setShowBreaks(bool on);
    bool showOther() const;
    void setShowOther(bool on);
};

}  // namespace lumivex
