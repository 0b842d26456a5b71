#pragma once

#include "platform/Date.h"

#include <optional>

namespace lumivex {

// What the desktop is doing that decides whether a break may start and whether idle time counts
// as a natural break. Plain flags: the scheduler writes them from its workspace events, the rules
// read them. Main thread only.
class EnvironmentManager {
public:
    bool isScreensaver() const { return isScreensaver_; }
    void setIsScreensaver(bool on) { isScreensaver_ = on; }
    // The displays are asleep.
    bool isScreenOff() const { return isScreenOff_; }
    void setIsScreenOff(bool on) { isScreenOff_ = on; }
    // The system announced sleep and has not woken since.
    bool isAsleep() const { return isAsleep_; }
    void setIsAsleep(bool on) { isAsleep_ = on; }
    // When sleep was announced; kept across the wake so the idle measurement can count the time
    // asleep, then cleared by it.
    const std::optional<Date>& sleepDate() const { return sleepDate_; }
    // Do not disturb, as last reported by the observer.
    bool legacyFocused() const { return legacyFocused_; }
    void setLegacyFocused(bool on) { legacyFocused_ = on; }

    void noteScreenDidSleep() { isScreenOff_ = true; }
    void noteScreenDidWake() { isScreenOff_ = false; }
    void noteWillSleepAt(Date date) {
        isAsleep_ = true;
        sleepDate_ = date;
    }
    void noteDidWake() { isAsleep_ = false; }
    void clearSleepDate() { sleepDate_.reset(); }
    void updateLegacyFocused(bool on) { legacyFocused_ = on; }
    void updateScreensaverActive(bool on) { isScreensaver_ = on; }
    bool isFocused() const { return legacyFocused_; }

private:
    bool isScreensaver_ = false;
    bool isScreenOff_ = false;
    bool isAsleep_ = false;
    std::optional<Date> sleepDate_;
    bool legacyFocused_ = false;
};

}  // namespace lumivex
