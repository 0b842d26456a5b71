// The testing build of the program, whose maker's site is a loopback server, run three times on a
// throw-away desktop (tests/e2e-env.sh): sharing off, sharing on, and once more after a crash.
#include "analytics/WeeklyReportBuilder.h"
#include "platform/UserDefaults.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/HttpsTestServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>

using namespace lumivex;
using lumivex::testkit::runEventLoopUntil;

namespace {

// The maker's site as the program expects it: it takes every report and acknowledges each
// diagnostic by its identifier; the usage ping's answer is ignored anyway.
struct LoopbackMakerSite {
    HttpsTestServer server;

    LoopbackMakerSite() {
        server.answer("/analytics/", {200, R"({"accepted":true})", {}, false});
        server.respond("/diagnostics/", [](const QByteArray& body) {
            const QString reportID = QJsonDocument::fromJson(body).object().value("reportID").toString();
            const QJsonObject answer{{"accepted", true}, {"reportID", reportID}};
            return HttpsTestServer::Answer{200, QJsonDocument(answer).toJson(QJsonDocument::Compact), {}, false};
        });
    }
    QList<QByteArray> bodiesTo(const QString& path) const { return server.bodiesTo(path); }
    int pings() const {
        int count = 0;
        for (const QString& request : server.requests) count += request.startsWith("/versions.php?") ? 1 : 0;
        return count;
    }
    QString requests() const { return server.requests.join(", "); }
};

// One run of the program, its output kept for the failure message.
class ProgramRun {
public:
    ProgramRun(const QString& program, int makerPort) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LUMIVEX_TEST_MAKER_PORT", QString::number(makerPort));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, {});
        process_.waitForStarted(30000);
    }
    ~ProgramRun() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(30000);
        }
    }
    // Stops the program with a signal and waits for it to end.
    bool stop(int signal) {
        ::kill(pid_t(process_.processId()), signal);
        return runEventLoopUntil([this] { return process_.state() == QProcess::NotRunning; }, 60000);
    }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
    std::string output() {
        output_ += process_.readAll();
        return output_.right(4000).toStdString();
    }

private:
    QProcess process_;
    QByteArray output_;
};

QString e2eGroupFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/com.zarvo.lumivex";
}

void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyFolder(entry.filePath(), to + "/" + entry.fileName());
        else
            QFile::copy(entry.filePath(), to + "/" + entry.fileName());
    }
}

void setSharing(bool share) {
    QFile file(e2eGroupFolder() + "/Library/Settings.lumivexsettings");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonObject advanced = settings.value("advanced").toObject();
    advanced.insert("shareAnalytics", share);
    settings.insert("advanced", advanced);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(settings).toJson());
}

}  // namespace

TEST(AnalyticsEndToEnd, ReportsReachTheMakerOnlyWhileTheUserShares) {
    const QString program = qEnvironmentVariable("LUMIVEX_TESTING_PROGRAM");
    if (program.isEmpty() || !qEnvironmentVariableIsSet("E2E_ENV_DIR")) GTEST_SKIP() << "runs inside tests/e2e-env.sh";
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    LoopbackMakerSite maker;
    copyFolder(QStringLiteral(LUMIVEX_ANALYTICS_E2E_HOME), e2eGroupFolder());
    {
        // Installed eight days ago: a weekly report is due.
        UserDefaults defaults(UserDefaults::pathForDomain("com.zarvo.lumivex"));
        defaults.setDate(Date::fromQDateTime(QDateTime::currentDateTimeUtc()).addingTimeInterval(-8 * 86400.0), statsInstallDateKey);
    }

    // Sharing off: the usage ping, which goes whatever the setting, shows the server is reached;
    // nothing else may come.
    {
        ProgramRun run(program, maker.server.port());
        ASSERT_TRUE(runEventLoopUntil([&] { return maker.pings() == 1; }, 90000)) << maker.requests().toStdString() << run.output();
        testkit::runEventLoopFor(5000);
        ASSERT_TRUE(run.stop(SIGTERM)) << run.output();
        EXPECT_TRUE(maker.bodiesTo("/analytics/").isEmpty()) << maker.requests().toStdString();
        EXPECT_TRUE(maker.bodiesTo("/diagnostics/").isEmpty()) << maker.requests().toStdString();
        UserDefaults defaults(UserDefaults::pathForDomain("com.zarvo.lumivex"));
        EXPECT_TRUE(defaults.objectForKey("DiagnosticsConsentEnabled").isValid()) << "the consent was looked at";
        EXPECT_FALSE(defaults.boolForKey("DiagnosticsConsentEnabled"));
    }

    // Sharing on: the weekly report goes at start; then the program crashes.
    setSharing(true);
    const QString marker = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Zarvo/Lumivex/crash.marker";
    {
        ProgramRun run(program, maker.server.port());
        ASSERT_TRUE(runEventLoopUntil([&] { return !maker.bodiesTo("/analytics/").isEmpty(); }, 90000))
            << maker.requests().toStdString() << run.output();
        const QByteArray report = maker.bodiesTo("/analytics/").first();
        EXPECT_TRUE(report.contains(R"("kind":"weekly")")) << report.constData();
        testkit::runEventLoopFor(1000);
        ASSERT_TRUE(run.stop(SIGABRT)) << run.output();
        EXPECT_EQ(run.exitStatus(), QProcess::CrashExit);
        ASSERT_TRUE(QFileInfo::exists(marker)) << run.output();
    }

    // The next start queues the crash and sends it; the report of this week went already.
    {
        ProgramRun run(program, maker.server.port());
        ASSERT_TRUE(runEventLoopUntil([&] { return !maker.bodiesTo("/diagnostics/").isEmpty(); }, 90000))
            << maker.requests().toStdString() << run.output();
        const QJsonObject diagnostic = QJsonDocument::fromJson(maker.bodiesTo("/diagnostics/").first()).object();
        EXPECT_EQ(diagnostic.value("kind").toString(), "crash");
        EXPECT_EQ(diagnostic.value("product").toString(), "lumivex");
        EXPECT_EQ(diagnostic.value("measurements").toObject().value("signal").toInt(), SIGABRT);
        ASSERT_TRUE(run.stop(SIGTERM)) << run.output();
        EXPECT_FALSE(QFileInfo::exists(marker));
        EXPECT_EQ(maker.bodiesTo("/analytics/").size(), 1) << maker.requests().toStdString();
    }
}
