#pragma once

#include "model/settings/SettingsPartBridge.h"

namespace lumivex {

// The older layer's face of the advanced group; the idle detector crosses as off 0,
// event source 1, event monitor 2, pending setup 3.
class SettingsAdvanced : public SettingsPartBridge {
public:
    using SettingsPartBridge::SettingsPartBridge;

    qint64 idleDetector() const;
    // A value outside 0-3 sets pending setup.
    void setIdleDetector(qint64 code);
    // Unchecked, like the stored value.
    qint64 idleSeconds() const;
    void setIdleSeconds(qint64 seconds);

    bool hidePause() const;
    void setHidePause(bool on);
    bool hideMakeDue() const;
    void setHideMakeDue(bool on);
    bool hideReset() const;
    void setHideReset(bool on);
    bool hideDisable() const;
    void setHideDisable(bool on);
    bool hideDelete() const;
    void setHideDelete(bool on);
    bool hideQuit() const;
    void setHideQuit(bool on);
    bool alertOfAnotherApp() const;
    void setAlertOfAnotherApp(bool on);
    bool disableTermination() const;
    void setDisableTermination(bool on);
    bool animateStatusToSettings() const;
    void setAnimateStatusToSettings(bool on);
    bool resetPositionStatusToSettings() const;
    void setResetPositionStatusToSettings(bool on);
    bool shareAnalytics() const;
    void setShareAnalytics(bool on);

    // After this many seconds without input the user is becoming idle.
    double becomingIdleSeconds() const;
    // After twice as many the user is officially idle.
    double officiallyIdleSeconds() const;
    QString idleDetectorDescription() const;
};

}  // namespace lumivex
