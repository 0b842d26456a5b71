#pragma once

#include "app/SchedulerControl.h"

#include <memory>

namespace lumivex {

class Scheduler;

// The shell's view of the break scheduler, over the scheduler itself. The program makes it only
// once it holds the single-instance lock, so preparing it may read and write the files.
class SchedulerControlAdapter final : public SchedulerControl {
public:
    SchedulerControlAdapter(std::shared_ptr<Scheduler> scheduler, bool holdsInstanceLock);

    const std::shared_ptr<Scheduler>& scheduler() const { return scheduler_; }

    void prepare() override;
    void setupEventMonitors() override;
    std::shared_ptr<SettingsBridge> settings() const override;

    Breaks breaks() const override;
    BreakRef nextBreak() const override;
    BreakRef currentBreak() const override;
    BreakRef currentOrNextBreak() const override;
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
    void reloadCalendarSchedules() override;
    void addBreak(const BreakRef& breakItem) override;
    void deleteBreak(const BreakRef& breakItem) override;
    void saveSettings() override;
    void saveBreak(const BreakRef& breakItem) override;
    bool isSoundPlaying() const override;
    void stopAllSound() override;
    std::optional<QUrl> scriptsDirectoryURL() const override;

    bool isReady() const override;
    bool isEvaluatingRules() const override;
    bool isReachingBreakWindow() const override;
    void requestStart(const BreakRef& breakItem, bool isManual, bool isPreview) override;
    void stopBreak(qint64 choice) override;
    void setDueDate(std::optional<Date> date, const BreakRef& breakItem) override;
    void withBoundary(const BreakRef& breakItem, const std::function<void()>& work) override;
    void runPass() override;
    QVariant labelImageForBreak(const BreakRef& breakItem) override;

private:
    std::shared_ptr<Scheduler> scheduler_;
    bool holdsInstanceLock_;
};

}  // namespace lumivex
