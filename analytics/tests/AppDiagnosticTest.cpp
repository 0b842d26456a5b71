/*
 * Checks how makeAppDiagnostic turns a DiagnosticReport, with its trees of stack frames, into an
 * AppDiagnostic record with a flat frame list and an identifier derived from the content. Small
 * helpers build a hang report and a chain of nested frames, and built() takes the record out of
 * the returned variant. The tests cover the golden JSON, what changes the identifier, the
 * measurements of the different kinds, and the limits on threads, frames, depth and text length.
 */
#include "analytics/AnalyticsEncoder.h"
#include "analytics/AppDiagnostic.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace lumivex;

namespace {

// A four-second hang on one thread, a root frame with a leaf under it. Address, offset and UUID
// are each set on one frame and missing on the other, so the golden text shows both forms.
DiagnosticReport hangReport() {
    DiagnosticReport report;
    report.kind = DiagnosticReport::Kind::hang;
    report.start = Date::fromTimeIntervalSince1970(1700000000.5);
    report.end = Date::fromTimeIntervalSince1970(1700000004.5);
    report.environment = {"1.0", "100", "6.1", "x86_64"};
    report.hangSeconds = 4;
    DiagnosticReport::Frame leaf;
    leaf.binaryName = QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6");
    // Addresses have 64 bits, while a JSON number read as a double is exact only up to 2^53. The
    // record therefore holds them as decimal strings, here "140000000000".
    leaf.address = 140000000000ull;
    leaf.offsetIntoBinaryTextSegment = 4096;
    DiagnosticReport::Frame root;
    root.binaryName = QStringLiteral("lumivex");
    root.binaryUUID = QUuid(QStringLiteral("{6a1f0c2e-1111-2222-3333-444455556666}"));
    root.subFrames = {leaf};
    report.callStackThreads = {{{root}}};
    return report;
}

AppDiagnostic built(const DiagnosticReport& report, const QString& edition = QStringLiteral("direct")) {
    auto made = makeAppDiagnostic(report, edition);
    // EXPECT only notes the failure; if there is no record, the std::get that follows throws and
    // ends the test.
    EXPECT_TRUE(std::holds_alternative<AppDiagnostic>(made));
    return std::get<AppDiagnostic>(made);
}

// Nests frames with one child each by recursion, ending at depth 1: chain(3) has sample counts 3,
// 2 and 1 from root to leaf.
DiagnosticReport::Frame chain(int depth) {
    DiagnosticReport::Frame frame;
    frame.sampleCount = depth;
    if (depth > 1) frame.subFrames = {chain(depth - 1)};
    return frame;
}

}  // namespace

TEST(AppDiagnostic, HangRecordGoldenTextAndStableIdentifier) {
    const AppDiagnostic record = built(hangReport());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(record.reportID).hasMatch());
    // The identifier is blanked so that the golden text does not depend on it; its form and its
    // stability are checked separately.
    AppDiagnostic blank = record;
    blank.reportID.clear();
    // A parent is the index of an earlier entry in the flat list, so the leaf has parent 0 and the
    // root has no parent key. The library's path is cut to its last component, and the UUID loses
    // its braces and becomes upper case.
    EXPECT_EQ(QString::fromUtf8(*makeAnalyticsEncoder().encode(blank.toJson())),
              QStringLiteral(
                  R"({"appBuild":"100","appVersion":"1.0","architecture":"x86_64","edition":"direct","endedAt":1700000004.5,"exception":{},"frames":[{"binaryName":"lumivex","binaryUUID":"6A1F0C2E-1111-2222-3333-444455556666","thread":0},{"address":"140000000000","binaryName":"libQt6Core.so.6","offset":"4096","parent":0,"thread":0}],"kind":"hang","measurements":{"hangSeconds":4},"osVersion":"6.1","product":"lumivex","reportID":"","schemaVersion":1,"startedAt":1700000000.5})"));
    EXPECT_EQ(AppDiagnostic::decode(JsonReader(record.toJson())), record);

    // Equal input must give the same identifier again, because DiagnosticQueue names its files
    // after it. A change of edition, of a measurement or of one nested address must give another.
    EXPECT_EQ(built(hangReport()).reportID, record.reportID);
    DiagnosticReport longer = hangReport();
    longer.hangSeconds = 5;
    DiagnosticReport otherFrame = hangReport();
    otherFrame.callStackThreads[0].rootFrames[0].subFrames[0].address = 1;
    for (const AppDiagnostic& changed : {built(hangReport(), "setapp"), built(longer), built(otherFrame)})
        EXPECT_NE(changed.reportID, record.reportID);
}

TEST(AppDiagnostic, KindsTextsAndMeasurements) {
    DiagnosticReport crash;
    crash.kind = DiagnosticReport::Kind::crash;
    EXPECT_TRUE(built(crash).exception.isEmpty());
    EXPECT_TRUE(built(crash).measurements.isEmpty());
    crash.signal = 11;
    crash.exceptionType = 1;
    // 5000 characters are more than a text may hold: the description is cut to 4096 and the report
    // is still accepted.
    crash.exceptionReason = DiagnosticReport::ExceptionReason{QString(5000, 'x'), QString(), QStringLiteral("C")};
    const AppDiagnostic crashed = built(crash);
    EXPECT_EQ(crashed.kind, "crash");
    EXPECT_EQ(crashed.exception["description"].size(), 4096);
    EXPECT_TRUE(crashed.exception.contains("name"));
    EXPECT_EQ(crashed.measurements, (QMap<QString, double>{{"exceptionType", 1}, {"signal", 11}}));

    DiagnosticReport cpu;
    cpu.kind = DiagnosticReport::Kind::cpuException;
    cpu.totalCPUSeconds = 90;
    cpu.totalSampledSeconds = 180;
    EXPECT_EQ(built(cpu).measurements, (QMap<QString, double>{{"cpuSeconds", 90}, {"sampledSeconds", 180}}));
    DiagnosticReport disk;
    disk.kind = DiagnosticReport::Kind::diskWriteException;
    disk.totalBytesWritten = 2e9;
    EXPECT_EQ(built(disk).kind, "disk");
    // A default report makes no record and the variant holds std::monostate, so callers have to
    // look at the alternative before taking a record.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(makeAppDiagnostic(DiagnosticReport{}, "direct")));
}

TEST(AppDiagnostic, ThreadFrameAndDepthLimits) {
    DiagnosticReport manyThreads;
    manyThreads.kind = DiagnosticReport::Kind::hang;
    // Of 300 threads the first 256 are kept; they are numbered from 0, so the last one is 255.
    for (int t = 0; t < 300; ++t) manyThreads.callStackThreads.push_back({{DiagnosticReport::Frame{}}});
    const AppDiagnostic threads = built(manyThreads);
    ASSERT_EQ(threads.frames.size(), 256u);
    EXPECT_EQ(threads.frames.back().thread, 255);

    DiagnosticReport deep;
    deep.kind = DiagnosticReport::Kind::hang;
    // 200 nested frames are cut to 128. With one child per frame a parent sits right before its
    // child, so entry 127 points to 126.
    deep.callStackThreads = {{{chain(200)}}};
    const AppDiagnostic chained = built(deep);
    ASSERT_EQ(chained.frames.size(), 128u);
    EXPECT_FALSE(chained.frames[0].parent.has_value());
    EXPECT_EQ(chained.frames[127].parent, 126);

    DiagnosticReport wide;
    wide.kind = DiagnosticReport::Kind::hang;
    DiagnosticReport::Frame root;
    // Each child's address is its position, which makes the order readable in the result: entry 0
    // is the root, entry 1 has address 0 and entry 2047 has 2046. The first thread alone uses up
    // the 2048 frames, so the second contributes none.
    for (int i = 0; i < 5000; ++i) root.subFrames.push_back(DiagnosticReport::Frame{{}, {}, quint64(i), {}, {}, {}});
    wide.callStackThreads = {{{root}}, {{root}}};
    const AppDiagnostic capped = built(wide);
    ASSERT_EQ(capped.frames.size(), 2048u);
    EXPECT_EQ(capped.frames[1].address, "0");
    EXPECT_EQ(capped.frames[2047].address, "2046");
    EXPECT_EQ(capped.frames[2047].thread, 0);

    DiagnosticReport named;
    named.kind = DiagnosticReport::Kind::hang;
    DiagnosticReport::Frame longName;
    longName.binaryName = QString(200, 'b');
    named.callStackThreads = {{{longName, DiagnosticReport::Frame{}}}};
    const AppDiagnostic names = built(named);
    EXPECT_EQ(names.frames[0].binaryName->size(), 128);
    // A frame with nothing set keeps its entry, holding only the thread number.
    EXPECT_EQ(names.frames[1].toJson(), (QJsonObject{{"thread", 0}}));
}
