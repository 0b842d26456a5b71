#pragma once

#include "platform/ContinuousDeadline.h"
#include "analytics/DiagnosticQueue.h"
#include "analytics/PerformanceAnalyticsStore.h"
#include "platform/Clock.h"
#include "platform/DiagnosticSource.h"
#include "platform/TimerFactory.h"
#include "platform/UserDefaults.h"
#include "platform/UuidSource.h"
#include "platform/Workspace.h"

#include <functional>
#include <memory>

namespace lumivex {

inline const QString diagnosticsConsentEnabledKey = QStringLiteral("DiagnosticsConsentEnabled");
inline const QString diagnosticsConsentSinceKey = QStringLiteral("DiagnosticsConsentSince");

// Follows the consent to share analytics: while it is given, diagnostic reports of this program are
// queued and uploaded (at once, after each new report, and every six hours), and daily metric
// reports go to the performance store. Each sync starts a new consent generation; work of an older
// one does nothing. Main thread only.
class DiagnosticsManager : public std::enable_shared_from_this<DiagnosticsManager> {
public:
    static constexpr double uploadInterval = 21600.0;

    struct Services {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<TimerFactory> timers;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<UuidSource> uuids;
        std::function<bool()> shareAnalytics;
        QString edition;
        std::shared_ptr<DiagnosticSource> source;
        std::shared_ptr<DiagnosticQueue> queue;
        std::shared_ptr<PerformanceAnalyticsStore> performance;
        // Its wake from sleep ends a wait that has run out meanwhile.
        std::shared_ptr<Workspace> workspace;
    };

    explicit DiagnosticsManager(Services services);

    void syncConsent();
    // Looks at the upload deadline now (after a wake).
    void checkDeadline();
    qint64 generation() const { return generation_; }

private:
    void subscribe(bool enabled, qint64 generation, double since);
    void uploadNow(qint64 generation);
    bool current(qint64 generation) const;

    Services services_;
    qint64 generation_ = 0;
    ContinuousDeadline nextUpload_;
    Subscription wakeSubscription_;
};

}  // namespace lumivex
