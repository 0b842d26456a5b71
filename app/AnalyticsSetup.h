#pragma once

#include "analytics/AnalyticsManager.h"
#include "analytics/DiagnosticsManager.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <memory>

namespace lumivex {

class StatisticsManager;

// The analytics of the program: the weekly report, survey answers and message counters, the
// performance store, and the statistics code of each break (installed into the break model).
struct AnalyticsSubsystem {
    std::shared_ptr<WeeklyReportBuilder> builder;
    std::shared_ptr<PerformanceAnalyticsStore> performance;
    std::shared_ptr<DiagnosticsManager> diagnostics;
    std::shared_ptr<AnalyticsManager> manager;
};

// Also installs the crash handler, whose marker the next start reports (with consent).
AnalyticsSubsystem makeAnalytics(const std::shared_ptr<Clock>& clock, const std::shared_ptr<MainQueue>& queue,
                                 const std::shared_ptr<StatisticsManager>& statistics, const QString& groupFolder);

}  // namespace lumivex
