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
    BreakControls bridge{breakModel};
};

TEST_F(ControlsBridgeTest, LimitPeriodsCrossAsIndexesAndUnknownOnesBecomeDay) {
    struct Case {
        qint64 index;
        Controls::LimitKind expected;
    };
    for (const Case& c : {Case{0, Controls::LimitKind::day}, Case{1, Controls::LimitKind::hour},
                          Case{2, Controls::LimitKind::break_}, Case{7, Controls::LimitKind::day},
                          Case{-1, Controls::LimitKind::day}}) {
        SCOPED_TRACE(c.index);
        bridge.setPostponeLimitKind(2);
        bridge.setPostponeLimitKind(c.index);
        EXPECT_EQ(breakModel->controls()->postponeLimitKind(), c.expected);
        bridge.setSkipLimitKind(c.index);
        EXPECT_EQ(breakModel->controls()->skipLimitKind(), c.expected);
    }
    breakModel->controls()->setSkipLimitKind(Controls::LimitKind::break_);
    EXPECT_EQ(bridge.skipLimitKind(), 2);
    breakModel->controls()->setPostponeLimitKind(Controls::LimitKind::hour);
    EXPECT_EQ(bridge.postponeLimitKind(), 1);
}

TEST_F(ControlsBridgeTest, FollowsControlsThatTheBreakReplaced) {
    auto replacement = std::make_shared<Controls>();
    replacement->setBeginningSeconds(12);
    replacement->setShowSkip(false);
    replacement->setPostponeMinutes2(25);
    QJsonObject json;
    replacement->encode(json);
    breakModel->setControls(std::make_shared<Controls>(JsonReader(json)));

    EXPECT_EQ(bridge.beginningSeconds(), 12);
    EXPECT_FALSE(bridge.showSkip());
    EXPECT_EQ(bridge.postponeMinutes2(), 25);
    bridge.setEndingSeconds(3);
    EXPECT_EQ(breakModel->controls()->endingSeconds(), 3);
}

TEST_F(ControlsBridgeTest, SettersNotifyOnlyOnARealChange) {
    Recorder recorder(*breakModel->controls());
    bridge.setShowSkip(true);
    bridge.setPostponeLimitKind(9);  // becomes day, which it already is
    EXPECT_TRUE(recorder.properties.isEmpty());
    bridge.setShowSkip(false);
    bridge.setLimitPostpone(true);
    bridge.setPostponeLimit(3);
    EXPECT_EQ(recorder.properties, (QStringList{"showSkip", "limitPostpone", "postponeLimit"}));
    EXPECT_TRUE(bridge.limitPostpone());
    EXPECT_EQ(bridge.postponeLimit(), 3);
}

TEST_F(ControlsBridgeTest, EndEarlyIntervalIsSharedNotCopied) {
    Recorder recorder(*breakModel->controls());
    auto first = bridge.endEarlyInterval();
    auto second = bridge.endEarlyInterval();
    EXPECT_NE(first, second);
    first->setAmount(40);
    EXPECT_EQ(second->amount(), 40);
    EXPECT_EQ(breakModel->controls()->endEarlyInterval()->amount(), 40);
    EXPECT_TRUE(recorder.properties.isEmpty());

    IntervalBridge other(40, IntervalBridge::minute);
    bridge.setEndEarlyInterval(other);
    EXPECT_EQ(recorder.properties, QStringList{QStringLiteral("endEarlyInterval")});
    EXPECT_EQ(breakModel->controls()->endEarlyInterval(), other.interval());
}

}  // namespace
}  // namespace lumivex
