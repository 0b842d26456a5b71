/*
 * Checks a timer that logs how long named operations take, either as a series of steps or as many
 * counted parts. The timer is used through static calls and keeps an entry per name, so each test
 * uses a name of its own. The fixture swaps in a virtual clock, which the tests move by hand, and
 * captures the log, so whole lines can be compared exactly. An operation has to be started before
 * it can be stepped, counted or analysed.
 */
#include "core/ZarvoDebugTimer.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace lumivex;

namespace {

class ZarvoDebugTimerTest : public ::testing::Test {
protected:
    void SetUp() override { ZarvoDebugTimer::setClock(clock); }
    // The clock setting is static and would outlive the fixture, so it is taken back after each
    // test.
    void TearDown() override { ZarvoDebugTimer::setClock(nullptr); }

    // A part that takes `seconds` of virtual time.
    std::function<void()> part(double seconds) {
        // Captures `this`, so the returned function may only run while the fixture exists.
        return [this, seconds] { clock->advance(seconds); };
    }

    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>(Date(1000.0));
    testkit::LogCapture logs;
};

}  // namespace

TEST_F(ZarvoDebugTimerTest, AnalyzeReportsPartStatistics) {
    ZarvoDebugTimer::startOperation(QStringLiteral("parts"));
    for (double seconds : {1.0, 2.0, 3.0}) ZarvoDebugTimer::countOperation(QStringLiteral("parts"), part(seconds));
    // The third part brings the time since the start to 6 s, past the five-second limit, so a
    // running summary may already have been logged; only the line from the analysis should remain.
    logs.clear();
    ZarvoDebugTimer::analyzeOperation(QStringLiteral("parts"));
    EXPECT_EQ(logs.lines(),
              QStringList{QStringLiteral(
                  "parts took 6.00000 seconds (3 parts, min 1.00000, max 3.00000, avg 2.00000)")});
}

TEST_F(ZarvoDebugTimerTest, RunningSummaryOnlyAfterMoreThanFiveSeconds) {
    ZarvoDebugTimer::startOperation(QStringLiteral("summary"));
    // These times are binary fractions, so 4.5 + 0.5 is exactly 5 and really tests the limit,
    // which must be exceeded, not just reached.
    clock->advance(4.5);
    ZarvoDebugTimer::countOperation(QStringLiteral("summary"), part(0.5));  // exactly 5 s since start
    EXPECT_TRUE(logs.lines().isEmpty());
    // The total adds up the parts only, 0.5 + 0.25 = 0.75, and leaves out the 4.5 s that passed
    // between them.
    ZarvoDebugTimer::countOperation(QStringLiteral("summary"), part(0.25));  // 5.25 s
    EXPECT_EQ(logs.lines(), QStringList{QStringLiteral("summary total 0.75000 seconds so far (2 parts, min "
                                                       "0.25000, max 0.50000, avg 0.37500)")});
    // The next summary waits another five seconds from this one.
    logs.clear();
    // Only 4 s since the last summary, so nothing is logged; the next part makes it 5.5 s.
    ZarvoDebugTimer::countOperation(QStringLiteral("summary"), part(4.0));
    EXPECT_TRUE(logs.lines().isEmpty());
    ZarvoDebugTimer::countOperation(QStringLiteral("summary"), part(1.5));
    EXPECT_EQ(logs.lines().size(), 1);
}

TEST_F(ZarvoDebugTimerTest, StepsCountFromThePreviousStep) {
    ZarvoDebugTimer::startOperation(QStringLiteral("steps"));
    clock->advance(1.5);
    ZarvoDebugTimer::stepOperation(QStringLiteral("steps"), QStringLiteral("load"));
    clock->advance(0.25);
    ZarvoDebugTimer::stepOperation(QStringLiteral("steps"), QStringLiteral("parse"));
    clock->advance(0.125);
    // Without a step name the line gives the whole time since the start, 1.5 + 0.25 + 0.125 =
    // 1.875, instead of the time since the last step.
    ZarvoDebugTimer::stepOperation(QStringLiteral("steps"));
    EXPECT_EQ(logs.lines(), (QStringList{QStringLiteral("steps total 1.50000 seconds: load took 1.50000 seconds"),
                                         QStringLiteral("steps total 1.75000 seconds: parse took 0.25000 seconds"),
                                         QStringLiteral("steps took 1.87500 seconds")}));
}

TEST_F(ZarvoDebugTimerTest, NeverStartedNameLogsAndChangesNothing) {
    bool ran = false;
    ZarvoDebugTimer::stepOperation(QStringLiteral("unknown"));
    ZarvoDebugTimer::stepOperation(QStringLiteral("unknown"), QStringLiteral("step"));
    ZarvoDebugTimer::countOperation(QStringLiteral("unknown"), [&ran] { ran = true; });
    ZarvoDebugTimer::analyzeOperation(QStringLiteral("unknown"));
    // The caller's work still runs; no entry appears for the name.
    EXPECT_TRUE(ran);
    // One line for each of the four calls: the first ones must not create an entry that would
    // silence the later ones.
    const QString line = QStringLiteral("unknown: forgot to call start(_:) first!");
    EXPECT_EQ(logs.lines(), (QStringList{line, line, line, line}));
}

TEST_F(ZarvoDebugTimerTest, StartReplacesTheEntry) {
    ZarvoDebugTimer::startOperation(QStringLiteral("fresh"));
    ZarvoDebugTimer::countOperation(QStringLiteral("fresh"), part(2));
    ZarvoDebugTimer::startOperation(QStringLiteral("fresh"));
    ZarvoDebugTimer::analyzeOperation(QStringLiteral("fresh"));
    // The earlier 2 s part is forgotten. With no parts the minimum still shows its starting value
    // of 999999, and the average is 0 rather than the result of dividing by zero.
    EXPECT_EQ(logs.lines(), QStringList{QStringLiteral(
                                "fresh took 0.00000 seconds (0 parts, min 999999.00000, max 0.00000, avg 0.00000)")});
}

TEST_F(ZarvoDebugTimerTest, PartsFromSeveralThreadsAreAllCounted) {
    ZarvoDebugTimer::startOperation(QStringLiteral("threads"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i) ZarvoDebugTimer::countOperation(QStringLiteral("threads"), [] {});
        });
    // All threads must finish before the analysis, or the count could fall short of 4 * 250 = 1000
    // for reasons other than a lost update.
    for (auto& thread : threads) thread.join();
    logs.clear();
    ZarvoDebugTimer::analyzeOperation(QStringLiteral("threads"));
    ASSERT_EQ(logs.lines().size(), 1);
    EXPECT_TRUE(logs.lines().first().contains(QStringLiteral("(1000 parts,"))) << logs.lines().first().toStdString();
}
