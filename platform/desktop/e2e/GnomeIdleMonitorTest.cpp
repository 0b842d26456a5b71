// GNOME's idle monitor as GNOME's own compositor serves it: mutter, headless, on a private bus.
// Skipped, with the reason, where mutter is not installed or does not start.
#include "platform/desktop/DBusIdleSource.h"
#include "platform/desktop/IdleSources.h"
#include "platform/desktop/SessionBus.h"

#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/VirtualClock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::runEventLoopUntil;

// mutter as a headless Wayland compositor with one virtual monitor and no X server, on the bus.
class HeadlessMutter {
public:
    // A setup failure goes into failure_ instead of being thrown, so the test can turn it into a
    // skip. After an early return process_ was never started, and the destructor and
    // waitUntilServing both cope with that.
    explicit HeadlessMutter(const QString& busAddress) {
        if (QStandardPaths::findExecutable(QStringLiteral("mutter")).isEmpty()) {
            failure_ = QStringLiteral("mutter is not installed");
            return;
        }
        // The XDG rules want a runtime directory that its owner alone can reach (mode 0700);
        // mutter puts its Wayland socket there.
        QFile::setPermissions(runtime_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        // These two name the displays of the session the tests were started from; mutter must not
        // inherit them.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process_.setProcessEnvironment(env);
        // Errors go to the same channel as normal output, so the readAll() in waitUntilServing
        // picks up both.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("mutter"),
                       {QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--no-x11"),
                        QStringLiteral("--virtual-monitor"), QStringLiteral("1280x800"),
                        QStringLiteral("--wayland-display"), QStringLiteral("lumivex-test-mutter")});
        // This proves only that the process was launched. Whether it answers on the bus is for
        // waitUntilServing to find out.
        if (!process_.waitForStarted(5000)) failure_ = QStringLiteral("mutter did not start: ") + process_.errorString();
    }
    // Asks politely first, then kills, so the destructor can hold the test for about 8 seconds at
    // worst (5 + 3).
    ~HeadlessMutter() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    HeadlessMutter(const HeadlessMutter&) = delete;
    HeadlessMutter& operator=(const HeadlessMutter&) = delete;

    // Waits until the idle monitor answers on the bus; false (and failure() says why) otherwise.
    bool waitUntilServing(QDBusConnection& bus) {
        if (!failure_.isEmpty()) return false;
        // The wait also ends when mutter has exited, so an early death does not use up the 20
        // seconds. A true result therefore has two meanings, and the state is checked again below
        // to tell them apart.
        const bool serving = runEventLoopUntil(
            [&] {
                // Each try blocks for at most 500 ms. An error reply, as when nobody owns the name
                // yet, means trying again.
                return process_.state() == QProcess::NotRunning ||
                       bus.call(idleTimeCall(), QDBus::Block, 500).type() == QDBusMessage::ReplyMessage;
            },
            20000);
        if (serving && process_.state() != QProcess::NotRunning) return true;
        // The last 2000 bytes of mutter's output go into the skip message, as the end is where a
        // failing start tends to explain itself.
        failure_ = QStringLiteral("mutter did not serve its idle monitor: ") +
                   QString::fromLocal8Bit(process_.readAll().right(2000));
        return false;
    }
    const QString& failure() const { return failure_; }

    static QDBusMessage idleTimeCall() {
        return QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
                                              QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                              QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
    }

private:
    // Declared before process_ and so destroyed after it: the directory outlives the process that
    // uses it.
    QTemporaryDir runtime_;
    QProcess process_;
    QString failure_;
};

// Input as a remote desktop client gives it: the compositor takes it as the user's.
QDBusMessage remoteDesktop(QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                           const QVariantList& arguments = {}) {
    // The service name is fixed, while path and interface vary: the manager object makes a
    // session, and the session object takes the rest. A failed call comes back as an error
    // message, so callers that care check type().
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.RemoteDesktop"), path,
                                                       interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, 5000);
}

TEST(GnomeIdleMonitorTest, TheRealMonitorIsChosenCountsAndStartsAgainOnInput) {
    testkit::PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << bus.failure().toStdString();
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
    QDBusConnection input = QDBusConnection::connectToBus(bus.address(), QStringLiteral("input"));
    {
        // The inner scope ends mutter and the idle source before the named connections are dropped
        // and the private bus goes away.
        HeadlessMutter mutter(bus.address());
        if (!mutter.waitUntilServing(client)) GTEST_SKIP() << mutter.failure().toStdString();

        // Capturing starts before the source is made, so the line that tells which source was
        // chosen cannot be missed.
        testkit::LogCapture log;
        IdleSources::Options options;
        options.waylandSession = true;
        options.sessionBus = std::make_shared<SessionBus>(bus.address());
        options.sessionBus->start();
        const auto source = IdleSources::make(std::make_shared<testkit::VirtualClock>(), options);
        // Chosen once the monitor answered over the bus.
        ASSERT_TRUE(runEventLoopUntil([&] { return log.contains(QStringLiteral("Idle time: from ")); }));
        ASSERT_EQ(source->name(), QStringLiteral("GNOME's idle monitor"));
        EXPECT_TRUE(log.contains(QStringLiteral("Idle time: from GNOME's idle monitor")));
        // The cast checks that the back end really is the D-Bus one and gives access to
        // awaitingAnswer(), which the reads below depend on.
        auto* polled = dynamic_cast<DBusIdleSource*>(IdleSources::backEnd(source).get());
        ASSERT_TRUE(polled);
        // A read gives the answer to the call the one before sent.
        const auto read = [&] {
            const double seconds = source->secondsSinceLastInput(IdleSource::InputState::combinedSession);
            EXPECT_TRUE(runEventLoopUntil([&] { return !polled->awaitingAnswer(); }));
            return seconds;
        };
        // This result is thrown away because it predates the call it sends; the next read returns
        // that call's answer.
        read();
        const double first = read();
        testkit::runEventLoopFor(1200);
        // Again only sends a fresh call. `first` and `later` thus date from calls at least 1.2 s
        // apart, and asking for 1.0 s leaves some slack: a first of 3.0 should give a later of
        // about 4.2, against a limit of 4.0.
        read();
        const double later = read();
        QElapsedTimer sinceLater;
        sinceLater.start();
        EXPECT_GE(later, first + 1.0) << "no input came, so the count grew";

        const QDBusMessage created = remoteDesktop(input, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                                   QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                                                   QStringLiteral("CreateSession"));
        ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
        // The reply's first argument is the new session's object path. The calls that follow go to
        // that path, not to the manager's.
        const QString session = created.arguments().value(0).value<QDBusObjectPath>().path();
        const QString sessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
        // The order matters: a session has to be started before mutter accepts input from it.
        ASSERT_EQ(remoteDesktop(input, session, sessionInterface, QStringLiteral("Start")).type(),
                  QDBusMessage::ReplyMessage);
        // The offsets must be doubles, since D-Bus matches argument types exactly and integers
        // would not fit the method's signature.
        const QDBusMessage moved = remoteDesktop(input, session, sessionInterface,
                                                 QStringLiteral("NotifyPointerMotionRelative"), {10.0, 10.0});
        ASSERT_EQ(moved.type(), QDBusMessage::ReplyMessage) << moved.errorMessage().toStdString();
        // Without the input the count would have grown on from `later`; 0 is no answer (mutter may be
        // busy setting up the session).
        EXPECT_TRUE(runEventLoopUntil(
            [&] {
                // With later at 4.2 and 0.6 s gone, an untouched count would be near 4.8. A
                // reading of 0.3 passes, as 0.8 is below 4.8; a reading of 4.8 does not, as 5.3 is
                // above it. Each try runs the event loop inside the outer wait.
                const double seconds = read();
                return seconds > 0 && seconds + 0.5 < later + double(sinceLater.elapsed()) / 1000.0;
            },
            15000))
            << "the pointer moved, so the count started again";
        remoteDesktop(input, session, sessionInterface, QStringLiteral("Stop"));
    }
    // Qt keeps a named connection in its own registry until it is disconnected by name; letting
    // the local objects go is not enough.
    QDBusConnection::disconnectFromBus(QStringLiteral("input"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

}  // namespace
}  // namespace lumivex
