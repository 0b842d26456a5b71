#pragma once

#include "model/settings/Settings.h"

#include <QJsonValue>

#include <optional>

namespace lumivex {

// Rarely changed settings: idle detection, menu commands left out, the second-copy warning,
// lock-down during breaks, the tray-window options and the consent to analytics.
class Settings::Advanced : public Observable {
public:
    enum class IdleDetector { pendingSetup, off, eventSource, eventMonitor };

    static QString rawValue(IdleDetector detector);
    static std::optional<IdleDetector> idleDetectorFromRawValue(const QString& text);
    // "preparing", "off", "event source", "event monitor".
    static QString idleDetectorDescription(IdleDetector detector);
    // The older layer's and the version-2 numbering: off 0, eventSource 1, eventMonitor 2,
    // pendingSetup 3; every other integer is pendingSetup.
    static qint64 code(IdleDetector detector);
    static IdleDetector idleDetectorForCode(qint64 code);

    Advanced() = default;
    // Value by value: a missing value is its default; one that cannot be read (another type, a
    // text that names no case) is its default too, noted on the reader.
    // The idle time is read as the nearest whole number within its range.
    explicit Advanced(const JsonReader& reader);

    void encode(QJsonObject& object) const;
    QString description() const;

    // Takes the "advanced" entry of the old preferences; anything malformed is left as it is.
    void importVersion2(const QJsonValue& value);

    // The idle time the Advanced pane offers, 15 seconds to 10 minutes: a stored value is read
    // within it (no idle time at all would make every moment a natural break).
    static constexpr qint64 leastIdleSeconds = 15;
    static constexpr qint64 mostIdleSeconds = 600;

    IdleDetector idleDetector() const { return idleDetector_; }
    void setIdleDetector(IdleDetector detector) { setAndNotify(idleDetector_, detector, QStringLiteral("idleDetector")); }
    qint64 idleSeconds() const { return idleSeconds_; }
    void setIdleSeconds(qint64 seconds) { setAndNotify(idleSeconds_, seconds, QStringLiteral("idleSeconds")); }
    bool hidePause() const { return hidePause_; }
    void setHidePause(bool on) { setAndNotify(hidePause_, on, QStringLiteral("hidePause")); }
    bool hideMakeDue() const { return hideMakeDue_; }
    void setHideMakeDue(bool on) { setAndNotify(hideMakeDue_, on, QStringLiteral("hideMakeDue")); }
    bool hideReset() const { return hideReset_; }
    void setHideReset(bool on) { setAndNotify(hideReset_, on, QStringLiteral("hideReset")); }
    bool hideDisable() const { return hideDisable_; }
    void setHideDisable(bool on) { setAndNotify(hideDisable_, on, QStringLiteral("hideDisable")); }
    bool hideDelete() const { return hideDelete_; }
    void setHideDelete(bool on) { setAndNotify(hideDelete_, on, QStringLiteral("hideDelete")); }
    bool hideQuit() const { return hideQuit_; }
    void setHideQuit(bool on) { setAndNotify(hideQuit_, on, QStringLiteral("hideQuit")); }
    bool alertOfAnotherApp() const { return alertOfAnotherApp_; }
    void setAlertOfAnotherApp(bool on) { setAndNotify(alertOfAnotherApp_, on, QStringLiteral("alertOfAnotherApp")); }
    bool disableTermination() const { return disableTermination_; }
    void setDisableTermination(bool on) { setAndNotify(disableTermination_, on, QStringLiteral("disableTermination")); }
    bool animateStatusToSettings() const { return animateStatusToSettings_; }
    void setAnimateStatusToSettings(bool on) {
        setAndNotify(animateStatusToSettings_, on, QStringLiteral("animateStatusToSettings"));
    }
    bool resetPositionStatusToSettings() const { return resetPositionStatusToSettings_; }
    void setResetPositionStatusToSettings(bool on) {
        setAndNotify(resetPositionStatusToSettings_, on, QStringLiteral("resetPositionStatusToSettings"));
    }
    // Consent to sending reports: off until the user turns it on.
    bool shareAnalytics() const { return shareAnalytics_; }
    void setShareAnalytics(bool on) { setAndNotify(shareAnalytics_, on, QStringLiteral("shareAnalytics")); }

private:
    IdleDetector idleDetector_ = IdleDetector::pendingSetup;
    qint64 idleSeconds_ = 60;
    bool hidePause_ = false;
    bool hideMakeDue_ = false;
    bool hideReset_ = false;
    bool hideDisable_ = false;
    bool hideDelete_ = false;
    bool hideQuit_ = false;
    bool alertOfAnotherApp_ = true;
    bool disableTermination_ = false;
    bool animateStatusToSettings_ = true;
    bool resetPositionStatusToSettings_ = true;
    bool shareAnalytics_ = false;
};

}  // namespace lumivex
