// lumivex-break on a real X server with two screens, driven over its socket the way lumivex drives
// it; the X server's own window list says what is on screen. Run by break-windows.sh.
#include "breakhelper/tests/Fakes.h"
#include "model/ipc/HelperConnection.h"
#include "model/ipc/Messages.h"
#include "platform/testing/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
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

// Size of each visible window of the process on one X screen.
QList<QSize> visibleWindows(qint64 pid, int screen) {
    QList<QSize> sizes;
    const QString ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--screen"),
                                                         QString::number(screen), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--pid"), QString::number(pid)});
    static const QRegularExpression width(QStringLiteral("Width: (\\d+)")), height(QStringLiteral("Height: (\\d+)"));
    for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        if (!info.contains(QStringLiteral("Map State: IsViewable"))) continue;
        sizes << QSize(width.match(info).captured(1).toInt(), height.match(info).captured(1).toInt());
    }
    return sizes;
}

void screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("LUMIVEX_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    const auto screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
        screens[i]->grabWindow(0).save(QStringLiteral("%1/%2-screen%3.png").arg(folder, name).arg(i));
}

TEST(BreakWindowsOnX, ABreakCoversEveryScreenAndAStopTakesEverythingAway) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run under an X server with two screens";
    const QList<QSize> screenSizes{QGuiApplication::screens()[0]->geometry().size(),
                                   QGuiApplication::screens()[1]->geometry().size()};
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = runtime.filePath(QStringLiteral("lumivex/break.sock"));

    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("LUMIVEX_BREAK_PEER"), QCoreApplication::applicationFilePath());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    helper.setProcessEnvironment(env);
    helper.start(helperProgram, {});
    ASSERT_TRUE(helper.waitForStarted(5000));
    ASSERT_TRUE(runEventLoopUntil([&] { return QFileInfo::exists(socket); }, 10000));

    QStringList seen;
    auto main = LocalHelperConnection::connectToServer(socket, mainProgramName, helperProgramName, helperProgram);
    QObject::connect(main.get(), &HelperConnection::messageReceived, [&](const Message& m) {
        if (std::holds_alternative<BeginningBreak>(m)) seen << QStringLiteral("beginning");
        if (std::holds_alternative<EndedBreak>(m)) seen << QStringLiteral("ended");
    });

    auto item = testkit::makeBreak(QStringLiteral("Normal"), 300);
    item->controls()->setBeginningSeconds(0);
    item->controls()->setEndingSeconds(0);
    item->controls()->setShowSkip(true);
    StartBreak start;
    start.breakDocument = item->json();
    start.state = item->state()->json();
    start.duration = 300;
    start.settings = Settings().json();
    main->send(start);
    ASSERT_TRUE(runEventLoopUntil([&] { return seen.contains(QStringLiteral("beginning")); }, 10000));

    // A full-screen break window and a panel on each screen.
    const qint64 pid = helper.processId();
    for (int screen = 0; screen < 2; ++screen) {
        SCOPED_TRACE(screen);
        QList<QSize> sizes;
        EXPECT_TRUE(runEventLoopUntil([&] { return (sizes = visibleWindows(pid, screen)).size() >= 2; }, 5000));
        EXPECT_TRUE(sizes.contains(screenSizes[screen])) << "no window covers the screen";
        EXPECT_TRUE(std::any_of(sizes.begin(), sizes.end(), [](QSize s) { return s.width() <= 471; }))
            << "no control panel";
    }
    screenshot(QStringLiteral("break"));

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

    main->send(StopBreak{0});
    ASSERT_TRUE(runEventLoopUntil([&] { return seen.contains(QStringLiteral("ended")); }, 10000));
    for (int screen = 0; screen < 2; ++screen)
        EXPECT_TRUE(runEventLoopUntil([&] { return visibleWindows(pid, screen).isEmpty(); }, 5000)) << screen;
    screenshot(QStringLiteral("stopped"));

    helper.terminate();
    helper.waitForFinished(5000);
}

}  // namespace
