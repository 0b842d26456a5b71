#include "platform/media/DBusUserNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>

namespace lumivex {

DBusUserNotifications::DBusUserNotifications(QDBusConnection bus, QString appName)
    : bus_([bus] { return bus; }), appName_(std::move(appName)) {}

DBusUserNotifications::DBusUserNotifications(BusSource bus, QString appName)
    : bus_(std::move(bus)), appName_(std::move(appName)) {}

void DBusUserNotifications::add(const UserNotificationRequest& request, Completion completion) {
    const QDBusConnection bus = bus_();
    if (!bus.isConnected()) {
        const QString error = bus.lastError().isValid() ? bus.lastError().message()
                                                        : QStringLiteral("The session bus is not available.");
        // Always after the call returns, like a reply from the server.
        QTimer::singleShot(0, [completion, error] { completion(error); });
        return;
    }
    QVariantMap hints;
    if (request.sound == UserNotificationRequest::Sound::defaultSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << appName_ << quint32(0) << QString() << request.title << request.body << QStringList() << hints
         << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, completion] {
        const QDBusPendingReply<quint32> reply = *watcher;
        watcher->deleteLater();
        if (reply.isError())
            completion(reply.error().message());
        else
            completion(std::nullopt);
    });
}

std::shared_ptr<UserNotifications> UserNotifications::system() {
    static const auto notifications = std::make_shared<DBusUserNotifications>();
    return notifications;
}

}  // namespace lumivex
