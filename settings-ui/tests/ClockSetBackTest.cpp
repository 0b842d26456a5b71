// The settings window open on a break's Schedule page while the clock is set back an hour, a moment
// after the break: the sidebar still says it was done a moment ago, and the page's next due date is
// the one the sidebar counts down to, without opening the page again.
#include "model/break/State.h"
#include "platform/SystemTimeZone.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/schedule/ScheduleBasicsView.h"
#include "settings-ui/schedule/ScheduleNativePickers.h"
#include "settings-ui/schedule/SchedulePageController.h"
#include "settings-ui/schedule/ScheduleView.h"
#include "settings-ui/sidebar/SidebarContentController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

// The wall clock the picker shows for a date.
QDateTime shownBy(Date date) {
    const QDateTime wall = date.toQDateTime().toTimeZone(SystemTimeZone::current());
    return QDateTime(wall.date(), wall.time(), QTimeZone::utc());
}

TEST(ClockSetBack, TheSidebarAndTheSchedulePageFollowTheClockSetBack) {
    SettingsFixture f({QStringLiteral("Micro")});
    const auto item = f.bridge(QStringLiteral("Micro"));
    auto& dates = *item->document()->state()->dates();
    const Date now = f.h.now();
    // Done 15 seconds ago, due again an hour after it began.
    dates.lastStarted = now.addingTimeInterval(-315);
    dates.lastDone = now.addingTimeInterval(-15);
    dates.setNextDueAsSpan(now.addingTimeInterval(3285));

    f.open();
    f.sidebar().handleRowAction(QStringLiteral("select"), item->info()->identifier(), nullptr);
    f.settle();
    auto* pane = qobject_cast<BreakDetailController*>(f.open().detailContainer()->currentViewController());
    ASSERT_NE(pane, nullptr);
    auto* page = qobject_cast<SchedulePageController*>(pane->pageController());
    ASSERT_NE(page, nullptr);
    ScheduleNextDuePicker* picker = page->scheduleView()->basicsView()->nextDuePicker();
    EXPECT_EQ(picker->dateTime(), shownBy(dates.nextDue));
    const auto row = [&]() -> const SidebarContentRow* {
        for (const auto& row : f.sidebar().sidebarContent()->model().rows())
            if (row.id == item->info()->identifier()) return &row;
        return nullptr;
    };

    f.h.clock->setNow(f.h.now().addingTimeInterval(-3600));
    f.settle(1.0);
    ASSERT_TRUE(f.h.logs.contains(QStringLiteral("The clock was set back by 3600 seconds; due dates move with it")));
    const double sinceDone = f.h.now().timeIntervalSince(dates.lastDoneAsSpan());
    EXPECT_NEAR(sinceDone, 15 + 1.2, 0.01);
    ASSERT_NE(row(), nullptr);
    EXPECT_EQ(row()->last, QStringLiteral("done 16 sec ago"));
    // Still the 55 minutes it was, less the second passed.
    EXPECT_TRUE(row()->next.startsWith(QStringLiteral("due in 54 min, 4"))) << row()->next.toStdString();
    EXPECT_EQ(picker->dateTime(), shownBy(dates.nextDue));
    EXPECT_EQ(picker->dateTime(), shownBy(now.addingTimeInterval(3285 - 3600)));
}

}  // namespace
}  // namespace lumivex
