/*
 * Runs the store on a temporary folder under a virtual clock but on real queues, so each store
 * call ends in a callback that the test waits for in the event loop. The first two tests use
 * static functions alone and need no waiting. The last one is a single long sequence: its steps
 * share one folder and one rising generation number, so moving a step changes what the later ones
 * find.
 */
#include "analytics/PerformanceAnalyticsStore.h"
#include "platform/WorkerQueue.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/SequentialUuidSource.h"
#include "platform/testing/VirtualClock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace lumivex;
using lumivex::testkit::runEventLoopUntil;

namespace {

// The rig's clock starts here and record ages are measured back from it, so the age limits give
// the same result whatever day the test runs.
const Date storeNow = Date::fromTimeIntervalSince1970(1700000000);

struct StoreRig {
    QTemporaryDir root;
    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>(storeNow);
    testkit::SequentialUuidSource uuids;

    // The rig only composes this path and never creates it, so whether the folder exists is the
    // store's own doing.
    QString folder() const { return root.path() + "/Zarvo/Lumivex/PerformanceAnalytics"; }
    // Each store gets its own worker queue but shares the clock and the folder, so what a second
    // store knows of earlier records has to come from disk.
    std::shared_ptr<PerformanceAnalyticsStore> make() const {
        return std::make_shared<PerformanceAnalyticsStore>(PerformanceAnalyticsStore::Services{
            clock, MainQueue::system(), std::make_shared<WorkerQueue>(QStringLiteral("perf-test")), folder()});
    }
    // ASSERT_TRUE returns from this function alone, so after a timeout the calling test still goes
    // on to its next step.
    static void wait(const std::function<void(Work)>& operation) {
        bool done = false;
        operation([&done] { done = true; });
        ASSERT_TRUE(runEventLoopUntil([&] { return done; }));
    }
    // Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value; a
    // timeout records a failure and gives back an empty list.
    static std::vector<AnalyticsPerformanceDay> pending(PerformanceAnalyticsStore& store) {
        std::vector<AnalyticsPerformanceDay> days;
        bool done = false;
        store.pendingDays([&](std::vector<AnalyticsPerformanceDay> result) {
            days = std::move(result);
            done = true;
        });
        EXPECT_TRUE(runEventLoopUntil([&] { return done; }));
        return days;
    }
    // The period starts startAgo seconds before storeNow and runs forward: day(2 * 86400) ends one
    // day before storeNow. Each call takes a new id, so two days with equal arguments still differ
    // by id.
    AnalyticsPerformanceDay day(double startAgo, double length = 86400, double cpu = 5) {
        AnalyticsPerformanceDay d;
        d.id = uuids.make().toString(QUuid::WithoutBraces).toUpper();
        d.periodStart = storeNow.addingTimeInterval(-startAgo);
        d.periodEnd = d.periodStart.addingTimeInterval(length);
        d.environment = {"direct", "1.0", "100", "6.1", "x86_64"};
        d.cpuSeconds = cpu;
        return d;
    }
};

// The report ends at storeNow and reaches back by duration seconds. The environment and the
// full-day entry are optional fields, filled here so that a test can clear one at a time.
MetricReport metricOf(double duration, std::vector<MetricReport::Result> results) {
    MetricReport report;
    report.start = storeNow.addingTimeInterval(-duration);
    report.end = storeNow;
    report.environment = MetricReport::Environment{false, "1.0", "100", "6.1", "x86_64"};
    report.fullDayEntry = std::move(results);
    return report;
}

}  // namespace

TEST(PerformanceAnalyticsStore, StorageKeyLeavesOutIdAndFigure) {
    StoreRig rig;
    AnalyticsPerformanceDay a = rig.day(86400);
    a.periodStart = Date::fromTimeIntervalSince1970(1700000000);
    a.periodEnd = Date::fromTimeIntervalSince1970(1700086400.25);
    // Times are written in seconds with at least one decimal, so a whole second keeps its ".0" and
    // 1700086400.25 its fraction. The last word is the kind of figure, not its value.
    const QString text = "1700000000.0|1700086400.25|direct|1.0|100|6.1|x86_64|cpu";
    EXPECT_EQ(PerformanceAnalyticsStore::storageKey(a),
              QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex()));
    AnalyticsPerformanceDay b = a;
    b.id = "other";
    b.cpuSeconds = 99;
    EXPECT_EQ(PerformanceAnalyticsStore::storageKey(b), PerformanceAnalyticsStore::storageKey(a));
    // Only the kind of figure changes now, so a cpu record and a disk record of the same period
    // and environment have separate keys.
    b.cpuSeconds.reset();
    b.diskBytes = 1;
    EXPECT_NE(PerformanceAnalyticsStore::storageKey(b), PerformanceAnalyticsStore::storageKey(a));
}

// Each kind gives at most one day, from its first valid figure: of -1, NAN, 7 and 8 the result is
// 7. Zero is valid, and cpu time is accepted up to 1e9 inclusive. The period must be longer than
// zero and at most 172800 seconds, so 172801 gives nothing.
TEST(PerformanceAnalyticsStore, ConversionKeepsOnlyValidFigures) {
    using Kind = MetricReport::Result::Kind;
    const struct {
        const char* name;
        MetricReport report;
        std::vector<std::pair<const char*, double>> expected;  // "cpu" or "disk", value
    } cases[] = {
        {"both", metricOf(86400, {{Kind::cpuTime, 0}, {Kind::logicalDiskWrites, 1e15}}), {{"cpu", 0}, {"disk", 1e15}}},
        {"cpu at its limit", metricOf(172800, {{Kind::cpuTime, 1e9}}), {{"cpu", 1e9}}},
        {"first invalid, second valid", metricOf(3600, {{Kind::cpuTime, -1}, {Kind::cpuTime, NAN}, {Kind::cpuTime, 7}, {Kind::cpuTime, 8}}), {{"cpu", 7}}},
        {"over the limits", metricOf(3600, {{Kind::cpuTime, 1e9 + 1}, {Kind::logicalDiskWrites, INFINITY}, {Kind::other, 3}}), {}},
        {"no time", metricOf(0, {{Kind::cpuTime, 1}}), {}},
        {"too long", metricOf(172801, {{Kind::cpuTime, 1}}), {}},
    };
    for (const auto& c : cases) {
        testkit::SequentialUuidSource uuids;
        const auto days = PerformanceAnalyticsStore::performanceDays(c.report, "direct", uuids);
        ASSERT_EQ(days.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < days.size(); ++i) {
            const bool cpu = std::string(c.expected[i].first) == "cpu";
            EXPECT_EQ(days[i].cpuSeconds.has_value(), cpu) << c.name;
            EXPECT_EQ(cpu ? *days[i].cpuSeconds : *days[i].diskBytes, c.expected[i].second) << c.name;
            EXPECT_EQ(days[i].environment.edition, "direct");
        }
    }
    // Each of these three reports gives no days at all: one spans several application versions,
    // one has no full-day entry and one has no environment.
    MetricReport several = metricOf(3600, {{Kind::cpuTime, 1}});
    several.environment->includesMultipleApplicationVersions = true;
    MetricReport noEntries = metricOf(3600, {});
    noEntries.fullDayEntry.reset();
    MetricReport noEnvironment = metricOf(3600, {{Kind::cpuTime, 1}});
    noEnvironment.environment.reset();
    testkit::SequentialUuidSource uuids;
    for (const MetricReport& report : {several, noEntries, noEnvironment})
        EXPECT_TRUE(PerformanceAnalyticsStore::performanceDays(report, "direct", uuids).empty());
}

TEST(PerformanceAnalyticsStore, RecordsPrunesDeliversAndFollowsConsent) {
    StoreRig rig;
    auto store = rig.make();
    rig.wait([&](Work done) { store->setEnabled(true, 2, done); });
    const AnalyticsPerformanceDay first = rig.day(2 * 86400);
    AnalyticsPerformanceDay again = first;
    again.id = "AGAIN";
    // Only the first of the four stays. The second has the same key under another id, the third
    // ended 45 days ago, and the fourth lasts 172801 seconds.
    rig.wait([&](Work done) { store->recordDays({first, again, rig.day(46 * 86400), rig.day(0, 2 * 86400 + 1)}, 2, done); });
    rig.wait([&](Work done) { store->recordDays({rig.day(3 * 86400)}, 1, done); });  // an older generation
    std::vector<AnalyticsPerformanceDay> days = StoreRig::pending(*store);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0], first) << "the record stored first for a key stays";

    // Read back by a new store from the file; delivered records are kept but not pending.
    auto reread = rig.make();
    EXPECT_EQ(StoreRig::pending(*reread).size(), 1u);
    // Starts with a text so that the empty error of a successful call can be told from a value
    // that was never written.
    std::optional<QString> error = QStringLiteral("not called");
    bool marked = false;
    reread->markDelivered({first.id}, [&](std::optional<QString> e) {
        error = e;
        marked = true;
    });
    ASSERT_TRUE(runEventLoopUntil([&] { return marked; }));
    EXPECT_FALSE(error.has_value());
    EXPECT_TRUE(StoreRig::pending(*reread).empty());
    EXPECT_TRUE(QFile(rig.folder() + "/queue.json").exists());
    // Qt gives each class of user one hexadecimal digit, so 0x0077 covers group and others:
    // neither may have any access.
    EXPECT_EQ(QFile::permissions(rig.folder()) & 0x0077, 0);

    // With the delivered one, 258 records: the two that end earliest go.
    rig.wait([&](Work done) { reread->setEnabled(true, 2, done); });
    std::vector<AnalyticsPerformanceDay> many;
    // Each record starts a minute after the one before and lasts an hour, so the keys differ and
    // many[0] ends earliest. The delivered record ended only a day ago, later than all of these,
    // and so outlasts the pruning.
    for (int i = 0; i < 257; ++i) many.push_back(rig.day(10 * 86400 - i * 60, 3600));
    rig.wait([&](Work done) { reread->recordDays(many, 2, done); });
    days = StoreRig::pending(*reread);
    ASSERT_EQ(days.size(), 255u) << "256 kept, one of them delivered";
    EXPECT_EQ(days.front(), many[2]);

    rig.wait([&](Work done) { reread->setEnabled(false, 1, done); });  // older: ignored
    EXPECT_TRUE(QFileInfo::exists(rig.folder()));
    rig.wait([&](Work done) { reread->setEnabled(false, 3, done); });
    EXPECT_FALSE(QFileInfo::exists(rig.folder()));
    // The same store object is switched on again, so an empty result shows that the erased records
    // do not return from its memory either.
    rig.wait([&](Work done) { reread->setEnabled(true, 4, done); });
    EXPECT_TRUE(StoreRig::pending(*reread).empty());
}
