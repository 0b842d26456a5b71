/*
 * Reads, writes and describes a notification's title, message and optional sound. Having no sound
 * name is a state of its own, kept apart from an empty name in the JSON.
 */
#include "model/break/NotificationAction.h"

#include "core/Version2Import.h"
#include "model/break/DescriptionText.h"

namespace lumivex {

Break::NotificationAction::NotificationAction(const JsonReader& reader) : Action(reader) {
    title = reader.stringOr(QStringLiteral("title"), title);
    message = reader.stringOr(QStringLiteral("message"), message);
    soundName = reader.optionalStringOr(QStringLiteral("soundName"), soundName);
}

void Break::NotificationAction::encode(QJsonObject& object) const {
    Action::encode(object);
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("message"), message);
    // No key is written for an unset sound, so it isn't stored as a null or an empty text.
    if (soundName) object.insert(QStringLiteral("soundName"), *soundName);
}

QString Break::NotificationAction::description() const {
    // One arg() call fills the three markers together, so a "%2" typed into the title stays as it
    // is.
    return Action::description() +
           QStringLiteral(" '%1'; '%2', playing %3")
               .arg(descriptionText(title), descriptionText(message),
                    descriptionText(soundName.value_or(QStringLiteral("beep"))));
}

void Break::NotificationAction::importVersion2(const QJsonObject& entry) {
    Version2Import::readString(title, QStringLiteral("title"), entry);
    Version2Import::readString(message, QStringLiteral("message"), entry);
    const QJsonValue sound = entry.value(QStringLiteral("soundName"));
    // An entry without a text here clears the sound, even one set before.
    soundName = sound.isString() ? std::optional<QString>(sound.toString()) : std::nullopt;
}

}  // namespace lumivex
