#include "platform/desktop/NotificationServerDoNotDisturb.h"

#include "platform/desktop/SessionBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace lumivex {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

std::optional<bool> inhibitedIn(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

}  // namespace

NotificationServerDoNotDisturb::NotificationServerDoNotDisturb(std::shared_ptr<SessionBus> bus)
    // A connection is never looked up by name here: that waits for Qt's bus lock while a bus is
    // being connected to. One with no name is no connection, and takes no lock.
    : bus_(std::move(bus)), connection_(QString()) {
    if (!bus_) return;
    bus_->whenConnected(this, [this](QDBusConnection connection) { connected(std::move(connection)); });
    // Gone with the bus: unknown until a new connection's answer.
    connect(bus_.get(), &SessionBus::disconnected, this, [this] {
        changes_.reset();
        connection_ = bus_->connection();
        take(std::nullopt);
    });
}

NotificationServerDoNotDisturb::~NotificationServerDoNotDisturb() {
    // Going must not wait for QtDBus's thread (a bus that hangs holds it).
    keepBusReceiverAside(watcher_);
}

void NotificationServerDoNotDisturb::connected(QDBusConnection connection) {
    connection_ = std::move(connection);
    // With the service name given, the bus delivers only signals sent by that name's owner.
    changes_ = BusSignal(connection_, service, path, propertiesInterface, QStringLiteral("PropertiesChanged"),
                         [this](const QDBusMessage& message) {
                             const QList<QVariant> arguments = message.arguments();
                             if (arguments.size() < 3) return;
                             propertiesChanged(arguments.at(0).toString(),
                                               qdbus_cast<QVariantMap>(arguments.at(1)),
                                               arguments.at(2).toStringList());
                         });
    // A server that starts (or is replaced) later is asked then; one that ends leaves the state unknown.
    keepBusReceiverAside(watcher_);
    watcher_ = new QDBusServiceWatcher(service, connection_, QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (owner.isEmpty()) take(std::nullopt);
                else ask();
            });
    ask();
}

void NotificationServerDoNotDisturb::ask() {
    if (!connection_.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    call << interfaceName << QStringLiteral("Inhibited");
    auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, asked = connection_.name()] {
        watcher->deleteLater();
        // An answer on a connection that is gone by now says nothing of the new one.
        if (asked != connection_.name()) return;
        take(inhibitedIn(watcher->reply()));
    });
}

void NotificationServerDoNotDisturb::take(std::optional<bool> inhibited) {
    const bool wasAvailable = inhibited_.has_value();
    const bool wasOn = isOn();
    inhibited_ = inhibited;
    if (wasAvailable != isAvailable() && availabilityHandler_) availabilityHandler_(isAvailable());
    if (wasOn != isOn() && handler_) handler_(isOn());
}

void NotificationServerDoNotDisturb::setChangeHandler(ChangeHandler handler) { handler_ = std::move(handler); }

void NotificationServerDoNotDisturb::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                                       const QStringList& invalidated) {
    if (interface != interfaceName) return;
    const QString key = QStringLiteral("Inhibited");
    if (!changed.contains(key) && !invalidated.contains(key)) return;
    const QVariant value = changed.value(key);
    if (value.typeId() != QMetaType::Bool) return ask();
    const bool wasAvailable = isAvailable();
    inhibited_ = value.toBool();
    if (!wasAvailable && availabilityHandler_) availabilityHandler_(true);
    if (handler_) handler_(value.toBool());
}

}  // namespace lumivex
