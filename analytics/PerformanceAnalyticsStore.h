#pragma once

#include "analytics/AnalyticsPerformanceDay.h"
#include "platform/DiagnosticSource.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/UuidSource.h"

#include <QMap>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

namespace lumivex {

// The program's own daily CPU time and disk writes, kept in "queue.json" until a weekly report has
// carried them. Its operations run one at a time on its own serial queue; their completions come
// back on the main queue. The consent generation is the only guard against work of an older
// consent state.
class PerformanceAnalyticsStore : public std::enable_shared_from_this<PerformanceAnalyticsStore> {
public:
    struct Services {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<MainQueue> mainQueue;
        std::shared_ptr<SerialQueue> queue;
        // "<data home>/Zarvo/Lumivex/PerformanceAnalytics"
        QString directory;
    };
    static constexpr int entryLimit = 256;
    static constexpr double ageLimit = 45 * 86400.0;

    explicit PerformanceAnalyticsStore(Services services);

    void setEnabled(bool enabled, qint64 generation, Work done = {});
    void recordDays(std::vector<AnalyticsPerformanceDay> days, qint64 generation, Work done = {});
    // The records not yet delivered, earliest start first.
    void pendingDays(std::function<void(std::vector<AnalyticsPerformanceDay>)> completion);
    // Flags the records with these ids; the completion gets the save's error, if any.
    void markDelivered(QSet<QString> ids, std::function<void(std::optional<QString> error)> completion);

    // sha256 of "start|end|edition|version|build|os|architecture|cpu-or-disk", dates as seconds
    // since 1970 in their shortest round-trip form.
    static QString storageKey(const AnalyticsPerformanceDay& day);
    // At most one CPU and one disk record from a report.
    static std::vector<AnalyticsPerformanceDay> performanceDays(const MetricReport& report, const QString& edition,
                                                                UuidSource& uuids);

private:
    struct Entry {
        AnalyticsPerformanceDay report;
        bool delivered = false;
    };
    // Runs on the store's queue.
    void loadIfNeeded();
    void prune();
    std::optional<QString> save();
    void finish(Work done);

    Services services_;
    QMap<QString, Entry> entries_;
    bool loaded_ = false;
    bool enabled_ = false;
    qint64 generation_ = 0;
};

}  // namespace lumivex
