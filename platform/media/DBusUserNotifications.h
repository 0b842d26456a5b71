#pragma once

#include "platform/media/UserNotifications.h"

#include <QDBusConnection>

#include <functional>

namespace lumivex {

// Notify of org.freedesktop.Notifications. The default sound is the theme's
// "message-new-instant"; otherwise the server is asked to stay silent.
// The connection is asked for at each notification, so one made anew after the bus came back is used.
class DBusUserNotifications final : public UserNotifications {
public:
    using BusSource = std::function<QDBusConnection()>;

    explicit DBusUserNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QString appName = QStringLiteral("Lumivex"));
    explicit DBusUserNotifications(BusSource bus, QString appName = QStringLiteral("Lumivex"));
    void add(const UserNotificationRequest& request, Completion completion) override;

private:
    BusSource bus_;
    QString appName_;
};

}  // namespace lumivex
