/*
 * Checks the Wait timer against virtual time, and the quit entries of the main menu. A Wait runs
 * its action once its deadline on the clock has passed, and the tests move that clock either with
 * advance, which lets timers fire, or with sleep, which does not. The menu test builds the real
 * menu bar and toggles its quit entries both ways.
 */
#include "breakhelper/HelperServices.h"
#include "breakhelper/MainMenu.h"
#include "breakhelper/tests/Fakes.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lumivex;
using namespace lumivex::testkit;

TEST(WaitTest, TimeAsleepCountsAndACancelledWaitNeverActs) {
    VirtualTime time;
    int woke = 0, cancelled = 0, never = 0;
    Wait asleep(time.services, 30, [&] { ++woke; });
    Wait dropped(time.services, 1, [&] { ++cancelled; });
    Wait forever(time.services, std::numeric_limits<double>::infinity(), [&] { ++never; });
    dropped.cancel();
    time.advance(10);
    // Asleep for 40 seconds: the event loop's timers stood still, the wait's deadline did not.
    time.queue->clock()->sleep(40);
    EXPECT_EQ(woke, 0);
    // The clock stands at 50, past the deadline of 30, but no timer has fired since. One longest
    // step is enough for the wait to look at the clock again and act.
    time.advance(Wait::longestStep);
    EXPECT_EQ(woke, 1);
    time.advance(1000);
    EXPECT_EQ(woke, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(never, 0);
}

TEST(WaitTest, AZeroWaitActsOnTheNextTurnNotInside) {
    VirtualTime time;
    int acted = 0;
    std::unique_ptr<Wait> wait;
    wait = std::make_unique<Wait>(time.services, 0, [&] {
        // Had the constructor run this itself, wait would still be empty and the reset below would
        // do nothing. Here the reset destroys the Wait in the middle of its own action, so Wait
        // must not touch its members afterwards.
        ++acted;
        wait.reset();  // an action may drop its own wait
    });
    EXPECT_EQ(acted, 0);
    time.advance(0.01);
    EXPECT_EQ(acted, 1);
}

TEST(MainMenuTest, TheQuitItemAndItsSeparatorHideTogether) {
    const auto bar = MainMenu::make();
    QMenu* menu = bar->actions().first()->menu();
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{"About Lumivex", "-", "Quit Lumivex"}));
    EXPECT_TRUE(menu->actions().last()->shortcut().isEmpty());
    MainMenu::updateQuitMenuItems(bar.get(), true);
    // The positions rely on the order checked above: About, separator, Quit.
    EXPECT_FALSE(menu->actions()[1]->isVisible());
    EXPECT_FALSE(menu->actions()[2]->isVisible());
    EXPECT_TRUE(menu->actions()[0]->isVisible());
    MainMenu::updateQuitMenuItems(bar.get(), false);
    EXPECT_TRUE(menu->actions()[2]->isVisible());
    // A menu of another shape is left as it is.
    QMenuBar empty;
    // Nothing is asserted here; returning without a crash is the check, for a bar with no menus
    // and for a null one.
    MainMenu::updateQuitMenuItems(&empty, true);
    MainMenu::updateQuitMenuItems(nullptr, true);
}
