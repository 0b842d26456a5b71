// The sidebar on a real X display (run by the end-to-end script inside the desktop environment
// script, LUMIVEX_SETTINGS_E2E=1): a break row dragged by the pointer to a new place, and a break's
// defer menu popped up from its Options button, with screenshots.
#include "model/settings/SettingsSynced.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/interval/IntervalPickerField.h"
#include "settings-ui/schedule/SchedulePageController.h"
#include "settings-ui/schedule/ScheduleView.h"
#include "settings-ui/sidebar/SidebarContentController.h"
#include "settings-ui/sidebar/SidebarHostingView.h"
#include "settings-ui/sidebar/SidebarRowViews.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QTest>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

// Drives the settings window with real pointer events from xdotool and photographs the whole
// screen with import. Each test works out global coordinates from live widgets, sends the gesture
// from a separate process, then waits on a condition with the event loop running, because the
// gesture is still under way when the call returns.
class SettingsOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running. Any non-empty value enables the tests,
        // even "0".
        if (qEnvironmentVariableIsEmpty("LUMIVEX_SETTINGS_E2E")) GTEST_SKIP() << "needs the e2e display";
    }
    static QString shots() { return qEnvironmentVariable("LUMIVEX_SCREENSHOT_DIR", QStringLiteral(".")); }
    // Detached, so this process stays free to handle the pointer events as they arrive. Waiting
    // for xdotool here would block the event loop for the whole gesture, its sleeps included.
    static void xdotool(const QStringList& arguments) { QProcess::startDetached(QStringLiteral("xdotool"), arguments); }
    static void screenshot(const QString& name) {
        // Blocks until the picture is taken, so a menu can be closed straight afterwards. Nothing
        // repaints meanwhile, so whatever should be in the picture must be painted before the
        // call.
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                    shots() + QLatin1Char('/') + name});
    }
};

TEST_F(SettingsOnDisplay, aBreakRowDraggedUpReordersTheBreaks) {
    SettingsFixture f({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    auto& window = f.open();
    window.resize(860, 620);
    window.raise();
    window.activateWindow();
    QTest::qWait(500);
    auto* tree = f.sidebar().sidebarContent()->view()->tree();
    const auto id = [&](const char* name) { return f.bridge(QLatin1String(name))->info()->identifier(); };
    auto* rowC = tree->breakRowView(id("C"));
    auto* rowA = tree->breakRowView(id("A"));
    ASSERT_TRUE(rowC && rowA);
    const QPoint from = rowC->mapToGlobal(QPoint(60, 14));
    // Only 4 px below the top of A's row, so that the drop lands before A and not after it.
    const QPoint to = rowA->mapToGlobal(QPoint(60, 4));
    // The whole gesture goes to one xdotool process, which keeps press, moves and release in
    // order.
    QStringList steps{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                      QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousedown"), QStringLiteral("1")};
    // Ten small moves in place of one jump, so the drag passes over the rows between. With from.y
    // 200 and to.y 100 the pointer goes to 190, 180 and so on down to exactly 100; multiplying
    // before dividing keeps the integer rounding from adding up.
    for (int i = 1; i <= 10; ++i)
        steps << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove")
              << QString::number(from.x()) << QString::number(from.y() + (to.y() - from.y()) * i / 10);
    steps << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
    xdotool(steps);
    const QStringList expected{id("C"), id("A"), id("B")};
    // The sleeps in the gesture alone take about 1.1 seconds (0.3 + 10 × 0.05 + 0.3). The wait
    // handles events as it polls, which is what lets the drag proceed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.h.scheduler->settings()->synced()->breakPriorities() == expected; }, 10000));
    // The stored priorities are checked first; the scheduler's own list is compared only after its
    // pending work has run.
    f.h.runPending();
    screenshot(QStringLiteral("dragged.png"));
    EXPECT_EQ(f.h.scheduler->breaks().front()->info()->identifier(), id("C"));
}

TEST_F(SettingsOnDisplay, aBreaksOptionsButtonPopsItsDeferMenuUp) {
    SettingsFixture f({QStringLiteral("A")});
    auto& window = f.open();
    window.raise();
    window.activateWindow();
    QTest::qWait(500);
    auto* tree = f.sidebar().sidebarContent()->view()->tree();
    auto* row = tree->breakRowView(f.bridge(QStringLiteral("A"))->info()->identifier());
    ASSERT_NE(row, nullptr);
    const QPoint over = row->mapToGlobal(QPoint(40, 30));
    xdotool({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
    // The button appears once the pointer is over the row, so its position is taken only after
    // this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->optionsButton()->isVisible(); }, 5000));
    const QPoint button = row->optionsButton()->mapToGlobal(row->optionsButton()->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()),
             QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.sidebar().deferMenu()->isVisible(); }, 5000));
    // Gives the menu time to be painted before the screen is captured.
    QTest::qWait(300);
    screenshot(QStringLiteral("defer-menu.png"));
    f.sidebar().deferMenu()->close();
}

TEST_F(SettingsOnDisplay, theSchedulePagesKindPopUpAndAnIntervalCellsMenuOpen) {
    SettingsFixture f({QStringLiteral("A")});
    auto& window = f.open();
    window.resize(900, 640);
    window.raise();
    window.activateWindow();
    f.sidebar().handleRowAction(QStringLiteral("select"), f.bridge(QStringLiteral("A"))->info()->identifier(), nullptr);
    f.settle();
    QTest::qWait(500);
    auto* pane = qobject_cast<BreakDetailController*>(f.open().detailContainer()->currentViewController());
    ASSERT_NE(pane, nullptr);
    // No page is chosen here: the test counts on the pane opening at the Schedule page, and the
    // check below stops it if another page is shown.
    auto* page = qobject_cast<SchedulePageController*>(pane->pageController());
    ASSERT_NE(page, nullptr);
    // Returns before the click has landed, so each use is followed by a wait.
    const auto click = [](QWidget* w) {
        const QPoint at = w->mapToGlobal(w->rect().center());
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
    };
    // True for any pop-up of the application, so the first one must be gone before the second is
    // waited for, or that wait would succeed at once.
    const auto popUpOpen = [] { return QApplication::activePopupWidget() != nullptr; };

    click(page->scheduleView()->findChild<QComboBox*>(QStringLiteral("kindPopUp")));
    EXPECT_TRUE(QTest::qWaitFor(popUpOpen, 5000));
    QTest::qWait(300);
    screenshot(QStringLiteral("schedule-kind-popup.png"));
    QApplication::activePopupWidget()->close();
    QTest::qWait(300);

    // The first click selects the amount cell, the second opens its menu.
    auto* duration = page->scheduleView()->findChild<IntervalPickerField*>(QStringLiteral("durationPicker"));
    ASSERT_NE(duration, nullptr);
    click(duration->amountCell());
    // Lets the first click arrive and select the cell before the second is sent.
    QTest::qWait(400);
    click(duration->amountCell());
    EXPECT_TRUE(QTest::qWaitFor(popUpOpen, 5000));
    QTest::qWait(300);
    screenshot(QStringLiteral("schedule-interval-menu.png"));
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
}

}  // namespace
}  // namespace lumivex
