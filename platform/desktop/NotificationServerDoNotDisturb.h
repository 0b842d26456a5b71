#pragma once

#include "platform/DoNotDisturbSource.h"
#include "platform/desktop/BusSignal.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QDBusServiceWatcher;

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class SessionBus;

// Do not disturb from the notification server's "Inhibited" property, where the server has one.
// Changes are taken only from the owner of the well-known name org.freedesktop.Notifications.
// Every question to the server is asynchronous, asked again on each new connection of the bus:
// until the server answers, the state is unknown (not available, off).
class NotificationServerDoNotDisturb final : public QObject, public DoNotDisturbSource {
    Q_OBJECT
public:
    explicit NotificationServerDoNotDisturb(std::shared_ptr<SessionBus> bus);
    ~NotificationServerDoNotDisturb() override;

    QString name() const override { return QStringLiteral("the notification server"); }
    // Whether the server gave its state on the connection of the moment.
    bool isAvailable() const override { return inhibited_.has_value(); }
    bool isOn() const override { return inhibited_.value_or(false); }
    void setChangeHandler(ChangeHandler handler) override;
    // Told on the main thread each time the server's answer comes or goes: whether it answered.
    void setAvailabilityHandler(std::function<void(bool available)> handler) { availabilityHandler_ = std::move(handler); }

    static constexpr int callTimeoutMs = 2000;

private:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void connected(QDBusConnection connection);
    void ask();
    void take(std::optional<bool> inhibited);

    std::shared_ptr<SessionBus> bus_;
    QDBusConnection connection_;
    QDBusServiceWatcher* watcher_ = nullptr;
    BusSignal changes_;
    std::optional<bool> inhibited_;
    ChangeHandler handler_;
    std::function<void(bool)> availabilityHandler_;
};

}  // namespace lumivex
