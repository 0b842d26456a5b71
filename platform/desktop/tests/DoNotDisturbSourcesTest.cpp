// Before any Qt header: GLib uses "signals" as a field name.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/desktop/DoNotDisturbSources.h"
#include "platform/desktop/GnomeDoNotDisturb.h"
#include "platform/desktop/IdleSources.h"
#include "platform/desktop/NotificationServerDoNotDisturb.h"
#include "platform/desktop/SessionBus.h"
#include "platform/desktop/tests/FakeIdleServices.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/ServiceThread.h"
#include "platform/testing/VirtualClock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace lumivex {
namespace {

// A private bus and named connections to it.
class PrivateBus : public testkit::PrivateBus {
public:
    QString address = testkit::PrivateBus::address();
    QDBusConnection connect(const QString& name) const { return QDBusConnection::connectToBus(address, name); }
};

// The notification server's side: owns the well-known name and serves its property from a thread
// of its own, so the client's blocking calls are answered.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)
public:
    bool inhibited() const { return on; }
    std::atomic<bool> on{false};
};

// A server made for one test and never destroyed: after disconnectFromBus, QtDBus's own thread lets
// go of the connection that served it later, and reads the object as it does so.
FakeNotificationServer& serverKeptForTheRun() {
    static auto* const kept = new std::vector<FakeNotificationServer*>;
    return *kept->emplace_back(new FakeNotificationServer);
}

void sendInhibitedChanged(QDBusConnection& connection, bool value) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.freedesktop.Notifications") << QVariantMap{{QStringLiteral("Inhibited"), value}}
           << QStringList();
    connection.send(signal);
}

TEST(NotificationServerDoNotDisturbTest, FollowsTheServerAndIgnoresSignalsFromAnyoneElse) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
    auto client = std::make_shared<SessionBus>(bus.address);
    client->start();
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return client->isConnected(); }));
    NotificationServerDoNotDisturb source(client);
    testkit::runEventLoopFor(100);
    EXPECT_FALSE(source.isAvailable()) << "no server yet";
    EXPECT_FALSE(source.isOn());

    FakeNotificationServer& server = serverKeptForTheRun();
    // Started once the server is made: the thread's start orders its making before the thread's reads.
    testkit::ServiceThread serverThread;
    server.moveToThread(serverThread.thread());
    QDBusConnection serverConnection = bus.connect(QStringLiteral("server"));
    ASSERT_TRUE(serverConnection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                                QDBusConnection::ExportAllProperties));
    server.on = true;
    // The server starting later is asked then, without a wait of the caller's.
    ASSERT_TRUE(serverConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return source.isAvailable(); }));
    EXPECT_TRUE(source.isOn());

    std::vector<bool> seen;
    source.setChangeHandler([&](bool on) { seen.push_back(on); });
    // Another program on the bus cannot pretend the state changed.
    QDBusConnection impostor = bus.connect(QStringLiteral("impostor"));
    sendInhibitedChanged(impostor, true);
    server.on = false;
    sendInhibitedChanged(serverConnection, false);
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return !seen.empty(); }));
    testkit::runEventLoopFor(100);
    EXPECT_EQ(seen, std::vector<bool>{false});

    serverConnection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    QDBusConnection::disconnectFromBus(QStringLiteral("impostor"));
    serverThread.stop();
}

TEST(DoNotDisturbSourcesTest, TakesTheNotificationServerOnTheSessionBusWhenItAnswers) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    FakeNotificationServer& server = serverKeptForTheRun();
    // Started once the server is made: the thread's start orders its making before the thread's reads.
    testkit::ServiceThread serverThread;
    server.moveToThread(serverThread.thread());
    QDBusConnection serverConnection = bus.connect(QStringLiteral("server"));
    serverConnection.registerService(QStringLiteral("org.freedesktop.Notifications"));
    serverConnection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                    QDBusConnection::ExportAllProperties);
    testkit::LogCapture log;
    auto client = std::make_shared<SessionBus>(bus.address);
    client->start();
    auto chosen = DoNotDisturbSources::make(client);
    // Off until the server answers over the bus, which comes later.
    EXPECT_TRUE(log.contains(QStringLiteral("Do not disturb: no source on this desktop, taken as off")));
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return chosen->name() == QStringLiteral("the notification server"); }));
    EXPECT_TRUE(log.contains(QStringLiteral("Do not disturb: following the notification server")));
    std::vector<bool> seen;
    chosen->setChangeHandler([&](bool on) { seen.push_back(on); });
    server.on = true;
    sendInhibitedChanged(serverConnection, true);
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return chosen->isOn(); }));

    // The server gone: off, and said once.
    log.clear();
    serverConnection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    serverConnection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return !chosen->isOn(); }));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_EQ(log.lines().filter(QStringLiteral("Do not disturb: no source on this desktop, taken as off")).size(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    serverThread.stop();
}

TEST(GnomeDoNotDisturbTest, BannersOffMeansOnAndChangesAreReported) {
    qputenv("GSETTINGS_BACKEND", "memory");
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    EXPECT_FALSE(GnomeDoNotDisturb().isAvailable()) << "not on GNOME";
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        schemas ? g_settings_schema_source_lookup(schemas, "org.gnome.desktop.notifications", TRUE) : nullptr;
    if (!schema) GTEST_SKIP() << "GNOME's settings schemas are not installed";
    g_settings_schema_unref(schema);

    GnomeDoNotDisturb source;
    ASSERT_TRUE(source.isAvailable());
    EXPECT_FALSE(source.isOn());
    std::vector<bool> seen;
    source.setChangeHandler([&](bool on) { seen.push_back(on); });
    GSettings* settings = g_settings_new("org.gnome.desktop.notifications");
    g_settings_set_boolean(settings, "show-banners", FALSE);
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_TRUE(source.isOn());
    g_object_unref(settings);
}

// The bus ends and a new one starts at the same path, as after a crash of the bus: idle time (GNOME's
// monitor, as on a Wayland desktop) and do not disturb (the notification server) stop counting while
// it is gone and come back on the new bus, nothing of the program's made again.
TEST(BusRestartTest, IdleTimeAndDoNotDisturbComeBackOnTheNewBus) {
    QTemporaryDir folder;
    const QString socket = folder.filePath(QStringLiteral("bus"));
    auto bus = std::make_unique<testkit::PrivateBus>(socket);
    if (bus->address().isEmpty()) GTEST_SKIP() << bus->failure().toStdString();
    // Without its guid: a bus started again at the path has a new one.
    const QString address = bus->address().section(QLatin1Char(','), 0, 0);

    auto& idle = *new testkit::FakeIdleAnswer;
    idle.count = 42000;
    // Never destroyed (nor what they answer from): a connection that served them and died with the bus is taken down on QtDBus's
    // thread, which reaches for them there under its own lock alone.
    auto& monitor = *new testkit::FakeIdleMonitor{idle};
    auto& notifications = *new FakeNotificationServer;
    notifications.on = true;
    testkit::ServiceThread serverThread;
    monitor.moveToThread(serverThread.thread());
    notifications.moveToThread(serverThread.thread());
    QStringList serving;
    const auto serve = [&] {
        serving << QStringLiteral("services-%1").arg(serving.size());
        QDBusConnection services = QDBusConnection::connectToBus(address, serving.last());
        ASSERT_TRUE(services.registerObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &monitor,
                                            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                                            QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(services.registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor")));
        ASSERT_TRUE(services.registerService(QStringLiteral("org.freedesktop.Notifications")));
    };
    serve();

    testkit::LogCapture log;
    auto session = std::make_shared<SessionBus>(address);
    session->start();
    IdleSources::Options options;
    options.waylandSession = true;
    options.sessionBus = session;
    options.waylandDisplay = "lumivex-no-such-compositor";
    const auto idleTime = IdleSources::make(std::make_shared<testkit::VirtualClock>(), options);
    const auto doNotDisturb = DoNotDisturbSources::make(session);
    const auto idleSeconds = [&] { return idleTime->secondsSinceLastInput(IdleSource::InputState::combinedSession); };
    // Without the server, GNOME's settings (or off) stand in, whatever they say on this machine.
    const auto serverSaysOn = [&] {
        return doNotDisturb->name() == QStringLiteral("the notification server") && doNotDisturb->isOn();
    };
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return idleSeconds() == 42 && serverSaysOn(); }))
        << "idle " << idleSeconds() << " s, do not disturb from " << doNotDisturb->name().toStdString();
    EXPECT_EQ(idleTime->name(), QStringLiteral("GNOME's idle monitor"));

    bus.reset();
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return session->isMissing(); }));
    EXPECT_TRUE(testkit::runEventLoopUntil(
        [&] { return idleSeconds() == 0 && doNotDisturb->name() != QStringLiteral("the notification server"); }))
        << "idle " << idleSeconds() << " s, do not disturb from " << doNotDisturb->name().toStdString();
    for (const QString& name : serving) QDBusConnection::disconnectFromBus(name);

    idle.count = 7000;
    bus = std::make_unique<testkit::PrivateBus>(socket);
    ASSERT_EQ(bus->address().section(QLatin1Char(','), 0, 0), address);
    serve();
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return idleSeconds() == 7 && serverSaysOn(); },
                                           SessionBus::longestRetryMilliseconds + 5000))
        << "idle " << idleSeconds() << " s, do not disturb from " << doNotDisturb->name().toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("The session bus is back")));

    for (const QString& name : serving) QDBusConnection::disconnectFromBus(name);
    serverThread.stop();
}

}  // namespace
}  // namespace lumivex

#include "DoNotDisturbSourcesTest.moc"
