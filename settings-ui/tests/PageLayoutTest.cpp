// How the Break pane's pages sit in a window of the size it opens at: the page buttons stay put
// from page to page, and action rows fit the pane's width.
#include "core/widgets/ZarvoContainerViewController.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/SettingsWindowController.h"
#include "settings-ui/actions/ActionsPageController.h"
#include "settings-ui/actions/ActionsView.h"
#include "settings-ui/sidebar/SidebarListController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

TEST(BreakPageLayout, theSegmentsStayPutAndActionRowsFitThePane) {
    SettingsFixture f({QStringLiteral("Eye Rest")});
    auto& window = f.open();
    // The size the window opens at.
    window.resize(780, 560);
    const QString folder = QStringLiteral(LUMIVEX_SCREENSHOTS);
    QDir().mkpath(folder);
    f.sidebar().handleRowAction(QStringLiteral("select"), f.bridge(QStringLiteral("Eye Rest"))->info()->identifier(), nullptr);
    f.settle();
    auto* pane = qobject_cast<BreakDetailController*>(window.detailContainer()->currentViewController());
    ASSERT_NE(pane, nullptr);
    QList<int> firstSegmentX;
    for (int segment = 0; segment < 5; ++segment) {
        pane->segment(segment)->click();
        f.settle();
        firstSegmentX << pane->segment(0)->mapTo(&window, QPoint(0, 0)).x();
        if (segment == 2) {
            EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/themes-page.png")));
        }
    }
    for (int segment = 1; segment < 5; ++segment) EXPECT_EQ(firstSegmentX[segment], firstSegmentX[0]) << "page " << segment;

    auto* actions = qobject_cast<ActionsPageController*>(pane->pageController());
    ASSERT_NE(actions, nullptr);
    actions->makeAddMenu();
    for (QAction* action : actions->addMenu()->actions())
        if (action->data().typeId() == QMetaType::Int) action->trigger();
    f.settle();
    QScrollArea* scroll = actions->actionsView()->scrollArea();
    ASSERT_GE(actions->actionsView()->rows().size(), 7);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
    EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/actions-every-kind.png")));
    scroll->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/actions-every-kind-top.png")));
}

}  // namespace
}  // namespace lumivex
