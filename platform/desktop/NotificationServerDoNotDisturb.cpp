#include "platform/desktop/NotificationServerDoNotDisturb.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace lumivex {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int callTimeoutMs = 2000;

}  // namespace

NotificationServerDoNotDisturb::NotificationServerDoNotDisturb(QDBusConnection connection)
    : connection_(std::move(connection)) {}

std::optional<bool> NotificationServerDoNotDisturb::inhibited() const {
    if (!connection_.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    call << interfaceName << QStringLiteral("Inhibited");
    const QDBusMessage reply = connection_.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

bool NotificationServerDoNotDisturb::isAvailable() const { return inhibited().has_value(); }

bool NotificationServerDoNotDisturb::isOn() const { return inhibited().value_or(false); }

void NotificationServerDoNotDisturb::setChangeHandler(ChangeHandler handler) {
    handler_ = std::move(handler);
    if (subscribed_ || !connection_.isConnected()) return;
    // With the service name given, the bus delivers only signals sent by that name's owner.
    subscribed_ = connection_.connect(service, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void NotificationServerDoNotDisturb::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                                       const QStringList& invalidated) {
    if (interface != interfaceName) return;
    const QString key = QStringLiteral("Inhibited");
    if (!changed.contains(key) && !invalidated.contains(key)) return;
    if (!handler_) return;
    const QVariant value = changed.value(key);
    handler_(value.typeId() == QMetaType::Bool ? value.toBool() : isOn());
}

}  // namespace lumivex
