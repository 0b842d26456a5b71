#include "model/break/ShortcutAction.h"

namespace lumivex {

Break::ShortcutAction::ShortcutAction(const JsonReader& reader)
    : Action(reader),
      shortcutIdentifier(reader.optionalString(QStringLiteral("shortcutIdentifier")).value_or(QString())),
      shortcutName(reader.optionalString(QStringLiteral("shortcutName")).value_or(QString())),
      input(reader.optionalString(QStringLiteral("input")).value_or(QString())) {}

void Break::ShortcutAction::encode(QJsonObject& object) const {
    Action::encode(object);
    object.insert(QStringLiteral("shortcutIdentifier"), shortcutIdentifier);
    object.insert(QStringLiteral("shortcutName"), shortcutName);
    object.insert(QStringLiteral("input"), input);
}

}  // namespace lumivex
