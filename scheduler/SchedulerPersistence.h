#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lumivex {

class Break;
class Scheduler;

// When the scheduler writes breaks and settings. A save request is written on a later turn of the
// main queue, and only for a break still in the list. While the user is idle the idle processing
// changes breaks every second: then a request only marks a pending save, written at most once per
// 60 seconds of uptime, at once when the user is back, before the machine sleeps and at the end.
class SchedulerPersistence {
public:
    explicit SchedulerPersistence(Scheduler& scheduler) : scheduler_(scheduler) {}

    void saveBreak(const std::shared_ptr<Break>& breakModel);
    void handleSaveBreakRequest(const QString& description, const std::shared_ptr<Break>& breakModel, bool deferred);
    void flushNaturalBreakSave(bool force);
    void writeAllBreaks();
    void saveAllBreaks();
    void saveSettings();
    void runOnMainActor(const std::function<void()>& work);

    bool deferNaturalBreakSaves() const { return deferNaturalBreakSaves_; }
    void setDeferNaturalBreakSaves(bool defer) { deferNaturalBreakSaves_ = defer; }
    bool hasPendingNaturalBreakSave() const { return hasPendingNaturalBreakSave_; }
    void setHasPendingNaturalBreakSave(bool pending) { hasPendingNaturalBreakSave_ = pending; }
    double nextNaturalBreakSaveUptime() const { return nextNaturalBreakSaveUptime_; }

private:
    Scheduler& scheduler_;
    bool deferNaturalBreakSaves_ = false;
    bool hasPendingNaturalBreakSave_ = false;
    double nextNaturalBreakSaveUptime_ = 0;
};

}  // namespace lumivex
