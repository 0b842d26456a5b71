/*
 * Drives a Break's Schedule through BreakSchedule and checks what reaches the model and what comes
 * back. The fixture gives each test a default break with a bridge on it, and the tests change one
 * side and read the other. Intervals cross as wrappers around the schedule's own objects, while
 * times cross as copies. A recorder listens to the one schedule object it was built with, so
 * create it before the writes it should see.
 */
#include "model/break/Break.h"
#include "model/break/BreakSchedule.h"
#include "model/break/Schedule.h"
#include "platform/testing/NotificationRecorder.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Schedule = Break::Schedule;

using Recorder = lumivex::testkit::NotificationRecorder;

class ScheduleBridgeTest : public ::testing::Test {
protected:
    // Must stay declared before bridge: members are initialised in declaration order, and bridge
    // takes this pointer.
    std::shared_ptr<Break> breakModel = std::make_shared<Break>();
    BreakSchedule bridge{breakModel};
};

TEST_F(ScheduleBridgeTest, FollowsAScheduleThatTheBreakReplaced) {
    // Lands on the schedule that is replaced below, so reading 40 rather than 5 later shows that
    // the bridge looks up the break's current schedule.
    bridge.setAdjustmentMinutes(5);
    QJsonObject json;
    Schedule other;
    other.setKind(Schedule::Kind::once);
    other.setCalendarEventFilter(QStringLiteral("focus"));
    other.setAdjustmentMinutes(40);
    other.encode(json);

    breakModel->setSchedule(std::make_shared<Schedule>(JsonReader(json)));
    EXPECT_EQ(bridge.kind(), 1);
    EXPECT_EQ(bridge.calendarEventFilter(), QStringLiteral("focus"));
    EXPECT_EQ(bridge.adjustmentMinutes(), 40);
    bridge.setExceptWeekdays(QStringLiteral("2"));
    EXPECT_EQ(breakModel->schedule()->exceptWeekdays(), QStringLiteral("2"));
}

TEST_F(ScheduleBridgeTest, IntervalBridgesShareTheSchedulesOwnObject) {
    // Takes the present document as the saved state, so the later hasChanges result can come only
    // from the edit made through first.
    breakModel->setLastSavedJSON(*breakModel->json());
    ASSERT_FALSE(bridge.hasChanges());
    Recorder recorder(*breakModel->schedule());
    auto first = bridge.durationInterval();
    auto second = bridge.durationInterval();
    EXPECT_NE(first, second);
    first->setAmount(15);
    EXPECT_EQ(second->amount(), 15);
    EXPECT_EQ(breakModel->schedule()->durationInterval()->amount(), 15);
    // Nobody was told, yet the break's document shows the change and will be saved.
    EXPECT_TRUE(bridge.hasChanges());

    // The setter compares identity, not value: second wraps the object already held, so nothing is
    // reported, while the equal fresh below is.
    bridge.setDurationInterval(*second);  // the object already held
    EXPECT_TRUE(recorder.properties.isEmpty());

    IntervalBridge fresh(15, IntervalBridge::minute);  // equal, but another object
    bridge.setDurationInterval(fresh);
    EXPECT_EQ(recorder.properties, QStringList{QStringLiteral("durationInterval")});
    // The schedule took over the object inside fresh, so this later edit reaches it too.
    fresh.setAmount(20);
    EXPECT_EQ(bridge.durationInterval()->amount(), 20);
}

TEST_F(ScheduleBridgeTest, TimesCrossAsCopiesAndNotifyOnlyWhenTheyDiffer) {
    Recorder recorder(*breakModel->schedule());
    auto first = bridge.fromTime();
    auto second = bridge.fromTime();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->hour(), 8);
    EXPECT_EQ(second->minute(), 0);

    bridge.setFromTime(TimeBridge(8, 0, 0));
    EXPECT_TRUE(recorder.properties.isEmpty());
    bridge.setFromTime(TimeBridge(9, 0, 0));
    // One second past the default 17:00:00 is enough to count as a change.
    bridge.setToTime(TimeBridge(17, 0, 1));
    EXPECT_EQ(recorder.properties, (QStringList{"fromTime", "toTime"}));
    EXPECT_EQ(breakModel->schedule()->fromTime(), Time(9, 0, 0));
    EXPECT_EQ(first->hour(), 8);  // a copy taken before
}

TEST_F(ScheduleBridgeTest, PlainValuesPassThroughTheModelSetters) {
    Recorder recorder(*breakModel->schedule());
    bridge.setSkipForHigherPriority(true);  // unchanged
    bridge.setDeleteWhenDone(true);
    bridge.setResetWhenIdle(true);
    bridge.setResetWhenFinishingHigherPriority(true);
    bridge.setCalendarIdentifier(QStringLiteral("c"));
    EXPECT_EQ(recorder.properties,
              (QStringList{"deleteWhenDone", "resetWhenIdle", "resetWhenFinishingHigherPriority", "calendarIdentifier"}));
    EXPECT_TRUE(bridge.deleteWhenDone());
    EXPECT_TRUE(bridge.resetWhenIdle());
    EXPECT_TRUE(bridge.resetWhenFinishingHigherPriority());
    EXPECT_EQ(bridge.calendarIdentifier(), QStringLiteral("c"));
    EXPECT_EQ(bridge.dueAskInterval()->amount(), 5);
    EXPECT_EQ(bridge.skipForHigherPriorityInterval()->amount(), 5);
    EXPECT_EQ(bridge.resetWhenIdleInterval()->amount(), 10);
    EXPECT_EQ(bridge.maximumFrequencyInterval()->units(), IntervalBridge::hour);
}

}  // namespace
}  // namespace lumivex
