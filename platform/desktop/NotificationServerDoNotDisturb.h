#pragma once

#include "platform/DoNotDisturbSource.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace lumivex {

// Do not disturb from the notification server's "Inhibited" property, where the server has one.
// Changes are taken only from the owner of the well-known name org.freedesktop.Notifications.
class NotificationServerDoNotDisturb final : public QObject, public DoNotDisturbSource {
    Q_OBJECT
public:
    explicit NotificationServerDoNotDisturb(QDBusConnection connection = QDBusConnection::sessionBus());

    QString name() const override { return QStringLiteral("the notification server"); }
    bool isAvailable() const override;
    bool isOn() const override;
    void setChangeHandler(ChangeHandler handler) override;

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    std::optional<bool> inhibited() const;

    QDBusConnection connection_;
    ChangeHandler handler_;
    bool subscribed_ = false;
};

}  // namespace lumivex
