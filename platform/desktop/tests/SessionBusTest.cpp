#include "platform/desktop/NotificationServerDoNotDisturb.h"
#include "platform/desktop/SessionBus.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/Printers.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <thread>

namespace lumivex {
namespace {

// A bus that takes the connection but does not answer (its daemon stopped) holds up nothing: the
// connection is made on a worker while the main loop goes on, and comes once the bus answers.
TEST(SessionBusTest, ConnectsOnAWorkerWhileTheMainLoopGoesOn) {
    testkit::PrivateBus bus;
    if (bus.address().isEmpty()) GTEST_SKIP() << bus.failure().toStdString();
    ASSERT_EQ(::kill(pid_t(bus.processId()), SIGSTOP), 0);
    SessionBus session(bus.address());
    int connected = 0;
    QObject::connect(&session, &SessionBus::connected, [&] { ++connected; });
    QObject context;
    QStringList told;
    session.whenConnected(&context, [&](QDBusConnection connection) { told << connection.name(); });

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    session.start();
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return ticks >= 20; }));
    EXPECT_FALSE(session.isConnected());
    EXPECT_EQ(connected, 0);

    ASSERT_EQ(::kill(pid_t(bus.processId()), SIGCONT), 0);
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return session.isConnected(); }, 30000));
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(told, QStringList{session.connection().name()});
    EXPECT_TRUE(session.connection().interface());
}

// QtDBus's one thread is held up by a bus that takes a connection and never answers (asked for by a
// program's other part, or a library). The session bus and a source signed up for a signal on it
// go without waiting for that thread: the program's end is never held up by a bus.
TEST(SessionBusTest, GoesWithoutWaitingForQtDBusThread) {
    testkit::PrivateBus bus;
    testkit::PrivateBus hung;
    if (bus.address().isEmpty() || hung.address().isEmpty()) GTEST_SKIP() << bus.failure().toStdString();
    auto session = std::make_shared<SessionBus>(bus.address());
    session->start();
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return session->isConnected(); }, 30000));
    auto doNotDisturb = std::make_unique<NotificationServerDoNotDisturb>(session);
    testkit::runEventLoopFor(100);

    ASSERT_EQ(::kill(pid_t(hung.processId()), SIGSTOP), 0);
    std::thread asker([address = hung.address()] {
        QDBusConnection::connectToBus(address, QStringLiteral("hung"));
        QDBusConnection::disconnectFromBus(QStringLiteral("hung"));
    });
    // Long enough for QtDBus's thread to be inside the connection's wait.
    testkit::runEventLoopFor(500);

    QElapsedTimer clock;
    clock.start();
    doNotDisturb.reset();
    session.reset();
    EXPECT_LT(clock.elapsed(), 1000);

    ::kill(pid_t(hung.processId()), SIGCONT);
    asker.join();
}

// The bus gone: said once, its users told; a bus that answers at the address again is joined anew,
// and each user is handed the new connection.
TEST(SessionBusTest, ABusThatGoesAndComesBackIsJoinedAgain) {
    QTemporaryDir folder;
    const QString socket = folder.filePath(QStringLiteral("bus"));
    testkit::LogCapture log;
    auto bus = std::make_unique<testkit::PrivateBus>(socket);
    if (bus->address().isEmpty()) GTEST_SKIP() << bus->failure().toStdString();
    // Without its guid: a bus started again at the path has a new one.
    const QString address = bus->address().section(QLatin1Char(','), 0, 0);
    SessionBus session(address);
    QObject context;
    QStringList told;
    session.whenConnected(&context, [&](QDBusConnection connection) {
        told << connection.name();
        EXPECT_TRUE(connection.isConnected());
    });
    int disconnected = 0;
    QObject::connect(&session, &SessionBus::disconnected, [&] { ++disconnected; });
    session.start();
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return session.isConnected(); }));
    // A first answer slower than the limit (a busy machine) has told of a missing bus already.
    const int before = disconnected;

    bus.reset();
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return disconnected == before + 1; }));
    EXPECT_FALSE(session.isConnected());
    EXPECT_TRUE(session.isMissing());
    EXPECT_EQ(log.lines().filter(QStringLiteral("The session bus went away")).size(), 1);

    bus = std::make_unique<testkit::PrivateBus>(socket);
    ASSERT_EQ(bus->address().section(QLatin1Char(','), 0, 0), address);
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return session.isConnected(); },
                                           SessionBus::longestRetryMilliseconds + 5000));
    EXPECT_EQ(told.size(), 2);
    EXPECT_NE(told.value(0), told.value(1));
    EXPECT_TRUE(log.contains(QStringLiteral("The session bus is back")));
    EXPECT_EQ(disconnected, before + 1);
}

}  // namespace
}  // namespace lumivex
