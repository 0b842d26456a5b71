/*
 * Reads and writes the three text fields of a shortcut action as JSON, next to those the base
 * class handles. An identifier that falls back to empty text makes canTry return false.
 */
#include "model/break/ShortcutAction.h"

namespace lumivex {

Break::ShortcutAction::ShortcutAction(const JsonReader& reader)
    : Action(reader),
      shortcutIdentifier(reader.stringOr(QStringLiteral("shortcutIdentifier"), QString())),
      shortcutName(reader.stringOr(QStringLiteral("shortcutName"), QString())),
      input(reader.stringOr(QStringLiteral("input"), QString())) {}

void Break::ShortcutAction::encode(QJsonObject& object) const {
    Action::encode(object);
    object.insert(QStringLiteral("shortcutIdentifier"), shortcutIdentifier);
    object.insert(QStringLiteral("shortcutName"), shortcutName);
    object.insert(QStringLiteral("input"), input);
}

}  // namespace lumivex
