// The Wayland idle protocols as KDE Plasma's compositor serves them: KWin, headless, on a private
// bus. Skipped, with the reason, where KWin is not installed or does not start.
#include "platform/Clock.h"
#include "platform/desktop/WaylandIdleSource.h"

#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/PrivateBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::runEventLoopUntil;

// kwin_wayland with a virtual output and no lock screen. The installed binary carries file
// capabilities that a container refuses to honour, so a plain copy of it runs instead (under its
// own name: KWin loads its Qt platform plug-in by that name).
class HeadlessKWin {
public:
    explicit HeadlessKWin(const QString& busAddress) {
        const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
        if (installed.isEmpty()) {
            failure_ = QStringLiteral("kwin_wayland is not installed");
            return;
        }
        const QString copy = binary_.filePath(QStringLiteral("kwin_wayland"));
        if (!QFile::copy(installed, copy) ||
            !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner)) {
            failure_ = QStringLiteral("kwin_wayland could not be copied");
            return;
        }
        socket_ = QStringLiteral("lumivex-test-kwin-%1").arg(QCoreApplication::applicationPid()).toUtf8();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // KWin aborts on the offscreen platform the tests run under.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(copy, {QStringLiteral("--virtual"), QStringLiteral("--no-lockscreen"), QStringLiteral("--socket"),
                              QString::fromUtf8(socket_)});
        if (!process_.waitForStarted(5000)) failure_ = QStringLiteral("kwin_wayland did not start: ") + process_.errorString();
    }
    ~HeadlessKWin() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    HeadlessKWin(const HeadlessKWin&) = delete;
    HeadlessKWin& operator=(const HeadlessKWin&) = delete;

    // Waits until KWin's socket is there; false (and failure() says why) otherwise.
    bool waitUntilServing() {
        if (!failure_.isEmpty()) return false;
        const QString path = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QString::fromUtf8(socket_));
        const bool serving = runEventLoopUntil(
            [&] { return process_.state() == QProcess::NotRunning || QFile::exists(path); }, 30000);
        if (serving && process_.state() != QProcess::NotRunning) return true;
        failure_ = QStringLiteral("kwin_wayland did not open its socket: ") +
                   QString::fromLocal8Bit(process_.readAll().right(2000));
        return false;
    }
    const QByteArray& socket() const { return socket_; }
    const QString& failure() const { return failure_; }

private:
    QTemporaryDir binary_;
    QProcess process_;
    QByteArray socket_;
    QString failure_;
};

TEST(KWinIdleTest, EachProtocolReportsIdleAfterItsTimeoutWithoutInput) {
    testkit::PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << bus.failure().toStdString();
    HeadlessKWin kwin(bus.address());
    if (!kwin.waitUntilServing()) GTEST_SKIP() << kwin.failure().toStdString();

    using Protocol = WaylandIdleSource::Protocol;
    struct Case {
        Protocol only;
        Protocol bound;
        QString name;
    };
    const Case cases[] = {
        {Protocol::none, Protocol::extIdleNotify, QStringLiteral("the Wayland idle protocol")},
        {Protocol::kdeIdle, Protocol::kdeIdle, QStringLiteral("KWin's idle protocol")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        testkit::LogCapture log;
        WaylandIdleSource source(Clock::system(), WaylandIdleSource::Options{kwin.socket(), c.only});
        ASSERT_TRUE(source.isAvailable()) << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(source.protocol(), c.bound);
        EXPECT_EQ(source.name(), c.name);
        EXPECT_EQ(source.secondsSinceLastInput(IdleSource::InputState::combinedSession), 0)
            << "active until the compositor says otherwise";
        // Nobody touches KWin's virtual seat, so it says idle once the notification's second is up.
        ASSERT_TRUE(runEventLoopUntil([&] { return source.idled(); }, 15000));
        testkit::runEventLoopFor(1100);
        EXPECT_GE(source.secondsSinceLastInput(IdleSource::InputState::combinedSession), 2.0);
    }
}

}  // namespace
}  // namespace lumivex
