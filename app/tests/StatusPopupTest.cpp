// The tray popup holding the real status sidebar: as tall as its rows, so every row and the link
// below them show unscrolled; only a list taller than the screen scrolls.
#include "app/SchedulerControlAdapter.h"
#include "app/StatusItem.h"
#include "model/settings/SettingsOptions.h"
#include "settings-ui/sidebar/SidebarContentController.h"
#include "settings-ui/sidebar/SidebarHostingView.h"
#include "settings-ui/sidebar/SidebarItemModel.h"
#include "settings-ui/sidebar/SidebarListController.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QLabel>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::SettingsFixture;

// Each case opens the popup with a click on the tray item, measures it in the popup's own
// coordinates and closes it again, so the two cases share no window.
TEST(StatusPopup, fitsItsRowsAndTheLinkUpToTheScreensHeight) {
    struct Case {
        int breaks;
        bool fitsOnScreen;
    };
    // Two breaks make 11 sidebar rows, which must fit; fourteen make 23, expected to be more than
    // the screen's available height can hold.
    for (const Case c : {Case{2, true}, Case{14, false}}) {
        SCOPED_TRACE(c.breaks);
        QStringList names;
        for (int i = 1; i <= c.breaks; ++i) names << QStringLiteral("Break %1").arg(i);
        SettingsFixture f(names);
        f.h.scheduler->settings()->options()->setShowDockIcon(false);
        SidebarListController sidebar(f.services);
        StatusItemServices services{f.h.clock, f.h.queue};
        // The popup gets the sidebar's view through a captured reference, so the sidebar is
        // declared before the item and destroyed after it.
        services.statusContent = [&sidebar] { return sidebar.view(); };
        StatusItem item(std::make_shared<SchedulerControlAdapter>(f.h.scheduler, false), services);
        item.statusItemClicked();
        QWidget* popup = item.popover();
        ASSERT_TRUE(popup && popup->isVisible());
        // Lets pending layout events run first, since the geometry and the scroll bar are read
        // right after.
        QApplication::processEvents();

        auto* tree = popup->findChild<SidebarTreeView*>();
        auto* link = popup->findChild<QLabel*>();
        ASSERT_TRUE(tree && link);
        const QRect area = popup->screen()->availableGeometry();
        EXPECT_LE(popup->height(), area.height());
        if (c.fitsOnScreen) {
            EXPECT_GE(popup->height(), StatusItem::popoverHeight(c.breaks));
        }
        // The link sits whole below the list, inside the popup.
        const QRect list(tree->mapTo(popup, QPoint(0, 0)), tree->size());
        const QRect shown(link->mapTo(popup, QPoint(0, 0)), link->size());
        EXPECT_GE(shown.top(), list.bottom());
        EXPECT_TRUE(popup->rect().contains(shown)) << shown.y() << " in " << popup->height();
        // The link must have room for a whole line of text: with a font 16 pixels high, a height
        // of 15 fails and 16 passes.
        EXPECT_GT(link->height(), link->fontMetrics().height() - 1);

        const auto rows = sidebar.sidebarContent()->model().visibleRows();
        ASSERT_EQ(rows.size(), 9 + c.breaks);  // Activity, two headings, six option pages
        if (c.fitsOnScreen) {
            EXPECT_FALSE(tree->verticalScrollBar()->isVisible());
            EXPECT_EQ(tree->verticalScrollBar()->maximum(), 0);
            for (const auto& row : rows) {
                // visualRect answers in viewport coordinates, so the row is held against the
                // viewport's rectangle; a row cut off by one pixel already fails.
                const QRect at = tree->visualRect(tree->items()->indexOf(row.id));
                EXPECT_TRUE(tree->viewport()->rect().contains(at)) << row.title.toStdString();
            }
        } else {
            EXPECT_EQ(popup->height(), area.height());
            EXPECT_TRUE(tree->verticalScrollBar()->isVisible());
        }
        item.dismissStatusItemWindow();
    }
}

}  // namespace
}  // namespace lumivex
