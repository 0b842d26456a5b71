// The control panels as a user meets them across breaks: where they come back on each screen,
// which window they stay above, the keyboard, and texts that can be read whole.
#include "breakhelper/windows/tests/WindowsFixture.h"

#include "breakhelper/BreakMessageTeaser.h"
#include "model/break/Action.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "platform/testing/FakeScreens.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <cmath>

using namespace lumivex;
using namespace lumivex::testkit;

namespace panelPlaceAndKeysTest {

// The relative luminance contrast of two colours (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QList<QPushButton*> shownButtons(QWidget* view) {
    QList<QPushButton*> result;
    for (QPushButton* b : view->findChildren<QPushButton*>())
        if (b->isVisibleTo(view)) result << b;
    return result;
}

// Side by side (1024x768 right of 1280x800, 32 px lower at the bottom), and as the two X screens of
// one server, which both start at the origin.
TEST_F(WindowsTest, PanelsKeepTheirPlaceOnEveryScreenAcrossBreaks) {
    ScreenDescription left, right;
    left.name = right.name = QStringLiteral("screen");
    left.geometry = QRect(0, 0, 1280, 800);
    right.geometry = QRect(0, 0, 1024, 768);
    right.occurrence = 2;
    const std::pair<const char*, std::shared_ptr<Screens>> layouts[] = {
        {"side by side", std::make_shared<QtScreens>()},
        {"two X screens", std::make_shared<FakeScreens>(QList<ScreenDescription>{left, right})},
    };
    for (const auto& [layout, screens] : layouts) {
        SCOPED_TRACE(layout);
        services.screens = screens;
        // The user leaves each panel somewhere on its own screen.
        makeSession(makeBreak());
        windows().show();
        session->start();
        time.advance(1);
        ASSERT_EQ(windows().controlWindows().size(), 2u);
        QList<QPoint> bottomLefts;
        for (int i = 0; i < 2; ++i) {
            auto& panel = *windows().controlWindows()[static_cast<size_t>(i)];
            const QRect sf = screens->screens()[i].geometry;
            dragPanel(panel, QPoint(sf.x() + 40 + 100 * i, sf.y() + 60 + 50 * i));
            bottomLefts << QPoint(panel.x(), panel.y() + panel.height());
        }
        session->end(BreakSession::skipped);
        time.advance(1);
        // Break after break each comes back where it was left; a taller panel grows upwards.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            auto item = makeBreak();
            if (round == 1)
                item->setActions({Break::Action::make(Break::Action::Kind::script, QStringLiteral("stretch"),
                                                      std::make_shared<Interval>(0, Interval::Units::second),
                                                      Break::Action::Stage::whenButtonClicked)});
            makeSession(item);
            windows().show();
            session->start();
            time.advance(1);
            for (int i = 0; i < 2; ++i) {
                const auto& panel = *windows().controlWindows()[static_cast<size_t>(i)];
                EXPECT_EQ(QPoint(panel.x(), panel.y() + panel.height()), bottomLefts[i]) << "panel " << i;
            }
            session->end(BreakSession::skipped);
            time.advance(1);
        }
    }
}

// A panel the user never moved comes back at the first placement of its screen as the screen is
// now: a break on screens made small by a scale factor of 2, then one at scale 1; and a monitor
// whose resolution changed after the user placed a panel on it.
TEST_F(WindowsTest, APlaceIsKeptOnlyWhenTheUserChoseItAndOnlyForTheScreenAsItWas) {
    ScreenDescription left, right;
    left.name = QStringLiteral("LEFT");
    right.name = QStringLiteral("RIGHT");
    const auto setScreens = [&](QSize leftSize, QSize rightSize) {
        left.geometry = QRect(QPoint(0, 0), leftSize);
        right.geometry = QRect(QPoint(leftSize.width(), 0), rightSize);
        services.screens = std::make_shared<FakeScreens>(QList<ScreenDescription>{left, right});
    };
    // The bottom-left corner of each panel, from the bottom-left corner of its screen (y upwards).
    const auto cornersAfterABreak = [&](const std::function<void()>& during = {}) {
        auto item = makeBreak();
        item->controls()->setShowSkip(true);
        makeSession(item);
        windows().show();
        session->start();
        time.advance(1);
        if (during) during();
        QList<QPoint> corners;
        const auto screens = services.screens->screens();
        for (size_t i = 0; i < windows().controlWindows().size(); ++i) {
            const QRect p = windows().controlWindows()[i]->geometry(), sf = screens[int(i)].geometry;
            corners << QPoint(p.x() - sf.x(), sf.bottom() - p.bottom());
        }
        session->end(BreakSession::skipped);
        time.advance(1);
        return corners;
    };
    // Centred, its bottom edge 200 below the middle; a quarter of the height on a small screen.
    const auto firstPlacement = [](QSize screen, int width) {
        const int drop = screen.height() < 600 ? screen.height() / 4 : 200;
        return QPoint(screen.width() / 2 - width / 2, screen.height() / 2 - drop);
    };

    setScreens({640, 400}, {512, 384});  // 1280x800 and 1024x768 at a scale factor of 2
    auto corners = cornersAfterABreak();
    EXPECT_NEAR(corners[0].y(), firstPlacement({640, 400}, 0).y(), 1) << "at the usual height, not on the bottom edge";
    EXPECT_NEAR(corners[1].y(), firstPlacement({512, 384}, 0).y(), 1);
    EXPECT_TRUE(defaults->dictionaryRepresentation().isEmpty()) << "a place stored that nobody chose";
    setScreens({1280, 800}, {1024, 768});
    corners = cornersAfterABreak();
    const int width = 471;
    EXPECT_NEAR(corners[0].x(), firstPlacement({1280, 800}, width).x(), 1);
    EXPECT_EQ(corners[0].y(), firstPlacement({1280, 800}, width).y());
    EXPECT_NEAR(corners[1].x(), firstPlacement({1024, 768}, width).x(), 1);
    EXPECT_EQ(corners[1].y(), firstPlacement({1024, 768}, width).y());

    // The user puts the right-hand panel near the left edge of its screen: it comes back there.
    cornersAfterABreak([&] { dragPanel(*windows().controlWindows()[1], right.geometry.topLeft() + QPoint(20, 100)); });
    corners = cornersAfterABreak();
    EXPECT_EQ(corners[1].x(), 20);
    EXPECT_NEAR(corners[0].x(), firstPlacement({1280, 800}, width).x(), 1) << "the other panel was not moved";
    // The monitor's resolution changes: the panel starts afresh in the middle of it.
    setScreens({1280, 800}, {800, 600});
    corners = cornersAfterABreak();
    EXPECT_NEAR(corners[1].x(), firstPlacement({800, 600}, width).x(), 1);
    EXPECT_EQ(corners[1].y(), firstPlacement({800, 600}, width).y());
    windows().tearDown();
}

// Places stored before screens were recorded with them (four numbers, or the origin alone) still
// put the panel there.
TEST_F(WindowsTest, OlderStoredPlacesStillWork) {
    makeSession(makeBreak());
    const auto screens = QtScreens().screens();
    const auto info = Break::Display::screenInfo(screens[1]);
    const QString name = QStringLiteral("Controls Display ") + (info.uuid ? *info.uuid : QString::number(info.screenID));
    struct Case {
        const char* name;
        std::optional<QString> origin, frame;
        QPoint topLeft;
    };
    const Case cases[] = {
        {"origin alone", QStringLiteral("{30, 40}"), std::nullopt, QPoint(1280 + 30, 768 - 40)},
        {"frame of four numbers", std::nullopt, QStringLiteral("1300 200 471 82"), QPoint(1300, 200)},
        {"both, from the same screen", QStringLiteral("{30, 40}"), QStringLiteral("1310 646 471 82 1280 0 1024 768"),
         QPoint(1280 + 30, 768 - 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->removeObjectForKey(WidgetWindowCoordinator::originKeyPrefix + name);
        defaults->removeObjectForKey(WidgetWindowCoordinator::frameKeyPrefix + name);
        if (c.origin) defaults->setObject(*c.origin, WidgetWindowCoordinator::originKeyPrefix + name);
        if (c.frame) defaults->setObject(*c.frame, WidgetWindowCoordinator::frameKeyPrefix + name);
        makeSession(makeBreak());
        windows().show();
        const auto& panel = *windows().controlWindows()[1];
        if (c.origin)
            EXPECT_EQ(QPoint(panel.x(), panel.y() + panel.height()), c.topLeft);
        else
            EXPECT_EQ(panel.pos(), c.topLeft);
        windows().tearDown();
    }
}

// Window managers keep a transient above its parent, also a full-screen one: each panel is one of
// the break window of its screen, also when the break windows come after the panels.
TEST_F(WindowsTest, EachPanelStaysAboveTheBreakWindowOfItsScreen) {
    for (const bool waits : {false, true}) {
        SCOPED_TRACE(waits);
        auto item = makeBreak();
        if (waits) item->schedule()->setDue(Break::Schedule::Due::ask);
        makeSession(item);
        windows().show();
        session->start();
        time.advance(1);
        if (waits) {
            for (const auto& panel : windows().controlWindows()) EXPECT_FALSE(panel->windowHandle()->transientParent());
            session->startBreak();
        }
        ASSERT_EQ(windows().breakWindows().size(), 2u);
        ASSERT_EQ(windows().controlWindows().size(), 2u);
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(windows().controlWindows()[i]->windowHandle()->transientParent(),
                      windows().breakWindows()[i]->window().windowHandle())
                << i;
        windows().tearDown();
    }
}

// No pointer needed: the panel of the screen under the pointer (else the main one) has the
// keyboard, Tab walks its buttons with a focus that shows, Space and Return press them.
TEST_F(WindowsTest, TheKeyboardWorksThePanelOfThePointersScreen) {
    struct Case {
        const char* name;
        QPoint pointer;
        size_t panel;
        Qt::Key press;
        qint64 defer;
    };
    const Case cases[] = {
        {"pointer on the right-hand screen, Return", QPoint(1500, 300), 1, Qt::Key_Return, 10},
        {"pointer on the left-hand screen, Space", QPoint(100, 100), 0, Qt::Key_Space, 10},
        {"pointer off every screen: the main one", QPoint(-500, -500), 0, Qt::Key_Return, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointer = c.pointer;
        auto item = makeBreak();
        item->controls()->setShowPostpone1(true);
        item->controls()->setShowPostpone2(true);
        item->controls()->setPostponeMinutes1(5);
        item->controls()->setPostponeMinutes2(10);
        item->controls()->setShowSkip(true);
        makeSession(item);
        windows().show();
        session->start();
        time.advance(4);
        auto& panel = *windows().controlWindows()[c.panel];
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel, 2000));
        auto* first = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_TRUE(first);
        EXPECT_TRUE(panel.isAncestorOf(first));
        EXPECT_EQ(first->text(), QStringLiteral("Postpone 5 Minutes"));

        // The focus shows: the focused button looks different from itself unfocused.
        const QImage focused = first->grab().toImage();
        QTest::keyClick(first, Qt::Key_Tab);
        auto* second = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_TRUE(second);
        EXPECT_EQ(second->text(), QStringLiteral("Postpone 10 Minutes"));
        EXPECT_NE(first->grab().toImage(), focused) << "no visible focus";

        QTest::keyClick(second, c.press);
        EXPECT_TRUE(session->isEnding());
        EXPECT_EQ(delegate->reports.last(), QStringLiteral("ended %1").arg(c.defer));
        time.advance(1);
        QApplication::processEvents();
    }
    // A click on a break window hands the keyboard back to the panel.
    pointer = QPoint(100, 100);
    auto item = makeBreak();
    item->controls()->setShowSkip(true);
    makeSession(item);
    windows().show();
    session->start();
    time.advance(4);
    windows().breakWindows()[1]->window().activateWindow();
    auto& panel = *windows().controlWindows()[0];
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &panel; }, 2000));
    windows().tearDown();
}

// A panel with a message card: the keyboard starts on a break button, the card's button is
// reached only by Tab and shows its focus; a click on a monitor's break window gives the keyboard
// to that monitor's panel.
TEST_F(WindowsTest, TheKeyboardStartsOnABreakButtonAndFollowsAClickedBreakWindow) {
    pointer = QPoint(100, 100);
    auto item = makeBreak();
    item->controls()->setShowSkip(true);
    BreakMessageTeaser teaser{QStringLiteral("welcome"), QStringLiteral("announcement"), QStringLiteral("hand.wave"),
                              std::nullopt, QStringLiteral("#8FE3B0"), QStringLiteral("Welcome"), QStringLiteral("Sub")};
    makeSession(item, false, teaser);
    windows().show();
    session->start();
    time.advance(4);
    auto& panel = *windows().controlWindows()[0];
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel, 2000));
    auto* first = qobject_cast<QPushButton*>(QApplication::focusWidget());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text(), QStringLiteral("Skip Break"));
    QPushButton* card = nullptr;
    for (QPushButton* b : shownButtons(panel.view()))
        if (b->text().contains(QStringLiteral("Welcome"))) card = b;
    ASSERT_TRUE(card);
    EXPECT_EQ(card->focusPolicy(), Qt::TabFocus) << "a click must not leave the keyboard on the card";
    const QImage unfocused = card->grab().toImage();
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), card);
    EXPECT_NE(card->grab().toImage(), unfocused) << "no visible focus on the card";
    QTest::keyClick(card, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), first);

    // The right-hand monitor's break window is clicked (the pointer is there), then the left one's.
    for (const size_t screen : {size_t(1), size_t(0)}) {
        SCOPED_TRACE(screen);
        pointer = screen == 1 ? QPoint(1500, 300) : QPoint(100, 100);
        windows().breakWindows()[screen]->window().activateWindow();
        auto& own = *windows().controlWindows()[screen];
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &own; }, 2000));
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_TRUE(focused);
        EXPECT_TRUE(own.isAncestorOf(focused));
        EXPECT_EQ(focused->text(), QStringLiteral("Skip Break"));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(delegate->reports.last(), QStringLiteral("ended -1"));
    windows().tearDown();
}

// Screens made small (a scale factor of 2 halves them): the first placement, 200 points below the
// middle, would hang past the bottom edge; each panel stays whole on its screen.
TEST_F(WindowsTest, EveryPanelIsInsideItsScreenAtAnySize) {
    ScreenDescription left, right;
    left.name = QStringLiteral("LEFT");
    right.name = QStringLiteral("RIGHT");
    left.geometry = QRect(0, 0, 640, 400);
    right.geometry = QRect(1280, 0, 512, 384);
    services.screens = std::make_shared<FakeScreens>(QList<ScreenDescription>{left, right});
    auto item = makeBreak();
    item->controls()->setShowSkip(true);
    item->controls()->setShowPostpone1(true);
    item->controls()->setShowDeferCounters(true);
    makeSession(item);
    windows().show();
    session->start();
    time.advance(1);
    ASSERT_EQ(windows().controlWindows().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const QRect screen = i == 0 ? left.geometry : right.geometry;
        const QRect frame = windows().controlWindows()[i]->geometry();
        EXPECT_TRUE(screen.contains(frame)) << i << ": " << frame.y() << "+" << frame.height();
    }
    windows().tearDown();
}

// A break that waits for its user shows its length in a secondary colour that still reads on the
// panel's dark card.
TEST_F(WindowsTest, AWaitingBreaksTimesReadOnTheDarkPanel) {
    auto item = makeBreak(QStringLiteral("Micro"), 120);
    item->schedule()->setDue(Break::Schedule::Due::ask);
    makeSession(item);
    windows().show();
    session->start();
    time.advance(1);
    auto* view = windows().controlWindows()[0]->view();
    const QColor card(38, 38, 40);
    int checked = 0;
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(view) || label->text() != QStringLiteral("2 minutes")) continue;
        ++checked;
        const QColor text = label->palette().color(label->foregroundRole());
        EXPECT_GE(contrast(text, card), 4.5) << text.name().toStdString();
    }
    EXPECT_EQ(checked, 1);
    windows().tearDown();
}

// The longest counters line (a long name, every count and both limits spelled out) shows whole at
// the panel's size: it wraps, and the panel grows for it.
TEST_F(WindowsTest, TheLongestCountersLineShowsWhole) {
    auto item = makeBreak(QStringLiteral("Afternoon Stretch And Walk"));
    auto& c = *item->controls();
    c.setShowPostpone1(true);
    c.setShowSkip(true);
    c.setShowDeferCounters(true);
    c.setLimitPostpone(true);
    c.setLimitSkip(true);
    auto& counts = *item->state()->counts();
    counts.todayStart = 25;
    counts.todayPostpone = 15;
    counts.todaySkip = 15;
    counts.todayDone = 12;
    reduceMotion = true;
    makeSession(item);
    windows().show();
    session->start();
    time.advance(1);
    QApplication::processEvents();
    for (const auto& panel : windows().controlWindows()) {
        auto* view = panel->view();
        QLabel* counters = nullptr;
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view) && label->text() == item->countersString()) counters = label;
        ASSERT_TRUE(counters) << item->countersString().toStdString();
        ASSERT_TRUE(item->countersString().contains(QStringLiteral("none left this day")));
        const QRect needed = counters->fontMetrics().boundingRect(QRect(0, 0, counters->width(), 10000),
                                                                  Qt::AlignCenter | Qt::TextWordWrap, counters->text());
        EXPECT_LE(needed.width(), counters->width());
        EXPECT_LE(needed.height(), counters->height());
        // Inside the card, clear of its rounded edge.
        const QRect onCard(counters->mapTo(view, QPoint(0, 0)), counters->size());
        EXPECT_TRUE(ControlPanelView::cardRect(view->size()).toRect().contains(onCard));
    }
    windows().tearDown();
}

// Two X screens of one server share their coordinates: the X server's word on which one has the
// pointer, not the pointer's place, says which panel takes the keyboard, also as the other
// screen's break window is made active.
TEST_F(WindowsTest, TheKeyboardGoesToThePanelOfTheXScreenWithThePointer) {
    ScreenDescription first;
    first.name = QStringLiteral("screen");
    first.geometry = QRect(0, 0, 1280, 800);
    ScreenDescription second = first;
    second.occurrence = 2;
    second.geometry = QRect(0, 0, 1024, 768);
    services.screens = std::make_shared<FakeScreens>(QList<ScreenDescription>{first, second});
    for (const qsizetype under : {1, 0}) {
        SCOPED_TRACE(under);
        services.pointerScreen = [under] { return std::optional<qsizetype>(under); };
        pointer = QPoint(10, 10);
        makeSession(makeBreak());
        windows().show();
        session->start();
        time.advance(4);
        ASSERT_EQ(windows().controlWindows().size(), 2u);
        ASSERT_EQ(windows().breakWindows().size(), 2u);
        for (const auto& controller : windows().breakWindows()) controller->window().activated();
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ(windows().controlWindows()[i]->takesKeyboard, qsizetype(i) == under) << "panel " << i;
        windows().tearDown();
    }
}

// A window manager that moves the pointer to what it focuses on another monitor (i3) focuses
// what the pointer enters: the keyboard goes to the panel of the monitor the pointer is on when it
// is handed over again (here as the break windows of a break that waited come up), never back to
// a panel of the monitor it left; no window asks that window manager for the focus.
TEST_F(WindowsTest, WhereFocusingMovesThePointerTheKeyboardFollowsItsMonitor) {
    services.focusUnderPointerOnly = true;
    struct Case {
        const char* name;
        QPoint atStart, atBegin;
        size_t panelAtStart, panelAtBegin;
    };
    const Case cases[] = {
        {"the pointer moved to the right-hand monitor", QPoint(100, 100), QPoint(1500, 300), 0, 1},
        {"the pointer moved to the left-hand monitor", QPoint(1500, 300), QPoint(100, 100), 1, 0},
        {"the pointer stayed", QPoint(1500, 300), QPoint(1600, 400), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pointer = c.atStart;
        auto item = makeBreak();
        item->schedule()->setDue(Break::Schedule::Due::ask);
        makeSession(item);
        windows().show();
        session->start();
        time.advance(1);
        ASSERT_EQ(windows().controlWindows().size(), 2u);
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(windows().controlWindows()[i]->takesKeyboard, i == c.panelAtStart) << "panel " << i;
        pointer = c.atBegin;
        session->startBreak();
        time.advance(1);
        ASSERT_EQ(windows().breakWindows().size(), 2u);
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(windows().controlWindows()[i]->takesKeyboard, i == c.panelAtBegin) << "panel " << i;
        for (const auto& panel : windows().controlWindows()) EXPECT_TRUE(panel->asksNoFocus());
        for (const auto& controller : windows().breakWindows()) EXPECT_TRUE(controller->window().asksNoFocus());
        windows().tearDown();
    }
}

}  // namespace panelPlaceAndKeysTest
