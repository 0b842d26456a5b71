#include "breakhelper/windows/tests/WindowsFixture.h"

#include "model/break/Controls.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"

#include "platform/Log.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/FakeScreens.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

using namespace lumivex;
using namespace lumivex::testkit;

// Frames in failures as the display server gives them.
[[maybe_unused]] static void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.width() << 'x' << r.height() << '+' << r.x() << '+' << r.y();
}

namespace {

class FakeTheme final : public ThemeContentController {
public:
    QWidget* webView() override { return &view; }
    QStringList messageNames() const override { return {QStringLiteral("bridge")}; }
    void loadTheme() override { ++loads; }
    void tearDown() override { ++tearDowns; }
    std::optional<QString> loadingError() const override { return std::nullopt; }
    void setLoadFinishedHandler(std::function<void(bool)> handler) override { finished = std::move(handler); }
    QWidget view;
    std::function<void(bool)> finished;
    int loads = 0;
    int tearDowns = 0;
};

TEST_F(WindowsTest, BreakWindowCoversEveryScreenAndFadesToTheBackgroundAlpha) {
    // Without display entries every screen shows the default theme and background.
    auto item = makeBreak();
    item->setDisplays({});
    makeSession(item);
    windows().show();
    ASSERT_EQ(windows().breakWindows().size(), 2u);
    const auto screens = QGuiApplication::screens();
    for (int i = 0; i < 2; ++i) {
        const auto& window = windows().breakWindows()[static_cast<size_t>(i)]->window();
        EXPECT_EQ(window.geometry(), screens[i]->geometry());
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.ignoresMouseEvents());
        EXPECT_EQ(windows().breakWindows()[static_cast<size_t>(i)]->display()->themeName(), QStringLiteral("Icon"));
    }
    // Over the break's 3 beginning seconds to the default alpha 0.75, then it takes the mouse.
    time.advance(1.5);
    const double halfway = windows().breakWindows()[0]->window().alpha();
    EXPECT_GT(halfway, 0.3);
    EXPECT_LT(halfway, 0.75);
    time.advance(1.6);
    EXPECT_DOUBLE_EQ(windows().breakWindows()[0]->window().alpha(), 0.75);
    EXPECT_FALSE(windows().breakWindows()[0]->window().ignoresMouseEvents());
    windows().tearDown();
}

TEST_F(WindowsTest, ScreensGetTheirDisplaysThemesAndTints) {
    auto item = makeBreak();
    item->state()->counts()->totalStart = 5;
    makeSession(item);
    // First screen: rotating themes; second screen: "[NONE]".
    displayOf(0)->setUsage(Break::Display::Usage::order);
    displayOf(0)->setThemeNames({QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")});
    displayOf(0)->setRotationStartCount(1);
    displayOf(0)->setBackground(ColorComponents(0.25, 1.0, 1.0, 0.0));
    displayOf(1)->setThemeName(Break::Display::noneTheme);
    windows().show();
    ASSERT_EQ(windows().breakWindows().size(), 1u);
    EXPECT_EQ(windows().breakWindows()[0]->display()->themeName(), QStringLiteral("B"));
    EXPECT_EQ(windows().controlWindows().size(), 2u) << "a screen without a break window still has its panel";
    // Background alpha 0: invisible and letting clicks through for the whole break.
    time.advance(5);
    EXPECT_EQ(windows().breakWindows()[0]->window().alpha(), 0.0);
    EXPECT_TRUE(windows().breakWindows()[0]->window().ignoresMouseEvents());
    EXPECT_NEAR(windows().breakWindows()[0]->tint().hueF(), 0.25, 0.01);
    windows().tearDown();
}

TEST_F(WindowsTest, RandomEffectDrawsAHuePerScreen) {
    makeSession(makeBreak());
    for (int i = 0; i < 2; ++i) {
        displayOf(i)->setEffect(Break::Display::Effect::random);
        displayOf(i)->setBackground(ColorComponents(0.9, 0.4, 0.8, 0.6));
    }
    hues = {0.1, 0.7};
    windows().show();
    ASSERT_EQ(windows().breakWindows().size(), 2u);
    const QColor a = windows().breakWindows()[0]->tint(), b = windows().breakWindows()[1]->tint();
    EXPECT_NEAR(a.hsvHueF(), 0.1, 0.01);
    EXPECT_NEAR(b.hsvHueF(), 0.7, 0.01);
    EXPECT_NEAR(a.hsvSaturationF(), b.hsvSaturationF(), 1e-6);
    EXPECT_NEAR(a.alphaF(), 0.6, 0.01);
    windows().tearDown();
}

TEST_F(WindowsTest, ABreakThatAsksFirstShowsOnlyItsPanelsUntilStarted) {
    auto item = makeBreak();
    item->schedule()->setDue(Break::Schedule::Due::ask);
    makeSession(item);
    windows().show();
    EXPECT_TRUE(windows().breakWindows().empty());
    EXPECT_EQ(windows().controlWindows().size(), 2u);
    session->start();
    time.advance(1);
    session->startBreak();
    EXPECT_EQ(windows().breakWindows().size(), 2u);
    windows().makeBreakWindows();
    EXPECT_EQ(windows().breakWindows().size(), 2u) << "made once";
    windows().tearDown();

    // The same break as a preview opens its break windows at once.
    makeSession(item, true);
    windows().show();
    EXPECT_EQ(windows().breakWindows().size(), 2u);
    windows().tearDown();
}

TEST_F(WindowsTest, ThemePagesAreHostedAndTornDownASecondAfterHiding) {
    std::vector<std::shared_ptr<FakeTheme>> themes;
    services.themes = [&](const auto&, const auto&, const auto& display, bool stores) -> std::shared_ptr<ThemeContentController> {
        EXPECT_TRUE(stores);
        if (display->themeName() == Break::Display::blankTheme) ADD_FAILURE() << "a blank window has no page";
        themes.push_back(std::make_shared<FakeTheme>());
        return themes.back();
    };
    makeSession(makeBreak());
    displayOf(1)->setThemeName(Break::Display::blankTheme);
    windows().show();
    ASSERT_EQ(themes.size(), 1u);
    const auto& themed = *windows().breakWindows()[0];
    EXPECT_EQ(themed.window().content(), &themes[0]->view);
    EXPECT_EQ(themes[0]->loads, 1);
    EXPECT_FALSE(windows().breakWindows()[1]->themeController());

    windows().hideBreakWindows();
    EXPECT_FALSE(themed.window().isVisible());
    time.advance(0.9);
    EXPECT_EQ(themes[0]->tearDowns, 0);
    time.advance(0.2);
    EXPECT_EQ(themes[0]->tearDowns, 1);
    EXPECT_FALSE(themed.themeController());
    EXPECT_TRUE(themed.window().isClosed());
    EXPECT_FALSE(windows().breakWindows()[1]->window().isClosed()) << "the blank window closes by its own fade-out";
    windows().tearDown();
}

TEST_F(WindowsTest, AThemePageThatFailsLeavesTheTintAndASentence) {
    std::vector<std::shared_ptr<FakeTheme>> themes;
    services.themes = [&](const auto&, const auto&, const auto&, bool) -> std::shared_ptr<ThemeContentController> {
        themes.push_back(std::make_shared<FakeTheme>());
        return themes.back();
    };
    makeSession(makeBreak());
    displayOf(0)->setThemeName(QStringLiteral("Lake"));
    displayOf(1)->setThemeName(QStringLiteral("Icon"));
    windows().show();
    ASSERT_EQ(themes.size(), 2u);
    auto& window = windows().breakWindows()[0]->window();
    ASSERT_TRUE(themes[0]->finished);
    EXPECT_TRUE(window.notice().isEmpty());

    // The engine's own error page never shows: the view goes, our sentence comes.
    themes[0]->finished(false);
    EXPECT_TRUE(themes[0]->view.isHidden());
    EXPECT_EQ(window.notice(), QStringLiteral("The \u201CLake\u201D theme cannot be shown: its page did not load."));
    EXPECT_TRUE(windows().breakWindows()[1]->window().notice().isEmpty()) << "the other screen's page is its own";
    // A page that then loads after all replaces the sentence.
    themes[0]->finished(true);
    EXPECT_TRUE(window.notice().isEmpty());

    // After the tear-down a late report reaches nothing.
    windows().tearDown();
    EXPECT_FALSE(themes[0]->finished);
}

TEST_F(WindowsTest, PanelsAreNamedByWhatTheyShowAndCappedInWidth) {
    auto item = makeBreak();
    item->controls()->setShowSkip(true);
    item->controls()->setShowDeferCounters(true);
    BreakMessageTeaser teaser{QStringLiteral("m1"), QStringLiteral("tips"), QStringLiteral("star"), std::nullopt,
                              std::nullopt, QStringLiteral("Title"), QStringLiteral("Sub")};
    makeSession(item, false, teaser);
    EXPECT_EQ(windows().controlPanelVariant(session->hadMessage()), QStringLiteral("Controls + Buttons + Counters + Message"));
    windows().show();
    ASSERT_EQ(windows().controlWindows().size(), 2u);
    const auto screens = QtScreens().screens();
    for (int i = 0; i < 2; ++i) {
        const auto& panel = *windows().controlWindows()[static_cast<size_t>(i)];
        const auto info = Break::Display::screenInfo(screens[i]);
        EXPECT_EQ(windows().autosaveName(&panel), QStringLiteral("Controls + Buttons + Counters + Message Display ") +
                                                       (info.uuid ? *info.uuid : QString::number(info.screenID)));
        EXPECT_EQ(panel.width(), 471);
        EXPECT_EQ(panel.height(), qRound(session->controlPanelHeight()));
        // First placement: centred, bottom edge 200 below the screen's middle.
        const QRect sf = screens[i].geometry;
        EXPECT_NEAR(panel.geometry().center().x(), sf.center().x(), 1);
        EXPECT_EQ(panel.geometry().y() + panel.height(), sf.y() + sf.height() / 2 + 200);
        EXPECT_EQ(panel.alpha(), 0.0);
    }
    windows().tearDown();

    // A preview is only "Controls", and so is a break with only the end-early button.
    makeSession(item, true);
    EXPECT_EQ(windows().controlPanelVariant(false), QStringLiteral("Controls"));
    auto endOnly = makeBreak();
    endOnly->controls()->setShowEndEarly(true);
    makeSession(endOnly);
    EXPECT_EQ(windows().controlPanelVariant(false), QStringLiteral("Controls"));
}

TEST_F(WindowsTest, PanelsComeBackAtTheirStoredOriginsUnlessOffTheirScreen) {
    makeSession(makeBreak());
    const auto screens = QtScreens().screens();
    const auto nameOn = [&](int i) {
        const auto info = Break::Display::screenInfo(screens[i]);
        return QStringLiteral("Controls Display ") + (info.uuid ? *info.uuid : QString::number(info.screenID));
    };
    struct Case {
        QString origin;
        QPoint expectedBottomLeftFromScreenBottomLeft;  // y upwards; none: first placement
        bool firstPlacement;
    };
    const Case cases[] = {
        {QStringLiteral("{10, 20}"), QPoint(10, 20), false},
        {QStringLiteral("not a point"), QPoint(0, 0), false},
        {QStringLiteral("{900, 20}"), QPoint(), true},  // half off the right-hand screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin.toStdString());
        defaults->setObject(c.origin, WidgetWindowCoordinator::originKeyPrefix + nameOn(1));
        makeSession(makeBreak());
        windows().show();
        const auto& panel = *windows().controlWindows()[1];
        const QRect sf = screens[1].geometry, pf = panel.geometry();
        if (c.firstPlacement) {
            EXPECT_EQ(pf.y() + pf.height(), sf.y() + sf.height() / 2 + 200);
        } else {
            EXPECT_EQ(pf.x() - sf.x(), c.expectedBottomLeftFromScreenBottomLeft.x());
            EXPECT_EQ(sf.y() + sf.height() - (pf.y() + pf.height()), c.expectedBottomLeftFromScreenBottomLeft.y());
        }
        windows().tearDown();
    }

    // Closing stores where the user left a panel, relative to its screen, under its name.
    makeSession(makeBreak());
    windows().show();
    auto& panel = *windows().controlWindows()[1];
    dragPanel(panel, QPoint(1280 + 30, 768 - 40 - panel.height()));
    windows().closeControlPanels();
    EXPECT_EQ(defaults->stringForKey(WidgetWindowCoordinator::originKeyPrefix + nameOn(1)), QStringLiteral("{30, 40}"));
    EXPECT_TRUE(defaults->stringForKey(WidgetWindowCoordinator::frameKeyPrefix + nameOn(1)).has_value());
    EXPECT_TRUE(windows().controlWindows().empty());
}

TEST_F(WindowsTest, PanelsResizeAtTheirTopEdgeOverAFifthOfASecond) {
    auto item = makeBreak();
    makeSession(item);
    windows().show();
    auto& panel = *windows().controlWindows()[0];
    const QRect before = panel.geometry();
    item->controls()->setShowSkip(true);  // the button row adds to the height
    windows().resizeControlPanels();
    time.advance(0.1);
    EXPECT_GT(panel.height(), before.height());
    EXPECT_LT(panel.height(), qRound(session->controlPanelHeight()));
    time.advance(0.15);
    EXPECT_EQ(panel.height(), qRound(session->controlPanelHeight()));
    EXPECT_EQ(panel.geometry().bottom(), before.bottom());

    // With reduced motion the panels take their new size at once.
    reduceMotion = true;
    item->controls()->setShowSkip(false);
    windows().resizeControlPanels();
    EXPECT_EQ(panel.height(), before.height());
    windows().tearDown();
}

TEST_F(WindowsTest, NothingStaysOpenAfterABreakOrATearDown) {
    const int before = visibleTopLevels();
    makeSession(makeBreak());
    windows().show();
    session->start();
    time.advance(4);
    EXPECT_EQ(visibleTopLevels(), before + 4);
    session->end(BreakSession::finished);
    time.advance(5);
    EXPECT_EQ(delegate->reports.last(), QStringLiteral("ended 0"));
    EXPECT_EQ(visibleTopLevels(), before);
    for (const auto& c : windows().breakWindows()) EXPECT_TRUE(c->window().isClosed());

    // A new request replaces a running break at once.
    makeSession(makeBreak());
    windows().show();
    session->start();
    time.advance(1);
    windows().tearDown();
    EXPECT_EQ(visibleTopLevels(), before);
    EXPECT_TRUE(windows().breakWindows().empty());
}

ScreenDescription monitor(const QString& name, QRect geometry) {
    ScreenDescription screen;
    screen.name = name;
    screen.geometry = geometry;
    return screen;
}

// Counts the events of one kind a window gets (Hide: unmapped, Paint: drawn).
class EventCounter final : public QObject {
public:
    EventCounter(QObject& watched, QEvent::Type type) : type_(type) { watched.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) ++count;
        return false;
    }

private:
    QEvent::Type type_;
};

// Plays a window manager that puts a window elsewhere as soon as it finds it over `home`, for as
// long as `keepsItOff` holds.
class WindowManagerKeepingAWindowOff final : public QObject {
public:
    WindowManagerKeepingAWindowOff(QWidget& window, QRect home, QRect elsewhere)
        : window_(window), home_(home), elsewhere_(elsewhere) {
        window.installEventFilter(this);
    }
    bool keepsItOff = true;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (keepsItOff && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show))
            QTimer::singleShot(0, this, [this] {
                if (keepsItOff && window_.isVisible() && window_.geometry() == home_) window_.setGeometry(elsewhere_);
            });
        return false;
    }

private:
    QWidget& window_;
    const QRect home_, elsewhere_;
};

// A break on monitors that change as a display server reports them, with no window manager: the
// test moves a window where a window manager would. The monitors start as the offscreen screens
// are, so a window mapped again lands on its own.
class MonitorChangesTest : public WindowsTest {
protected:
    const ScreenDescription left = monitor(QStringLiteral("OFF-LEFT"), {0, 0, 1280, 800});
    const ScreenDescription right = monitor(QStringLiteral("OFF-RIGHT"), {1280, 0, 1024, 768});
    std::shared_ptr<FakeScreens> fake = std::make_shared<FakeScreens>(QList<ScreenDescription>{left, right});

    // The break begun on `screens`, its windows faded in.
    void beginBreak(const QList<ScreenDescription>& screens) {
        fake->setScreens(screens);
        services.screens = fake;
        auto item = makeBreak();
        item->setDisplays({});
        makeSession(item);
        windows().show();
        session->start();
        time.advance(4);
    }
    void beginBreak() { beginBreak({left, right}); }

    void change(const QList<ScreenDescription>& screens) {
        fake->setScreens(screens);
        windows().screensChanged();
        sinceChange.start();
    }
    // On to `seconds` after the last change, on the program's clock and on Qt's timers alike (the
    // program looks at the monitors again on timers of Qt's).
    void passTo(double seconds) {
        for (qint64 at = sinceChange.elapsed(); at < qint64(seconds * 1000); at = sinceChange.elapsed()) {
            runEventLoopFor(std::min<int>(50, int(seconds * 1000 - at)));
            time.advance(double(sinceChange.elapsed() - at) / 1000);
        }
    }

    // What is wrong with the windows for the monitors as they are; empty when all is right.
    std::string wrong() {
        QStringList problems;
        const auto& breakWindows = windows().breakWindows();
        const auto& panels = windows().controlWindows();
        for (const ScreenDescription& screen : fake->screens()) {
            const auto covers = [&](const auto& controller) {
                return controller->window().isVisible() && controller->window().geometry() == screen.geometry;
            };
            if (std::none_of(breakWindows.begin(), breakWindows.end(), covers))
                problems << screen.name + QStringLiteral(" not covered");
            const auto own = std::find_if(panels.begin(), panels.end(), [&](const auto& panel) {
                return panel->screen && panel->screen->name == screen.name;
            });
            if (own == panels.end())
                problems << screen.name + QStringLiteral(" has no panel");
            else if (!screen.geometry.contains((*own)->geometry()))
                problems << screen.name + QStringLiteral("'s panel is off it");
        }
        if (breakWindows.size() != size_t(fake->screens().size()))
            problems << QStringLiteral("%1 break windows").arg(breakWindows.size());
        if (panels.size() != size_t(fake->screens().size())) problems << QStringLiteral("%1 panels").arg(panels.size());
        return problems.join(QStringLiteral("; ")).toStdString();
    }

    QElapsedTimer sinceChange;
};

// Monitors moved, resized, removed, added and renamed during a break, with no window manager:
// after each change every monitor is covered by a break window of its own with its panel on it,
// found by the monitor's name wherever it is now; a monitor gone takes its windows with it, and a
// monitor renamed is a new one.
TEST_F(MonitorChangesTest, TheWindowsFollowTheMonitorsThroughEveryChange) {
    beginBreak();
    ASSERT_EQ(wrong(), "");

    const struct {
        const char* change;
        QList<ScreenDescription> screens;
    } steps[] = {
        {"the second monitor moved to the left of the first", {monitor(QStringLiteral("OFF-LEFT"), {1024, 0, 1280, 800}),
                                                               monitor(QStringLiteral("OFF-RIGHT"), {0, 0, 1024, 768})}},
        {"the monitors back", {left, right}},
        {"the second monitor given another mode", {left, monitor(QStringLiteral("OFF-RIGHT"), {1280, 0, 800, 600})}},
        {"the second monitor at its own mode again", {left, right}},
        {"the second monitor unplugged", {left}},
        {"the second monitor plugged in again", {left, right}},
        {"the second monitor renamed", {left, monitor(QStringLiteral("DP-3"), right.geometry)}},
    };
    // Each monitor's break window and panel: a monitor that stays keeps its very windows, wherever
    // it is now and whatever its mode.
    const auto windowsOf = [&] {
        std::map<QString, std::pair<const QWidget*, const QWidget*>> of;
        for (const ScreenDescription& screen : fake->screens()) {
            auto& [breakWindow, panel] = of[screen.name];
            for (const auto& controller : windows().breakWindows())
                if (controller->window().geometry() == screen.geometry) breakWindow = &controller->window();
            for (const auto& p : windows().controlWindows())
                if (p->screen && p->screen->name == screen.name) panel = p.get();
        }
        return of;
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        const auto before = windowsOf();
        fake->setScreens(step.screens);
        windows().screensChanged();
        // The program waits a moment for the window manager before it places and makes windows.
        for (int i = 0; i < 4; ++i) {
            time.advance(0.5);
            runEventLoopFor(520);
        }
        EXPECT_EQ(wrong(), "");
        for (const auto& [name, now] : windowsOf()) {
            if (before.count(name)) {
                EXPECT_EQ(now, before.at(name)) << name.toStdString() << "'s windows made anew";
            }
        }
    }
    session->end(-1);
    windows().tearDown();
}

// A window manager that puts a break window elsewhere after a change of the monitors (fluxbox onto
// the first monitor; a busy one seconds late). The window is asked to move back first, without
// being unmapped, as a window manager that loses a window mapped again soon after still moves it;
// kept off, it is mapped again over its monitor. The program looks again up to 10 seconds after
// the change, also where nothing else happens meanwhile.
TEST_F(MonitorChangesTest, ABreakWindowPutOffItsMonitorIsMovedBackThenMappedAgainUpToTenSecondsOn) {
    beginBreak();
    BreakWindow& window = windows().breakWindows()[1]->window();
    ASSERT_EQ(window.geometry(), right.geometry);
    EventCounter unmaps(window, QEvent::Hide);
    const QRect onTheFirstMonitor(QPoint(0, 0), right.geometry.size());
    // The RandR report of a change that leaves every monitor where it was.
    change({left, right});
    const struct {
        const char* what;
        double putOffAt;  // seconds after the change
        double backBy;
        std::optional<int> unmapped;  // times so far
    } steps[] = {
        {"put off as the monitors change: moved back", 0, 1.0, 0},
        {"put off again at once: mapped again over its monitor", 1.0, 2.5, 1},
        {"put off after the look at 3 s: back by the look at 6 s", 4.0, 7.0, std::nullopt},
        {"put off after the look at 6 s: back by the look at 10 s", 7.8, 11.0, std::nullopt},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        passTo(step.putOffAt);
        window.setGeometry(onTheFirstMonitor);
        ASSERT_EQ(window.geometry(), onTheFirstMonitor);
        passTo(step.backBy);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.geometry(), right.geometry);
        if (step.unmapped) {
            EXPECT_EQ(unmaps.count, *step.unmapped);
        }
    }
    session->end(-1);
    windows().tearDown();
}

// A window manager that puts a break window elsewhere each time it is put back over its monitor
// after a change: the window is put back less and less often, the first two at once, then never
// sooner than an eighth of a second after the last, doubling, so the two never fight in a busy
// loop; it is still put back once the window manager lets it be.
TEST_F(MonitorChangesTest, ABreakWindowKeptOffItsMonitorIsPutBackLessAndLessOften) {
    beginBreak();
    BreakWindow& window = windows().breakWindows()[1]->window();
    ASSERT_EQ(window.geometry(), right.geometry);
    // When each placement is made (ms after the change), by the line written as it is made.
    std::vector<qint64> placedAt;
    struct Sink {
        int token;
        ~Sink() { log::removeSink(token); }
    } sink{log::addSink([&](log::Channel, const QString& line) {
        if (line.contains(QStringLiteral("goes over OFF-RIGHT"))) placedAt.push_back(sinceChange.elapsed());
    })};
    WindowManagerKeepingAWindowOff windowManager(window, right.geometry, QRect(QPoint(0, 0), right.geometry.size()));
    change({left, right});
    window.setGeometry(QRect(QPoint(0, 0), right.geometry.size()));
    passTo(8.0);
    windowManager.keepsItOff = false;
    const size_t placedWhileKeptOff = placedAt.size();
    // Past the 12 seconds the program looks after a change.
    passTo(12.3);

    // The least wait before each placement after the previous one.
    const qint64 leastWaitBefore[] = {0, 0, 125, 250, 500, 1000, 2000, 4000};
    EXPECT_GE(placedWhileKeptOff, 5u) << "gave up while the window manager kept it off";
    EXPECT_LE(placedAt.size(), std::size(leastWaitBefore)) << "more than the back-off allows in 12 s";
    // The line reaches the test once the system log took it, which on a loaded machine may take
    // some milliseconds more for one line than for the next.
    for (size_t i = 1; i < placedAt.size() && i < std::size(leastWaitBefore); ++i)
        EXPECT_GE(placedAt[i] - placedAt[i - 1], leastWaitBefore[i] - 50) << "placement " << i + 1 << " too soon";
    EXPECT_GT(placedAt.size(), placedWhileKeptOff) << "not put back once the window manager let it be";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), right.geometry);
    session->end(-1);
    windows().tearDown();
}

// Under a window manager that ignores every move of a full-screen window and loses one mapped
// again soon after it was unmapped (fluxbox), a break window put on another monitor is never mapped
// again: it asks to be full screen again over its own monitor, as that monitor is now.
TEST_F(MonitorChangesTest, WhereMovesOfAFullScreenWindowAreIgnoredABreakWindowAsksForFullScreenOverItsMonitorAsItIsNow) {
    services.keepFullScreen = true;
    services.fullScreenIgnoresMoves = true;
    beginBreak();
    BreakWindow& window = windows().breakWindows()[1]->window();
    EventCounter unmaps(window, QEvent::Hide);
    const ScreenDescription movedLeft = monitor(QStringLiteral("OFF-LEFT"), {1024, 0, 1280, 800});
    const ScreenDescription movedRight = monitor(QStringLiteral("OFF-RIGHT"), {0, 0, 1024, 768});
    change({movedLeft, movedRight});
    ASSERT_TRUE(windows().breakWindows()[0]->window().keepFullScreenOn);
    ASSERT_TRUE(window.keepFullScreenOn);
    EXPECT_EQ(windows().breakWindows()[0]->window().keepFullScreenOn(), movedLeft.geometry);
    EXPECT_EQ(window.keepFullScreenOn(), movedRight.geometry);
    // Left where it was (here no window manager makes it full screen) through several looks.
    for (const double at : {1.0, 2.0}) {
        window.setGeometry(right.geometry);
        passTo(at);
    }
    EXPECT_EQ(unmaps.count, 0) << "mapped again";
    EXPECT_TRUE(window.isVisible());
    change({movedLeft});
    EXPECT_EQ(window.keepFullScreenOn(), std::nullopt) << "its monitor is gone";
    session->end(-1);
    windows().tearDown();
}

// A monitor plugged in, or renamed (a new monitor to the program), gets its break window and panel
// once the window manager has had a moment to take it in (fluxbox leaves a window mapped at once
// on a new monitor unframed, where it takes none of its moves); one gone takes its own at once.
TEST_F(MonitorChangesTest, AMonitorAddedGetsItsWindowsAMomentAfterItCame) {
    const ScreenDescription renamed = monitor(QStringLiteral("DP-3"), right.geometry);
    const struct {
        const char* change;
        QList<ScreenDescription> before, after;
    } cases[] = {
        {"plugged in", {left}, {left, right}},
        {"renamed", {left, right}, {left, renamed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        beginBreak(c.before);
        ASSERT_EQ(wrong(), "");
        change(c.after);
        runEventLoopFor(100);
        EXPECT_EQ(windows().breakWindows().size(), 1u);
        EXPECT_EQ(windows().controlWindows().size(), 1u);
        EXPECT_EQ(windows().controlWindows()[0]->screen->name, left.name);
        // Its windows come at one of the looks after the change (at half a second, then at 1.5 s
        // and 3 s): a busy machine may run the first one late.
        for (double at = 0.8; at < 3.5 && !wrong().empty(); at += 0.25) passTo(at);
        EXPECT_EQ(wrong(), "");
        session->end(-1);
        windows().tearDown();
    }
}

// A compositing window manager that moved a break window with its monitor may show what it last
// had of it, or nothing, until the window draws itself again: after a change each break window is
// drawn again, also one the program need not move.
TEST_F(MonitorChangesTest, EveryBreakWindowIsDrawnAgainAfterAChange) {
    const ScreenDescription movedLeft = monitor(QStringLiteral("OFF-LEFT"), {1024, 0, 1280, 800});
    const ScreenDescription movedRight = monitor(QStringLiteral("OFF-RIGHT"), {0, 0, 1024, 768});
    const struct {
        const char* change;
        QList<ScreenDescription> screens;
    } cases[] = {
        {"reported again, nothing changed", {left, right}},
        {"swapped, the windows moved along by the window manager", {movedLeft, movedRight}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        beginBreak();
        for (size_t i = 0; i < 2; ++i) windows().breakWindows()[i]->window().setGeometry(c.screens[int(i)].geometry);
        runEventLoopFor(100);
        std::vector<std::unique_ptr<EventCounter>> paints;
        for (const auto& controller : windows().breakWindows())
            paints.push_back(std::make_unique<EventCounter>(controller->window(), QEvent::Paint));
        change(c.screens);
        passTo(0.8);
        ASSERT_EQ(wrong(), "");
        for (size_t i = 0; i < paints.size(); ++i) EXPECT_GT(paints[i]->count, 0) << "break window " << i;
        session->end(-1);
        windows().tearDown();
    }
}

// Window managers read a window's owner as it maps (some only then): a panel on screen that gets a
// new owner is mapped again with it. A panel dragged onto another monitor floats over that
// monitor's break window; that monitor unplugged, it floats over its own monitor's again.
TEST_F(MonitorChangesTest, APanelOnScreenGivenANewOwnerIsMappedAgainWithIt) {
    beginBreak();
    auto& panel = *windows().controlWindows()[1];
    dragPanel(panel, QPoint(100, 100));
    runEventLoopFor(600);
    ASSERT_EQ(panel.windowHandle()->transientParent(), windows().breakWindows()[0]->window().windowHandle());
    EventCounter unmaps(panel, QEvent::Hide);
    change({right});
    passTo(0.8);
    ASSERT_EQ(windows().breakWindows().size(), 1u);
    ASSERT_EQ(windows().controlWindows().size(), 1u);
    EXPECT_EQ(panel.windowHandle()->transientParent(), windows().breakWindows()[0]->window().windowHandle());
    EXPECT_EQ(unmaps.count, 1);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(wrong(), "");
    session->end(-1);
    windows().tearDown();
}

}  // namespace
