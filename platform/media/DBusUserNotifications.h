#pragma once

#include "platform/media/UserNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace lumivex {

// Notify of org.freedesktop.Notifications. The default sound is the theme's
// "message-new-instant"; otherwise the server is asked to stay silent.
// The connection is asked for at each notification, so one made anew after the bus came back is used.
// A notification is sent only once the server has answered a first question (its capabilities): one
// asked for while the bus hangs waits in the bus until it goes on, and may be withdrawn meanwhile.
class DBusUserNotifications final : public UserNotifications {
public:
    using BusSource = std::function<QDBusConnection()>;

    explicit DBusUserNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   QString appName = QStringLiteral("Lumivex"));
    explicit DBusUserNotifications(BusSource bus, QString appName = QStringLiteral("Lumivex"));
    void add(const UserNotificationRequest& request, Completion completion) override;
    bool withdraw(const QString& identifier) override;

    // The body as the server must be sent it to show exactly `text`, given the capabilities it
    // answered: escaped where it reads the body as markup ("body-markup"), as it is elsewhere.
    static QString bodyText(const QString& text, const QStringList& capabilities);

private:
    struct Pending;
    // Where the body goes among Notify's arguments.
    static constexpr int bodyArgument = 4;
    static void call(const QDBusConnection& bus, const QString& method, const QVariantList& arguments,
                     std::function<void(const QDBusMessage& reply)> answered);

    BusSource bus_;
    QString appName_;
    // The requests not answered yet, by identifier.
    const std::shared_ptr<QHash<QString, std::shared_ptr<Pending>>> pending_ =
        std::make_shared<QHash<QString, std::shared_ptr<Pending>>>();
};

}  // namespace lumivex
