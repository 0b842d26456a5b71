// lumivex-break on a real X server with two screens, or on a Wayland compositor through XWayland,
// driven over its socket the way lumivex drives it; the X server's own window list, or the
// compositor's screenshot, says what is on screen. Run by break-windows.sh.
#include "breakhelper/tests/Fakes.h"
#include "model/break/Display.h"
#include "model/ipc/HelperConnection.h"
#include "model/ipc/Messages.h"
#include "platform/testing/EventLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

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

// The frame of an X window, and whether it is viewable.
QRect windowFrame(const QString& id, bool* viewable = nullptr) {
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    static const QRegularExpression x(QStringLiteral("Absolute upper-left X: +(-?\\d+)")),
        y(QStringLiteral("Absolute upper-left Y: +(-?\\d+)")), width(QStringLiteral("Width: (\\d+)")),
        height(QStringLiteral("Height: (\\d+)"));
    if (viewable) *viewable = info.contains(QStringLiteral("Map State: IsViewable"));
    return QRect(x.match(info).captured(1).toInt(), y.match(info).captured(1).toInt(), width.match(info).captured(1).toInt(),
                 height.match(info).captured(1).toInt());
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
    bool start(const QString& platform) {
        QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString socket = runtime_.filePath(QStringLiteral("lumivex/break.sock"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("LUMIVEX_BREAK_PEER"), QCoreApplication::applicationFilePath());
        env.insert(QStringLiteral("LUMIVEX_WEB_MODULE"), QStringLiteral(LUMIVEX_WEB_MODULE));
        env.insert(QStringLiteral("LUMIVEX_BREAK_PANEL_DRIVER"), QStringLiteral("1"));
        if (platform.isEmpty())
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        else
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        process.setProcessEnvironment(env);
        process.start(helperProgram, {});
        if (!process.waitForStarted(5000) || !runEventLoopUntil([&] { return QFileInfo::exists(socket); }, 10000))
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
    bool startBreak(const QString& theme = Break::Display::blankTheme) {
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
        main->send(start);
        return runEventLoopUntil([&] { return seen.contains(QStringLiteral("beginning")); }, 10000);
    }
    // A click given by the program's panel driver (testing/PanelDriver), for a desktop whose X
    // server takes no synthetic input.
    bool clickInProgram(const QString& button) {
        process.write(QStringLiteral("click 0 %1\n").arg(button).toUtf8());
        return runEventLoopUntil([&] { return process.canReadLine(); }, 5000) && process.readLine().trimmed() == "clicked";
    }
    bool stopBreak() {
        main->send(StopBreak{0});
        return runEventLoopUntil([&] { return seen.contains(QStringLiteral("ended")); }, 10000);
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
        EXPECT_TRUE(runEventLoopUntil([&] { return (windows = visibleWindows(pid, screen)).size() >= 2; }, 5000));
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
    EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindows(pid, 1).size() >= 3 || flashed.has_value(); }, 5000));
    EXPECT_FALSE(flashed.has_value()) << "the flash ended before it was seen";
    screenshot(QStringLiteral("flash"));
    ASSERT_TRUE(runEventLoopUntil([&] { return flashed.has_value(); }, 10000));
    EXPECT_EQ(*flashed, std::nullopt);
    EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindows(pid, 1).size() == 2; }, 5000));

    ASSERT_TRUE(helper.stopBreak());
    for (int screen = 0; screen < 2; ++screen)
        EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindows(pid, screen).isEmpty(); }, 5000)) << screen;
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

TEST(BreakWindowsOnX, AnImageThemeShowsOverTheTintAndABlankBreakNeverLoadsTheWebEngine) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run under an X server with two screens";
    writePictureTheme(QStringLiteral("Picture"), QColor(0, 200, 0));
    {
        HelperUnderTest helper;
        ASSERT_TRUE(helper.start(QStringLiteral("xcb")));
        ASSERT_TRUE(helper.startBreak(QStringLiteral("[BLANK]")));
        const qint64 pid = helper.process.processId();
        EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindows(pid, 0).size() >= 2; }, 5000));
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

// ---- On a Wayland desktop (break-windows.sh weston or mutter: two outputs and XWayland) ----

// The windows of the process as the window manager stacks them, bottom to top, with their frames;
// empty when the window manager keeps no such list.
QList<std::pair<qint64, QRect>> stackedWindows(qint64 pid) {
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    const QStringList ours = visibleWindowIds(pid);
    QList<std::pair<qint64, QRect>> stacked;
    const QString list = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    for (auto it = id.globalMatch(list); it.hasNext();) {
        const qint64 window = it.next().captured().toLongLong(nullptr, 16);
        if (ours.contains(QString::number(window))) stacked.append({window, windowFrame(QString::number(window))});
    }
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

// The compositor's own picture of all its outputs (weston's), or a null image.
QImage compositorScreenshot() {
    QTemporaryDir folder;
    QProcess tool;
    tool.setWorkingDirectory(folder.path());
    tool.start(QStringLiteral("weston-screenshooter"), {});
    tool.waitForFinished(10000);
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
        5000))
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
    EXPECT_TRUE(runEventLoopUntil(cardShows, 5000))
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
    EXPECT_TRUE(runEventLoopUntil([&] { return helper.seen.contains(QStringLiteral("ended")); }, 5000));
    EXPECT_EQ(helper.deferMinutes, -1);
    EXPECT_TRUE(runEventLoopUntil([&] { return outputColours(compositorScreenshot()) == bare; }, 5000));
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
        5000))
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
    EXPECT_TRUE(runEventLoopUntil([&] { return panelsAboveBreakWindows(stackedWindows(pid), &order); }, 3000))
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
        3000))
        << "active: " << describe({active}).toStdString();
    // Skip on a panel ends the break.
    clickSkip(pid);
    EXPECT_TRUE(runEventLoopUntil([&] { return helper.seen.contains(QStringLiteral("ended")); }, 5000)) << order.toStdString();
    EXPECT_EQ(helper.deferMinutes, -1);
    EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindows(pid, 0).isEmpty(); }, 5000));
}

}  // namespace
