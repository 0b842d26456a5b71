/*
 * Checks when the analytics manager sends, what it sends and what it keeps after a refusal. Most
 * tests set the servers' answers, trigger an attempt by prepare or queueSurveyResponse, let the
 * real event loop run through settle, and then inspect the bodies received and the stored
 * defaults. Time is virtual and is moved by advance or sleep, while the HTTPS traffic is real, so
 * a test has to settle before it looks at results.
 */
#include "analytics/AnalyticsEncoder.h"
#include "analytics/AnalyticsManager.h"
#include "analytics/MessageCounters.h"
#include "analytics/SurveyQueue.h"
#include "analytics/tests/AnalyticsFixture.h"
#include "platform/WorkerQueue.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/FakeWorkspace.h"
#include "platform/testing/HttpsTestServer.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualTimerFactory.h"

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::AnalyticsFixture;
using lumivex::testkit::runEventLoopUntil;

namespace {

HttpsTestServer::Answer answerWith(int status, QByteArray body) { return {status, std::move(body), {}, false}; }

// The manager against two loopback servers: the maker's site and the local test server.
struct ManagerRig : AnalyticsFixture {
    HttpsTestServer maker;
    HttpsTestServer local;
    // Read by the manager through a callback, so a test can switch sharing midway without building
    // a new manager.
    bool share = true;
    int consentSyncs = 0;
    std::shared_ptr<testkit::ManualTimerFactory> timers = std::make_shared<testkit::ManualTimerFactory>(queue);
    std::shared_ptr<PerformanceAnalyticsStore> store;
    std::shared_ptr<AnalyticsManager> manager;
    std::shared_ptr<testkit::FakeWorkspace> workspace = std::make_shared<testkit::FakeWorkspace>();
    testkit::LogCapture log;

    ManagerRig() {
        // The store gets the system main queue and a worker of its own instead of the manual
        // queue, so tests wait for its answers with runEventLoopUntil rather than by advancing
        // time.
        store = std::make_shared<PerformanceAnalyticsStore>(PerformanceAnalyticsStore::Services{
            clock(), MainQueue::system(), std::make_shared<WorkerQueue>(QStringLiteral("perf-test")),
            root.path() + QStringLiteral("/data/Zarvo/Lumivex/PerformanceAnalytics")});
        AnalyticsManager::Services s;
        s.clock = clock();
        s.timers = timers;
        s.defaults = defaults;
        s.uuids = uuids;
        s.shareAnalytics = [this] { return share; };
        HttpsClient::Options options;
        // The loopback servers present a certificate of their own, which the client must be told
        // to accept before a TLS handshake can succeed.
        options.extraCaCertificates = {HttpsTestServer::certificate()};
        s.client = std::make_shared<HttpsClient>(options);
        // Both servers share the loopback address and differ by port, so the server that received
        // a body shows which destination the manager chose.
        s.site.host = QStringLiteral("127.0.0.1");
        s.site.port = maker.port();
        s.site.testHost = QStringLiteral("127.0.0.1");
        s.site.testPort = local.port();
        s.builder = builder();
        s.performance = store;
        s.syncConsent = [this] { ++consentSyncs; };
        s.workspace = workspace;
        manager = std::make_shared<AnalyticsManager>(s);
        // A week since installation: a report is due.
        defaults->setDate(clock()->now().addingTimeInterval(-8 * 86400.0), statsInstallDateKey);
        addBreak(QStringLiteral("A"));
    }

    // Generous: on a loaded machine a sanitizer build takes its time over the TLS handshakes.
    bool settle() { return runEventLoopUntil([this] { return !manager->isAttemptRunning(); }, 60000); }
    bool prepared() const { return defaults->dataForKey(preparedWeeklyKey).has_value(); }
    // Counts one event that appears in a weekly report under "tip", which lets tests tell whether
    // the counters were carried along.
    void count() { manager->recordMessageEvent(AnalyticsMessageEvent::of(AnalyticsMessageEvent::Kind::read), "tip", 1); }
};

}  // namespace

// Counting comes first so that the attempt started by queueSurveyResponse finds both a survey and
// counters. One attempt then delivers two bodies.
TEST(AnalyticsManager, SurveysGoFirstThenTheWeeklyReportIsTaken) {
    ManagerRig rig;
    rig.maker.answer("/analytics/", answerWith(200, R"({"accepted":true})"));
    rig.count();
    rig.manager->queueSurveyResponse("survey", 2, "yes", "Yes");
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.consentSyncs, 1);
    const QList<QByteArray> bodies = rig.maker.bodiesTo("/analytics/");
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_TRUE(bodies[0].contains(R"("kind":"survey")"));
    EXPECT_TRUE(bodies[1].contains(R"("kind":"weekly")"));
    EXPECT_TRUE(bodies[1].contains(R"("messages":[{"actions":{},)")) << bodies[1].constData();
    EXPECT_TRUE(rig.maker.heads[0].contains("Content-Type: application/json"));
    EXPECT_FALSE(rig.prepared());
    // Equality holds because the virtual clock stands still while the event loop runs.
    EXPECT_EQ(rig.defaults->dateForKey(lastWeeklyDateKey), rig.clock()->now());
    EXPECT_FALSE(rig.defaults->objectForKey(messageCountersKey).isValid());
    EXPECT_TRUE(loadPendingSurveys(*rig.defaults).empty());
}

TEST(AnalyticsManager, KeptReportIsPostedAgainUnchangedUntilTaken) {
    // Each row is a refusal that leaves the report stored. A 204 is a success status, but its
    // empty body cannot be read as an answer; the expected text stops before the apostrophe. A 200
    // with accepted false and no discarded flag keeps the report without a log line.
    const struct {
        int status;
        QByteArray body;
        const char* logLine;  // empty: nothing logged
    } refusals[] = {
        {500, R"({"error":"overloaded"})", "Unable to submit analytics: Analytics server returned HTTP 500 (overloaded)."},
        {500, "", "Unable to submit analytics: Analytics server returned HTTP 500."},
        {204, "", "Unable to submit analytics: The data couldn"},
        {200, R"({"accepted":false})", ""},
    };
    for (const auto& refusal : refusals) {
        // A new rig per row keeps one row's stored report, log and request count from reaching the
        // next.
        ManagerRig rig;
        rig.maker.answer("/analytics/", answerWith(refusal.status, refusal.body));
        rig.count();
        rig.manager->prepare();
        ASSERT_TRUE(rig.settle());
        ASSERT_TRUE(rig.prepared());
        EXPECT_FALSE(rig.defaults->objectForKey(messageCountersKey).isValid()) << "the counters went with the report";
        if (*refusal.logLine)
            EXPECT_TRUE(rig.log.contains(refusal.logLine)) << rig.log.lines().join("\n").toStdString();
        else
            EXPECT_FALSE(rig.log.contains("Unable to submit analytics"));
        const QByteArray first = *rig.defaults->dataForKey(preparedWeeklyKey);

        // Six hours later the very same bytes go again, and this time the server drops them: taken.
        rig.maker.answer("/analytics/", answerWith(200, R"({"accepted":false,"discarded":true})"));
        // Two minutes short of the interval no second request may appear; the next 120 seconds
        // complete the wait.
        rig.queue->advance(AnalyticsManager::attemptInterval - 120);
        EXPECT_EQ(rig.maker.requests.size(), 1);
        rig.queue->advance(120);
        ASSERT_TRUE(rig.settle());
        const QList<QByteArray> bodies = rig.maker.bodiesTo("/analytics/");
        ASSERT_EQ(bodies.size(), 2);
        EXPECT_EQ(bodies[0], first);
        EXPECT_EQ(bodies[1], first);
        EXPECT_FALSE(rig.prepared());
        EXPECT_TRUE(rig.defaults->dateForKey(lastWeeklyDateKey).has_value());
    }
}

TEST(AnalyticsManager, TheNextAttemptWaitsSixHoursAsleepOrAwake) {
    ManagerRig rig;
    rig.maker.answer("/analytics/", answerWith(500, ""));
    rig.manager->prepare();
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.maker.requests.size(), 1);
    // One wait for the whole six hours: nothing wakes the program in between.
    EXPECT_EQ(rig.timers->activeTimerCount(), 1);
    EXPECT_NEAR(rig.queue->nextDelay().value_or(0), AnalyticsManager::attemptInterval, 1e-6);

    // Five of them asleep: the wake does not start an attempt early, and the rest of the wait is an hour.
    rig.queue->advance(1800);
    // Of the 21600 seconds of waiting, 1800 have passed awake and 18000 pass here, which leaves
    // 1800.
    rig.clock()->sleep(5 * 3600.0);
    rig.workspace->send(Workspace::EventKind::didWake);
    EXPECT_FALSE(rig.manager->isAttemptRunning());
    // Covers all but one of the seconds left, so the request must come on the last one and not
    // before.
    rig.queue->advance(1799);
    EXPECT_EQ(rig.maker.requests.size(), 1);
    rig.queue->advance(1);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.maker.requests.size(), 2);

    // Asleep past the deadline: the attempt starts on the wake.
    rig.clock()->sleep(7 * 3600.0);
    // Seven hours exceed the six-hour wait, so no advance of the queue is needed before this
    // attempt.
    rig.workspace->send(Workspace::EventKind::didWake);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.maker.requests.size(), 3);
}

TEST(AnalyticsManager, DeliveredPerformanceDaysAreMarked) {
    ManagerRig rig;
    rig.maker.answer("/analytics/", answerWith(200, R"({"accepted":true})"));
    AnalyticsPerformanceDay day;
    day.id = "P1";
    day.periodStart = rig.clock()->now().addingTimeInterval(-86400);
    day.periodEnd = rig.clock()->now();
    day.cpuSeconds = 3;
    rig.store->setEnabled(true, 1);
    rig.store->recordDays({day}, 1);
    rig.manager->prepare();
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.maker.bodies.size(), 1);
    EXPECT_TRUE(rig.maker.bodies[0].contains(R"("performance":[{"cpuSeconds":3,)"));
    bool answered = false;
    // Starts out holding the day, so the final check can pass only if the store really answered
    // with an empty list.
    std::vector<AnalyticsPerformanceDay> pending{day};
    rig.store->pendingDays([&](std::vector<AnalyticsPerformanceDay> days) {
        pending = days;
        answered = true;
    });
    ASSERT_TRUE(runEventLoopUntil([&] { return answered; }));
    EXPECT_TRUE(pending.empty());
}

TEST(AnalyticsManager, SharingOffSendsOnlySurveysAndDropsThePreparedReport) {
    ManagerRig rig;
    rig.maker.answer("/analytics/", answerWith(503, ""));
    rig.count();
    rig.manager->prepare();
    ASSERT_TRUE(rig.settle());
    ASSERT_TRUE(rig.prepared());
    rig.count();  // counted after the report was prepared

    rig.share = false;
    rig.manager->analyticsEnabledDidChange();
    EXPECT_FALSE(rig.prepared());
    EXPECT_FALSE(rig.defaults->objectForKey(messageCountersKey).isValid());
    // With sharing off a new event must leave no counters behind; clearing the old ones is not
    // enough.
    rig.count();
    EXPECT_FALSE(rig.defaults->objectForKey(messageCountersKey).isValid());

    rig.maker.answer("/analytics/", answerWith(200, R"({"accepted":true})"));
    rig.manager->queueSurveyResponse("survey", 1, "no", "No");
    ASSERT_TRUE(rig.settle());
    const QList<QByteArray> bodies = rig.maker.bodiesTo("/analytics/");
    // One is the refused weekly report from before, the other the survey answer; no weekly report
    // goes with it.
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_TRUE(bodies[1].contains(R"("kind":"survey")"));
    EXPECT_FALSE(rig.prepared());
}

TEST(AnalyticsManager, SurveyAnswersKeepTheirOrderAndTheirDestination) {
    ManagerRig rig;
    rig.share = false;
    rig.maker.answer("/analytics/", answerWith(200, R"({"accepted":true})"));
    rig.local.answer("/analytics/", answerWith(500, ""));
    // The mode in force when an answer is queued picks its server. Switching the mode off
    // afterwards does not redirect this answer.
    rig.defaults->setBool(true, "MessagesTestingMode");
    rig.manager->queueSurveyResponse("m", 1, "a", "testing");  // to the local server, which refuses
    ASSERT_TRUE(rig.settle());
    rig.defaults->setBool(false, "MessagesTestingMode");
    rig.manager->queueSurveyResponse("m", 1, "a", "second");
    ASSERT_TRUE(rig.settle());
    // Two tries of the same answer: one when it was queued, one when the second answer started a
    // new pass. The second answer waits behind it, since order is kept across destinations.
    EXPECT_EQ(rig.local.bodies.size(), 2);
    EXPECT_TRUE(rig.maker.bodies.isEmpty()) << "a pass stops at the first answer that does not go through";
    ASSERT_EQ(loadPendingSurveys(*rig.defaults).size(), 2u);

    // Once the local server accepts the first answer, a single call of prepare gets both
    // delivered, each to its own server.
    rig.local.answer("/analytics/", answerWith(200, R"({"accepted":true})"));
    rig.manager->prepare();
    ASSERT_TRUE(rig.settle());
    ASSERT_EQ(rig.maker.bodies.size(), 1);
    EXPECT_TRUE(rig.maker.bodies[0].contains(R"("value":"second")"));
    EXPECT_TRUE(loadPendingSurveys(*rig.defaults).empty());
}

TEST(AnalyticsManager, RestartWhileAnAttemptWaitsNeitherOverlapsNorLosesWork) {
    ManagerRig rig;
    rig.maker.answer("/analytics/", answerWith(200, R"({"accepted":true})"));
    rig.count();
    rig.manager->queueSurveyResponse("m", 1, "a", "first");
    // While the first answer is on its way: another answer and a restart.
    ASSERT_TRUE(rig.manager->isAttemptRunning());
    // The event loop has not run since the first answer was queued, so its request is still open
    // and the next two calls meet a running attempt.
    rig.manager->queueSurveyResponse("m", 1, "a", "second");
    rig.manager->prepare();
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.consentSyncs, 3);
    QStringList kinds;
    for (const QByteArray& body : rig.maker.bodies) {
        const QJsonObject object = parseAnalyticsJSON(body).toObject();
        // A weekly body has no survey object; Qt then yields an empty object and an empty string,
        // so its label is "weekly:" with nothing after the colon.
        kinds << object["kind"].toString() + ":" + object["survey"].toObject()["value"].toString();
    }
    // One weekly report, holding the counters; the second answer was neither lost nor sent twice.
    EXPECT_EQ(kinds, (QStringList{"survey:first", "weekly:", "survey:second"}));
    EXPECT_TRUE(rig.maker.bodies[1].contains(R"("id":"tip")"));
    EXPECT_TRUE(loadPendingSurveys(*rig.defaults).empty());
    EXPECT_FALSE(rig.prepared());
}

TEST(AnalyticsManager, TestingURL) {
    ManagerRig rig;
    // With sharing off no ordinary weekly report is due to go out, yet the test submissions are
    // expected to be sent regardless.
    rig.share = false;
    rig.local.answer("/analytics/", answerWith(200, R"({"accepted":false})"));
    const struct {
        const char* url;
        bool known;
    } cases[] = {
        {"lumivex://analytics/submit-test", true},
        {"lumivex://analytics/submit-test/", true},
        {"lumivex://analytics", false},
        {"lumivex://analytics/submit-test/more", false},
        {"lumivex://analytics/other", false},
    };
    // A known address starts a submission that finishes later. The forms with and without the
    // trailing slash both count, which makes the two bodies awaited below.
    for (const auto& c : cases) EXPECT_EQ(rig.manager->handleTestingURL(QUrl(c.url)), c.known) << c.url;
    EXPECT_TRUE(rig.log.contains("Unknown Analytics testing URL: lumivex://analytics/other"));
    ASSERT_TRUE(runEventLoopUntil([&] { return rig.log.contains("Submitted test analytics report to Local MAMP: discarded"); }));
    ASSERT_TRUE(runEventLoopUntil([&] { return rig.local.bodies.size() == 2; }));
    EXPECT_TRUE(rig.maker.bodies.isEmpty());
    // A test submission must not touch the real schedule: no report is kept and the last weekly
    // date stays unset.
    EXPECT_FALSE(rig.prepared());
    EXPECT_FALSE(rig.defaults->dateForKey(lastWeeklyDateKey).has_value());
}
