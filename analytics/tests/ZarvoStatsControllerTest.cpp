/*
 * Checks how launches and usage days are counted and when the usage ping goes out, with real HTTPS
 * requests to a loopback server and time moved by hand. The counts and dates live in the defaults,
 * so several controllers made from one rig act as successive launches of one installation. The
 * query is checked both as the server receives it and directly through pingQuery.
 */
#include "analytics/ZarvoStatsController.h"
#include "analytics/tests/AnalyticsFixture.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/HttpsTestServer.h"
#include "platform/testing/ManualTimerFactory.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lumivex;
using lumivex::testkit::AnalyticsFixture;
using lumivex::testkit::runEventLoopUntil;

namespace {

struct PingRig : AnalyticsFixture {
    HttpsTestServer server;
    ZarvoStatsController::UpdaterSettings updater;
    // Uses the queue of the fixture, a base class that is already built at this point, so
    // advancing that queue drives the timers.
    std::shared_ptr<testkit::ManualTimerFactory> timers = std::make_shared<testkit::ManualTimerFactory>(queue);

    std::shared_ptr<ZarvoStatsController> make() {
        ZarvoStatsController::Services s;
        s.clock = clock();
        s.timers = timers;
        s.defaults = defaults;
        s.uuids = uuids;
        HttpsClient::Options options;
        // The loopback server's certificate is passed as an extra authority, so the client can
        // verify the connection to it.
        options.extraCaCertificates = {HttpsTestServer::certificate()};
        s.client = std::make_shared<HttpsClient>(options);
        s.site.host = QStringLiteral("127.0.0.1");
        s.site.port = server.port();
        s.version = "1.2";
        s.build = "120";
        s.language = QString::fromUtf8("fr-Ç");
        s.system = SystemIdentity::fromUname("6.1.0-18-amd64", "aarch64");
        // Reads the rig's settings at the time of the call. It holds a pointer to the rig, so the
        // rig must outlive the controllers it makes.
        s.updaterSettings = [this] { return updater; };
        s.productSpecificStats = [] { return QStringLiteral("1-Bd300f3600aAiPr0rYs0p5p10sYtcustom.a2.pNeY-S"); };
        return std::make_shared<ZarvoStatsController>(s);
    }
    // Waits for exactly this many requests, so one ping too many is a failure as well.
    bool sent(int count) { return runEventLoopUntil([&] { return server.requests.size() == count; }); }
};

}  // namespace

TEST(ZarvoStatsController, FirstLaunchCountsAndPings) {
    PingRig rig;
    auto controller = rig.make();
    controller->prepare();
    ASSERT_TRUE(rig.sent(1));
    EXPECT_EQ(rig.server.requests[0],
              "/versions.php?p=4&pe=0&z=en&zu=fr-C&ux=3&um=3&uf=1&ul=0&r=120&x=6.1.0&c=arm64"
              "&a=1-Bd300f3600aAiPr0rYs0p5p10sYtcustom.a2.pNeY-S");
    EXPECT_EQ(rig.defaults->integerForKey("ZarvoStatsLaunches"), 1);
    EXPECT_EQ(rig.defaults->integerForKey("ZarvoStatsUsageDays"), 1);
    EXPECT_EQ(rig.defaults->dateForKey("ZarvoStatsInstallDate"), rig.clock()->now());
    EXPECT_EQ(rig.defaults->stringForKey("ZarvoStatsInstallRelease"), "120");
    // The server can see the request before the controller has stored the date. The next launch
    // needs that date to know that no ping is due, so the test waits for it.
    ASSERT_TRUE(runEventLoopUntil([&] { return rig.defaults->dateForKey("ZarvoStatsLastSentDate").has_value(); }));

    // Later the same day: no ping at launch; a usage day a day later; the weekly timer pings.
    rig.clock()->advance(3600);
    auto second = rig.make();
    second->prepare();
    EXPECT_EQ(rig.defaults->integerForKey("ZarvoStatsLaunches"), 2);
    EXPECT_EQ(rig.defaults->integerForKey("ZarvoStatsUsageDays"), 1);
    // Section 4 is the fifth parameter, after p, pe, z and zu. It was 3 on the first launch and is
    // 2 from the second one on.
    EXPECT_EQ(second->pingQuery().section('&', 4, 4), "ux=2");
    // From here on only the second controller can answer the timers that the queue fires.
    controller.reset();
    rig.queue->advance(ZarvoStatsController::usageInterval * 2);
    EXPECT_EQ(rig.defaults->integerForKey("ZarvoStatsUsageDays"), 2);
    rig.queue->advance(ZarvoStatsController::pingInterval);
    ASSERT_TRUE(rig.sent(2));

    // A launch eight days after the last ping sends one.
    rig.clock()->advance(8 * 86400.0);
    auto third = rig.make();
    third->prepare();
    ASSERT_TRUE(rig.sent(3));
}

// Automatic checks give um=3, others um=2. For the interval, up to one day gives uf=0, a week
// gives 1 and 30 days give 2; 2000000 seconds, about 23 days, is still 1.
TEST(ZarvoStatsController, UpdateSettingsBands) {
    const struct {
        bool automatic;
        double interval;
        const char* mode;
        const char* band;
    } cases[] = {
        {true, 1800, "3", "0"}, {true, 86400, "3", "0"}, {true, 604800, "3", "1"},
        {true, 2000000, "3", "1"}, {true, 2592000, "3", "2"}, {false, 604800, "2", "1"},
    };
    for (const auto& c : cases) {
        PingRig rig;
        rig.updater = {c.automatic, c.interval, 1};
        const QStringList query = rig.make()->pingQuery().split('&');
        EXPECT_EQ(query[5], QString("um=") + c.mode) << c.interval;
        EXPECT_EQ(query[6], QString("uf=") + c.band) << c.interval;
        EXPECT_EQ(query[7], "ul=1");
    }
}

// The counts stay at the largest number once there, never wrapping to a negative one that the ping
// would send as a first launch; a count below zero is read as none.
TEST(ZarvoStatsController, CountsStopAtTheLargestNumber) {
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    const struct {
        // Stored as a variant because a count may also be read from a double or a text; 1e308 and
        // the twenty-digit text are both beyond the range and are read as the largest number.
        QVariant stored;
        qint64 launchesAfterThree;
        qint64 usageDays;
    } cases[] = {
        {QVariant(largest), largest, largest},
        {QVariant(largest - 1), largest, largest},
        {QVariant(1e308), largest, largest},
        {QVariant(QStringLiteral("99999999999999999999")), largest, largest},
        {QVariant(qint64(-5)), 3, 1},
        {QVariant(qint64(1)), 4, 2},
    };
    for (const auto& c : cases) {
        const std::string what = c.stored.toString().toStdString();
        PingRig rig;
        rig.defaults->setObject(c.stored, "ZarvoStatsLaunches");
        rig.defaults->setObject(c.stored, "ZarvoStatsUsageDays");
        // The last usage day is three days back, so the first launch adds one day and the other
        // two, on the same day, add none: a stored 1 becomes 2 days but 4 launches.
        rig.defaults->setDate(rig.clock()->now().addingTimeInterval(-3 * 86400.0), "ZarvoStatsUsageDate");
        // A ping sent just now means that none is due at these launches.
        rig.defaults->setDate(rig.clock()->now(), "ZarvoStatsLastSentDate");
        // Three launches on one day, as a user's would be.
        for (int launch = 0; launch < 3; ++launch) rig.make()->prepare();
        EXPECT_EQ(rig.defaults->integerForKey("ZarvoStatsLaunches"), c.launchesAfterThree) << what;
        EXPECT_EQ(rig.defaults->integerForKey("ZarvoStatsUsageDays"), c.usageDays) << what;
        EXPECT_EQ(rig.make()->pingQuery().section('&', 4, 4), "ux=2") << what;
    }
}
