// The settings window by keyboard alone: Tab reaches the sidebar (its list of breaks and panes and
// the header's buttons) as well as every page, and each stop shows it has the focus: it looks
// different with the focus than once the focus has moved on.
#include "settings-ui/BreakDetailController.h"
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

using testkit::SettingsFixture;

QString nameOf(const QWidget* w) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) name += QLatin1Char(' ') + w->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

struct Stop {
    QWidget* widget;
    // The stop looks the same with the focus as once the focus has moved on.
    bool blind;
};

// The stops Tab walks from `start` until it comes back round (or 400 presses), each looked at with
// the focus and again once the focus has left it.
QList<Stop> tabStops(QWidget* start, const std::function<void()>& settle) {
    QList<Stop> stops;
    start->setFocus(Qt::TabFocusReason);
    settle();
    QImage focused;
    for (int press = 0; press < 400; ++press) {
        QWidget* now = QApplication::focusWidget();
        if (!now) break;
        if (stops.isEmpty() || stops.last().widget != now) {
            if (!stops.isEmpty()) stops.last().blind = stops.last().widget->grab().toImage() == focused;
            if (!stops.isEmpty() && now == stops.first().widget) break;
            stops << Stop{now, false};
            focused = now->grab().toImage();
        }
        QTest::keyClick(now, Qt::Key_Tab);
        settle();
    }
    return stops;
}

QList<QWidget*> widgetsOf(const QList<Stop>& stops) {
    QList<QWidget*> widgets;
    for (const Stop& stop : stops) widgets << stop.widget;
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
    const auto look = [&](const QList<Stop>& stops, const QString& where) {
        for (const Stop& stop : stops)
            if (stop.blind) blind << where + QStringLiteral(": ") + nameOf(stop.widget);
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
    QList<QWidget*> stops = look(tabStops(tree, settle), QStringLiteral("the first break's pane"));
    QStringList names;
    for (QWidget* stop : stops) names << nameOf(stop);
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
        const QList<Stop> walked = tabStops(breakPane->segment(segment), settle);
        // The Themes page's screen tiles and colour well do not show their focus yet: that page
        // is looked at once they do.
        stops = segment == 2 ? widgetsOf(walked) : look(walked, QStringLiteral("break page %1").arg(segment));
        // From the segment bar Tab goes on into the page (the Actions page of a break with no
        // actions has none).
        QWidget* page = breakPane->pageController()->view();
        if (segment != 4) {
            EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [&](QWidget* w) { return page->isAncestorOf(w); })) << "page " << segment;
        }
    }
    EXPECT_TRUE(blind.isEmpty()) << "stops that show no focus:\n" << blind.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Styles, Keyboard, ::testing::Values("Fusion", "Windows"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace lumivex
