// The settings window by keyboard alone: Tab reaches the sidebar (its list of breaks and panes and
// the header's buttons) as well as every page, and each stop shows it has the focus: it looks
// different with the focus than once the focus has moved on.
#include "model/break/BreakBridge.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakLocal.h"
#include "settings-ui/BreakDetailController.h"
#include "settings-ui/base/testing/FocusWalk.h"
#include "settings-ui/sidebar/SidebarContentController.h"
#include "settings-ui/sidebar/SidebarHostingView.h"
#include "settings-ui/tests/SettingsFixture.h"

#include <QAbstractButton>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace lumivex {
namespace {

using testkit::FocusStop;
using testkit::SettingsFixture;
using testkit::focusStopName;
using testkit::walkTabStops;

QList<QWidget*> widgetsOf(const QList<FocusStop>& stops) {
    QList<QWidget*> widgets;
    for (const FocusStop& stop : stops) widgets << stop.widget;
    return widgets;
}

// In each style Qt draws with here: Fusion (the desktop's default without a platform theme, and
// what GTK desktops get) and Windows.
class Keyboard : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        before_ = QApplication::style()->name();
        QApplication::setStyle(QStyleFactory::create(QLatin1String(GetParam())));
    }
    void TearDown() override { QApplication::setStyle(QStyleFactory::create(before_)); }

private:
    QString before_;
};

TEST_P(Keyboard, tabReachesTheSidebarAndItsHeaderAndEveryStopShowsItsFocus) {
    // What an earlier window let go of goes before this one's scheduler starts.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SettingsFixture f({QStringLiteral("Eye Rest"), QStringLiteral("Micro")});
    auto& window = f.open();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    f.settle();
    // What the window's queue does at once after a key (a field shows its selection there).
    const auto settle = [&] {
        f.h.runPending();
        QApplication::processEvents();
    };
    QStringList blind;
    const auto look = [&](const QList<FocusStop>& stops, const QString& where) {
        for (const FocusStop& stop : stops)
            if (stop.blind) blind << where + QStringLiteral(": ") + focusStopName(stop.widget);
        return widgetsOf(stops);
    };
    auto* tree = f.sidebar().sidebarContent()->view()->tree();
    ASSERT_NE(tree, nullptr);

    // The list shows it has the focus: a ring on the selected row.
    tree->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage focused = tree->viewport()->grab().toImage();
    window.detailContainer()->currentViewController()->view()->setFocus(Qt::TabFocusReason);
    tree->clearFocus();
    QApplication::processEvents();
    EXPECT_NE(tree->viewport()->grab().toImage(), focused) << "the sidebar's list looks the same with the focus and without";

    // From the sidebar's list round the window, on a pane and on every page of a break.
    QList<QWidget*> stops = look(walkTabStops(tree, settle), QStringLiteral("the first break's pane"));
    QStringList names;
    for (QWidget* stop : stops) names << focusStopName(stop);
    EXPECT_TRUE(stops.contains(tree));
    for (const char* header : {"add", "pause", "actions", "help"})
        EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [&](QWidget* w) { return w->objectName() == QLatin1String(header); }))
            << "the header's " << header << " button is no stop:\n"
            << names.join(QLatin1Char('\n')).toStdString();
    // Round the window: the pane's controls are stops too.
    QWidget* pane = window.detailContainer()->currentViewController()->view();
    EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [&](QWidget* w) { return pane->isAncestorOf(w); }))
        << names.join(QLatin1Char('\n')).toStdString();

    f.sidebar().handleRowAction(QStringLiteral("select"), f.bridge(QStringLiteral("Eye Rest"))->info()->identifier(), nullptr);
    f.settle();
    auto* breakPane = qobject_cast<BreakDetailController*>(window.detailContainer()->currentViewController());
    ASSERT_NE(breakPane, nullptr);
    for (int segment = 0; segment < 5; ++segment) {
        breakPane->segment(segment)->click();
        f.settle();
        const QList<FocusStop> walked = walkTabStops(breakPane->segment(segment), settle);
        stops = look(walked, QStringLiteral("break page %1").arg(segment));
        // From the segment bar Tab goes on into the page (the Actions page of a break with no
        // actions has none).
        QWidget* page = breakPane->pageController()->view();
        if (segment != 4) {
            EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [&](QWidget* w) { return page->isAncestorOf(w); })) << "page " << segment;
        }
        // Every control of the Name page is a stop: Tab gets past the comments and the shortcut
        // without typing into them.
        if (segment == 0) {
            for (const char* control : {"nameField", "commentsTextView", "labelColorWell", "labelShowPieCheck", "startShortcutView"})
                EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [&](QWidget* w) { return w->objectName() == QLatin1String(control); }))
                    << control << " is no stop";
            const auto walkedBreak = f.bridge(QStringLiteral("Eye Rest"));
            EXPECT_EQ(walkedBreak->info()->comments(), QString());
            EXPECT_TRUE(walkedBreak->local()->startShortcut()->isEmpty()) << "Tab was taken for the break's shortcut";
        }
    }
    EXPECT_TRUE(blind.isEmpty()) << "stops that show no focus:\n" << blind.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Styles, Keyboard, ::testing::Values("Fusion", "Windows"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace lumivex
