#pragma once

#include "platform/media/UserNotifications.h"

#include <QDBusConnection>

namespace lumivex {

// Notify of org.freedesktop.Notifications. The default sound is the theme's
// "message-new-instant"; otherwise the server is asked to stay silent.
class DBusUserNotifications final : public UserNotifications {
public:
    explicit DBusUserNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QString appName = QStringLiteral("Lumivex"));
    void add(const UserNotificationRequest& request, Completion completion) override;

private:
    QDBusConnection bus_;
    QString appName_;
};

}  // namespace lumivex
