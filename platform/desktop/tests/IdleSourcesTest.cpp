#include "platform/desktop/GnomeIdleSource.h"
#include "platform/desktop/IdleSources.h"
#include "platform/desktop/ScreenSaverIdleSource.h"
#include "platform/desktop/SessionBus.h"
#include "platform/desktop/tests/FakeIdleServices.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/Printers.h"
#include "platform/testing/ServiceThread.h"
#include "platform/testing/VirtualClock.h"
#include "platform/testing/VirtualDisplay.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using testkit::FakeIdleAnswer;
using Combined = IdleSource::InputState;

const QString monitorService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");

// A private bus on which the test serves GNOME's idle monitor and the screen saver service from a
// thread of their own, so that the back ends' blocking first call is answered.
class IdleServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address().isEmpty()) GTEST_SKIP() << bus.failure().toStdString();
        monitor.moveToThread(serverThread.thread());
        screenSaver.moveToThread(serverThread.thread());
        server = connect(QStringLiteral("server"));
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &monitor,
                                          QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                          QDBusConnection::ExportAllSlots));
        client = std::make_shared<SessionBus>(bus.address());
        client->start();
        ASSERT_TRUE(testkit::runEventLoopUntil([&] { return client->isConnected(); }));
    }
    // A back end made on the bus, once its first question has its answer.
    template <typename Source>
    static Source& probed(Source& source) {
        EXPECT_TRUE(testkit::runEventLoopUntil([&] { return !source.isProbing(); }, DBusIdleSource::probeTimeoutMs + 3000));
        return source;
    }
    void TearDown() override {
        // Off the bus before they go: a connection let go of is taken down on the bus's own thread,
        // which would still reach for the objects it watched while they are destroyed here.
        server.unregisterObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"));
        server.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        monitor.disconnect();
        screenSaver.disconnect();
        for (const QString& name : connections) QDBusConnection::disconnectFromBus(name);
        serverThread.stop();
    }
    QDBusConnection connect(const QString& name) {
        connections << name;
        return QDBusConnection::connectToBus(bus.address(), name);
    }
    // The service is on the bus or not.
    void offer(const QString& service, bool on) {
        if (on == server.interface()->isServiceRegistered(service).value()) return;
        if (on)
            ASSERT_TRUE(server.registerService(service));
        else
            ASSERT_TRUE(server.unregisterService(service));
    }
    // One scheduler pass: gives what the read gives (the answer to the last pass's call), and lets
    // this pass's call be answered before the next pass, as a second's wait would.
    double pass(DBusIdleSource& source) {
        const double seconds = answerNow(source);
        EXPECT_TRUE(testkit::runEventLoopUntil([&] { return !source.awaitingAnswer(); }));
        return seconds;
    }
    // What a pass gives once the service's present answer has come in.
    double settled(DBusIdleSource& source) {
        pass(source);
        return pass(source);
    }
    // What a read gives now; it sends the next call unless one is on its way.
    static double answerNow(const DBusIdleSource& source) {
        return source.secondsSinceLastInput(Combined::combinedSession);
    }

    testkit::PrivateBus bus;
    QStringList connections;
    FakeIdleAnswer gnome;
    FakeIdleAnswer saver;
    testkit::FakeIdleMonitor monitor{gnome};
    testkit::FakeSessionIdleScreenSaver screenSaver{saver};
    // Started once the services are made, which orders their making before its reads.
    testkit::ServiceThread serverThread;
    QDBusConnection server{QString()};
    std::shared_ptr<SessionBus> client;
    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>();
};

TEST_F(IdleServicesTest, TheFirstBackEndThatAnswersIsTakenAndNamedInTheLog) {
    testkit::VirtualDisplay x;
    if (x.display().isEmpty()) GTEST_SKIP() << x.failure().toStdString();
    enum Service { absent, answers, refuses, hangs };
    const QString x11 = QStringLiteral("the X server's screen saver extension");
    const QString gnomeName = QStringLiteral("GNOME's idle monitor");
    const QString saverName = QStringLiteral("the screen saver service");
    struct Case {
        const char* what;
        bool wayland;
        bool xServer;
        Service gnome;
        Service screenSaver;
        QString chosen;  // empty: none
    };
    const Case cases[] = {
        {"GNOME on Wayland", true, true, answers, answers, gnomeName},
        {"another Wayland desktop", true, true, absent, answers, saverName},
        {"GNOME's monitor hung at start", true, true, hangs, answers, saverName},
        {"XWayland's counter is never used", true, true, absent, absent, QString()},
        {"the screen saver refuses, as KDE's does on Wayland", true, true, absent, refuses, QString()},
        {"X11 comes first on an X11 session", false, true, answers, answers, x11},
        {"an X11 session without an X server", false, false, answers, answers, gnomeName},
        {"nothing at all", false, false, absent, absent, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gnome.mode = c.gnome == refuses ? FakeIdleAnswer::refuse : c.gnome == hangs ? FakeIdleAnswer::hang
                                                                                    : FakeIdleAnswer::answer;
        saver.mode = c.screenSaver == refuses ? FakeIdleAnswer::refuse
                     : c.screenSaver == hangs ? FakeIdleAnswer::hang
                                              : FakeIdleAnswer::answer;
        offer(monitorService, c.gnome != absent);
        offer(screenSaverService, c.screenSaver != absent);
        testkit::LogCapture log;
        IdleSources::Options options;
        options.waylandSession = c.wayland;
        options.sessionBus = client;
        options.x11Display = c.xServer ? x.display() : QByteArray(":9876");
        const auto source = IdleSources::make(clock, options);
        // The services on the bus answer later; the choice waits for them.
        ASSERT_TRUE(testkit::runEventLoopUntil(
            [&] { return log.contains(QStringLiteral("Idle time: from ")) || log.contains(QStringLiteral("so no idle detection")); },
            DBusIdleSource::probeTimeoutMs * 2 + 3000));
        if (c.chosen.isEmpty()) {
            EXPECT_FALSE(source->isAvailable());
            EXPECT_EQ(log.lines().filter(QStringLiteral("so no idle detection")).size(), 1) << log.lines().join('\n').toStdString();
        } else {
            EXPECT_TRUE(source->isAvailable());
            EXPECT_EQ(source->name(), c.chosen);
            EXPECT_TRUE(log.contains(QStringLiteral("Idle time: from ") + c.chosen)) << log.lines().join('\n').toStdString();
        }
    }
}

TEST_F(IdleServicesTest, GnomesMonitorAnswersInMillisecondsAndNoButtonIsEverHeld) {
    offer(monitorService, true);
    gnome.count = 1500;
    GnomeIdleSource source(client, clock);
    ASSERT_TRUE(probed(source).isAvailable());
    EXPECT_EQ(settled(source), 1.5);
    gnome.count = 61250;
    EXPECT_EQ(settled(source), 61.25);
    gnome.count = 0;
    EXPECT_EQ(settled(source), 0);

    // Nothing on a Wayland desktop tells of mouse buttons or of other programs' single events.
    EXPECT_FALSE(source.anyMouseButtonPressed());
    EXPECT_GT(source.secondsSinceMouseUp(IdleSource::MouseButton::left), 1.0e6);
    EXPECT_FALSE(source.isTrustedForInputMonitoring(true));
    EXPECT_FALSE(source.monitorInputEvents(IdleSource::MonitorScope::otherApplications, [] {}).isActive());
    EXPECT_TRUE(source.monitorInputEvents(IdleSource::MonitorScope::thisApplication, [] {}).isActive());
}

TEST_F(IdleServicesTest, AHungOrVanishedServiceNeverHoldsUpAPassAndIsLoggedOnce) {
    offer(monitorService, true);
    gnome.count = 5000;
    GnomeIdleSource source(client, clock);
    ASSERT_TRUE(probed(source).isAvailable());
    EXPECT_EQ(settled(source), 5);

    testkit::LogCapture log;
    gnome.mode = FakeIdleAnswer::hang;
    const int callsBefore = gnome.calls;
    // The read comes back with the last answer while its call is still on its way, and reads
    // meanwhile send no other call.
    EXPECT_EQ(answerNow(source), 5);
    EXPECT_TRUE(source.awaitingAnswer());
    EXPECT_EQ(answerNow(source), 5);
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return !source.awaitingAnswer(); },
                                           DBusIdleSource::callTimeoutMs + 3000));
    EXPECT_EQ(gnome.calls, callsBefore + 1);

    // Then gone from the bus: taken as active, and the next failures are not logged again.
    offer(monitorService, false);
    EXPECT_EQ(answerNow(source), 0);
    EXPECT_EQ(settled(source), 0);
    EXPECT_TRUE(source.isAvailable()) << "still asked, so it is taken up again when it comes back";
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("Idle time: GNOME's idle monitor does not answer "
                                         "(org.freedesktop.DBus.Error.NoReply); the user counts as active until it does")});

    gnome.mode = FakeIdleAnswer::answer;
    gnome.count = 700;
    offer(monitorService, true);
    EXPECT_EQ(settled(source), 0.7);
    EXPECT_EQ(log.lines().filter(QStringLiteral("answers again")).size(), 1);
}

// The screen saver service's count is documented in seconds; KDE's answers milliseconds. Each
// row is a count read once a second, with what a read gives after it.
TEST_F(IdleServicesTest, TheScreenSaverCountIsReadInTheUnitItGrowsIn) {
    using Unit = ScreenSaverIdleSource::Unit;
    struct Case {
        const char* what;
        std::vector<uint> counts;
        std::vector<double> reads;
        Unit unit;
    };
    const Case cases[] = {
        // Unknown until the count has grown one a second for five seconds; input then starts it again.
        {"seconds", {0, 1, 2, 3, 4, 5, 6, 0, 1}, {0, 0, 0, 0, 0, 5, 6, 0, 1}, Unit::seconds},
        // A thousand a second tells at once.
        {"milliseconds", {300, 1300, 2301, 40}, {0, 1.3, 2.301, 0.04}, Unit::milliseconds},
        // Small counts while the user types are no seconds, however they fall.
        {"milliseconds while typing", {120, 35, 410, 8, 95, 260, 3, 1003}, {0, 0, 0, 0, 0, 0, 0, 1.003},
         Unit::milliseconds},
    };
    offer(screenSaverService, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::LogCapture log;
        saver.count = c.counts.front();
        ScreenSaverIdleSource source(client, clock);
        ASSERT_TRUE(probed(source).isAvailable());
        std::vector<double> reads;
        for (size_t i = 0; i < c.counts.size(); ++i) {
            if (i > 0) clock->advance(1);
            saver.count = c.counts[i];
            reads.push_back(settled(source));
        }
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(source.unit(), c.unit);
        EXPECT_EQ(log.lines().filter(QStringLiteral("the screen saver service counts in")).size(), 1);
    }
}

}  // namespace
}  // namespace lumivex
