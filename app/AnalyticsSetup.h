#pragma once

#include "analytics/AnalyticsManager.h"
#include "analytics/DiagnosticsManager.h"
#include "analytics/ZarvoStatsController.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Workspace.h"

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

// The usage ping, made once the launch has completed (its query reads the application delegate).
std::shared_ptr<ZarvoStatsController> startUsageStatistics(const std::shared_ptr<Clock>& clock);

// Also installs the crash handler, whose marker the next start reports (with consent). The
// workspace's wake from sleep ends the six-hour waits that ran out while asleep.
AnalyticsSubsystem makeAnalytics(const std::shared_ptr<Clock>& clock, const std::shared_ptr<MainQueue>& queue,
                                 const std::shared_ptr<StatisticsManager>& statistics,
                                 const std::shared_ptr<Workspace>& workspace, const QString& groupFolder);

}  // namespace lumivex
