/*
 * Checks fades, the end of editing, window sizing and placement, and screen identifiers on real
 * windows and screens. Timed fades run to their end inside the call and read a clock passed in, so
 * the tests need not wait: one clock is moved on by the callback at each step, the other by being
 * read. The sheet and popup checks take their limits from the screen they run on.
 */
#include "core/widgets/ScreenHelpers.h"
#include "core/widgets/Autoresizing.h"
#include "core/widgets/WindowHelpers.h"
#include "WidgetPrinters.h"
#include "platform/Screens.h"
#include "platform/testing/VirtualClock.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// Moves the clock on at every fade step and notes the window's opacity there.
class FadeWatcher : public QObject {
    Q_OBJECT
public:
    FadeWatcher(testkit::VirtualClock& clock, QWidget& window) : clock_(clock), window_(window) {}
    QList<double> opacities;
    QVariant object;

public Q_SLOTS:
    // The fade calls this by name on each pass. Advancing the clock here is what lets the fade
    // progress, a quarter second at a time; the opacity is noted first, so it belongs to the time
    // before the advance.
    void step(const QVariant& value) {
        object = value;
        opacities << qRound(window_.windowOpacity() * 100) / 100.0;  // Qt keeps 8 bits of it
        clock_.advance(0.25);
    }

private:
    testkit::VirtualClock& clock_;
    QWidget& window_;
};

// A clock whose uptime moves on each time it is read.
class TickingClock final : public Clock {
public:
    explicit TickingClock(double tick) : tick_(tick) {}
    Date now() const override { return Date(); }
    // Reading is what moves this clock, so a loop waiting for uptime to pass an interval ends by
    // itself. uptime_ is mutable because the read is const.
    double uptime() const override { return uptime_ += tick_; }
    double continuousTime() const override { return uptime_; }

private:
    double tick_;
    mutable double uptime_ = 0;
};

}  // namespace

TEST(WindowHelpers, FadeToClampsThePercent) {
    QWidget window;
    const std::pair<double, double> cases[] = {{150, 1.0}, {-5, 0.0}, {50, 0.5}, {100, 1.0}, {0, 0.0}};
    for (const auto& [percent, alpha] : cases) {
        zarvo_fadeTo(&window, percent);
        EXPECT_NEAR(window.windowOpacity(), alpha, 1.0 / 255) << percent;  // Qt keeps 8 bits of it
    }
}

TEST(WindowHelpers, FadeFollowsTheElapsedTimeAndEndsAtTheEnd) {
    QWidget window;
    testkit::VirtualClock clock;
    FadeWatcher watcher(clock, window);
    zarvo_fadeIn(&window, true, 1.0, &watcher, "step", QStringLiteral("token"), clock);
    // Passes at 0, 0.25, 0.5, 0.75 and 1.0 seconds; the last pass is the one that reached the interval.
    EXPECT_EQ(watcher.opacities, (QList<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_EQ(watcher.object.toString(), "token");
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);

    watcher.opacities.clear();
    // The clock already stands 1.25 seconds further on, so time must count from the start of this
    // call; 0.25 of 0.5 seconds then gives half opacity.
    zarvo_fadeIn(&window, false, 0.5, &watcher, "step", QVariant(), clock);
    EXPECT_EQ(watcher.opacities, (QList<double>{1.0, 0.5, 0.0}));
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 0.0);

    // Without a target the fade still runs by the clock and ends where it should.
    TickingClock ticking(0.1);
    // 0.35 is no multiple of the 0.1 tick, so the last pass overshoots it, and the opacity must
    // still end at 1.0.
    zarvo_fadeIn(&window, true, 0.35, ticking);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    zarvo_fadeIn(&window, false, 0.0, ticking);  // no interval: straight to the end
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 0.0);
}

TEST(WindowHelpers, ForceEndEditingFinishesTheEditInProgress) {
    QWidget window;
    auto* name = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    auto* disabled = new QLineEdit(&window);
    disabled->setEnabled(false);
    window.show();
    window.activateWindow();
    // Fields get keyboard focus only in an active window, so the test cannot go on without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    name->setFocus();
    ASSERT_TRUE(name->hasFocus());
    QTest::keyClicks(name, "Ada");  // a field reports a finished edit only when it was edited

    QSignalSpy finished(name, &QLineEdit::editingFinished);
    zarvo_forceEndEditingForView(&window, other);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(finished.count(), 1);

    QSignalSpy otherFinished(other, &QLineEdit::editingFinished);
    QTest::keyClicks(other, "x");
    // A disabled field cannot take the focus, so the helper has to take it from other without
    // handing it on; the count of 1 below shows that the edit was still finished.
    zarvo_forceEndEditingForView(&window, disabled);  // refused: editing ends anyway
    EXPECT_FALSE(disabled->hasFocus());
    EXPECT_FALSE(other->hasFocus());
    EXPECT_EQ(otherFinished.count(), 1);

    name->setFocus();
    QTest::keyClicks(name, "y");
    QSignalSpy nameFinished(name, &QLineEdit::editingFinished);
    zarvo_forceEndEditingForView(&window, nullptr);
    EXPECT_FALSE(name->hasFocus());
    EXPECT_EQ(nameFinished.count(), 1);
}

// The window changes by what the view lacks: going from 200 x 100 to 260 x 150 adds 60 and 50,
// giving 460 x 350. Centring moves the left side by half the difference: 100 - 30 = 70 when 60
// wider, 100 + 25 = 125 when 50 narrower. The top stays at 100.
TEST(WindowHelpers, WindowResizedSoTheViewGetsTheSize) {
    struct Case {
        QSizeF size;
        bool centring;
        QRect window;
    };
    const Case cases[] = {
        {{200, 100}, false, {100, 100, 400, 300}},  // already that size
        {{260, 150}, false, {100, 100, 460, 350}},  // top edge and left side kept
        {{260, 150}, true, {70, 100, 460, 350}},    // centred: half the extra width to the left
        {{150, 80}, true, {125, 100, 350, 280}},    // shrinking works the same way
    };
    for (const Case& c : cases) {
        QWidget window;
        window.setGeometry(100, 100, 400, 300);
        auto* view = new QWidget(&window);
        view->setGeometry(20, 20, 200, 100);
        // The view follows the window through this mask; without it the window would grow and the
        // view stay 200 x 100.
        setAutoresizingMask(view, FlexibleWidth | FlexibleHeight);
        zarvo_setFrameSoView(&window, view, c.size, c.centring);
        EXPECT_EQ(window.geometry(), c.window) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(view->size(), c.size.toSize());
    }
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    zarvo_setFrameSoView(&window, nullptr, QSizeF(10, 10), true);
    EXPECT_EQ(window.geometry(), QRect(100, 100, 400, 300));
}

TEST(WindowHelpers, SelfPlacedWindowsStayInsideTheScreensArea) {
    // Covers x 0 to 1280 and y 30 to 800, so a 400 x 300 frame may start no further than 880 and
    // 500. When a frame is larger than the area, its top or left edge wins over the far one.
    const QRect area(0, 30, 1280, 770);  // a panel above
    const struct {
        const char* what;
        QPoint wanted;
        QSize frame;
        QPoint placed;
    } cases[] = {
        {"inside stays", {100, 100}, {400, 300}, {100, 100}},
        {"above the top comes down", {100, 0}, {400, 300}, {100, 30}},
        {"past the right edge comes back", {1100, 100}, {400, 300}, {880, 100}},
        {"past the bottom goes up", {100, 700}, {400, 300}, {100, 500}},
        {"left of the screen comes right", {-50, 100}, {400, 300}, {0, 100}},
        {"taller than the area keeps its top on screen", {100, -100}, {400, 900}, {100, 30}},
        {"wider than the area keeps its left on screen", {300, 100}, {1400, 300}, {0, 100}},
    };
    for (const auto& c : cases) EXPECT_EQ(zarvo_topLeftInsideArea(c.wanted, c.frame, area), c.placed) << c.what;
    EXPECT_EQ(zarvo_topLeftInsideArea({-5, -5}, {10, 10}, QRect()), QPoint(-5, -5)) << "no screen, no change";

    // A sheet taller than the space above and below its parent's centre opens on the screen.
    QWidget parent;
    parent.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().topLeft().x() + 200,
                       QGuiApplication::primaryScreen()->availableGeometry().top() + 10, 300, 200);
    parent.show();
    QWidget sheet;
    // Centred on a parent near the top of the screen, a sheet this tall would start above it and
    // has to be moved down. It reaches 50 past the parent on either side, so the horizontal centre
    // can be kept.
    sheet.resize(parent.width() + 100, QGuiApplication::primaryScreen()->availableGeometry().height() - 40);
    zarvo_centerOnParentScreen(&sheet, &parent);
    sheet.show();
    const QRect screenArea = parent.screen()->availableGeometry();
    EXPECT_TRUE(screenArea.contains(sheet.frameGeometry())) << "sheet at " << sheet.frameGeometry().y();
    EXPECT_NEAR(sheet.frameGeometry().center().x(), parent.frameGeometry().center().x(), 1);

    QWidget popup(nullptr, Qt::Popup);
    popup.resize(200, 200);
    // Starting 20 short of the corner, a 200 x 200 popup would reach about 180 past both edges.
    zarvo_moveOnScreen(&popup, screenArea.bottomRight() - QPoint(20, 20), &parent);
    EXPECT_TRUE(screenArea.contains(popup.frameGeometry()));
}

TEST(ScreenHelpers, IdentifiersAndProductNames) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_FALSE(screens.isEmpty());
    for (const QScreen* screen : screens) {
        const quint32 id = zarvo_displayID(screen);
        // 0 is the answer for no screen, so a real screen must not have it.
        EXPECT_NE(id, 0u);
        ScreenDescription description;
        description.name = screen->name();
        EXPECT_EQ(id, quint32(Screens::displayNumber(description)));  // the program's number for it
        EXPECT_EQ(zarvo_screenNameForDisplayID(id), zarvo_screenName(screen));
        // A screen that reports no model has no product name.
        EXPECT_EQ(zarvo_screenName(screen).isNull(), screen->model().trimmed().isEmpty());
    }
    EXPECT_TRUE(zarvo_screenNameForDisplayID(12345).isNull() || screens.size() > 1);
    EXPECT_EQ(zarvo_displayID(nullptr), 0u);
}

#include "WindowHelpersTest.moc"
