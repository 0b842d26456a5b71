/*
 * Checks that the bridge is a live view of a break's controls: reads and writes made through it
 * reach whichever Controls the Break holds at that moment, and the interval wrappers it hands out
 * share the model's Interval. The fixture gives each test a fresh Break with a bridge built on it.
 */
#include "model/break/Break.h"
#include "model/break/BreakControls.h"
#include "model/break/Controls.h"
#include "platform/testing/NotificationRecorder.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Controls = Break::Controls;

using Recorder = lumivex::testkit::NotificationRecorder;

class ControlsBridgeTest : public ::testing::Test {
protected:
    std::shared_ptr<Break> breakModel = std::make_shared<Break>();
    // Must stay declared after breakModel: members are initialised in declaration order, and this
    // one reads it.
    BreakControls bridge{breakModel};
};

TEST_F(ControlsBridgeTest, FollowsControlsThatTheBreakReplaced) {
    auto replacement = std::make_shared<Controls>();
    replacement->setBeginningSeconds(12);
    replacement->setShowSkip(false);
    replacement->setPostponeMinutes2(25);
    QJsonObject json;
    replacement->encode(json);
    breakModel->setControls(std::make_shared<Controls>(JsonReader(json)));

    // The bridge was built while the break held its default controls, so one that had kept that
    // pointer would answer 0, true and 10 here.
    EXPECT_EQ(bridge.beginningSeconds(), 12);
    EXPECT_FALSE(bridge.showSkip());
    EXPECT_EQ(bridge.postponeMinutes2(), 25);
    bridge.setEndingSeconds(3);
    EXPECT_EQ(breakModel->controls()->endingSeconds(), 3);
}

TEST_F(ControlsBridgeTest, EndEarlyIntervalIsSharedNotCopied) {
    Recorder recorder(*breakModel->controls());
    auto first = bridge.endEarlyInterval();
    auto second = bridge.endEarlyInterval();
    EXPECT_NE(first, second);
    first->setAmount(40);
    EXPECT_EQ(second->amount(), 40);
    EXPECT_EQ(breakModel->controls()->endEarlyInterval()->amount(), 40);
    // Editing the interval in place is not announced by the Controls that own it; putting another
    // interval in its place is, even one that also says 40 minutes.
    EXPECT_TRUE(recorder.properties.isEmpty());

    IntervalBridge other(40, IntervalBridge::minute);
    bridge.setEndEarlyInterval(other);
    EXPECT_EQ(recorder.properties, QStringList{QStringLiteral("endEarlyInterval")});
    EXPECT_EQ(breakModel->controls()->endEarlyInterval(), other.interval());
}

}  // namespace
}  // namespace lumivex
