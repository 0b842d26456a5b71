/*
 * Carries the one value a fade adds to the base action, its duration. Encoding, description and
 * bounds run the base version and add to it; the version-2 import reads the duration alone.
 */
#include "model/break/FadeAction.h"

#include "core/Version2Import.h"
#include "model/break/FieldBounds.h"

namespace lumivex {

Break::FadeAction::FadeAction(const JsonReader& reader) : Action(reader) {
    // The member initializer has already run, so the fallback passed here is 3.
    duration = reader.integerOr(QStringLiteral("duration"), duration);
}

void Break::FadeAction::encode(QJsonObject& object) const {
    Action::encode(object);
    object.insert(QStringLiteral("duration"), duration);
}

QString Break::FadeAction::description() const {
    return Action::description() + QStringLiteral(" %1s").arg(duration);
}

bool Break::FadeAction::keepInBounds() {
    // Kept in a variable so that a changed offset can't short-circuit the clamping below.
    const bool offsetChanged = Action::keepInBounds();
    // A stored 5000 becomes 3600 and a negative value 0.
    const qint64 bounded = FieldBounds::fadeOutSeconds.clamped(duration);
    const bool changed = bounded != duration;
    duration = bounded;
    return offsetChanged || changed;
}

void Break::FadeAction::importVersion2(const QJsonObject& entry) {
    Version2Import::readInt(duration, QStringLiteral("duration"), entry);
}

}  // namespace lumivex
