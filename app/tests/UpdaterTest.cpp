/*
 * Tests the update check from its settings to its result: a delegate is built from a defaults file
 * and made-up bundle info, and its level, feed address, timing and answers are read back. Tests
 * that need no network stop at the delegate or hand feed text straight to the parser. The network
 * tests run a real check against an HTTPS server in the same process, so client and server both
 * advance only while the test runs the event loop. A presenter that stores the result takes the
 * place of a window there, and must be set before the check starts.
 */
#include "app/UpdaterDelegate.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

// The icon key is left out when no icon is given, so such a bundle has no icon entry at all rather
// than an empty one. The short version stays 1.0.0 whatever build is passed, which is why a feed
// offering 1.1.0 counts as newer.
BundleInfo build(const QString& version, const QString& iconFile = {}) {
    QJsonObject info{{"CFBundleVersion", version}, {"CFBundleShortVersionString", "1.0.0"}, {"CFBundleName", "Lumivex"}};
    if (!iconFile.isEmpty()) info.insert("CFBundleIconFile", iconFile);
    return BundleInfo(info);
}

class UpdaterDelegateTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after the directory because its path comes from it; members are initialised in
    // order.
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(dir.filePath("defaults.json"));
};

TEST_F(UpdaterDelegateTest, LevelFollowsTheBuildUntilTheUserChooses) {
    struct Case {
        const char* version;
        const char* icon;
        std::optional<qint64> stored;
        quint64 level;
        const char* rel;
    };
    // A plain build such as 1000 takes the stored level, or 0 when none is stored. A build ending
    // in b overrides a stored 0 with 1, while 10000 and the beta icon give 1 with nothing stored.
    for (const Case& c : {Case{"1000", "", std::nullopt, 0, "gen"}, Case{"1000", "", 1, 1, "beta"},
                          Case{"1000", "AppIconBeta", std::nullopt, 1, "beta"}, Case{"1000b", "", 0, 1, "beta"},
                          Case{"10000", "", std::nullopt, 1, "beta"}, Case{"1000", "", 0, 0, "gen"}}) {
        SCOPED_TRACE(c.version);
        // The defaults outlive the pass, and the delegate of the previous case left its level in
        // them; without the removal a case with nothing stored would read that one.
        defaults->removeObjectForKey(ZarvoUpdaterDelegate::levelKey);
        if (c.stored) defaults->setInteger(*c.stored, ZarvoUpdaterDelegate::levelKey);
        ZarvoUpdaterDelegate delegate(defaults, build(c.version, c.icon), "https://example.test");
        EXPECT_EQ(delegate.level(), c.level);
        // The level in effect is also the stored one afterwards: for 1000b the stored 0 has become
        // 1.
        EXPECT_EQ(defaults->integerForKey(ZarvoUpdaterDelegate::levelKey), qint64(c.level));
        EXPECT_EQ(delegate.feedAddress(),
                  QStringLiteral("https://example.test/appcast/?prod=lumivex&ed=direct&from=%1&rel=%2")
                      .arg(c.version, c.rel));
    }
}

TEST_F(UpdaterDelegateTest, SecureDefaultsToYes) {
    ZarvoUpdaterDelegate delegate(defaults, build("1000"), "https://example.test");
    EXPECT_TRUE(delegate.secure());
    delegate.setSecure(false);
    EXPECT_FALSE(delegate.secure());
}

TEST_F(UpdaterDelegateTest, AutomaticChecksWaitForTheirIntervalFromTheFirstLaunch) {
    ZarvoUpdaterDelegate delegate(defaults, build("1000"), "https://example.test");
    delegate.updaterController().setPresenter([](const UpdateCheckResult&) {});
    EXPECT_TRUE(delegate.automaticallyChecksForUpdates());
    EXPECT_EQ(delegate.updateCheckInterval(), ZarvoUpdaterDelegate::defaultCheckInterval);
    delegate.setUpdateCheckInterval(3600);
    const Date start(800000000.0);
    EXPECT_FALSE(delegate.checkIfDue(start)) << "the first launch starts the interval";
    // The interval counts from the first call, not from a stored earlier check: at 3599 seconds it
    // is still one short, at 3600 it is due.
    EXPECT_FALSE(delegate.checkIfDue(start.addingTimeInterval(3599)));
    EXPECT_TRUE(delegate.checkIfDue(start.addingTimeInterval(3600)));
    // The event loop has not run since the check began, so it is still in progress here.
    EXPECT_TRUE(delegate.updaterController().isChecking());
    EXPECT_FALSE(delegate.checkIfDue(start.addingTimeInterval(3700)));
    delegate.setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(delegate.checkIfDue(start.addingTimeInterval(99999)));
}

// The usage ping reports the interval it read and leaves one of under an hour raised to a week.
TEST_F(UpdaterDelegateTest, TheUsagePingRaisesAnIntervalUnderAnHourToAWeek) {
    const struct {
        std::optional<double> stored;
        const char* band;  // from the interval as read
        double after;
    } cases[] = {
        {1800, "uf=0", 604800},  {3599, "uf=0", 604800},       {3600, "uf=0", 3600},
        {86400, "uf=0", 86400}, {2592000, "uf=2", 2592000}, {std::nullopt, "uf=1", 604800},
    };
    // An interval of 1800 is reported as uf=0 yet ends as 604800, the value with which the row
    // without a stored interval ends while reporting uf=1. The band must therefore be taken before
    // the interval is raised. 3599 and 3600 mark the edge: the first is raised, the second kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or(-1));
        defaults->removeObjectForKey(ZarvoUpdaterDelegate::checkIntervalKey);
        if (c.stored) defaults->setDouble(*c.stored, ZarvoUpdaterDelegate::checkIntervalKey);
        ZarvoUpdaterDelegate delegate(defaults, build("1000"), "https://example.test");
        ZarvoStatsController::Services services;
        services.defaults = defaults;
        services.updaterSettings = [&delegate] { return delegate.usagePingSettings(); };
        const ZarvoStatsController stats(services);
        // Building the query is what raises the stored interval, so it has to come before the two
        // checks of the value left behind.
        EXPECT_TRUE(stats.pingQuery().contains(QString("&um=3&%1&ul=0&").arg(c.band))) << stats.pingQuery().toStdString();
        EXPECT_EQ(delegate.updateCheckInterval(), c.after);
        EXPECT_EQ(delegate.usagePingSettings().checkInterval, c.after);
    }
}

TEST(UpdaterFeedTest, NewestReleaseIsTheHighestNewerVersion) {
    // Version parts compare as numbers: 1.10.0 beats 1.2.0, though as text it would sort lower.
    // The entry with an empty version must not be chosen.
    const QByteArray feed = R"({"releases": [
        {"version": "1.2.0", "build": "1200", "title": "Better", "notes": "Fixes", "downloadPage": "https://x.test/dl"},
        {"version": "1.10.0", "build": "1300", "notes": "Newest", "downloadPage": "http://x.test/plain"},
        {"version": "0.9", "notes": "Old"}, {"version": "", "notes": "No version"}]})";
    QString error;
    const auto release = Updater::newestRelease(feed, "1.0.0", &error);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, "1.10.0");
    EXPECT_FALSE(release->downloadPage.isValid());  // only https pages are offered
    // Finding nothing newer is not an error, so the message stays empty; a feed that is valid JSON
    // but an array instead of an object does set it.
    EXPECT_FALSE(Updater::newestRelease(feed, "1.10.0", &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(Updater::newestRelease("[1, 2]", "1.0.0", &error));
    EXPECT_FALSE(error.isEmpty());
}

// A loopback HTTPS server that answers every request with one body.
class FeedServer : public QObject {
public:
    // Read when a request is answered, so a test may set it after the server has started.
    QByteArray body;
    QStringList requests;
    bool start() {
        QFile certFile(QStringLiteral(LUMIVEX_TEST_DATA "/loopback-cert.pem"));
        QFile keyFile(QStringLiteral(LUMIVEX_TEST_DATA "/loopback-key.pem"));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) return false;
        certificate = QSslCertificate(&certFile, QSsl::Pem);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(certificate);
        config.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
        server.setSslConfiguration(config);
        connect(&server, &QSslServer::pendingConnectionAvailable, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (auto* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // Keeps just the request line, such as "GET /path HTTP/1.1", without the
                    // headers.
                    requests << QString::fromUtf8(request.left(request.indexOf('\r')));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->flush();
                    // Closes once the written data has gone out, matching the Connection: close
                    // header.
                    socket->disconnectFromHost();
                });
            }
        });
        // With no port given the system picks a free one, so address() is useful only after this
        // has succeeded.
        return server.listen(QHostAddress::LocalHost);
    }
    QString address(const QString& host = "127.0.0.1") const {
        return QStringLiteral("https://%1:%2").arg(host).arg(server.serverPort());
    }
    QSslCertificate certificate;
    QSslServer server;
};

class UpdaterNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed assertion here keeps the test body from running, so the bodies can
        // rely on a listening server.
        if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS back end";
        ASSERT_TRUE(server.start());
        server.body = R"({"releases": [{"version": "1.1.0", "title": "Lumivex 1.1", "notes": "New sounds",
                          "downloadPage": "https://lumivex.zarvo.com/download"}]})";
    }
    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(dir.filePath("defaults.json"));
    FeedServer server;
};

TEST_F(UpdaterNetworkTest, ReadsTheFeedOverHttpsAndOffersTheDownloadPage) {
    ZarvoUpdaterDelegate delegate(defaults, build("1000"), server.address());
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    // The test certificate is trusted for this controller alone; the process-wide default stays as
    // it was, which the next test relies on.
    trust.addCaCertificate(server.certificate);
    delegate.updaterController().setSslConfiguration(trust);
    std::optional<UpdateCheckResult> result;
    delegate.updaterController().setPresenter([&](const UpdateCheckResult& r) { result = r; });
    delegate.updaterController().checkForUpdates(true);
    ASSERT_TRUE(runEventLoopUntil([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(result->outcome, UpdateCheckResult::Outcome::updateAvailable) << result->error.toStdString();
    EXPECT_EQ(result->release->version, "1.1.0");
    EXPECT_EQ(result->release->downloadPage, QUrl("https://lumivex.zarvo.com/download"));
    // The query carries build 1000 and, as nothing is stored, the level 0 name gen.
    EXPECT_EQ(server.requests, QStringList{"GET /appcast/?prod=lumivex&ed=direct&from=1000&rel=gen HTTP/1.1"});
}

// The server and feed are those of the test before, but the certificate is not added to the
// trusted ones, so the TLS handshake fails and the newer release is not offered.
TEST_F(UpdaterNetworkTest, AnUntrustedCertificateFailsTheCheck) {
    ZarvoUpdaterDelegate delegate(defaults, build("1000"), server.address());
    std::optional<UpdateCheckResult> result;
    delegate.updaterController().setPresenter([&](const UpdateCheckResult& r) { result = r; });
    delegate.updaterController().checkForUpdates(false);
    ASSERT_TRUE(runEventLoopUntil([&] { return result.has_value(); }, 10000));
    EXPECT_EQ(result->outcome, UpdateCheckResult::Outcome::failed);
}

TEST_F(UpdaterNetworkTest, PlainHttpIsRefusedWhateverTheSecurePreferenceSays) {
    defaults->setBool(false, ZarvoUpdaterDelegate::secureKey);
    ZarvoUpdaterDelegate delegate(defaults, build("1000"), server.address().replace("https:", "http:"));
    LogCapture log;
    std::optional<UpdateCheckResult> result;
    delegate.updaterController().setPresenter([&](const UpdateCheckResult& r) { result = r; });
    delegate.updaterController().checkForUpdates(true);
    // No event loop runs before this: the refusal reaches the presenter within checkForUpdates
    // itself, without waiting for a network reply.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, UpdateCheckResult::Outcome::failed);
    EXPECT_TRUE(log.contains("Update check refused: the feed address is not an https address"));
    EXPECT_TRUE(server.requests.isEmpty());
}

}  // namespace
}  // namespace lumivex::testkit
