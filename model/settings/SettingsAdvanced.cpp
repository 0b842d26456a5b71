/*
 * Passes the older layer's calls on to the document's advanced group, fetched anew each time. The
 * idle detector is translated to and from a number, the plain switches are forwarded by a macro,
 * and the two idle thresholds are computed from the one stored number of seconds.
 */
#include "model/settings/SettingsAdvanced.h"

#include "model/settings/Advanced.h"

namespace lumivex {

using Advanced = Settings::Advanced;

// Goes through Advanced::code() and not a cast, so the numbers don't hang on the enumerator order.
qint64 SettingsAdvanced::idleDetector() const { return Advanced::code(document()->advanced()->idleDetector()); }
void SettingsAdvanced::setIdleDetector(qint64 code) {
    document()->advanced()->setIdleDetector(Advanced::idleDetectorForCode(code));
}
qint64 SettingsAdvanced::idleSeconds() const { return document()->advanced()->idleSeconds(); }
void SettingsAdvanced::setIdleSeconds(qint64 seconds) { document()->advanced()->setIdleSeconds(seconds); }

// Getter and setter must have the same names in the advanced group as here, and both need a
// declaration in the header.
#define LUMIVEX_FLAG_BRIDGE(getter, setter)                                                         \
    bool SettingsAdvanced::getter() const { return document()->advanced()->getter(); }              \
    void SettingsAdvanced::setter(bool on) { document()->advanced()->setter(on); }

LUMIVEX_FLAG_BRIDGE(hidePause, setHidePause)
LUMIVEX_FLAG_BRIDGE(hideMakeDue, setHideMakeDue)
LUMIVEX_FLAG_BRIDGE(hideReset, setHideReset)
LUMIVEX_FLAG_BRIDGE(hideDisable, setHideDisable)
LUMIVEX_FLAG_BRIDGE(hideDelete, setHideDelete)
LUMIVEX_FLAG_BRIDGE(hideQuit, setHideQuit)
LUMIVEX_FLAG_BRIDGE(alertOfAnotherApp, setAlertOfAnotherApp)
LUMIVEX_FLAG_BRIDGE(disableTermination, setDisableTermination)
LUMIVEX_FLAG_BRIDGE(animateStatusToSettings, setAnimateStatusToSettings)
LUMIVEX_FLAG_BRIDGE(resetPositionStatusToSettings, setResetPositionStatusToSettings)
LUMIVEX_FLAG_BRIDGE(shareAnalytics, setShareAnalytics)

#undef LUMIVEX_FLAG_BRIDGE

double SettingsAdvanced::becomingIdleSeconds() const {
    return static_cast<double>(document()->advanced()->idleSeconds());
}

double SettingsAdvanced::officiallyIdleSeconds() const {
    // Converted before doubling, so a large stored value cannot overflow the integer: 120 gives
    // 240.0.
    return static_cast<double>(document()->advanced()->idleSeconds()) * 2.0;
}

QString SettingsAdvanced::idleDetectorDescription() const {
    return Advanced::idleDetectorDescription(document()->advanced()->idleDetector());
}

}  // namespace lumivex
