#pragma once

#include "app/SchedulerControl.h"
#include "model/break/BreakManagerBridge.h"
#include "model/settings/SettingsManagerBridge.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"

#include <memory>

namespace lumivex {

// Stands in for the break scheduler until it is wired into the program: loads and saves the
// settings and breaks through their stores and keeps the pause, postpone and reset commands'
// effect on the run states, but never starts a break and keeps no timer. Says so in the log.
class StoreBackedScheduler final : public SchedulerControl {
public:
    StoreBackedScheduler(std::shared_ptr<SettingsManagerBridge> settingsStore,
                         std::shared_ptr<BreakManagerBridge> breakStore, std::shared_ptr<Clock> clock,
                         std::shared_ptr<NotificationCenter> center);

    void prepare() override;
    void setupEventMonitors() override {}
    std::shared_ptr<SettingsBridge> settings() const override { return settings_; }

    Breaks breaks() const override;
    BreakRef nextBreak() const override;
    BreakRef currentBreak() const override { return nullptr; }
    BreakRef currentOrNextBreak() const override { return nextBreak(); }
    BreakRef breakWithIdentifier(const QString& identifier) const override;

    void startBreak(const BreakRef& breakItem, bool isManual) override;
    void stopBreakWithDefer(qint64 choice) override;
    void deferBreak(const BreakRef& breakItem, qint64 withDefer) override;
    void postponeBreak(const BreakRef& breakItem, qint64 forMinutes) override;
    void postponeAllBreaksForMinutes(qint64 minutes) override;
    void pauseBreak(const BreakRef& breakItem, qint64 forSeconds) override;
    void pauseAllBreaksForSeconds(qint64 seconds) override;
    void resetBreak(const BreakRef& breakItem, const QString& reason) override;
    void resetAllDueDates() override;
    void reloadCalendarSchedules() override {}
    void addBreak(const BreakRef& breakItem) override;
    void deleteBreak(const BreakRef& breakItem) override;
    void saveSettings() override;
    void saveBreak(const BreakRef& breakItem) override;
    bool isSoundPlaying() const override { return false; }
    void stopAllSound() override {}
    std::optional<QUrl> scriptsDirectoryURL() const override;

private:
    void notAvailable(const QString& what) const;
    void setPause(const BreakRef& breakItem, qint64 seconds);

    std::shared_ptr<SettingsManagerBridge> settingsStore_;
    std::shared_ptr<BreakManagerBridge> breakStore_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<NotificationCenter> center_;
    std::shared_ptr<SettingsBridge> settings_;
};

}  // namespace lumivex
