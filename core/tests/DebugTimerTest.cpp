/*
 * Checks the timer's log text against a clock that moves only when a test moves it, so durations
 * can be compared to the microsecond. A fixture test starts a name on the shared timer, advances
 * the clock, logs, and compares the captured lines as one list. The timer is shared between tests
 * and a name keeps its timing after being logged, so the tests use different names.
 */
#include "core/DebugTimer.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// Pins the shared timer to a virtual clock for one test.
class DebugTimerTest : public ::testing::Test {
protected:
    void SetUp() override { DebugTimer::shared().setClock(clock); }
    // The shared timer outlives the fixture, so the test's clock is taken out again before the
    // next test.
    void TearDown() override { DebugTimer::shared().setClock(nullptr); }

    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>(Date(0.0));
    DebugTimer& timer = DebugTimer::shared();
    testkit::LogCapture logs;
};

}  // namespace

TEST_F(DebugTimerTest, StepMarksByStepTime) {
    // Rows sit on and just below the limits: one mark from 0.001, two from 0.01, three from 0.1,
    // four from 1 second. So 0.0099 still gets one mark.
    const struct {
        double seconds;
        const char* line;
    } cases[] = {
        {0.0005, "marks took 0.000500 seconds; step took 0.000500 seconds"},
        {0.000999, "marks took 0.000999 seconds; step took 0.000999 seconds"},
        {0.001, "marks took 0.001000 seconds; step took 0.001000 seconds 🚨"},
        {0.0099, "marks took 0.009900 seconds; step took 0.009900 seconds 🚨"},
        {0.01, "marks took 0.010000 seconds; step took 0.010000 seconds 🚨🚨"},
        {0.1, "marks took 0.100000 seconds; step took 0.100000 seconds 🚨🚨🚨"},
        {0.5, "marks took 0.500000 seconds; step took 0.500000 seconds 🚨🚨🚨"},
        {1.0, "marks took 1.000000 seconds; step took 1.000000 seconds 🚨🚨🚨🚨"},
        {12.5, "marks took 12.500000 seconds; step took 12.500000 seconds 🚨🚨🚨🚨"},
    };
    for (const auto& c : cases) {
        // Going back to zero before each start leaves the clock at exactly the row's seconds, with
        // no rounding carried over from earlier rows.
        clock->setNow(Date(0.0));
        timer.start(QStringLiteral("marks"));
        clock->advance(c.seconds);
        logs.clear();
        timer.log(QStringLiteral("marks"), QStringLiteral("step"));
        EXPECT_EQ(logs.lines(), QStringList{QString::fromUtf8(c.line)}) << c.seconds;
    }
}

TEST_F(DebugTimerTest, StepsCountFromThePreviousStepAndTotalsFromTheStart) {
    // Level 1 shows up as the two leading spaces in the expected lines.
    timer.start(QStringLiteral("hasChanges"), 1);
    clock->advance(0.0002);
    timer.log(QStringLiteral("hasChanges"), QStringLiteral("known changes"));
    clock->advance(0.0029);
    timer.log(QStringLiteral("hasChanges"), QStringLiteral("new changes"));
    clock->advance(0.25);
    // Without a step name only the total is written, 0.0002 + 0.0029 + 0.25 = 0.2531, and it gets
    // no marks however long it is.
    timer.log(QStringLiteral("hasChanges"));
    EXPECT_EQ(logs.lines(),
              (QStringList{QString::fromUtf8("  hasChanges took 0.000200 seconds; known changes took 0.000200 seconds"),
                           QString::fromUtf8("  hasChanges took 0.003100 seconds; new changes took 0.002900 seconds 🚨"),
                           QString::fromUtf8("  hasChanges took 0.253100 seconds")}));
}

TEST_F(DebugTimerTest, FinalReportKeepsTheTiming) {
    timer.start(QStringLiteral("JSON"));
    clock->advance(0.000412);
    timer.log(QStringLiteral("JSON"));
    clock->advance(1.0);
    // The first report does not end the timing, so the second still counts from the start:
    // 0.000412 + 1.0.
    timer.log(QStringLiteral("JSON"));
    EXPECT_EQ(logs.lines(), (QStringList{QStringLiteral("JSON took 0.000412 seconds"),
                                         QStringLiteral("JSON took 1.000412 seconds")}));
}

TEST_F(DebugTimerTest, NeverStartedNameChangesNothing) {
    timer.log(QStringLiteral("never started"));
    // Had the first call started the name, this one would report a duration instead of repeating
    // the message.
    timer.log(QStringLiteral("never started"), QStringLiteral("step"));
    EXPECT_EQ(logs.lines(), (QStringList{QStringLiteral("never started: forgot to call start(_:) first!"),
                                         QStringLiteral("never started: forgot to call start(_:) first!")}));
}

TEST_F(DebugTimerTest, RestartResetsStartAndStep) {
    timer.start(QStringLiteral("again"), 2);
    clock->advance(3);
    timer.log(QStringLiteral("again"), QStringLiteral("first"));
    clock->advance(2);
    // Restarting drops the indentation of level 2 too. With the old start the total would be 5.004
    // seconds, and with the old step 2.004.
    timer.start(QStringLiteral("again"));
    clock->advance(0.004);
    logs.clear();
    timer.log(QStringLiteral("again"), QStringLiteral("second"));
    EXPECT_EQ(logs.lines(),
              QStringList{QString::fromUtf8("again took 0.004000 seconds; second took 0.004000 seconds 🚨")});
}

TEST_F(DebugTimerTest, ScopeTimerReportsWhenItGoesAway) {
    {
        // The inner braces end the scope before the last check, since the line is written on
        // destruction.
        DebugScopeTimer scope(QStringLiteral("scope"));
        clock->advance(0.5);
        EXPECT_TRUE(logs.lines().isEmpty());
    }
    EXPECT_EQ(logs.lines(), QStringList{QStringLiteral("scope took 0.500000 seconds")});
}

TEST(DebugTimerFormat, SixFractionDigits) {
    EXPECT_EQ(DebugTimer::format(0.001234), QStringLiteral("0.001234"));
    EXPECT_EQ(DebugTimer::format(12.5), QStringLiteral("12.500000"));
    EXPECT_EQ(DebugTimer::format(0), QStringLiteral("0.000000"));
    EXPECT_EQ(DebugTimer::format(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("?"));
}
