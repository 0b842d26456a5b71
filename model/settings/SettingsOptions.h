#pragma once

#include "model/settings/SettingsPartBridge.h"

namespace lumivex {

// The older layer's face of the options group; the enumerations cross as their integer codes.
class SettingsOptions : public SettingsPartBridge {
public:
    using SettingsPartBridge::SettingsPartBridge;

    bool showDockIcon() const;
    void setShowDockIcon(bool on);
    bool showStatusMenu() const;
    void setShowStatusMenu(bool on);
    qint64 statusIcon() const;
    // A code that names no case sets none.
    void setStatusIcon(qint64 code);
    // 0 (no title) for lastDoneDuration, which has no code.
    qint64 statusTitle() const;
    // A code that names no case sets none.
    void setStatusTitle(qint64 code);
    bool statusOnlyLong() const;
    void setStatusOnlyLong(bool on);
    // 0 absolute, 1 relative.
    qint64 sidebarFormat() const;
    // Any value but 1 sets absolute.
    void setSidebarFormat(qint64 code);
};

}  // namespace lumivex
