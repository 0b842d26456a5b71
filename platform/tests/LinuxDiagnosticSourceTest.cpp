/*
 * Checks crash, hang and daily-figure reporting with real processes, a real event loop and files
 * in a temporary folder. The crash path needs two tests: one starts this same program again with a
 * marker path in an environment variable, the other runs in that child, installs the handler and
 * aborts, and the parent then turns the marker into a report. The hang and figures tests stay in
 * this process and collect reports in vectors through callbacks. They depend on real elapsed time,
 * so their sleeps and loop runs must keep their order and their proportion to the configured
 * limit.
 */
#include "platform/CrashMarker.h"
#include "platform/LinuxDiagnosticSource.h"
#include "platform/testing/EventLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lumivex;

namespace {

const char* const crashChildVariable = "LUMIVEX_CRASH_MARKER_CHILD";

}  // namespace

// Runs only inside the child process that the next test starts: it installs the handler and aborts.
TEST(CrashMarkerChild, Crash) {
    // The variable is both switch and argument. In an ordinary run of the suite it is unset, so
    // the test skips before the abort could end the whole program.
    const QByteArray marker = qgetenv(crashChildVariable);
    if (marker.isEmpty()) GTEST_SKIP() << "only in the crashing child";
    ASSERT_TRUE(CrashMarker::install(QString::fromLocal8Bit(marker)));
    std::abort();
}

TEST(CrashMarker, ACrashedChildLeavesAMarkerThatBecomesACrashReport) {
    QTemporaryDir folder;
    const QString marker = folder.path() + "/crash.marker";
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(crashChildVariable, marker);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CrashMarkerChild.Crash"});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A child that skipped, or whose install check failed, would exit normally, so this also
    // proves that the abort was reached.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(QFile::exists(marker));

    // The path starts with a slash, so its field 0 is empty: /work/build/bin gives /work. Taking a
    // folder that surely holds this program as the home makes the shortening to ~ testable
    // wherever the build lies.
    const QString home = QCoreApplication::applicationDirPath().section('/', 0, 1);  // the first folder of its path
    const auto report = CrashMarker::read(marker, home, {"1.0", "100", "6.1", "x86_64"});
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->kind, DiagnosticReport::Kind::crash);
    EXPECT_EQ(report->signal, SIGABRT);
    EXPECT_EQ(report->environment.platformArchitecture, "x86_64");
    ASSERT_EQ(report->callStackThreads.size(), 1u);
    const auto& frames = report->callStackThreads[0].rootFrames;
    ASSERT_FALSE(frames.empty());
    bool sawProgram = false;
    for (const auto& frame : frames) {
        if (!frame.binaryName) continue;
        EXPECT_FALSE(frame.binaryName->startsWith(home + "/")) << "the home folder is written as ~";
        // Only the file name is compared, because the front of the path has been rewritten by now.
        if (frame.binaryName->endsWith(QCoreApplication::applicationFilePath().section('/', -1))) {
            sawProgram = true;
            EXPECT_TRUE(frame.offsetIntoBinaryTextSegment.has_value());
            EXPECT_TRUE(frame.binaryUUID.has_value()) << "the linker gives our programs a build identifier";
        }
    }
    EXPECT_TRUE(sawProgram);
    // A marker that does not exist gives no report at all, not an empty one.
    EXPECT_FALSE(CrashMarker::read(folder.path() + "/none", home, {}).has_value());
}

TEST(LinuxDiagnosticSource, ABlockedMainLoopIsReportedAsAHang) {
    QTemporaryDir folder;
    LinuxDiagnosticSource source({folder.path(), {"1.0", "100", "6.1", "x86_64"}, QString(), 0.3});
    std::vector<DiagnosticReport> reports;
    source.start([&reports](const DiagnosticReport& report) { reports.push_back(report); }, {});
    // A loop that answers for as long as the 0.3 second limit must not count as hung.
    testkit::runEventLoopFor(300);
    EXPECT_TRUE(reports.empty());
    QThread::msleep(1200);  // the main loop does not answer
    // The loop has to run again before the report is looked for, and the callback appends to a
    // vector without a lock, so it must arrive on this thread.
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].kind, DiagnosticReport::Kind::hang);
    // The block lasts at least 1.2 seconds; asking for only 0.9 leaves room for a measurement that
    // begins late.
    EXPECT_GE(*reports[0].hangSeconds, 0.9);
    EXPECT_NEAR(reports[0].end.timeIntervalSince(reports[0].start), *reports[0].hangSeconds, 0.01);
    source.stop();
    // After stop() a block of twice the limit must go unnoticed. The loop run that follows gives a
    // late report the chance to show up.
    QThread::msleep(600);
    testkit::runEventLoopFor(200);
    EXPECT_EQ(reports.size(), 1u);
}

TEST(LinuxDiagnosticSource, WatchingForHangsWakesNothingWhileTheLoopRests) {
    QTemporaryDir folder;
    LinuxDiagnosticSource source({folder.path(), {"1.0", "100", "6.1", "x86_64"}, QString(), 0.3});
    std::vector<DiagnosticReport> reports;
    source.start([&reports](const DiagnosticReport& report) { reports.push_back(report); }, {});
    // Lets the wakes caused by starting settle before the counter is connected.
    testkit::runEventLoopFor(100);
    QObject counter;
    int waits = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &counter,
                     [&waits] { ++waits; });
    // Each wake of the loop ends in one more wait; a watchdog that pings the loop every 100 ms
    // would add ten in this second.
    testkit::runEventLoopFor(1000);
    // Three rather than zero leaves room for the waits that running the loop causes by itself.
    EXPECT_LE(waits, 3);
    // Short spells of work that add up to more than the limit are no hang: the loop answered between them.
    for (int i = 0; i < 40; ++i) {
        // 40 spells of 10 ms make 400 ms of blocking against a limit of 300 ms, while a single
        // spell stays far below it.
        QThread::msleep(10);
        testkit::runEventLoopFor(5);
    }
    testkit::runEventLoopFor(50);
    EXPECT_TRUE(reports.empty());
}

TEST(LinuxDiagnosticSource, FiguresAddUpAcrossRunsIntoDailyReports) {
    QTemporaryDir folder;
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    QFile state(folder.path() + "/metrics.json");
    ASSERT_TRUE(state.open(QIODevice::WriteOnly));
    // 90000 seconds are 25 hours, so the stored period is already longer than a day when the
    // source starts. The file must be closed before that, or the source could read it incomplete.
    state.write(QJsonDocument(QJsonObject{{"periodStart", now - 90000}, {"cpuSeconds", 4000.0}, {"writtenBytes", 10.0}}).toJson());
    state.close();
    LinuxDiagnosticSource source({folder.path(), {"1.0", "100", "6.1", "x86_64"}, QString(), 5});
    std::vector<DiagnosticReport> diagnostics;
    std::vector<MetricReport> metrics;
    source.start([&](const DiagnosticReport& report) { diagnostics.push_back(report); },
                 [&](const MetricReport& report) { metrics.push_back(report); });
    // No event loop has run since start(), so the reports about the stored period must be
    // delivered before it returns.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].kind, DiagnosticReport::Kind::cpuException);
    // This and the figures below are lower bounds, since what this process has used itself may
    // come on top of the stored 4000 seconds and 10 bytes.
    EXPECT_GE(*diagnostics[0].totalCPUSeconds, 4000);
    ASSERT_EQ(metrics.size(), 1u);
    EXPECT_NEAR(metrics[0].end.timeIntervalSince(metrics[0].start), 90000, 5);
    ASSERT_TRUE(metrics[0].fullDayEntry.has_value());
    // The order of the entries matters to readers of the report: processor seconds come first,
    // written bytes second.
    EXPECT_GE(metrics[0].fullDayEntry->at(0).value, 4000);
    EXPECT_GE(metrics[0].fullDayEntry->at(1).value, 10);
    source.stop();

    // A new period began: the next run adds to it and reports nothing yet.
    LinuxDiagnosticSource again({folder.path(), {}, QString(), 5});
    // These callbacks append to the same vectors as before, so sizes that stay at one show that
    // the second run reported nothing.
    again.start([&](const DiagnosticReport& report) { diagnostics.push_back(report); },
                [&](const MetricReport& report) { metrics.push_back(report); });
    EXPECT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(metrics.size(), 1u);
}
