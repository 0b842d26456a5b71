/*
 * Declares the action that posts a notification, with its title, message and sound name as public
 * fields. What it shares with other actions, the identifier, offset and stage, goes to the base
 * constructor.
 */
#pragma once

#include "model/break/Action.h"

#include <optional>

namespace lumivex {

// Posts a desktop notification.
class Break::NotificationAction : public Break::Action {
public:
    static constexpr Kind classKind = Kind::notification;
    static QString classIconName() { return QStringLiteral("bell.badge"); }
    static QString classDisplayName() { return QStringLiteral("Display Notification"); }

    // The texts start from the initializers below and the sound is unset until the caller assigns
    // them.
    NotificationAction(QString identifier, std::shared_ptr<Interval> offsetInterval, Stage stage)
        : Action(std::move(identifier), std::move(offsetInterval), stage) {}
    explicit NotificationAction(const JsonReader& reader);

    Kind kind() const override { return classKind; }
    QString kindIconName() const override { return classIconName(); }
    QString kindDisplayName() const override { return classDisplayName(); }
    // There is no keepInBounds() among these overrides, because the fields added here have no
    // numeric range; the base version applies.
    void encode(QJsonObject& object) const override;
    QString description() const override;
    void importVersion2(const QJsonObject& entry) override;

    QString title = QStringLiteral("Lumivex");
    QString message = QStringLiteral("Prepare for a break!");
    // The sound played with the notification; none plays the default beep.
    std::optional<QString> soundName;
};

}  // namespace lumivex
