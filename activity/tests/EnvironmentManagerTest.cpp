/*
 * Checks the flags kept about the machine's state and the observer that feeds the do-not-disturb
 * state to a callback. The environment manager is told of each change by a call and holds the
 * result, while the observer reports once when it is created and again whenever its source
 * changes. The last test joins the two by letting the observer's callback set the focus flag.
 */
#include "activity/DoNotDisturbObserver.h"
#include "activity/EnvironmentManager.h"
#include "platform/testing/FakeDesktopServices.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumivex {
namespace {

TEST(EnvironmentManagerTest, SleepAndScreenFlagsAreIndependentAndTheSleepDateOutlivesTheWake) {
    EnvironmentManager environment;
    EXPECT_FALSE(environment.isAsleep() || environment.isScreenOff() || environment.isScreensaver() ||
                 environment.isFocused());
    EXPECT_FALSE(environment.sleepDate());

    environment.noteScreenDidSleep();
    EXPECT_FALSE(environment.isAsleep());
    environment.noteWillSleepAt(Date(100));
    EXPECT_TRUE(environment.isAsleep());
    EXPECT_TRUE(environment.isScreenOff());
    // A second sleep before the wake replaces the date, so 200 is kept and not 100.
    environment.noteWillSleepAt(Date(200));
    environment.noteDidWake();
    EXPECT_FALSE(environment.isAsleep());
    EXPECT_EQ(environment.sleepDate(), Date(200));
    // The screen needs a wake of its own; only then is it expected to be on again.
    environment.noteScreenDidWake();
    EXPECT_FALSE(environment.isScreenOff());
    environment.clearSleepDate();
    EXPECT_FALSE(environment.sleepDate());

    environment.updateLegacyFocused(true);
    EXPECT_TRUE(environment.isFocused());
    environment.updateScreensaverActive(true);
    EXPECT_TRUE(environment.isScreensaver());
}

TEST(DoNotDisturbObserverTest, ReportsTheStateAtCreationAndEveryChangeEvenRepeatsAndOutlivesItsCreator) {
    auto source = std::make_shared<testkit::FakeDoNotDisturbSource>();
    source->on = true;
    std::vector<bool> seen;
    std::weak_ptr<DoNotDisturbObserver> weak;
    {
        auto observer = DoNotDisturbObserver::observer(source, [&](bool on) { seen.push_back(on); });
        weak = observer;
        EXPECT_EQ(seen, std::vector<bool>{true});
    }
    // The test's own pointer is gone by now, so something else must keep the observer alive for
    // the later changes to arrive.
    EXPECT_FALSE(weak.expired());
    source->change(false);
    source->change(false);
    source->change(true);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false, true}));
}

TEST(DoNotDisturbObserverTest, AnUnavailableSourceReportsOff) {
    auto source = std::make_shared<testkit::FakeDoNotDisturbSource>();
    source->available = false;
    source->on = true;
    EnvironmentManager environment;
    // Focus is set first, so that the report of off is visible as a change. The source's own value
    // of on must not get through.
    environment.setLegacyFocused(true);
    DoNotDisturbObserver::observer(source, [&](bool on) { environment.updateLegacyFocused(on); });
    EXPECT_FALSE(environment.isFocused());
}

}  // namespace
}  // namespace lumivex
