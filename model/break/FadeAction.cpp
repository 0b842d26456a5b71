#include "model/break/FadeAction.h"

#include "core/Version2Import.h"

namespace lumivex {

Break::FadeAction::FadeAction(const JsonReader& reader)
    : Action(reader), duration(reader.integer(QStringLiteral("duration"))) {}

void Break::FadeAction::encode(QJsonObject& object) const {
    Action::encode(object);
    object.insert(QStringLiteral("duration"), duration);
}

QString Break::FadeAction::description() const {
    return Action::description() + QStringLiteral(" %1s").arg(duration);
}

void Break::FadeAction::importVersion2(const QJsonObject& entry) {
    Version2Import::readInt(duration, QStringLiteral("duration"), entry);
}

}  // namespace lumivex
