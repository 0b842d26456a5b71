// lumivex-break on a real X server with two screens, or on a Wayland compositor through XWayland,
// driven over its socket the way lumivex drives it; the X server's own window list, or the
// compositor's screenshot, says what is on screen. Run by break-windows.sh.
#include "breakhelper/tests/Fakes.h"
#include "breakhelper/BreakMessageTeaser.h"
#include "model/break/Display.h"
#include "platform/gui/QtScreens.h"
#include "platform/gui/X11WindowManager.h"
#include "model/ipc/HelperConnection.h"
#include "model/ipc/Messages.h"
#include "platform/testing/EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPixmap>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <csignal>

using namespace lumivex;
using namespace lumivex::ipc;
using lumivex::testkit::runEventLoopUntil;

namespace {

const QString helperProgram = QStringLiteral(LUMIVEX_BREAK_TESTING_PATH);

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The test's own connection to the X server: asked directly, a window's state costs no process
// of a tool, so the checks that poll it many times a second stay cheap on a loaded machine.
xcb_connection_t* xConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t xAtom(const char* name) {
    xcb_connection_t* connection = xConnection();
    if (!connection) return XCB_ATOM_NONE;
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The 32-bit values of a window's property (atoms, windows, cardinals); empty when it has none.
QList<quint32> xValues(xcb_window_t window, const char* name) {
    QList<quint32> values;
    xcb_connection_t* connection = xConnection();
    if (!connection) return values;
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, xAtom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) values << data[i];
    }
    free(reply);
    return values;
}

xcb_window_t xRoot() {
    xcb_connection_t* connection = xConnection();
    return connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The frame of an X window (its place on its screen and its size), and whether it is viewable.
QRect windowFrame(const QString& id, bool* viewable = nullptr) {
    if (viewable) *viewable = false;
    xcb_connection_t* connection = xConnection();
    if (!connection) return {};
    const auto window = xcb_window_t(id.toULongLong());
    auto* attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    QRect frame;
    if (geometry) {
        auto* at = xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0),
                                                   nullptr);
        if (at) frame = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
        free(at);
    }
    if (viewable && attributes) *viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    free(geometry);
    return frame;
}

// Whether the window manager has the window minimised: hidden (_NET_WM_STATE) or iconic (WM_STATE).
bool windowHidden(const QString& id) {
    return xValues(xcb_window_t(id.toULongLong()), "_NET_WM_STATE").contains(xAtom("_NET_WM_STATE_HIDDEN"));
}
bool windowIconic(const QString& id) {
    const QList<quint32> state = xValues(xcb_window_t(id.toULongLong()), "WM_STATE");
    return !state.isEmpty() && state.first() == 3 /* IconicState */;
}

// Whether a compositing manager blends the windows (it owns the _NET_WM_CM_S0 selection).
bool compositorRuns() {
    xcb_connection_t* connection = xConnection();
    if (!connection) return false;
    auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, xAtom("_NET_WM_CM_S0")), nullptr);
    const bool runs = owner && owner->owner != XCB_NONE;
    free(owner);
    return runs;
}

// The pointer on the X screen.
QPoint pointerAt() {
    xcb_connection_t* connection = xConnection();
    if (!connection) return {};
    auto* reply = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, xRoot()), nullptr);
    const QPoint at = reply ? QPoint(reply->root_x, reply->root_y) : QPoint();
    free(reply);
    return at;
}

// The visible windows of the process, on one X screen or on all.
QStringList visibleWindowIds(qint64 pid, std::optional<int> screen = std::nullopt) {
    QStringList arguments{QStringLiteral("search")};
    if (screen) arguments << QStringLiteral("--screen") << QString::number(*screen);
    arguments << QStringLiteral("--onlyvisible") << QStringLiteral("--pid") << QString::number(pid);
    return run(QStringLiteral("xdotool"), arguments).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Place and size of each visible window of the process on one X screen.
QList<QRect> visibleWindows(qint64 pid, int screen) {
    QList<QRect> windows;
    for (const QString& id : visibleWindowIds(pid, screen)) {
        bool viewable = false;
        const QRect frame = windowFrame(id, &viewable);
        if (viewable) windows << frame;
    }
    return windows;
}

QString describe(const QList<QRect>& windows) {
    QStringList texts;
    for (const QRect& w : windows) texts << QStringLiteral("%1x%2+%3+%4").arg(w.width()).arg(w.height()).arg(w.x()).arg(w.y());
    return texts.isEmpty() ? QStringLiteral("none") : texts.join(QStringLiteral(", "));
}

bool hasSize(const QList<QRect>& windows, QSize size) {
    return std::any_of(windows.begin(), windows.end(), [&](const QRect& window) { return window.size() == size; });
}

void screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("LUMIVEX_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const auto screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
        screens[i]->grabWindow(0).save(QStringLiteral("%1/%2-screen%3.png").arg(folder, name).arg(i));
}

// lumivex-break started the way lumivex starts it, in a runtime folder of its own, with its socket
// connected as lumivex connects.
class HelperUnderTest {
public:
    // `platform` for QT_QPA_PLATFORM; empty: none given, the program chooses.
    // `scale`: the QT_SCALE_FACTOR the program runs at; none: not set.
    bool start(const QString& platform, std::optional<int> scale = std::nullopt) {
        launch(platform, scale);
        return connectWhenListening();
    }
    // Starts the program without waiting for it; `idleLimit`: how long it waits for a break
    // before it quits (its own default when none).
    void launch(const QString& platform, std::optional<int> scale = std::nullopt, std::optional<int> idleLimit = std::nullopt) {
        QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (scale) env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(*scale));
        if (idleLimit) env.insert(QStringLiteral("LUMIVEX_BREAK_IDLE_LIMIT"), QString::number(*idleLimit));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("LUMIVEX_BREAK_PEER"), QCoreApplication::applicationFilePath());
        env.insert(QStringLiteral("LUMIVEX_WEB_MODULE"), QStringLiteral(LUMIVEX_WEB_MODULE));
        env.insert(QStringLiteral("LUMIVEX_BREAK_PANEL_DRIVER"), QStringLiteral("1"));
        if (platform.isEmpty())
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        else
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        process.setProcessEnvironment(env);
        // LUMIVEX_MATRIX_HELPER_LOG: the program's log among the test's own output (to look at one row).
        if (qEnvironmentVariableIsSet("LUMIVEX_MATRIX_HELPER_LOG")) process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(helperProgram, {});
    }
    // Waits for the launched program's socket and connects to it as lumivex does.
    bool connectWhenListening() {
        const QString socket = runtime_.filePath(QStringLiteral("lumivex/break.sock"));
        // Generous: a sanitizer build on a loaded machine takes its time to open its socket.
        if (!process.waitForStarted(30000) || !runEventLoopUntil([&] { return QFileInfo::exists(socket); }, 30000))
            return false;
        main = LocalHelperConnection::connectToServer(socket, mainProgramName, helperProgramName, helperProgram);
        QObject::connect(main.get(), &HelperConnection::messageReceived, [this](const Message& m) {
            if (std::holds_alternative<BeginningBreak>(m)) seen << QStringLiteral("beginning");
            if (const auto* e = std::get_if<EndedBreak>(&m)) {
                seen << QStringLiteral("ended");
                deferMinutes = e->deferMinutes;
            }
        });
        return true;
    }
    // A five-minute break that begins at once, every display showing `theme` (by default none:
    // the windows are the subject, and the web engine would only slow them down); true once the
    // helper says it began.
    bool startBreak(const QString& theme = Break::Display::blankTheme, const QByteArray& message = {}) {
        auto item = testkit::makeBreak(QStringLiteral("Normal"), 300);
        for (const auto& display : item->displays()) {
            display->setThemeNames({theme});
            display->setThemeName(theme);
        }
        item->controls()->setBeginningSeconds(0);
        item->controls()->setEndingSeconds(0);
        // Skip alone in the button row, in the middle of it.
        item->controls()->setShowSkip(true);
        item->controls()->setShowPostpone1(false);
        item->controls()->setShowPostpone2(false);
        item->controls()->setShowDeferCounters(false);
        StartBreak start;
        start.breakDocument = item->json();
        start.state = item->state()->json();
        start.duration = 300;
        start.settings = Settings().json();
        if (!message.isEmpty()) start.message = message;
        main->send(start);
        return runEventLoopUntil([&] { return seen.contains(QStringLiteral("beginning")); }, 30000);
    }
    // A click given by the program's panel driver (testing/PanelDriver), for a desktop whose X
    // server takes no synthetic input.
    bool clickInProgram(const QString& button) { return command(QStringLiteral("click 0 %1").arg(button)) == "clicked"; }
    // One line to the program's panel driver, its answer back (empty when none came).
    QByteArray command(const QString& line) {
        process.write((line + QLatin1Char('\n')).toUtf8());
        // Generous: an answer given after the wait would be taken for the next command's.
        if (!runEventLoopUntil([&] { return process.canReadLine(); }, 30000)) return {};
        return process.readLine().trimmed();
    }
    bool stopBreak() {
        main->send(StopBreak{0});
        return runEventLoopUntil([&] { return seen.contains(QStringLiteral("ended")); }, 30000);
    }
    ~HelperUnderTest() {
        process.terminate();
        process.waitForFinished(5000);
    }

    QProcess process;
    std::unique_ptr<HelperConnection> main;
    QStringList seen;
    std::optional<qint64> deferMinutes;

private:
    QTemporaryDir runtime_;
};

TEST(BreakWindowsOnX, ABreakCoversEveryScreenAndAStopTakesEverythingAway) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run under an X server with two screens";
    const QList<QSize> screenSizes{QGuiApplication::screens()[0]->geometry().size(),
                                   QGuiApplication::screens()[1]->geometry().size()};
    HelperUnderTest helper;
    ASSERT_TRUE(helper.start(QStringLiteral("xcb")));
    auto& main = helper.main;
    ASSERT_TRUE(helper.startBreak());

    // A full-screen break window and a panel on each screen.
    const qint64 pid = helper.process.processId();
    for (int screen = 0; screen < 2; ++screen) {
        SCOPED_TRACE(screen);
        QList<QRect> windows;
        EXPECT_TRUE(runEventLoopUntil([&] { return (windows = visibleWindows(pid, screen)).size() >= 2; }, 20000));
        EXPECT_TRUE(hasSize(windows, screenSizes[screen])) << "no window covers the screen";
        EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](const QRect& w) { return w.width() <= 471; }))
            << "no control panel";
    }
    screenshot(QStringLiteral("break"));

    // No compositor here: the panel's clear margin and the corners outside its rounding must show
    // the break window behind it, not black.
    for (int screen = 0; screen < 2; ++screen) {
        SCOPED_TRACE(screen);
        const QList<QRect> windows = visibleWindows(pid, screen);
        const auto panel = std::find_if(windows.begin(), windows.end(), [](const QRect& w) { return w.width() <= 471; });
        ASSERT_NE(panel, windows.end());
        const QImage shot = QGuiApplication::screens()[screen]->grabWindow(0).toImage();
        const QColor behind = shot.pixelColor(panel->left() - 3, panel->center().y());
        const int l = panel->left(), t = panel->top(), r = panel->right(), b = panel->bottom();
        for (const QPoint corner : {QPoint(l, t), QPoint(l + 6, t + 6), QPoint(r, t), QPoint(r - 6, t + 6), QPoint(l, b),
                                    QPoint(l + 6, b - 6), QPoint(r, b), QPoint(r - 6, b - 6)})
            EXPECT_EQ(shot.pixelColor(corner).name().toStdString(), behind.name().toStdString())
                << corner.x() << "," << corner.y() << " of the panel at " << describe({*panel}).toStdString();
    }

    // A flash adds a window per screen while it shows, and answers when it is over.
    std::optional<std::optional<QString>> flashed;
    main->request(FlashScreen{0, QByteArray(R"({"flash":{"hue":0.6,"saturation":1,"brightness":1,"alpha":1},"milliseconds":3000,"effect":"fixed"})")},
                  [&](std::optional<QString> error) { flashed = error; });
    EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindows(pid, 1).size() >= 3 || flashed.has_value(); }, 20000));
    EXPECT_FALSE(flashed.has_value()) << "the flash ended before it was seen";
    screenshot(QStringLiteral("flash"));
    ASSERT_TRUE(runEventLoopUntil([&] { return flashed.has_value(); }, 10000));
    EXPECT_EQ(*flashed, std::nullopt);
    EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindows(pid, 1).size() == 2; }, 20000));

    ASSERT_TRUE(helper.stopBreak());
    for (int screen = 0; screen < 2; ++screen)
        EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindows(pid, screen).isEmpty(); }, 20000)) << screen;
    screenshot(QStringLiteral("stopped"));
}

// Whether the process has the web module (and with it the web engine) mapped.
bool mapsWebEngine(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = maps.readAll();
    return text.contains("lumivex-web.so") || text.contains("libQt6WebEngineCore");
}

// A theme package of one picture in the helper's theme library (its group folder's "Themes").
void writePictureTheme(const QString& name, QColor colour) {
    const QString package = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/com.zarvo.lumivex/Themes/") + name +
                            QStringLiteral(".lvtheme");
    QDir().mkpath(package + QStringLiteral("/Documents"));
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(package + QStringLiteral("/Documents/picture.png")));
    QFile info(package + QStringLiteral("/Info.json"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write(R"({"kind": "image", "name": "Picture", "imageNames": ["picture.png"], "imageTransition": "show",
                   "scale": {"mode": "percent", "value": 50}})");
}

// A break at a scale factor of 2, then one at 1, panels left where they were put: each time each
// panel sits centred on its screen at its usual height (in the screen's pixels, as the user sees
// it), not on the bottom edge nor where the other scale put it.
TEST(BreakWindowsOnX, APanelLeftAloneSitsAtItsUsualPlaceAtEveryScale) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run under an X server with two screens";
    for (const int scale : {2, 1}) {
        SCOPED_TRACE(scale);
        HelperUnderTest helper;
        ASSERT_TRUE(helper.start(QStringLiteral("xcb"), scale));
        ASSERT_TRUE(helper.startBreak());
        const qint64 pid = helper.process.processId();
        for (int screen = 0; screen < 2; ++screen) {
            SCOPED_TRACE(screen);
            const QSize size = QGuiApplication::screens()[screen]->geometry().size();
            QList<QRect> windows;
            std::optional<QRect> panel;
            ASSERT_TRUE(runEventLoopUntil([&] { return (windows = visibleWindows(pid, screen)).size() >= 2; }, 20000))
                << describe(windows).toStdString();
            for (const QRect& w : windows)
                if (w.size() != size) panel = w;
            ASSERT_TRUE(panel) << describe(windows).toStdString();
            EXPECT_NEAR(panel->center().x(), size.width() / 2, 2 * scale) << describe(windows).toStdString();
            // 200 points below the middle; on a screen made small, a quarter of its height.
            const int bottom = scale == 1 ? size.height() / 2 + 200 : size.height() * 3 / 4;
            EXPECT_NEAR(panel->bottom() + 1, bottom, 2 * scale) << describe(windows).toStdString();
        }
        ASSERT_TRUE(helper.stopBreak());
    }
}

TEST(BreakWindowsOnX, AnImageThemeShowsOverTheTintAndABlankBreakNeverLoadsTheWebEngine) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run under an X server with two screens";
    writePictureTheme(QStringLiteral("Picture"), QColor(0, 200, 0));
    {
        HelperUnderTest helper;
        ASSERT_TRUE(helper.start(QStringLiteral("xcb")));
        ASSERT_TRUE(helper.startBreak(QStringLiteral("[BLANK]")));
        const qint64 pid = helper.process.processId();
        EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindows(pid, 0).size() >= 2; }, 20000));
        testkit::runEventLoopFor(1000);
        EXPECT_FALSE(mapsWebEngine(pid));
        ASSERT_TRUE(helper.stopBreak());
    }
    HelperUnderTest helper;
    ASSERT_TRUE(helper.start(QStringLiteral("xcb")));
    ASSERT_TRUE(helper.startBreak(QStringLiteral("Picture")));
    // On every screen the picture, at its own size (never enlarged), in the middle, over the tint
    // (the control panel may hide its lower part).
    const QColor green(0, 200, 0);
    QStringList seen;
    const auto pictureShows = [&] {
        seen.clear();
        for (QScreen* screen : QGuiApplication::screens()) {
            const QImage shot = screen->grabWindow(0).toImage();
            QRect picture;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    if (shot.pixelColor(x, y) == green) picture |= QRect(x, y, 2, 2);
            seen << QStringLiteral("%1x%2 at %3,%4 on %5x%6 with corner %7")
                        .arg(picture.width()).arg(picture.height()).arg(picture.center().x()).arg(picture.center().y())
                        .arg(shot.width()).arg(shot.height()).arg(shot.pixelColor(4, 4).name());
            const QPoint middle = QRect(QPoint(0, 0), shot.size()).center();
            if (picture.isEmpty() || std::abs(picture.width() - 64) > 2 || picture.height() < 32 ||
                picture.height() > 66 || std::abs(picture.center().x() - middle.x()) > 2 ||
                std::abs(picture.top() - (middle.y() - 32)) > 2 || shot.pixelColor(4, 4) == green)
                return false;
        }
        return true;
    };
    QElapsedTimer shown;
    shown.start();
    EXPECT_TRUE(runEventLoopUntil(pictureShows, 60000)) << seen.join(QStringLiteral("; ")).toStdString();
    std::printf("picture on both screens %.1f s after the break began\n", double(shown.elapsed()) / 1000);
    screenshot(QStringLiteral("picture-theme"));
    EXPECT_TRUE(mapsWebEngine(helper.process.processId()));
    ASSERT_TRUE(helper.stopBreak());
}

// A text theme of five lines, the first a piece of mark-up, with a message card in the panel (the
// panel at its tallest): on both screens every line is drawn, in the theme's red, above the panel.
TEST(BreakWindowsOnX, ATextThemeShowsEveryLineAsTypedAboveTheControlPanel) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run under an X server with two screens";
    const QString package = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/com.zarvo.lumivex/Themes/Words.lvtheme");
    QDir().mkpath(package + QStringLiteral("/Documents"));
    {
        QFile info(package + QStringLiteral("/Info.json"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        info.write(QJsonDocument(QJsonObject{
                       {"kind", "text"}, {"name", "Words"}, {"foregroundColor", "#FF0000"}, {"textVerticalOffset", 0},
                       {"scale", QJsonObject{{"mode", "fit"}, {"value", 100}}},
                       {"texts", QJsonArray{"<!--<script> hello\nSTAND UP\nROLL SHOULDERS\nLOOK AWAY\nBREATHE"}}})
                       .toJson());
    }
    HelperUnderTest helper;
    ASSERT_TRUE(helper.start(QStringLiteral("xcb")));
    ASSERT_TRUE(helper.startBreak(QStringLiteral("Words"),
                                  QByteArray(R"({"id":"welcome","category":"announcement","symbolName":"hand.wave",)"
                                             R"("iconColor":"#8FE3B0","title":"Welcome","subtitle":"A message"})")));
    const qint64 pid = helper.process.processId();
    // The rows of red text drawn on the screen, as bands of rows, and the panel's frame.
    QStringList seen;
    const auto textClearOfPanel = [&] {
        seen.clear();
        for (int index = 0; index < 2; ++index) {
            const QList<QRect> windows = visibleWindows(pid, index);
            const auto panel = std::find_if(windows.begin(), windows.end(), [](const QRect& w) { return w.width() <= 471; });
            if (panel == windows.end()) return false;
            const QImage shot = QGuiApplication::screens()[index]->grabWindow(0).toImage();
            QList<std::pair<int, int>> bands;
            for (int y = 0; y < shot.height(); ++y) {
                bool red = false;
                for (int x = 0; x < shot.width() && !red; ++x) {
                    if (panel->contains(x, y)) continue;
                    const QColor c = shot.pixelColor(x, y);
                    red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
                }
                if (!red) continue;
                if (!bands.isEmpty() && bands.last().second >= y - 1) bands.last().second = y;
                else bands.append({y, y});
            }
            QStringList rows;
            for (const auto& [top, bottom] : bands) rows << QStringLiteral("%1-%2").arg(top).arg(bottom);
            seen << QStringLiteral("screen %1 (%2x%3): text rows %4; panel %5")
                        .arg(index).arg(shot.width()).arg(shot.height()).arg(rows.join(' '), describe({*panel}));
            // Five lines, the last ending above the panel's top.
            if (bands.size() != 5 || bands.last().second >= panel->top() || panel->height() < 150) return false;
        }
        return true;
    };
    EXPECT_TRUE(runEventLoopUntil(textClearOfPanel, 60000)) << seen.join(QStringLiteral("\n")).toStdString();
    screenshot(QStringLiteral("text-theme"));
    ASSERT_TRUE(helper.stopBreak());
}

// ---- On a Wayland desktop (break-windows.sh weston or mutter: two outputs and XWayland) ----

// The windows of the process as the window manager stacks them, bottom to top, with their frames;
// empty when the window manager keeps no such list.
QList<std::pair<qint64, QRect>> stackedWindows(qint64 pid) {
    const QStringList ours = visibleWindowIds(pid);
    QList<std::pair<qint64, QRect>> stacked;
    for (const quint32 window : xValues(xRoot(), "_NET_CLIENT_LIST_STACKING"))
        if (ours.contains(QString::number(window))) stacked.append({window, windowFrame(QString::number(window))});
    return stacked;
}

// Whether, on every screen, the control panel is stacked above the break window.
bool panelsAboveBreakWindows(const QList<std::pair<qint64, QRect>>& stacked, QString* order) {
    QStringList texts;
    for (const auto& [window, frame] : stacked) texts << describe({frame});
    *order = texts.join(QStringLiteral(" < "));
    for (const QScreen* screen : QGuiApplication::screens()) {
        qsizetype breakWindow = -1, panel = -1;
        for (qsizetype i = 0; i < stacked.size(); ++i) {
            const QRect& frame = stacked[i].second;
            if (frame == screen->geometry()) breakWindow = i;
            if (frame.width() <= 471 && screen->geometry().contains(frame)) panel = i;
        }
        if (breakWindow < 0 || panel < breakWindow) return false;
    }
    return true;
}

// A click on the Skip button of a control panel, where X has the panel: Skip alone in its row,
// above the panel's bottom padding.
void clickSkip(qint64 pid) {
    for (const QRect& w : visibleWindows(pid, 0)) {
        if (w.width() > 471) continue;
        const QPoint skip(w.center().x(), w.bottom() - 5 - 15 - 17);
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(skip.x()), QString::number(skip.y()),
                                        QStringLiteral("click"), QStringLiteral("1")});
        return;
    }
}

// The compositor's own picture of all its outputs (weston's), or a null image. The tool is given
// its time on a busy machine: weston crashes (taking XWayland and this test with it) when a
// screenshooter is killed in the middle of a shot.
QImage compositorScreenshot() {
    QTemporaryDir folder;
    QProcess tool;
    tool.setWorkingDirectory(folder.path());
    tool.start(QStringLiteral("weston-screenshooter"), {});
    tool.waitForFinished(90000);
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("*.png")});
    return files.isEmpty() ? QImage() : QImage(folder.filePath(files.first()));
}

// The colour of each output's four corners, as the compositor shows them: one colour per output
// when a window covers it whole (or nothing does); invalid where the corners differ.
QList<QColor> outputColours(const QImage& picture) {
    QList<QColor> colours;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect inset = screen->geometry().adjusted(8, 8, -8, -8);
        const QList<QColor> corners{picture.pixelColor(inset.topLeft()), picture.pixelColor(inset.topRight()),
                                    picture.pixelColor(inset.bottomLeft()), picture.pixelColor(inset.bottomRight())};
        colours << (std::all_of(corners.begin(), corners.end(), [&](const QColor& c) { return c == corners.first(); })
                        ? corners.first()
                        : QColor());
    }
    return colours;
}

// Weston: its window manager for XWayland keeps to the bare minimum, so what counts is what the
// compositor shows, read from its own screenshot.
TEST(BreakWindowsOnWayland, WestonShowsABreakWindowOverEveryOutput) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run under weston with two outputs";
    // The desktop's plain background, once its shell has drawn it.
    const QColor background(0, 255, 0);
    const QList<QColor> bare{background, background};
    ASSERT_TRUE(runEventLoopUntil([&] { return outputColours(compositorScreenshot()) == bare; }, 15000));

    // No platform given, as on a user's desktop.
    HelperUnderTest helper;
    ASSERT_TRUE(helper.start(QString()));
    ASSERT_TRUE(helper.startBreak());
    EXPECT_FALSE(visibleWindows(helper.process.processId(), 0).isEmpty())
        << "the break windows went to Qt's Wayland platform, not through XWayland";
    QImage picture;
    QList<QColor> colours;
    EXPECT_TRUE(runEventLoopUntil(
        [&] {
            colours = outputColours(picture = compositorScreenshot());
            return std::all_of(colours.begin(), colours.end(),
                               [&](const QColor& c) { return c.isValid() && c != background; });
        },
        20000))
        << "some output still shows the background at a corner";
    if (const QString folder = qEnvironmentVariable("LUMIVEX_SCREENSHOTS"); !folder.isEmpty())
        picture.save(folder + QStringLiteral("/weston-break.png"));

    // The panels show over the break windows: a dark card is in the compositor's picture, where
    // weston puts it (its shell places XWayland windows itself, whatever their X position).
    const qint64 pid = helper.process.processId();
    const auto cardShows = [&] {
        picture = compositorScreenshot();
        qint64 dark = 0;
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2)
                if (picture.pixelColor(x, y).lightness() < 80) ++dark;
        return dark * 4 > 471 * 118 / 2;
    };
    EXPECT_TRUE(runEventLoopUntil(cardShows, 20000))
        << "no panel is seen over the break windows\n"
        << run(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("for w in $(xdotool search --onlyvisible --pid %1); "
                                                                             "do xwininfo -id $w | grep -E 'id:|Absolute|Width|Height'; "
                                                                             "xprop -id $w WM_TRANSIENT_FOR; done")
                                                              .arg(pid)})
               .toStdString();
    if (const QString folder = qEnvironmentVariable("LUMIVEX_SCREENSHOTS"); !folder.isEmpty())
        picture.save(folder + QStringLiteral("/weston-panels.png"));
    QString order;
    if (const auto stacked = stackedWindows(pid); !stacked.isEmpty()) {
        EXPECT_TRUE(panelsAboveBreakWindows(stacked, &order)) << order.toStdString();
    }

    // Skip on a panel ends the break. The click comes from inside the program: synthetic input
    // through weston's XWayland stops the X server.
    EXPECT_TRUE(helper.clickInProgram(QStringLiteral("Skip Break")));
    EXPECT_TRUE(runEventLoopUntil([&] { return helper.seen.contains(QStringLiteral("ended")); }, 20000));
    EXPECT_EQ(helper.deferMinutes, -1);
    EXPECT_TRUE(runEventLoopUntil([&] { return outputColours(compositorScreenshot()) == bare; }, 20000));
}

// GNOME's compositor: its window manager treats XWayland windows as any X11 window manager would,
// so each break window is full screen on its own monitor and above the others, and each control
// panel on its monitor, as the window manager's own properties say.
TEST(BreakWindowsOnWayland, MutterPutsABreakWindowFullScreenAndAboveOnEveryMonitor) {
    const auto screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "run under mutter with two monitors";
    HelperUnderTest helper;
    ASSERT_TRUE(helper.start(QString()));
    ASSERT_TRUE(helper.startBreak());
    const qint64 pid = helper.process.processId();
    QList<QRect> windows;
    EXPECT_TRUE(runEventLoopUntil(
        [&] {
            windows = visibleWindows(pid, 0);
            return windows.size() >= 4 && std::all_of(screens.begin(), screens.end(), [&](const QScreen* screen) {
                       return windows.contains(screen->geometry());
                   });
        },
        20000))
        << "windows: " << describe(windows).toStdString();
    for (const QScreen* screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                                [&](const QRect& w) { return w.width() <= 471 && screen->geometry().contains(w); }),
                  1)
            << "one control panel on the monitor: " << describe(windows).toStdString();
    }
    const QString states = run(QStringLiteral("bash"),
                               {QStringLiteral("-c"), QStringLiteral("for w in $(xdotool search --onlyvisible --pid %1); "
                                                                     "do xprop -id $w _NET_WM_STATE; done")
                                                          .arg(pid)});
    // The window manager writes the states it applies, in place of the ones Qt asked for.
    EXPECT_FALSE(states.contains(QStringLiteral("_NET_WM_STATE_STAYS_ON_TOP"))) << states.toStdString();
    EXPECT_EQ(states.count(QStringLiteral("_NET_WM_STATE_FULLSCREEN")), 2) << states.toStdString();
    EXPECT_EQ(states.count(QStringLiteral("_NET_WM_STATE_ABOVE")), 4) << states.toStdString();

    // The window manager's own stacking, bottom to top: each panel above its screen's break window.
    QString order;
    EXPECT_TRUE(runEventLoopUntil([&] { return panelsAboveBreakWindows(stackedWindows(pid), &order); }, 20000))
        << order.toStdString();
    // The keyboard is with a panel (that of the screen under the pointer), not a break window.
    QRect active;
    EXPECT_TRUE(runEventLoopUntil(
        [&] {
            static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
            const auto match = id.match(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}));
            active = match.hasMatch() ? windowFrame(QString::number(match.captured().toLongLong(nullptr, 16))) : QRect();
            return active.width() > 0 && active.width() <= 471;
        },
        20000))
        << "active: " << describe({active}).toStdString();
    // Skip on a panel ends the break.
    clickSkip(pid);
    EXPECT_TRUE(runEventLoopUntil([&] { return helper.seen.contains(QStringLiteral("ended")); }, 20000)) << order.toStdString();
    EXPECT_EQ(helper.deferMinutes, -1);
    EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindows(pid, 0).isEmpty(); }, 20000));
}

// ---- sway without XWayland: the break windows are native Wayland windows ----

// A window of the program in sway's tree, as sway places and shows it.
struct SwayView {
    QString output, workspace;
    QRect rect;
    bool fullScreen = false, floating = false, visible = false;
};

void collectSwayViews(const QJsonObject& node, qint64 pid, SwayView where, bool floating, QList<SwayView>& views) {
    const QString type = node.value(QLatin1String("type")).toString();
    if (type == QLatin1String("output")) where.output = node.value(QLatin1String("name")).toString();
    if (type == QLatin1String("workspace")) where.workspace = node.value(QLatin1String("name")).toString();
    if (node.value(QLatin1String("pid")).toInteger() == pid) {
        const QJsonObject r = node.value(QLatin1String("rect")).toObject();
        SwayView view = where;
        view.rect = QRect(r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                          r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt());
        view.fullScreen = node.value(QLatin1String("fullscreen_mode")).toInt() == 1;
        view.floating = floating;
        view.visible = node.value(QLatin1String("visible")).toBool();
        views << view;
    }
    for (const char* children : {"nodes", "floating_nodes"})
        for (const auto& child : node.value(QLatin1String(children)).toArray())
            collectSwayViews(child.toObject(), pid, where, floating || std::strcmp(children, "floating_nodes") == 0, views);
}

struct SwayOutput {
    QString name, workspace;
    QRect rect;
};

QList<SwayOutput> swayOutputs() {
    QList<SwayOutput> outputs;
    const QJsonArray list = QJsonDocument::fromJson(run(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_outputs")}).toUtf8()).array();
    for (const auto& entry : list) {
        const QJsonObject o = entry.toObject();
        const QJsonObject r = o.value(QLatin1String("rect")).toObject();
        outputs << SwayOutput{o.value(QLatin1String("name")).toString(), o.value(QLatin1String("current_workspace")).toString(),
                              QRect(r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                                    r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt())};
    }
    return outputs;
}

// What is wrong with how sway shows the program's windows: each output must hold a full-screen
// break window on the workspace it shows, and over it (shown, floating) a control panel wholly
// inside it. Empty when all is right.
QStringList swayCoverageProblems(qint64 pid, const QList<SwayOutput>& outputs, QList<SwayView>* seen) {
    QList<SwayView> views;
    const QJsonObject tree = QJsonDocument::fromJson(run(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}).toUtf8()).object();
    collectSwayViews(tree, pid, {}, false, views);
    if (seen) *seen = views;
    QStringList problems;
    for (const SwayOutput& output : outputs) {
        const auto on = [&](const SwayView& v) { return v.output == output.name && v.workspace == output.workspace && v.visible; };
        if (std::none_of(views.begin(), views.end(), [&](const SwayView& v) { return on(v) && v.fullScreen && v.rect == output.rect; }))
            problems << output.name + QStringLiteral(": no full-screen break window shown");
        if (std::none_of(views.begin(), views.end(),
                         [&](const SwayView& v) { return on(v) && v.floating && !v.fullScreen && output.rect.contains(v.rect); }))
            problems << output.name + QStringLiteral(": no control panel shown inside it");
    }
    return problems;
}

QString describeViews(const QList<SwayView>& views) {
    QStringList lines;
    for (const SwayView& v : views)
        lines << QStringLiteral("%1/%2 %3%4%5%6").arg(v.output, v.workspace, describe({v.rect}),
                                                     v.fullScreen ? QStringLiteral(" full screen") : QString(),
                                                     v.floating ? QStringLiteral(" floating") : QString(),
                                                     v.visible ? QString() : QStringLiteral(" not shown"));
    return lines.join(QLatin1String("; "));
}

// One output as sway shows it.
QImage swayScreenshot(const QString& output) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("shot.png"));
    run(QStringLiteral("grim"), {QStringLiteral("-o"), output, file});
    return QImage(file);
}

// Without XWayland every window of lumivex-break is a native Wayland window, with no X11 id to be
// named by in sway's commands: still each output is covered whole by its own full-screen break
// window, over sway's background and waybar, with its control panel over it, from the first
// seconds of each break. Three breaks in a row.
TEST(BreakWindowsOnWayland, SwayWithoutXWaylandCoversEveryOutputWithItsOwnBreakWindow) {
    const QList<SwayOutput> outputs = swayOutputs();
    ASSERT_EQ(outputs.size(), 2) << "run under sway with two outputs and no XWayland";
    const QColor background(0, 255, 0);
    // No platform given, as on a user's desktop: with no X server the program takes Qt's Wayland one.
    HelperUnderTest helper;
    ASSERT_TRUE(helper.start(QString()));
    const qint64 pid = helper.process.processId();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        helper.seen.clear();
        ASSERT_TRUE(helper.startBreak());
        QStringList problems;
        QList<SwayView> views;
        EXPECT_TRUE(runEventLoopUntil([&] { return (problems = swayCoverageProblems(pid, outputs, &views)).isEmpty(); }, 5000))
            << problems.join(QLatin1String(", ")).toStdString() << "\nsway's tree: " << describeViews(views).toStdString();
        // What sway draws: each output the break's colour to its corners (waybar's strip at the
        // top included), the panel a card of another colour inside it.
        for (const SwayOutput& output : outputs) {
            SCOPED_TRACE(output.name.toStdString());
            QImage shot;
            QString seenColours;
            const auto covered = [&] {
                shot = swayScreenshot(output.name);
                if (shot.isNull()) return false;
                const QRect inset = shot.rect().adjusted(4, 4, -4, -4);
                const QList<QColor> corners{shot.pixelColor(inset.topLeft()), shot.pixelColor(inset.topRight()),
                                            shot.pixelColor(inset.bottomLeft()), shot.pixelColor(inset.bottomRight())};
                seenColours.clear();
                for (const QColor& c : corners) seenColours += c.name() + QLatin1Char(' ');
                if (!std::all_of(corners.begin(), corners.end(), [&](const QColor& c) { return c == corners.first(); }) ||
                    corners.first() == background)
                    return false;
                // Where sway has the panel now: the program may have moved it since.
                swayCoverageProblems(pid, outputs, &views);
                const auto panel = std::find_if(views.begin(), views.end(), [&](const SwayView& v) {
                    return v.output == output.name && v.floating && !v.fullScreen;
                });
                return panel != views.end() && shot.pixelColor(panel->rect.center() - output.rect.topLeft()) != corners.first();
            };
            EXPECT_TRUE(runEventLoopUntil(covered, 5000)) << "corners: " << seenColours.toStdString();
            if (const QString folder = qEnvironmentVariable("LUMIVEX_SCREENSHOTS"); !folder.isEmpty())
                shot.save(QStringLiteral("%1/sway-wayland-%2-%3.png").arg(folder, output.name).arg(round));
        }
        ASSERT_TRUE(helper.stopBreak());
        // Gone from sway's tree with the break.
        EXPECT_TRUE(runEventLoopUntil([&] {
            QList<SwayView> left;
            swayCoverageProblems(pid, outputs, &left);
            return left.isEmpty();
        }, 20000));
    }
}


// ---- Every kind of break on the desktop break-windows.sh started (LUMIVEX_DESKTOP) ----

const char* const screensChildVariable = "LUMIVEX_MATRIX_SCREENS_CHILD";

// Run by the matrix in a process of its own, on the platform lumivex takes on this desktop: the
// screens as lumivex numbers them when the user sets a break's display for each.
TEST(BreakMatrix, ChildPrintsTheScreensAsLumivexSeesThem) {
    if (!qEnvironmentVariableIsSet(screensChildVariable)) GTEST_SKIP() << "only run as a child process";
    QJsonArray list;
    for (const auto& screen : QtScreens().screens()) {
        const auto info = Break::Display::screenInfo(screen);
        list.append(QJsonObject{{"name", screen.name}, {"x", screen.geometry.x()}, {"y", screen.geometry.y()},
                                {"number", QString::number(info.screenID)}, {"uuid", info.uuid.value_or(QString())},
                                {"platform", QGuiApplication::platformName()}});
    }
    const QByteArray line = "SCREENS " + QJsonDocument(list).toJson(QJsonDocument::Compact) + "\n";
    fputs(line.constData(), stdout);
    fflush(stdout);
}

struct LumivexScreen {
    QPoint corner;
    QString name;
    qint64 number = 0;
    std::optional<QString> uuid;
};

// lumivex is a Wayland client on a Wayland desktop (Qt's default there), an X client elsewhere.
QList<LumivexScreen> screensAsLumivexSeesThem(QString* said) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"),
               qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? QStringLiteral("xcb") : QStringLiteral("wayland"));
    env.insert(QString::fromLatin1(screensChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=BreakMatrix.ChildPrintsTheScreensAsLumivexSeesThem")});
    child.waitForFinished(30000);
    const QByteArray output = child.readAllStandardOutput();
    const qsizetype at = output.indexOf("SCREENS ");
    QList<LumivexScreen> screens;
    if (at < 0) {
        *said = QString::fromUtf8(output + child.readAllStandardError());
        return screens;
    }
    const QByteArray json = output.mid(at + 8, output.indexOf('\n', at) - at - 8);
    *said = QString::fromUtf8(json);
    for (const auto& value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject o = value.toObject();
        LumivexScreen screen;
        screen.corner = QPoint(o.value("x").toInt(), o.value("y").toInt());
        screen.name = o.value("name").toString();
        screen.number = o.value("number").toString().toLongLong();
        if (!o.value("uuid").toString().isEmpty()) screen.uuid = o.value("uuid").toString();
        screens << screen;
    }
    return screens;
}

// Opaque and far from the default pink tint: blue on the first monitor, orange on the second.
ColorComponents screenBackground(int index) { return ColorComponents(index == 0 ? 0.62 : 0.08, 1.0, 0.9, 1.0); }
QColor screenColour(int index) {
    const auto c = screenBackground(index);
    return QColor::fromHsvF(float(c.hue()), float(c.saturation()), float(c.brightness()));
}
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 && std::abs(a.blue() - b.blue()) <= 4;
}

// The X windows of the process bottom to top: the window manager's stacking list, else (no window
// manager, or one whose list does not follow the stacking) the X server's own order of the root's
// children, each of ours by the root's child that holds it (its window manager's frame).
// fluxbox lists its windows in the order they were mapped, whatever layer it keeps them in: a
// full-screen window mapped after an above one is listed over it while the X server, and the
// screen, show it under.
QList<std::pair<qint64, QRect>> stackingOrder(qint64 pid, bool listFollowsStacking = true) {
    if (listFollowsStacking)
        if (auto stacked = stackedWindows(pid); !stacked.isEmpty()) return stacked;
    QList<std::pair<qint64, QRect>> order;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return order;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto topLevel = [](xcb_window_t window) { return static_cast<xcb_window_t>(X11WindowManager::frameHolding(window)); };
    QMap<xcb_window_t, QString> ours;
    for (const QString& id : visibleWindowIds(pid)) ours.insert(topLevel(static_cast<xcb_window_t>(id.toULong())), id);
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree) return order;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        if (const QString id = ours.value(children[i]); !id.isEmpty()) order.append({id.toLongLong(), windowFrame(id)});
    free(tree);
    return order;
}

QString property(const QString& window, const QString& name) {
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, name}).trimmed();
}

// A window of another program the user had open, in a colour of its own.
class OtherProgramWindow final : public QRasterWindow {
public:
    static inline const QColor colour{0, 200, 0};

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), colour); }
};

enum class Kind { normal, waiting, endWhenDone, message, closedByWindowManager, clickedAndDragged, monitorsChanged, monitorPluggedIn };

// The test's own connection told of `events` on `window` too, besides what it listens to already.
void listenTo(xcb_window_t window, uint32_t events) {
    xcb_connection_t* connection = xConnection();
    if (!connection) return;
    auto* attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | events;
    free(attributes);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

// Every request to activate a window (_NET_ACTIVE_WINDOW) that a program sends the window
// manager while it lives, by the window it names: the test listens on the root as a pager does.
class ActivationRequests final : public QAbstractNativeEventFilter {
public:
    ActivationRequests() {
        if (!xConnection()) return;
        listenTo(xRoot(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ActivationRequests() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (request->type == xAtom("_NET_ACTIVE_WINDOW")) windows << QString::number(request->window);
        }
        return false;
    }
    QStringList windows;
};

// How often each of the given windows is taken off the screen (unmapped) while this lives.
class Unmaps final : public QAbstractNativeEventFilter {
public:
    explicit Unmaps(const QStringList& windows) {
        if (!xConnection()) return;
        for (const QString& id : windows) {
            const auto window = xcb_window_t(id.toULongLong());
            counts.insert(window, 0);
            listenTo(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~Unmaps() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_UNMAP_NOTIFY) {
            const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
            if (unmap->event == unmap->window && counts.contains(unmap->window)) ++counts[unmap->window];
        }
        return false;
    }
    QMap<xcb_window_t, int> counts;
};

// A pager at war with the break: while it lives it takes full screen and above off the given
// windows, and again each time the window manager grants them back. Meanwhile it counts the
// requests to add a state that each of those windows sends the window manager, listening on the
// root as a pager does.
class HostilePager final : public QAbstractNativeEventFilter {
public:
    explicit HostilePager(const QStringList& windows)
        : state_(xAtom("_NET_WM_STATE")), fullScreen_(xAtom("_NET_WM_STATE_FULLSCREEN")), above_(xAtom("_NET_WM_STATE_ABOVE")) {
        if (!xConnection()) return;
        listenTo(xRoot(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
        for (const QString& id : windows) {
            const auto window = xcb_window_t(id.toULongLong());
            addRequests.insert(window, 0);
            listenTo(window, XCB_EVENT_MASK_PROPERTY_CHANGE);
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
        for (const xcb_window_t window : addRequests.keys()) takeOff(window);
        xcb_flush(xConnection());
    }
    ~HostilePager() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (request->type == state_ && request->data.data32[0] == 1 && addRequests.contains(request->window))
                ++addRequests[request->window];
        }
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->atom != state_ || !addRequests.contains(change->window)) return false;
            const QList<quint32> held = xValues(change->window, "_NET_WM_STATE");
            if (held.contains(fullScreen_) || held.contains(above_)) {
                takeOff(change->window);
                xcb_flush(xConnection());
            }
        }
        return false;
    }
    QMap<xcb_window_t, int> addRequests;

private:
    // As a pager asks (source 2).
    void takeOff(xcb_window_t window) const {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = state_;
        event.data.data32[0] = 0;
        event.data.data32[1] = fullScreen_;
        event.data.data32[2] = above_;
        event.data.data32[3] = 2;
        xcb_send_event(xConnection(), 0, xRoot(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    const xcb_atom_t state_, fullScreen_, above_;
};

class Matrix {
public:
    explicit Matrix(QString desktop) : desktop_(std::move(desktop)) {
        // Synthetic input through weston's XWayland stops its X server: there the program's panel
        // driver clicks and types from inside.
        realInput_ = desktop_ != QLatin1String("weston");
        onWayland_ = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    }

    // `helper` launched, not yet connected; `lumivexScreens` as lumivex numbers them, `said` its
    // own account of them.
    void runKind(Kind kind, HelperUnderTest& helper, const QList<LumivexScreen>& lumivexScreens, const QString& said) {
        // Before the screens are read: the monitor unplugged is a new one when it comes back.
        if (kind == Kind::monitorPluggedIn) plugSecondMonitorInAgain();
        if (::testing::Test::HasFatalFailure()) return;
        const auto screens = QGuiApplication::screens();
        ASSERT_EQ(lumivexScreens.size(), screens.size()) << said.toStdString();

        // The user's settings: each monitor its own opaque colour, no theme page.
        auto item = testkit::makeBreak(QStringLiteral("Matrix"), kind == Kind::endWhenDone ? 2 : 300);
        auto& c = *item->controls();
        c.setBeginningSeconds(0);
        // Where no compositor can draw a fade, the break's ten seconds of fade-out must not keep
        // its windows up.
        const bool endsWithoutFade = kind == Kind::endWhenDone && !onWayland_ && !compositorRuns();
        c.setEndingSeconds(endsWithoutFade ? 10 : 0);
        c.setShowSkip(true);
        c.setShowEndWhenDone(kind == Kind::endWhenDone);
        if (kind == Kind::waiting) {
            item->schedule()->setDue(Break::Schedule::Due::ask);
            item->schedule()->setDueAskInterval(std::make_shared<Interval>(600, Interval::Units::second));
        }
        Break::DisplayList displays;
        for (int i = 0; i < screens.size(); ++i) {
            const auto found = std::find_if(lumivexScreens.begin(), lumivexScreens.end(), [&](const LumivexScreen& s) {
                return s.corner == screens[i]->geometry().topLeft();
            });
            ASSERT_NE(found, lumivexScreens.end()) << "no screen of lumivex's at " << i << ": " << said.toStdString();
            auto display = std::make_shared<Break::Display>();
            display->setScreenID(found->number);
            display->setScreenUUID(found->uuid);
            display->setScreenName(found->name);
            display->setThemeNames({Break::Display::blankTheme});
            display->setThemeName(Break::Display::blankTheme);
            display->setBackground(screenBackground(i));
            displays.push_back(display);
        }
        item->setDisplays(displays);
        for (int i = 0; i < screens.size(); ++i) colourByName_.insert(screens[i]->name(), screenColour(i));
        StartBreak start;
        start.breakDocument = item->json();
        start.state = item->state()->json();
        start.duration = kind == Kind::endWhenDone ? 2 : 300;
        start.settings = Settings().json();
        if (kind == Kind::message)
            start.message = QByteArray(R"({"id":"welcome","category":"announcement","symbolName":"hand.wave",)"
                                       R"("iconColor":"#8FE3B0","title":"Welcome","subtitle":"A message"})");

        ASSERT_TRUE(helper.connectWhenListening());
        const qint64 pid = helper.process.processId();
        // i3 takes an activation for a request to focus the window, and moves the pointer to it on
        // another monitor: the program sends none for its windows of its own accord all through the
        // break (a panel the user clicks is activated as any window clicked is).
        std::optional<ActivationRequests> activations;
        if (desktop_ == QLatin1String("i3") && kind != Kind::clickedAndDragged) activations.emplace();
        // Asked for its monitors, the X server tells every program of a change of them, although
        // nothing changed; the program waiting for its break hears of it too.
        if (kind == Kind::monitorsChanged && !onWayland_) {
            run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
            testkit::runEventLoopFor(500);
        }
        // i3 moves the pointer to a window it focuses on another output: the break begins with
        // the pointer on the first monitor (kind normal) or the second, and leaves it there, the
        // keyboard on that monitor's panel, whose button then takes a real click.
        // Under tint2 along the top, another program's window open as the break comes, with its
        // button in tint2's taskbar.
        std::unique_ptr<OtherProgramWindow> other;
        if (kind == Kind::normal && qEnvironmentVariable("LUMIVEX_TINT2") == QLatin1String("top")) {
            other = std::make_unique<OtherProgramWindow>();
            other->setTitle(QStringLiteral("Other program"));
            other->setGeometry(QRect(screens[0]->geometry().topLeft() + QPoint(200, 150), QSize(400, 200)));
            other->show();
            testkit::runEventLoopFor(1500);
        }
        const bool pointerKept = desktop_ == QLatin1String("i3") && (kind == Kind::normal || kind == Kind::closedByWindowManager);
        const int pointerMonitor = kind == Kind::normal ? 0 : 1;
        const QPoint pointerBefore = screens[pointerMonitor]->geometry().center() + QPoint(0, -150);
        if (pointerKept) {
            runTool({QStringLiteral("mousemove"), QString::number(pointerBefore.x()), QString::number(pointerBefore.y())});
            EXPECT_TRUE(runEventLoopUntil([&] { return pointerAt() == pointerBefore; }, 5000));
        }
        // A compositor busy as the break comes (a loaded machine) answers the program's questions
        // about its outputs late: the break is still drawn with its displays' settings. A window
        // manager busy then (marco) takes the break windows in late, and without their full screen:
        // they are still full screen over their monitors once it is back.
        const qint64 compositor = qEnvironmentVariableIntValue("LUMIVEX_COMPOSITOR_PID");
        if (kind == Kind::message && compositor > 0) {
            ::kill(pid_t(compositor), SIGSTOP);
            helper.main->send(start);
            testkit::runEventLoopFor(2500);
            ::kill(pid_t(compositor), SIGCONT);
        } else {
            helper.main->send(start);
        }
        ASSERT_TRUE(runEventLoopUntil([&] { return panels(helper).size() == screens.size() && allShown(panels(helper)); }, 30000))
            << QJsonDocument(panels(helper)).toJson().toStdString();

        if (kind == Kind::waiting) {
            testkit::runEventLoopFor(300);
            EXPECT_TRUE(breakWindowsUp(pid).isEmpty()) << "break windows before the break was started";
            // The Start panels stay at hand through workspace switches too.
            switchWorkspacesAwayAndBack(helper, pid, {});
            press(helper, 0, QStringLiteral("Start Matrix Break"));
        }
        ASSERT_TRUE(runEventLoopUntil([&] { return helper.seen.contains(QStringLiteral("beginning")); }, 30000));
        ASSERT_TRUE(runEventLoopUntil([&] { return breakWindowsUp(pid).size() == screens.size(); }, 30000))
            << "windows: " << describe(visibleWindows(pid, 0)).toStdString();
        // Let the window manager do what it does with full-screen windows (re-stacking, minimising).
        testkit::runEventLoopFor(700);
        if (kind == Kind::normal && desktop_ == QLatin1String("icewm")) switcherListsNoneOfTheBreaksWindows();

        // Each monitor shows the colour set for it. Weston puts the windows where it wants: every
        // output shows one of the colours set (its own picture says), and which is weston's choice.
        const auto windows = breakWindowsUp(pid);
        if (placesItself()) {
            QList<QColor> colours;
            const bool covered = runEventLoopUntil(
                [&] {
                    colours = outputColours(compositorScreenshot());
                    return std::all_of(colours.begin(), colours.end(), [&](const QColor& c) {
                        return c.isValid() && (near(c, screenColour(0)) || near(c, screenColour(1)));
                    });
                },
                20000);
            QStringList names;
            for (const QColor& c : colours) names << c.name();
            EXPECT_TRUE(covered) << "outputs show " << names.join(QStringLiteral(", ")).toStdString();
            std::printf("weston outputs show %s (set: %s, %s)\n", qPrintable(names.join(QStringLiteral(", "))),
                        qPrintable(screenColour(0).name()), qPrintable(screenColour(1).name()));
        }
        for (int i = 0; i < screens.size() && !placesItself(); ++i) {
            QColor seen;
            const bool shows = runEventLoopUntil(
                [&] {
                    seen = colourOn(i, windows.value(i));
                    return near(seen, screenColour(i));
                },
                20000);
            EXPECT_TRUE(shows) << "monitor " << i << " shows " << seen.name().toStdString() << ", set to "
                               << screenColour(i).name().toStdString();
        }
        EXPECT_FALSE(mapsWebEngine(pid)) << "a break of [BLANK] displays started the web engine";
        // Nothing of the desktop (a taskbar, a dock) drawn over the break, on any monitor.
        QString drawnOver;
        EXPECT_TRUE(runEventLoopUntil([&] { return (drawnOver = desktopDrawnOver(helper)).isEmpty(); }, 20000))
            << drawnOver.toStdString();

        // Each panel is on screen, not minimised, above its monitor's break window; every window on
        // every workspace.
        QString order;
        if (!placesItself()) {
            EXPECT_TRUE(runEventLoopUntil([&] { return panelsAboveBreakWindows(stackingOrder(pid, listFollowsStacking()), &order); }, 20000))
                << "bottom to top: " << order.toStdString();
        }
        // Each panel comes up, on a loaded machine maybe a moment after the break windows.
        QStringList panelsAway;
        EXPECT_TRUE(runEventLoopUntil(
            [&] {
                panelsAway.clear();
                for (const auto& panel : panels(helper)) {
                    const QString id = panel.toObject().value("window").toString();
                    bool viewable = false;
                    windowFrame(id, &viewable);
                    if (!viewable) panelsAway << QStringLiteral("panel %1 is not on screen").arg(id);
                    if (windowHidden(id)) panelsAway << QStringLiteral("panel %1 minimised").arg(id);
                }
                return panelsAway.isEmpty();
            },
            20000))
            << panelsAway.join(QStringLiteral("; ")).toStdString();
        // Skip taskbar and skip pager, where the window manager keeps them.
        QString listed;
        EXPECT_TRUE(runEventLoopUntil([&] { return (listed = windowsInTaskbars(pid)).isEmpty(); }, 20000)) << listed.toStdString();
        // Full screen and above taken off each break window, as a window manager does now and then
        // (marco at the first break on a busy machine), and again by a pager each time they come
        // back: asked back, never in a busy loop, and granted once the pager stops, the monitor
        // covered whole again with nothing of the desktop over it.
        if (kind == Kind::normal) takeFullScreenOffAndCheck(helper, pid);
        // Its task button in tint2 clicked (tint2's stock layout: the first task right of the one
        // launcher): no other window comes over the break, tint2 neither.
        if (other) {
            const QPoint button = screens[0]->geometry().topLeft() + QPoint(120, 15);
            runTool({QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()), QStringLiteral("click"),
                     QStringLiteral("1")});
            testkit::runEventLoopFor(1500);
            QString wrong;
            const auto nothingOver = [&] {
                const QImage image = screens[0]->grabWindow(0).toImage();
                const QColor seen = image.pixelColor(other->geometry().center() - screens[0]->geometry().topLeft());
                wrong = desktopDrawnOver(helper);
                if (!near(seen, screenColour(0)))
                    wrong += QStringLiteral("; the other program's window shows (%1 where the break is %2)").arg(seen.name(), screenColour(0).name());
                return wrong.isEmpty();
            };
            EXPECT_TRUE(runEventLoopUntil(nothingOver, 20000)) << "its task button clicked: " << wrong.toStdString();
        }
        if (pointerKept) {
            EXPECT_EQ(pointerStaysFor(2000), pointerBefore) << "the pointer was moved as the break began";
            QString active;
            for (const auto& panel : panels(helper))
                if (panel.toObject().value("active").toBool()) active = panel.toObject().value("screen").toString();
            EXPECT_EQ(active, screens[pointerMonitor]->name()) << "the keyboard is not on the panel under the pointer";
        }
        if (kind == Kind::clickedAndDragged) clickDragAndCheck(helper, pid);
        if (kind == Kind::monitorsChanged) changeMonitorsAndCheck(helper, pid);
        // Each panel on its own monitor, the new one's too, and staying there (on a Wayland
        // desktop the program names the monitors as the compositor does, the test as XWayland).
        if (kind == Kind::monitorPluggedIn && !onWayland_) {
            QString off;
            EXPECT_TRUE(runEventLoopUntil([&] { return (off = panelsOffTheirMonitors(helper)).isEmpty(); }, 20000)) << off.toStdString();
            testkit::runEventLoopFor(1500);
            EXPECT_EQ(panelsOffTheirMonitors(helper).toStdString(), "") << "a moment later";
        }

        // Weston keeps no workspaces for X windows (it writes 0 for every one). A window manager
        // may take a window dragged to another monitor off the other workspaces for a moment
        // (mutter on a busy machine): the program asks again.
        if (!placesItself()) {
            QStringList notEverywhere;
            const auto everywhere = [&] {
                notEverywhere.clear();
                for (const QString& id : visibleWindowIds(pid)) {
                    const QString desktop = property(id, QStringLiteral("_NET_WM_DESKTOP"));
                    if (desktop.contains(QLatin1Char('=')) && !desktop.endsWith(QStringLiteral("4294967295")))
                        notEverywhere << describe({windowFrame(id)}) + QStringLiteral(": ") + desktop;
                }
                return notEverywhere.isEmpty();
            };
            EXPECT_TRUE(runEventLoopUntil(everywhere, 10000)) << "not on every workspace: " << notEverywhere.join(QStringLiteral("; ")).toStdString();
        }

        // Through a switch to another workspace and back every monitor stays covered and every
        // panel at hand.
        // (A panel dragged onto the other monitor leaves its own without one.)
        if (kind != Kind::waiting && kind != Kind::clickedAndDragged && kind != Kind::monitorsChanged && kind != Kind::monitorPluggedIn)
            switchWorkspacesAwayAndBack(helper, pid, breakWindowsUp(pid).values());

        // Closed the ways a window manager closes a window: nothing goes before the break ends.
        if (kind == Kind::closedByWindowManager) closeEveryWayAndCheck(helper, pid, breakWindowsUp(pid).values());

        if (activations) {
            const QStringList windows = visibleWindowIds(pid);
            QStringList ours;
            for (const QString& window : activations->windows)
                if (windows.contains(window)) ours << window;
            EXPECT_TRUE(ours.isEmpty()) << "asked i3 to activate " << ours.join(QStringLiteral(", ")).toStdString();
        }

        // Ended by the user, each kind its own way.
        qint64 expected = -1;
        if (kind == Kind::message) {
            // The keyboard starts on a break button; Tab reaches the card and comes back; Space skips.
            EXPECT_EQ(focusedButton(helper), QStringLiteral("Skip Break"));
            type(helper, QStringLiteral("Tab"));
            EXPECT_TRUE(runEventLoopUntil([&] { return focusedButton(helper).contains(QStringLiteral("Welcome")); }, 20000))
                << focusedButton(helper).toStdString();
            type(helper, QStringLiteral("Tab"));
            EXPECT_TRUE(runEventLoopUntil([&] { return focusedButton(helper) == QStringLiteral("Skip Break"); }, 20000))
                << focusedButton(helper).toStdString();
            type(helper, QStringLiteral("Space"));
        } else if (kind == Kind::endWhenDone) {
            expected = 0;
            EXPECT_TRUE(runEventLoopUntil([&] { return buttonOf(panels(helper), screens.size() - 1, QStringLiteral("End Break")).has_value(); },
                                          20000));
            press(helper, screens.size() - 1, QStringLiteral("End Break"));
            if (endsWithoutFade) {
                EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindowIds(pid).isEmpty(); }, 1000))
                    << "End Break left the windows up with no fade to draw";
            }
        } else if (kind == Kind::monitorPluggedIn && !onWayland_) {
            // On the panel of the monitor plugged in.
            const QJsonArray list = panels(helper);
            qsizetype index = -1;
            for (qsizetype i = 0; i < list.size(); ++i)
                if (list[i].toObject().value("screen").toString() == screens.last()->name()) index = i;
            ASSERT_GE(index, 0) << "no panel for " << screens.last()->name().toStdString();
            press(helper, index, QStringLiteral("Skip Break"));
        } else if (pointerKept && kind == Kind::normal) {
            // On the panel of the monitor the pointer is on.
            press(helper, 0, QStringLiteral("Skip Break"));
        } else {
            // On the other monitor's panel: the one a window manager was seen to hide.
            press(helper, screens.size() - 1, QStringLiteral("Skip Break"));
        }
        EXPECT_TRUE(runEventLoopUntil([&] { return helper.seen.contains(QStringLiteral("ended")); }, 20000));
        EXPECT_EQ(helper.deferMinutes, expected);

        EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindowIds(pid).isEmpty(); }, 20000));
    }

private:
    // Every window of the break on screen: mapped, neither minimised nor hidden, on a workspace
    // shown, each panel above its break window; what is wrong otherwise.
    QString windowsAtHand(HelperUnderTest& helper, qint64 pid, const QStringList& breakWindows) const {
        QStringList ids = breakWindows, problems;
        for (const auto& panel : panels(helper)) ids << panel.toObject().value("window").toString();
        for (const QString& id : ids) {
            bool viewable = false;
            windowFrame(id, &viewable);
            if (!viewable) problems << id + QStringLiteral(" unmapped");
            if (windowHidden(id)) problems << id + QStringLiteral(" hidden");
            if (windowIconic(id)) problems << id + QStringLiteral(" iconic");
        }
        if (onSway()) {
            const QJsonObject tree = QJsonDocument::fromJson(swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}).toUtf8()).object();
            for (const QString& id : ids)
                if (!onVisibleSwayWorkspace(tree, id.toLongLong(), QString())) problems << id + QStringLiteral(" on a workspace not shown");
        }
        QString order;
        if (!placesItself() && !breakWindows.isEmpty() && !panelsAboveBreakWindows(stackingOrder(pid, listFollowsStacking()), &order))
            problems << QStringLiteral("stacked ") + order;
        if (ids.size() != 2 * QGuiApplication::screens().size() - (breakWindows.isEmpty() ? QGuiApplication::screens().size() : 0))
            problems << QStringLiteral("%1 windows").arg(ids.size());
        return problems.join(QStringLiteral("; "));
    }
    // Whether the node of X window `window` in sway's tree lies in the workspace its output shows.
    static bool onVisibleSwayWorkspace(const QJsonObject& node, qint64 window, QString outputShows, bool shown = false) {
        const QString type = node.value("type").toString();
        if (type == QLatin1String("output")) outputShows = node.value("current_workspace").toString();
        if (type == QLatin1String("workspace")) shown = node.value("name").toString() == outputShows;
        if (node.value("window").toVariant().toLongLong() == window && window != 0) return shown;
        for (const char* children : {"nodes", "floating_nodes"})
            for (const auto& child : node.value(children).toArray())
                if (onVisibleSwayWorkspace(child.toObject(), window, outputShows, shown)) return true;
        return false;
    }
    bool onSway() const { return desktop_ == QLatin1String("sway"); }
    bool hasWorkspaces() const { return desktop_ != QLatin1String("none") && desktop_ != QLatin1String("weston"); }
    static QString swaymsg(const QStringList& arguments) { return run(QStringLiteral("swaymsg"), arguments); }
    static std::optional<int> currentWorkspace() {
        static const QRegularExpression number(QStringLiteral("= (\\d+)"));
        const auto match = number.match(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CURRENT_DESKTOP")}));
        return match.hasMatch() ? std::optional(match.captured(1).toInt()) : std::nullopt;
    }
    // Shows another workspace, then the first again, as the user does with the keyboard; on sway
    // and i3 on each output in turn. After each switch every window of the break must be (or come back)
    // where the user can see and reach it, and stay so.
    void switchWorkspacesAwayAndBack(HelperUnderTest& helper, qint64 pid, const QStringList& breakWindows) {
        if (!hasWorkspaces()) return;
        QString wrong;
        const auto atHandAfter = [&](const QString& when) {
            const bool comes = runEventLoopUntil([&] { return (wrong = windowsAtHand(helper, pid, breakWindows)).isEmpty(); }, 20000);
            EXPECT_TRUE(comes) << when.toStdString() << ": " << wrong.toStdString();
            if (!comes) return;
            // The window manager may take a moment to hide what it hides.
            testkit::runEventLoopFor(800);
            EXPECT_TRUE(runEventLoopUntil([&] { return (wrong = windowsAtHand(helper, pid, breakWindows)).isEmpty(); }, 20000))
                << when.toStdString() << ", a moment later: " << wrong.toStdString();
        };
        if (onSway()) {
            const QJsonArray outputs = QJsonDocument::fromJson(swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs")}).toUtf8()).array();
            for (int i = 0; i < outputs.size(); ++i) {
                const QString output = outputs[i].toObject().value("name").toString();
                swaymsg({QStringLiteral("focus output %1; workspace %2").arg(output).arg(17 + i)});
                atHandAfter(QStringLiteral("workspace %1 shown on %2").arg(17 + i).arg(output));
                swaymsg({QStringLiteral("focus output %1; workspace back_and_forth").arg(output)});
                atHandAfter(QStringLiteral("back on %1").arg(output));
            }
            return;
        }
        if (desktop_ == QLatin1String("i3")) {
            // i3 shows a workspace on each monitor: an EWMH switch to the other one only moves the
            // focus, which the break takes back for its panel at once. A new workspace on each
            // monitor in turn hides the one the break is on, as the user's key for it does.
            const auto outputsShow = [] {
                QHash<QString, QString> shown;
                for (const auto& output : QJsonDocument::fromJson(run(QStringLiteral("i3-msg"), {QStringLiteral("-t"), QStringLiteral("get_outputs")}).toUtf8()).array())
                    if (output.toObject().value("active").toBool())
                        shown.insert(output.toObject().value("name").toString(), output.toObject().value("current_workspace").toString());
                return shown;
            };
            const QHash<QString, QString> before = outputsShow();
            ASSERT_EQ(before.size(), QGuiApplication::screens().size());
            int other = 17;
            for (auto it = before.begin(); it != before.end(); ++it, ++other) {
                // i3 takes the pointer to the output it focuses. i3 puts the floating window it had
                // focused there (a break window) back on top as it shows a workspace: the panel there
                // must come over it at once, not stay under it until it is taken off the screen and
                // shown again (the panel gone and back, as the user sees it).
                QStringList panelThere;
                for (const auto& panel : panels(helper))
                    if (panel.toObject().value("screen").toString() == it.key()) panelThere << panel.toObject().value("window").toString();
                const Unmaps unmaps(panelThere);
                for (const QString& workspace : {QString::number(other), it.value()}) {
                    run(QStringLiteral("i3-msg"), {QStringLiteral("focus output %1; workspace %2").arg(it.key(), workspace)});
                    EXPECT_TRUE(runEventLoopUntil([&] { return outputsShow().value(it.key()) == workspace; }, 20000))
                        << "workspace " << workspace.toStdString() << " not shown on " << it.key().toStdString();
                    atHandAfter(QStringLiteral("workspace %1 shown on %2").arg(workspace, it.key()));
                }
                for (auto count = unmaps.counts.begin(); count != unmaps.counts.end(); ++count)
                    EXPECT_EQ(count.value(), 0) << "the panel " << count.key() << " of " << it.key().toStdString()
                                                << " was left under its break window until it was taken off the screen and shown again";
            }
            return;
        }
        const QString count = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_NUMBER_OF_DESKTOPS")});
        if (!count.contains(QRegularExpression(QStringLiteral("= ([2-9]|\\d\\d)")))) {
            runTool({QStringLiteral("set_num_desktops"), QStringLiteral("2")});
            EXPECT_TRUE(runEventLoopUntil([&] {
                return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_NUMBER_OF_DESKTOPS")}).contains(QStringLiteral("= 2"));
            }, 20000)) << "the window manager keeps one workspace";
        }
        for (const int workspace : {1, 0}) {
            runTool({QStringLiteral("set_desktop"), QString::number(workspace)});
            EXPECT_TRUE(runEventLoopUntil([&] { return currentWorkspace() == workspace; }, 20000)) << "workspace " << workspace << " not shown";
            atHandAfter(QStringLiteral("workspace %1 shown").arg(workspace));
        }
    }
    // Alt+F4 twice (the focused panel, then whatever has the focus), the window manager asked to
    // close each window (_NET_CLOSE_WINDOW) and each window asked to close itself as a window
    // manager asks (WM_DELETE_WINDOW): every window of the break stays.
    void closeEveryWayAndCheck(HelperUnderTest& helper, qint64 pid, const QStringList& breakWindows) {
        QStringList ids = breakWindows;
        for (const auto& panel : panels(helper)) ids << panel.toObject().value("window").toString();
        if (realInput_)
            for (int i = 0; i < 2; ++i) {
                runTool({QStringLiteral("key"), QStringLiteral("alt+F4")});
                testkit::runEventLoopFor(300);
            }
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        ASSERT_TRUE(connection);
        const auto atom = [&](const char* name) {
            auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
            const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return a;
        };
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        for (const QString& id : ids) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = xcb_window_t(id.toULongLong());
            event.type = atom("_NET_CLOSE_WINDOW");
            event.data.data32[1] = 2;
            xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
            event.type = atom("WM_PROTOCOLS");
            event.data.data32[0] = atom("WM_DELETE_WINDOW");
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        }
        xcb_flush(connection);
        testkit::runEventLoopFor(800);
        QString wrong;
        EXPECT_TRUE(runEventLoopUntil([&] { return (wrong = windowsAtHand(helper, pid, breakWindows)).isEmpty(); }, 20000))
            << "after the closes: " << wrong.toStdString();
        // Hidden by the window manager (as KWin hides them when another program's window takes the
        // focus): the window managers here refuse to minimise a break window when asked, so with
        // none running it is done here as one does it, the hidden state written on the window and
        // the window unmapped. Each break window comes back on screen.
        if (desktop_ == QLatin1String("none")) {
            const xcb_atom_t hidden = atom("_NET_WM_STATE_HIDDEN");
            for (const QString& id : breakWindows) {
                const auto window = xcb_window_t(id.toULongLong());
                xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &hidden);
                xcb_unmap_window(connection, window);
            }
            xcb_flush(connection);
            QStringList away;
            const auto allBack = [&] {
                away.clear();
                for (const QString& id : breakWindows) {
                    bool viewable = false;
                    windowFrame(id, &viewable);
                    if (!viewable) away << id;
                }
                return away.isEmpty();
            };
            EXPECT_TRUE(runEventLoopUntil(allBack, 20000)) << "still minimised: " << away.join(QStringLiteral(", ")).toStdString();
            testkit::runEventLoopFor(1000);
            EXPECT_TRUE(allBack()) << "minimised again: " << away.join(QStringLiteral(", ")).toStdString();
        }
        EXPECT_EQ(breakWindowsUp(pid).size(), QGuiApplication::screens().size()) << "a monitor uncovered";
        EXPECT_FALSE(helper.seen.contains(QStringLiteral("ended"))) << "the break ended";
    }

    // Alt+Tab held: icewm's switcher ("IceSwitch", a row of 36 pixels for each window it lists and
    // 8 more) lists none of the break's windows, the only ones here it could list.
    void switcherListsNoneOfTheBreaksWindows() {
        runTool({QStringLiteral("keydown"), QStringLiteral("alt")});
        testkit::runEventLoopFor(300);
        runTool({QStringLiteral("key"), QStringLiteral("Tab")});
        testkit::runEventLoopFor(800);
        int rows = 0;
        for (const QString& id : run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^IceSwitch$")})
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            bool viewable = false;
            const QRect frame = windowFrame(id.trimmed(), &viewable);
            if (viewable) rows = std::max(rows, (frame.height() - 8 + 18) / 36);
        }
        // Put away without switching.
        runTool({QStringLiteral("key"), QStringLiteral("Escape")});
        runTool({QStringLiteral("keyup"), QStringLiteral("alt")});
        testkit::runEventLoopFor(300);
        EXPECT_EQ(rows, 0) << "Alt+Tab during the break lists the break's windows";
    }

    void takeFullScreenOffAndCheck(HelperUnderTest& helper, qint64 pid) {
        // Full screen is the program's own doing under i3 and sway; weston keeps no states.
        if (onWayland_ || desktop_ == QLatin1String("none") || desktop_ == QLatin1String("i3") || desktop_ == QLatin1String("x11"))
            return;
        const QList<quint32> supported = xValues(xRoot(), "_NET_SUPPORTED");
        if (!supported.contains(xAtom("_NET_WM_STATE_FULLSCREEN"))) return;
        const QStringList windows = breakWindowsUp(pid).values();
        {
            // Taken off once, and again each time they are granted back, for a few seconds: each
            // window keeps asking, ever less often. A window's requests wait, after the first two,
            // from an eighth of a second doubling; in those seconds it asks at most as often as that
            // allows, with up to two requests each time (its states two to a request), and as often
            // again where the desktop's panel comes over it meanwhile, two requests to add each time.
            // Asked back without waiting, they go as fast as the window manager grants them: from
            // 65 to 870 requests in three seconds here.
            constexpr int fightMs = 3000;
            int asksAllowed = 0;
            for (int at = 0; at <= fightMs; at += asksAllowed < 2 ? 0 : std::min(8000, 125 << std::min(asksAllowed - 2, 6)))
                ++asksAllowed;
            const int bound = 4 * asksAllowed + 4;
            HostilePager pager(windows);
            testkit::runEventLoopFor(fightMs);
            for (auto it = pager.addRequests.begin(); it != pager.addRequests.end(); ++it) {
                const std::string window = describe({windowFrame(QString::number(it.key()))}).toStdString();
                EXPECT_LE(it.value(), bound) << "window " << it.key() << " (" << window << ") fought the pager in a busy loop";
                EXPECT_GE(it.value(), 2) << "window " << it.key() << " (" << window << ") gave up on its states";
                std::printf("%s: %d requests to add a state in %d ms (at most %d)\n", qPrintable(desktop_), it.value(), fightMs, bound);
            }
        }
        testkit::runEventLoopFor(300);
        QString wrong;
        const auto allBack = [&] {
            QStringList problems;
            for (const QString& id : windows)
                if (!xValues(xcb_window_t(id.toULongLong()), "_NET_WM_STATE").contains(xAtom("_NET_WM_STATE_FULLSCREEN")))
                    problems << QStringLiteral("%1 (%2) is not full screen").arg(id, describe({windowFrame(id)}));
            for (const QString& problem : {monitorsUncovered(pid), desktopDrawnOver(helper)})
                if (!problem.isEmpty()) problems << problem;
            wrong = problems.join(QStringLiteral("; "));
            return problems.isEmpty();
        };
        EXPECT_TRUE(runEventLoopUntil(allBack, 20000)) << "full screen and above taken off: " << wrong.toStdString();
    }

    // Where each panel is not inside the monitor it was made for (by the monitor's name, wherever
    // that monitor is now), or inside no monitor when its own is gone; empty when all are right.
    static QString panelsOffTheirMonitors(HelperUnderTest& helper) {
        QStringList wrong;
        const QJsonArray list = panels(helper);
        for (const auto& value : list) {
            const QJsonObject panel = value.toObject();
            const QString id = panel.value("window").toString();
            bool viewable = false;
            const QRect frame = windowFrame(id, &viewable);
            QScreen* own = nullptr;
            bool insideAny = false;
            for (QScreen* screen : QGuiApplication::screens()) {
                if (screen->name() == panel.value("screen").toString()) own = screen;
                insideAny = insideAny || screen->geometry().contains(frame);
            }
            const QString at = describe({frame});
            if (!viewable) wrong << QStringLiteral("panel %1 is not on screen").arg(id);
            else if (own && !own->geometry().contains(frame))
                wrong << QStringLiteral("the panel of %1 (%2) is at %3").arg(own->name(), describe({own->geometry()}), at);
            else if (!own && !insideAny)
                wrong << QStringLiteral("the panel of the gone %1 is at %2").arg(panel.value("screen").toString(), at);
        }
        if (list.isEmpty()) wrong << QStringLiteral("no panels");
        return wrong.join(QStringLiteral("; "));
    }

    // Each visible window of ours that a taskbar or pager would list: without skip-taskbar or
    // skip-pager where the window manager keeps those states (i3 keeps neither).
    static QString windowsInTaskbars(qint64 pid) {
        const QList<quint32> supported = xValues(xRoot(), "_NET_SUPPORTED");
        QStringList wrong;
        // openbox's Alt+Tab lists a dialog whatever its skip states say: no window of ours is one
        // there.
        if (qEnvironmentVariable("LUMIVEX_DESKTOP") == QLatin1String("openbox") && supported.contains(xAtom("_NET_WM_WINDOW_TYPE")))
            for (const QString& id : visibleWindowIds(pid)) {
                bool viewable = false;
                const QRect frame = windowFrame(id, &viewable);
                if (viewable && xValues(xcb_window_t(id.toULongLong()), "_NET_WM_WINDOW_TYPE").contains(xAtom("_NET_WM_WINDOW_TYPE_DIALOG")))
                    wrong << QStringLiteral("%1 (%2) is a dialog, which openbox's Alt+Tab lists").arg(id, describe({frame}));
            }
        for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
            if (!supported.contains(xAtom(state))) continue;
            for (const QString& id : visibleWindowIds(pid)) {
                bool viewable = false;
                const QRect frame = windowFrame(id, &viewable);
                if (viewable && !xValues(xcb_window_t(id.toULongLong()), "_NET_WM_STATE").contains(xAtom(state)))
                    wrong << QStringLiteral("%1 (%2) lacks %3").arg(id, describe({frame}), QString::fromLatin1(state));
            }
        }
        return wrong.join(QStringLiteral("; "));
    }

    // Where a monitor is not covered whole by a viewable window of ours; empty when each is.
    static QString monitorsUncovered(qint64 pid) {
        QList<QRect> ours;
        for (const QString& id : visibleWindowIds(pid)) {
            bool viewable = false;
            const QRect frame = windowFrame(id, &viewable);
            if (viewable) ours << frame;
        }
        QStringList wrong;
        for (const QScreen* screen : QGuiApplication::screens())
            if (std::none_of(ours.begin(), ours.end(), [&](const QRect& r) { return r.contains(screen->geometry()); }))
                wrong << QStringLiteral("%1 (%2) is not covered").arg(screen->name(), describe({screen->geometry()}));
        if (!wrong.isEmpty()) wrong << QStringLiteral("windows: ") + describe(ours);
        return wrong.join(QStringLiteral("; "));
    }

    // Each panel stacked under a break window it overlaps; empty when every panel is above them.
    QString panelsUnderBreakWindows(HelperUnderTest& helper, qint64 pid) const {
        QStringList panelIds;
        for (const auto& panel : panels(helper)) panelIds << panel.toObject().value("window").toString();
        const auto stacked = stackingOrder(pid, listFollowsStacking());
        QStringList wrong;
        for (qsizetype p = 0; p < stacked.size(); ++p) {
            if (!panelIds.contains(QString::number(stacked[p].first))) continue;
            for (qsizetype w = p + 1; w < stacked.size(); ++w)
                if (!panelIds.contains(QString::number(stacked[w].first)) && stacked[w].second.intersects(stacked[p].second))
                    wrong << QStringLiteral("the panel at %1 is under the break window %2")
                                 .arg(describe({stacked[p].second}), describe({stacked[w].second}));
        }
        return wrong.join(QStringLiteral("; "));
    }

    // What each monitor shows, from a picture of the X screen, away from the panels: its break
    // window's colour (by the monitor's name, wherever it is now) at its corners, along its bottom
    // edge (where taskbars are) and its middle; where it shows another, what and where.
    QString desktopDrawnOver(HelperUnderTest& helper) const {
        if (onWayland_ || placesItself()) return {};
        QList<QRect> panelFrames;
        // With room for a compositor's shadow.
        for (const auto& panel : panels(helper)) panelFrames << windowFrame(panel.toObject().value("window").toString()).adjusted(-24, -24, 24, 24);
        QStringList wrong;
        for (QScreen* screen : QGuiApplication::screens()) {
            const QColor want = colourByName_.value(screen->name());
            if (!want.isValid()) continue;
            const QImage image = screen->grabWindow(0).toImage();
            const QRect g = screen->geometry();
            const int w = g.width(), h = g.height();
            // 40 pixels clear of the sides: a compositing window manager (marco) shades the edge of
            // the monitor next to a full-screen window.
            // Along the top too, where the desktop's panel reserves its strip.
            for (const QPoint at : {QPoint(40, 8), QPoint(w / 2, 8), QPoint(w - 41, 8),
                                    QPoint(40, 40), QPoint(w / 2, 40), QPoint(w - 41, 40), QPoint(40, h / 2), QPoint(w - 41, h / 2),
                                    QPoint(40, h - 5), QPoint(w / 2, h - 5), QPoint(w - 41, h - 5), QPoint(w / 4, h - 14)}) {
                if (std::any_of(panelFrames.begin(), panelFrames.end(), [&](const QRect& p) { return p.contains(g.topLeft() + at); }))
                    continue;
                // Nor near another monitor, where a compositing window manager shades the edge.
                const auto screens = QGuiApplication::screens();
                if (std::any_of(screens.begin(), screens.end(), [&](const QScreen* other) {
                        return other != screen && other->geometry().adjusted(-41, -41, 41, 41).contains(g.topLeft() + at);
                    }))
                    continue;
                const QColor seen = image.pixelColor(at);
                if (!near(seen, want))
                    wrong << QStringLiteral("%1 shows %2 at %3, %4 (its break window: %5)")
                                 .arg(screen->name(), seen.name()).arg(at.x()).arg(at.y()).arg(want.name());
            }
        }
        return wrong.join(QStringLiteral("; "));
    }

    // Programs asking the X server for its monitors (as display settings and status bars do), a
    // monitor moved, put above the other, given another mode, then turned off and on again: after
    // each, every monitor is covered by its own break window and shows nothing else, and every
    // panel is back inside its own monitor (or, while that is off, its panel is gone), above the
    // break windows it overlaps, and stays there. On sway the same, but for the turning off and on.
    void changeMonitorsAndCheck(HelperUnderTest& helper, qint64 pid) {
        if ((onWayland_ && !onSway()) || desktop_ == QLatin1String("x11")) return;
        const auto screens = QGuiApplication::screens();
        ASSERT_GE(screens.size(), 2);
        const QString first = screens[0]->name(), second = screens[1]->name();
        const QSize firstSize = screens[0]->size(), secondSize = screens[1]->size();
        const auto sized = [](const QSize& size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); };
        const auto tool = [](const QString& program, const QStringList& arguments) {
            QProcess process;
            process.start(program, arguments);
            process.waitForFinished(20000);
            return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        };
        const auto xrandr = [&](const QString& arguments) { return tool(QStringLiteral("xrandr"), arguments.split(QLatin1Char(' '))); };
        // The monitors changed as the desktop's own settings change them: through RandR on X, by
        // sway's output commands there (its XWayland's monitors follow, under names of their own).
        const auto swaymsg = [&](const QString& command) { return tool(QStringLiteral("swaymsg"), {command}); };
        QString swayFirst, swaySecond;
        if (onSway())
            for (const auto& output : QJsonDocument::fromJson(run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_outputs")}).toUtf8()).array()) {
                const QJsonObject rect = output.toObject().value("rect").toObject();
                const QPoint at(rect.value("x").toInt(), rect.value("y").toInt());
                if (at == screens[0]->geometry().topLeft()) swayFirst = output.toObject().value("name").toString();
                if (at == screens[1]->geometry().topLeft()) swaySecond = output.toObject().value("name").toString();
            }
        ASSERT_EQ(onSway(), !swayFirst.isEmpty() && !swaySecond.isEmpty()) << "sway's outputs: " << swayFirst.toStdString() << ", " << swaySecond.toStdString();
        const auto place = [&](const QPoint& firstAt, const QPoint& secondAt) {
            if (onSway())
                return swaymsg(QStringLiteral("output %1 position %2 %3; output %4 position %5 %6")
                                   .arg(swaySecond).arg(secondAt.x()).arg(secondAt.y()).arg(swayFirst).arg(firstAt.x()).arg(firstAt.y()));
            return xrandr(QStringLiteral("--output %1 --pos %2x%3 --output %4 --pos %5x%6")
                              .arg(second).arg(secondAt.x()).arg(secondAt.y()).arg(first).arg(firstAt.x()).arg(firstAt.y()));
        };
        const auto secondMode = [&](const QSize& size) {
            if (onSway()) return swaymsg(QStringLiteral("output %1 mode %2").arg(swaySecond, sized(size)));
            xrandr(QStringLiteral("--addmode %1 %2").arg(second, sized(size)));
            return xrandr(QStringLiteral("--output %1 --mode %2").arg(second, sized(size)));
        };
        // The test's own screens follow the server: what it asked for is done once they show it.
        const auto screensAre = [](const QStringList& expected) {
            QStringList now;
            const bool are = runEventLoopUntil([&] {
                now.clear();
                for (QScreen* screen : QGuiApplication::screens())
                    now << screen->name() + QLatin1Char(' ') + describe({screen->geometry()});
                return now == expected;
            }, 20000);
            return are ? testing::AssertionSuccess() : testing::AssertionFailure() << "the monitors are " << now.join(QStringLiteral(", ")).toStdString();
        };
        QString wrong;
        const auto allRight = [&] {
            QStringList problems;
            for (const QString& problem : {panelsOffTheirMonitors(helper), monitorsUncovered(pid),
                                           panelsUnderBreakWindows(helper, pid), desktopDrawnOver(helper), windowsInTaskbars(pid)})
                if (!problem.isEmpty()) problems << problem;
            // A monitor removed takes its panel with it; one added gets its own.
            if (const auto count = panels(helper).size(); count != QGuiApplication::screens().size())
                problems << QStringLiteral("%1 panels for %2 monitors").arg(count).arg(QGuiApplication::screens().size());
            wrong = problems.join(QStringLiteral("; "));
            return problems.isEmpty();
        };
        const auto rightAfter = [&](const QString& when, int within = 20000) {
            // The window manager takes its time to act on the change, on a busy machine more.
            testkit::runEventLoopFor(1000);
            const bool right = runEventLoopUntil(allRight, within);
            EXPECT_TRUE(right) << when.toStdString() << ": " << wrong.toStdString();
            if (!right) return;
            testkit::runEventLoopFor(800);
            EXPECT_TRUE(allRight()) << when.toStdString() << ", a moment later: " << wrong.toStdString();
        };
        const QString firstAt = first + QLatin1Char(' ') + sized(firstSize) + QStringLiteral("+0+0");
        const QString secondAt = second + QLatin1Char(' ') + sized(secondSize) + QStringLiteral("+%1+0").arg(firstSize.width());

        for (const char* query : {"--listmonitors", "--query"}) {
            EXPECT_TRUE(xrandr(QString::fromLatin1(query)));
            rightAfter(QStringLiteral("after xrandr %1").arg(QString::fromLatin1(query)));
        }
        // A window manager may lose a break window the program maps again as the monitors change
        // (fluxbox does, now and then, when the map comes soon after the unmap): the same as a
        // window unmapped by another program just after a change, which takes it off the window
        // manager's list. The program shows it again. (With no window manager nothing is lost.)
        if (!onSway() && desktop_ != QLatin1String("none")) {
            const auto up = breakWindowsUp(pid);
            ASSERT_EQ(up.size(), 2);
            EXPECT_TRUE(xrandr(QStringLiteral("--listmonitors")));
            testkit::runEventLoopFor(300);
            run(QStringLiteral("xdotool"), {QStringLiteral("windowunmap"), up.value(1)});
            rightAfter(QStringLiteral("a break window lost by the window manager"));
        }
        // The second monitor moved to the left of the first, then back.
        ASSERT_TRUE(place({secondSize.width(), 0}, {0, 0}));
        EXPECT_TRUE(screensAre({first + QLatin1Char(' ') + sized(firstSize) + QStringLiteral("+%1+0").arg(secondSize.width()),
                                second + QLatin1Char(' ') + sized(secondSize) + QStringLiteral("+0+0")}));
        rightAfter(QStringLiteral("the monitors swapped"));
        // Put above the first (a monitor on a stand over a laptop's).
        ASSERT_TRUE(place({0, secondSize.height()}, {0, 0}));
        EXPECT_TRUE(screensAre({first + QLatin1Char(' ') + sized(firstSize) + QStringLiteral("+0+%1").arg(secondSize.height()),
                                second + QLatin1Char(' ') + sized(secondSize) + QStringLiteral("+0+0")}));
        rightAfter(QStringLiteral("the second monitor above the first"));
        ASSERT_TRUE(place({0, 0}, {firstSize.width(), 0}));
        EXPECT_TRUE(screensAre({firstAt, secondAt}));
        rightAfter(QStringLiteral("the monitors back"));
        // Put below the first: a desktop panel along the first monitor's bottom then reserves,
        // measured from the whole screen's edge, all of the second monitor below it. Under openbox,
        // which lets a splash screen go there; metacity and marco keep every window but a dock
        // inside what the panels leave free, so no window of ours can reach that monitor there.
        if (desktop_ == QLatin1String("openbox")) {
            ASSERT_TRUE(place({0, 0}, {0, firstSize.height()}));
            EXPECT_TRUE(screensAre({firstAt, second + QLatin1Char(' ') + sized(secondSize) + QStringLiteral("+0+%1").arg(firstSize.height())}));
            rightAfter(QStringLiteral("the second monitor below the first"));
            ASSERT_TRUE(place({0, 0}, {firstSize.width(), 0}));
            EXPECT_TRUE(screensAre({firstAt, secondAt}));
            rightAfter(QStringLiteral("the monitors back from below"));
        }
        // The second monitor made the primary one, then the first again: the desktop's panel
        // follows the primary monitor, and the window manager works out again what it leaves free.
        if (!onSway()) {
            ASSERT_TRUE(xrandr(QStringLiteral("--output %1 --primary").arg(second)));
            rightAfter(QStringLiteral("%1 made primary").arg(second));
            ASSERT_TRUE(xrandr(QStringLiteral("--output %1 --primary").arg(first)));
            rightAfter(QStringLiteral("%1 made primary again").arg(first));
        }
        // Another mode on the second monitor, then its own again.
        const QSize smaller(800, 600);
        ASSERT_TRUE(secondMode(smaller));
        EXPECT_TRUE(screensAre({firstAt, second + QLatin1Char(' ') + sized(smaller) + QStringLiteral("+%1+0").arg(firstSize.width())}));
        rightAfter(QStringLiteral("%1 at %2").arg(second, sized(smaller)));
        ASSERT_TRUE(secondMode(secondSize));
        EXPECT_TRUE(screensAre({firstAt, secondAt}));
        rightAfter(QStringLiteral("%1 at %2 again").arg(second, sized(secondSize)));
        // The second monitor turned off, then on again; not on sway, whose headless outputs stay on
        // when asked to turn off.
        if (onSway()) return;
        ASSERT_TRUE(xrandr(QStringLiteral("--output %1 --off").arg(second)));
        EXPECT_TRUE(screensAre({firstAt}));
        rightAfter(QStringLiteral("%1 off").arg(second));
        ASSERT_TRUE(xrandr(QStringLiteral("--output %1 --mode %2 --right-of %3").arg(second, sized(secondSize), first)));
        QElapsedTimer sinceChange;
        sinceChange.start();
        EXPECT_TRUE(screensAre({firstAt, secondAt}));
        rightAfter(QStringLiteral("%1 on again").arg(second));
        // Still so once the program's own placements after the change are over: a window manager
        // may take a window out of full screen later, into the part of the monitor its panel
        // leaves.
        testkit::runEventLoopFor(std::max<qint64>(0, 14000 - sinceChange.elapsed()));
        EXPECT_TRUE(allRight()) << "14 s after " << second.toStdString() << " came on again: " << wrong.toStdString();
    }

    // The second monitor unplugged and plugged in again a moment before the break (the program
    // that shows it is already running); on a Wayland desktop, whose outputs X cannot change, a
    // break like the others.
    void plugSecondMonitorInAgain() {
        if (onWayland_ || desktop_ == QLatin1String("x11")) return;
        const auto screens = QGuiApplication::screens();
        ASSERT_GE(screens.size(), 2);
        const QString first = screens[0]->name(), second = screens[1]->name();
        const QString mode = QStringLiteral("%1x%2").arg(screens[1]->size().width()).arg(screens[1]->size().height());
        const auto xrandr = [](const QStringList& arguments) {
            QProcess tool;
            tool.start(QStringLiteral("xrandr"), arguments);
            return tool.waitForFinished(20000) && tool.exitCode() == 0;
        };
        const auto count = [](qsizetype n) { return runEventLoopUntil([n] { return QGuiApplication::screens().size() == n; }, 20000); };
        ASSERT_TRUE(xrandr({QStringLiteral("--output"), second, QStringLiteral("--off")}));
        ASSERT_TRUE(count(1)) << second.toStdString() << " still there";
        testkit::runEventLoopFor(1000);
        ASSERT_TRUE(xrandr({QStringLiteral("--output"), second, QStringLiteral("--mode"), mode, QStringLiteral("--right-of"), first}));
        ASSERT_TRUE(count(2)) << second.toStdString() << " not back";
        // As the user takes up the work before the next break.
        testkit::runEventLoopFor(2000);
    }

    // A click on a panel's card with no time between press and release leaves the panel where it
    // is; dragged by its card onto the other monitor, it stays above that monitor's break window
    // when the user clicks that break window.
    void clickDragAndCheck(HelperUnderTest& helper, qint64 pid) {
        if (!realInput_ || onWayland_) return;
        const auto screens = QGuiApplication::screens();
        const QJsonObject first = panels(helper).first().toObject();
        const QString id = first.value("window").toString();
        const QRect before = windowFrame(id);
        const QPoint card(first.value("backgroundX").toInt(), first.value("backgroundY").toInt());
        ASSERT_TRUE(before.contains(card)) << describe({before}).toStdString();
        runTool({QStringLiteral("mousemove"), QString::number(card.x()), QString::number(card.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
        testkit::runEventLoopFor(500);
        runTool({QStringLiteral("mousemove"), QString::number(card.x() + 120), QString::number(card.y() - 150)});
        testkit::runEventLoopFor(800);
        const QRect afterClick = windowFrame(id);
        EXPECT_EQ(afterClick, before) << "the panel followed the pointer after a click: " << describe({afterClick}).toStdString();
        if (afterClick != before) {
            // A move the window manager took up is put back, for what follows.
            runTool({QStringLiteral("key"), QStringLiteral("Escape")});
            testkit::runEventLoopFor(500);
        }

        // Dragged by its card to the top of the other monitor, clear of that monitor's own panel.
        const QRect other = screens.value(1)->geometry();
        const QRect start = windowFrame(id);
        const QPoint grab = card + (start.topLeft() - before.topLeft());
        const QPoint drop = grab + (QPoint(other.center().x() - start.width() / 2, other.top() + 40) - start.topLeft());
        runTool({QStringLiteral("mousemove"), QString::number(grab.x()), QString::number(grab.y()), QStringLiteral("mousedown"),
                 QStringLiteral("1")});
        testkit::runEventLoopFor(200);
        for (int step = 1; step <= 12; ++step) {
            const QPoint at = grab + (drop - grab) * step / 12;
            runTool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
            testkit::runEventLoopFor(60);
        }
        testkit::runEventLoopFor(300);
        runTool({QStringLiteral("mouseup"), QStringLiteral("1")});
        ASSERT_TRUE(runEventLoopUntil([&] { return other.contains(windowFrame(id)); }, 20000))
            << "dragged to " << describe({windowFrame(id)}).toStdString();

        // A click on that monitor's break window, away from both panels.
        const QString breakWindow = breakWindowsUp(pid).value(1);
        ASSERT_FALSE(breakWindow.isEmpty());
        const QPoint away(other.right() - 40, other.center().y());
        runTool({QStringLiteral("mousemove"), QString::number(away.x()), QString::number(away.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
        testkit::runEventLoopFor(1500);
        const auto above = [&](QString* order) {
            const auto stacked = stackingOrder(pid, listFollowsStacking());
            QStringList texts;
            qsizetype panelAt = -1, windowAt = -1;
            for (qsizetype i = 0; i < stacked.size(); ++i) {
                texts << QString::number(stacked[i].first) + QLatin1Char(' ') + describe({stacked[i].second});
                if (QString::number(stacked[i].first) == id) panelAt = i;
                if (QString::number(stacked[i].first) == breakWindow) windowAt = i;
            }
            *order = texts.join(QStringLiteral(" < "));
            return panelAt >= 0 && windowAt >= 0 && panelAt > windowAt;
        };
        QString order;
        EXPECT_TRUE(above(&order)) << "the dragged panel " << id.toStdString() << " is under the break window "
                                   << breakWindow.toStdString() << " it lies over: " << order.toStdString();
        testkit::runEventLoopFor(2000);
        EXPECT_TRUE(above(&order)) << "a moment later: " << order.toStdString();
    }

    static QJsonArray panels(HelperUnderTest& helper) {
        return QJsonDocument::fromJson(helper.command(QStringLiteral("panels"))).array();
    }
    static bool allShown(const QJsonArray& list) {
        return std::all_of(list.begin(), list.end(), [](const QJsonValue& p) {
            return p.toObject().value("visible").toBool() && p.toObject().value("alpha").toDouble() > 0.99;
        });
    }
    // On the screen, or where in its panel with `inPanel`.
    static std::optional<QRect> buttonOf(const QJsonArray& list, qsizetype panel, const QString& text, bool inPanel = false) {
        if (panel >= list.size()) return std::nullopt;
        for (const auto& value : list[panel].toObject().value("buttons").toArray()) {
            const QJsonObject b = value.toObject();
            if (b.value("text").toString() == text && b.value("enabled").toBool())
                return QRect(b.value(inPanel ? "panelX" : "x").toInt(), b.value(inPanel ? "panelY" : "y").toInt(),
                             b.value("width").toInt(), b.value("height").toInt());
        }
        return std::nullopt;
    }
    // The text of the button that has the keyboard focus in the active panel.
    static QString focusedButton(HelperUnderTest& helper) {
        for (const auto& panel : panels(helper)) {
            if (!panel.toObject().value("active").toBool()) continue;
            for (const auto& value : panel.toObject().value("buttons").toArray())
                if (value.toObject().value("focused").toBool()) return value.toObject().value("text").toString();
        }
        return {};
    }
    // A real click on a panel's button where X takes synthetic input, else the panel driver's.
    void press(HelperUnderTest& helper, qsizetype panel, const QString& text) {
        const auto button = buttonOf(panels(helper), panel, text);
        ASSERT_TRUE(button.has_value()) << "no enabled " << text.toStdString() << " on panel " << panel;
        if (!realInput_) {
            EXPECT_EQ(helper.command(QStringLiteral("click %1 %2").arg(panel).arg(text)), "clicked");
            return;
        }
        // The X server sends the click to the top window at that point, which on a Wayland desktop
        // is not always what the compositor shows on top: the click waits until the X server has
        // the panel there (a compositor on a busy machine restacks its X windows late). The button
        // is clicked where the X server has the panel, as a user sees it: a compositor that placed
        // it again may not have told the program yet.
        const QString id = panels(helper)[panel].toObject().value("window").toString();
        QPoint at = button->center();
        QString order;
        const auto panelOnTop = [&] {
            // Read again each time: the panel's content may be laid out anew. Where the program
            // asked for its panel and where the compositor keeps it may differ for good (sway moves
            // a floating panel as it likes): the button's place in its panel is what counts.
            const auto current = buttonOf(panels(helper), panel, text, true);
            if (!current) {
                order = QStringLiteral("the program describes no such button");
                return false;
            }
            const QPoint offset = current->center();
            const auto stacked = stackingOrder(helper.process.processId(), false);
            for (const auto& [window, frame] : stacked)
                if (QString::number(window) == id) {
                    if (!QRect(QPoint(0, 0), frame.size()).contains(offset)) {
                        order = QStringLiteral("the button is at %1, %2 of a panel the X server has as %3")
                                    .arg(offset.x()).arg(offset.y()).arg(describe({frame}));
                        return false;
                    }
                    at = frame.topLeft() + offset;
                }
            QStringList texts;
            QString top;
            for (const auto& [window, frame] : stacked) {
                texts << QString::number(window) + QLatin1Char(' ') + describe({frame});
                if (frame.contains(at)) top = QString::number(window);
            }
            order = texts.join(QStringLiteral(" < "));
            return top == id;
        };
        EXPECT_TRUE(runEventLoopUntil(panelOnTop, 20000))
            << "the panel " << id.toStdString() << " is not the top window at " << at.x() << ", " << at.y() << ": " << order.toStdString();
        if (desktop_ == QLatin1String("i3")) {
            // As a hand moves it, with time to spare before the click: nothing the program does
            // makes i3 take the pointer to another monitor's panel meanwhile.
            runTool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
            EXPECT_TRUE(runEventLoopUntil([&] { return pointerAt() == at; }, 5000));
            const QPoint kept = pointerStaysFor(1000);
            EXPECT_EQ(kept, at) << "the pointer was taken off the panel's " << text.toStdString() << " button";
            if (kept != at) runTool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
            runTool({QStringLiteral("click"), QStringLiteral("1")});
            return;
        }
        runTool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
    }
    // Where the pointer is after `ms` milliseconds, or where it first went from where it was.
    static QPoint pointerStaysFor(int ms) {
        const QPoint start = pointerAt();
        QPoint now = start;
        runEventLoopUntil([&] { return (now = pointerAt()) != start; }, ms);
        return now;
    }
    void type(HelperUnderTest& helper, const QString& key) {
        if (!realInput_) {
            EXPECT_EQ(helper.command(QStringLiteral("key ") + key), "typed");
            return;
        }
        runTool({QStringLiteral("key"), key == QLatin1String("Space") ? QStringLiteral("space") : key});
    }
    static void runTool(const QStringList& arguments) { run(QStringLiteral("xdotool"), arguments); }

    // The break windows of the process, one per monitor in the order of the screens (missing ones
    // left out).
    QMap<int, QString> breakWindowsUp(qint64 pid) const {
        QMap<int, QString> found;
        const auto screens = QGuiApplication::screens();
        for (const QString& id : visibleWindowIds(pid)) {
            bool viewable = false;
            const QRect frame = windowFrame(id, &viewable);
            // Weston places XWayland windows itself: X says nothing of where, only the size is theirs.
            for (int i = 0; i < screens.size(); ++i)
                if (viewable && (placesItself() ? frame.size() == screens[i]->size() : frame == screens[i]->geometry()))
                    found.insert(i, id);
        }
        return found;
    }
    bool placesItself() const { return desktop_ == QLatin1String("weston"); }
    bool listFollowsStacking() const { return desktop_ != QLatin1String("fluxbox"); }
    // What monitor `index` shows near its top-left corner: the X server's picture of it, or on a
    // Wayland desktop (where XWayland has no picture of the whole screen) its break window's own.
    QColor colourOn(int index, const QString& window) const {
        QScreen* screen = QGuiApplication::screens().value(index);
        if (!screen) return {};
        if (onWayland_) {
            if (window.isEmpty()) return {};
            QTemporaryDir folder;
            const QString file = folder.filePath(QStringLiteral("window.png"));
            run(QStringLiteral("import"), {QStringLiteral("-window"), window, file});
            const QImage image(file);
            return image.isNull() ? QColor() : image.pixelColor(8, 8);
        }
        // Clear of the edges: a compositing window manager (marco) draws a shadow some 16 pixels
        // wide along the edge of the neighbouring monitor's full-screen window, over this one's.
        const QImage image = screen->grabWindow(0).toImage();
        return image.isNull() ? QColor() : image.pixelColor(40, 40);
    }

    QString desktop_;
    // Each monitor's break window colour, by the monitor's name.
    QMap<QString, QColor> colourByName_;
    bool realInput_ = true;
    bool onWayland_ = false;
};

int failuresSoFar() {
    const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).failed()) ++n;
    return n;
}

// One row of the matrix: every kind of break on this desktop, with two monitors.
TEST(BreakMatrix, EveryKindOfBreak) {
    const QString desktop = qEnvironmentVariable("LUMIVEX_DESKTOP");
    if (desktop.isEmpty()) GTEST_SKIP() << "run by break-windows.sh on a desktop it started";
    ASSERT_GE(QGuiApplication::screens().size(), 2) << "two monitors expected";
    const std::pair<Kind, const char*> kinds[] = {{Kind::normal, "normal"},
                                                  {Kind::waiting, "waiting, after Start"},
                                                  {Kind::endWhenDone, "end when done"},
                                                  {Kind::message, "with a message card"},
                                                  {Kind::closedByWindowManager, "closed by the window manager"},
                                                  {Kind::clickedAndDragged, "a panel clicked, then dragged to the other monitor"},
                                                  {Kind::monitorsChanged, "monitors queried, moved, off and on"},
                                                  {Kind::monitorPluggedIn, "a monitor plugged in before the break"}};
    // No platform given, as on a user's desktop. Each break's program starts while the break before
    // it runs, as a second program the desktop must leave alone; it waits for its break for as long
    // as a loaded machine may take over the break before.
    const auto launched = [] {
        auto helper = std::make_unique<HelperUnderTest>();
        helper->launch(QString(), std::nullopt, 600);
        return helper;
    };
    // The screens do not change between the breaks: asked once.
    QString said;
    const QList<LumivexScreen> lumivexScreens = screensAsLumivexSeesThem(&said);
    auto next = launched();
    QStringList row{desktop};
    // LUMIVEX_MATRIX_KIND: only the kind of that name (to look at one).
    const QString only = qEnvironmentVariable("LUMIVEX_MATRIX_KIND");
    for (const auto& [kind, name] : kinds) {
        if (!only.isEmpty() && only != QLatin1String(name)) continue;
        SCOPED_TRACE(name);
        const int before = failuresSoFar();
        const auto helper = std::move(next);
        if (kind != kinds[std::size(kinds) - 1].first) next = launched();
        Matrix(desktop).runKind(kind, *helper, lumivexScreens, said);
        row << (failuresSoFar() > before ? QStringLiteral("FAIL") : QStringLiteral("pass"));
    }
    std::printf("MATRIX | %s |\n", qPrintable(row.join(QStringLiteral(" | "))));
}

}  // namespace
