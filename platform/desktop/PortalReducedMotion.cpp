/*
 * Keeps a cached flag that the getter returns at once, while an asynchronous portal call refreshes
 * it later from the event loop.
 */
#include "platform/desktop/PortalReducedMotion.h"

#include "platform/desktop/SessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace lumivex {

PortalReducedMotion::PortalReducedMotion(std::shared_ptr<SessionBus> bus) : bus_(std::move(bus)) {
    // Runs again on each new connection, so the cache is filled without waiting for a first
    // question.
    if (bus_) bus_->whenConnected(this, [this](QDBusConnection) { ask(); });
}

bool PortalReducedMotion::shouldReduceMotion() const {
    ask();
    return reduce_;
}

void PortalReducedMotion::ask() const {
    // One call at a time: questions during it share its answer, and without a bus the last value
    // stands.
    if (!bus_ || !bus_->isConnected() || asking_) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    asking_ = true;
    auto* self = const_cast<PortalReducedMotion*>(this);
    // Owned by this object, so no reply reaches it after its destruction.
    auto* watcher = new QDBusPendingCallWatcher(bus_->connection().asyncCall(call, callTimeoutMs), self);
    connect(watcher, &QDBusPendingCallWatcher::finished, self, [self](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        self->asking_ = false;
        const QDBusMessage reply = finished->reply();
        // A timeout also ends here, as an error reply.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            self->reduce_ = false;
            return;
        }
        // The value comes wrapped in a variant (once more in older portals).
        QVariant value = reply.arguments().first();
        // A doubly wrapped false takes two passes, then sets reduce_ to true.
        while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        self->reduce_ = value.metaType() == QMetaType::fromType<bool>() && !value.toBool();
    });
}

}  // namespace lumivex
