/*
 * Shows notifications through the desktop's notification server on the session bus, without
 * waiting for its answers. add() first asks for the server's capabilities, which decide how the
 * body is written, and then sends Notify; each step runs in the callback of the one before. A
 * request stays in the pending_ table until it is answered, and withdraw() marks it there, so each
 * callback looks at that mark before it goes on.
 */
#include "platform/media/DBusUserNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <QVariantMap>

namespace lumivex {

// Wraps the given connection in a source that returns the same one each time.
DBusUserNotifications::DBusUserNotifications(QDBusConnection bus, QString appName)
    : bus_([bus] { return bus; }), appName_(std::move(appName)) {}

DBusUserNotifications::DBusUserNotifications(BusSource bus, QString appName)
    : bus_(std::move(bus)), appName_(std::move(appName)) {}

// Shared by the table and the callbacks under way, so a mark set by withdraw() is seen by them
// after the entry has left the table.
struct DBusUserNotifications::Pending {
    Completion completion;
    bool withdrawn = false;
};

void DBusUserNotifications::call(const QDBusConnection& bus, const QString& method, const QVariantList& arguments,
                                 std::function<void(const QDBusMessage& reply)> answered) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), method);
    message.setArguments(arguments);
    // The watcher has no parent; it deletes itself once the answer, or an error in its place, has
    // come.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, answered = std::move(answered)] {
        watcher->deleteLater();
        answered(watcher->reply());
    });
}

void DBusUserNotifications::add(const UserNotificationRequest& request, Completion completion) {
    // Asked anew for each request, so a source may hand out another connection later.
    const QDBusConnection bus = bus_();
    // Such a request never enters pending_, so it cannot be withdrawn and its completion runs in
    // any case.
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
    // The order and the integer types are those of Notify's signature: 0 replaces no earlier
    // notification, and -1 leaves the time on screen to the server. The body stays empty until the
    // capabilities are known.
    const QVariantList notify{appName_,     quint32(0),     QString(), request.title, QString(),
                              QStringList(), QVariant(hints), qint32(-1)};
    auto pending = std::make_shared<Pending>();
    pending->completion = std::move(completion);
    // A second request with the same identifier takes the place of the first in the table;
    // withdraw() then reaches only the newer one.
    pending_->insert(request.identifier, pending);
    // Ends a request that was not withdrawn.
    const auto finish = [table = pending_, identifier = request.identifier, pending](std::optional<QString> error) {
        // Compares the record, not just the identifier: an older request that ends must not remove
        // the newer one entered under the same name.
        if (table->value(identifier) == pending) table->remove(identifier);
        pending->completion(std::move(error));
    };
    // A bus that hangs holds the question until it goes on; only then is the notification sent, if
    // it is still wanted.
    call(bus, QStringLiteral("GetCapabilities"), {}, [bus, notify, body = request.body, pending, finish](const QDBusMessage& reply) {
        // A withdrawn request ends here without a Notify, and its completion is not called.
        if (pending->withdrawn) return;
        if (reply.type() == QDBusMessage::ErrorMessage) return finish(reply.errorMessage());
        QVariantList arguments = notify;
        // A reply without arguments gives an empty list, and the body is then sent as plain text.
        arguments[bodyArgument] = bodyText(body, reply.arguments().value(0).toStringList());
        call(bus, QStringLiteral("Notify"), arguments, [bus, pending, finish](const QDBusMessage& reply) {
            // The first argument of a good reply is the server's id for the notification, which
            // CloseNotification needs; without one there is nothing to close.
            const bool shown = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
            if (pending->withdrawn) {
                // Withdrawn while the server was showing it: it goes at once.
                if (shown) call(bus, QStringLiteral("CloseNotification"), {reply.arguments().constFirst()}, [](const QDBusMessage&) {});
                return;
            }
            if (reply.type() == QDBusMessage::ErrorMessage) return finish(reply.errorMessage());
            finish(std::nullopt);
        });
    });
}

QString DBusUserNotifications::bodyText(const QString& text, const QStringList& capabilities) {
    // A server that reads markup would take "<b>" as bold and drop what it cannot parse; the
    // summary is plain text everywhere, so only the body needs this.
    return capabilities.contains(QStringLiteral("body-markup")) ? text.toHtmlEscaped() : text;
}

// True only while the request is unanswered. Once it has finished, its entry is gone: the result
// is false and a notification already shown stays.
bool DBusUserNotifications::withdraw(const QString& identifier) {
    const std::shared_ptr<Pending> pending = pending_->take(identifier);
    if (!pending) return false;
    pending->withdrawn = true;
    return true;
}

std::shared_ptr<UserNotifications> UserNotifications::system() {
    // Created on the first call and then shared by all callers, so one of them can withdraw what
    // another has added.
    static const auto notifications = std::make_shared<DBusUserNotifications>();
    return notifications;
}

}  // namespace lumivex
