#include "model/break/FlashScreenAction.h"

#include "core/AbstractJSON.h"
#include "core/Version2Import.h"

#include <QJsonDocument>

namespace lumivex {

Break::FlashScreenAction::FlashScreenAction(const JsonReader& reader)
    : Action(reader),
      flash(reader.object(QStringLiteral("flash"))),
      milliseconds(reader.integer(QStringLiteral("milliseconds"))) {
    const QString key = QStringLiteral("effect");
    if (const auto text = reader.optionalString(key)) {
        const auto value = displayEffectFromRawValue(*text);
        if (!value) reader.fail(key, QStringLiteral("Cannot initialize Effect from invalid String value %1").arg(*text));
        effect = *value;
    }
}

void Break::FlashScreenAction::encode(QJsonObject& object) const {
    Action::encode(object);
    QJsonObject color;
    flash.encode(color);
    object.insert(QStringLiteral("flash"), color);
    object.insert(QStringLiteral("milliseconds"), milliseconds);
    object.insert(QStringLiteral("effect"), displayEffectRawValue(effect));
}

QString Break::FlashScreenAction::description() const {
    return Action::description() + QStringLiteral(" %1 %2ms").arg(flash.description()).arg(milliseconds);
}

void Break::FlashScreenAction::importVersion2(const QJsonObject& entry) {
    Version2Import::readColor(flash, QStringLiteral("flash"), entry);
    Version2Import::readInt(milliseconds, QStringLiteral("milliseconds"), entry);
}

std::optional<QByteArray> Break::FlashScreenAction::flashJSON() const {
    QJsonObject object;
    encode(object);
    // A colour component that is not a finite number cannot be written as JSON.
    if (!AbstractJSON::encodeObject(object)) return std::nullopt;
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace lumivex
