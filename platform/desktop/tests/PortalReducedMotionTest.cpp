// Reduced motion from the settings portal on a private bus: GNOME's animations off means reduce,
// and no portal means no reduction.
#include "platform/desktop/PortalReducedMotion.h"
#include "platform/desktop/SessionBus.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/ServiceThread.h"

#include <QDBusConnection>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <atomic>

namespace lumivex {
namespace {

// The portal's side, answering from a thread of its own.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    std::atomic<bool> animations{true};
public slots:
    QDBusVariant Read(const QString& space, const QString& key) {
        if (space == QStringLiteral("org.gnome.desktop.interface") && key == QStringLiteral("enable-animations"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(bool(animations))));
        return QDBusVariant(QString());
    }
};

TEST(PortalReducedMotionTest, FollowsGnomesAnimationsSwitchAndIsOffWithoutAPortal) {
    testkit::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << bus.failure().toStdString();
    auto client = std::make_shared<SessionBus>(bus.address());
    client->start();
    PortalReducedMotion motion(client);
    ASSERT_TRUE(testkit::runEventLoopUntil([&] { return client->isConnected(); }));
    testkit::runEventLoopFor(100);
    EXPECT_FALSE(motion.shouldReduceMotion()) << "no portal";

    FakeSettingsPortal portal;
    testkit::ServiceThread thread;
    portal.moveToThread(thread.thread());
    QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal"));
    ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                      QDBusConnection::ExportAllSlots));
    testkit::runEventLoopFor(100);
    EXPECT_FALSE(motion.shouldReduceMotion());
    portal.animations = false;
    // Each question asks anew without waiting: the switch shows within a question or two.
    EXPECT_TRUE(testkit::runEventLoopUntil([&] { return motion.shouldReduceMotion(); }));
    server.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    // Its end is not told to the connection that served it (see DoNotDisturbSourcesTest).
    portal.disconnect();
    thread.stop();
}

}  // namespace
}  // namespace lumivex

#include "PortalReducedMotionTest.moc"
