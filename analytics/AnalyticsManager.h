#pragma once

#include "analytics/AnalyticsConsent.h"
#include "analytics/AnalyticsRecords.h"
#include "analytics/AnalyticsServices.h"
#include "platform/ContinuousDeadline.h"
#include "analytics/MessageAnalytics.h"
#include "analytics/PerformanceAnalyticsStore.h"
#include "analytics/WeeklyReportBuilder.h"
#include "platform/Clock.h"
#include "platform/MakerSite.h"
#include "platform/TimerFactory.h"
#include "platform/UserDefaults.h"
#include "platform/UuidSource.h"
#include "platform/Workspace.h"
#include "platform/network/HttpsClient.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <variant>

namespace lumivex {

inline const QString preparedWeeklyKey = QStringLiteral("AnalyticsPreparedWeekly");

// Sends the opt-in weekly usage report and the survey answers the user gave. One attempt runs at
// start and then every six hours (continuous time, so sleep counts): first the queued answers,
// then, while the user shares analytics, the weekly report, which is kept in the user defaults,
// exactly as posted, until the server takes it. Main thread only.
class AnalyticsManager : public MessageAnalytics,
                         public AnalyticsService,
                         public AnalyticsConsent,
                         public std::enable_shared_from_this<AnalyticsManager> {
public:
    static constexpr double attemptInterval = 21600.0;
    static constexpr int requestTimeoutMilliseconds = 30'000;

    struct Services {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<TimerFactory> timers;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<UuidSource> uuids;
        // The user's consent (the share-analytics setting), read afresh each time.
        std::function<bool()> shareAnalytics;
        std::shared_ptr<HttpsClient> client;
        MakerSite site;
        std::shared_ptr<WeeklyReportBuilder> builder;
        std::shared_ptr<PerformanceAnalyticsStore> performance;
        // Starts a new consent generation of the diagnostics.
        std::function<void()> syncConsent;
        // Its wake from sleep ends a wait that has run out meanwhile.
        std::shared_ptr<Workspace> workspace;
    };

    // The outcome of one post: the server's answer, or the error's description.
    using PostResult = std::variant<AnalyticsResponse, QString>;

    explicit AnalyticsManager(Services services);
    ~AnalyticsManager() override;

    // AnalyticsService
    void prepare() override { restartAttemptTask(); }
    // AnalyticsConsent
    void analyticsEnabledDidChange() override;
    // MessageAnalytics
    void recordMessageEvent(const AnalyticsMessageEvent& event, const QString& identifier, qint64 revision) override;
    void queueSurveyResponse(const QString& messageID, qint64 messageRevision, const QString& actionID,
                             const QString& value) override;

    // Syncs the diagnostics consent and attempts at once; while an attempt runs, the next one starts
    // as soon as it has finished (two never overlap).
    void restartAttemptTask();
    // "lumivex://analytics/submit-test": posts a freshly built report to the local test server.
    bool handleTestingURL(const QUrl& url);
    // Looks at the waiting attempt's deadline now (after a wake).
    void checkDeadline();

    void postAnalytics(const QByteArray& body, const QUrl& url, std::function<void(PostResult)> completion);

    bool isAttemptRunning() const { return running_; }

private:
    void startAttempt();
    void attemptFinished();
    void submitPendingSurveys(std::function<void()> done);
    void attemptWeeklyReport(std::function<void()> done);
    void postPreparedReport(const QByteArray& body, std::function<void()> done);
    void submitTestReport();
    bool sharing() const { return services_.shareAnalytics && services_.shareAnalytics(); }
    QUrl analyticsURL(bool testServer) const;

    Services services_;
    bool running_ = false;
    bool restartRequested_ = false;
    ContinuousDeadline nextAttempt_;
    Subscription wakeSubscription_;
};

}  // namespace lumivex
