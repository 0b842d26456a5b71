/*
 * Turns a stored operation and percentage into a new output level, and carries those settings to
 * and from JSON. The constructor fills the fields, encode writes them under the same keys, and
 * keepInBounds limits the two numbers. targetVolume is a pure calculation that touches no device
 * and uses neither duration nor rememberVolume.
 */
#include "model/break/SoundVolumeAction.h"

#include "model/break/EnumText.h"
#include "model/break/FieldBounds.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

QString Break::SoundVolumeAction::rawValue(Operation operation) { return EnumText::raw(operation, operationNames); }

// Each member is passed as its own fallback; the initializers have already run, so these are mute,
// 50, 3 and false.
Break::SoundVolumeAction::SoundVolumeAction(const JsonReader& reader) : Action(reader) {
    operation = EnumText::readOr(reader, QStringLiteral("operation"), operationNames, operation);
    amount = reader.numberOr(QStringLiteral("amount"), amount);
    duration = reader.numberOr(QStringLiteral("duration"), duration);
    rememberVolume = reader.booleanOr(QStringLiteral("rememberVolume"), rememberVolume);
}

void Break::SoundVolumeAction::encode(QJsonObject& object) const {
    Action::encode(object);
    object.insert(QStringLiteral("operation"), rawValue(operation));
    object.insert(QStringLiteral("amount"), amount);
    object.insert(QStringLiteral("duration"), duration);
    object.insert(QStringLiteral("rememberVolume"), rememberVolume);
}

bool Break::SoundVolumeAction::keepInBounds() {
    const bool offsetChanged = Action::keepInBounds();
    const double boundedAmount = FieldBounds::outputVolumePercent.clamped(amount);
    const double boundedDuration = FieldBounds::volumeFadeSeconds.clamped(duration);
    // Compared before the assignments below overwrite the originals; a NaN differs from
    // everything, so it counts as changed.
    const bool changed = boundedAmount != amount || boundedDuration != duration;
    amount = boundedAmount;
    duration = boundedDuration;
    return offsetChanged || changed;
}

float Break::SoundVolumeAction::targetVolume(float currentVolume) const {
    // Clamped before it is narrowed: an amount too large for a float is still "more than 100",
    // not "not a number".
    double percent = amount;
    // Infinity becomes 0 here, while a huge finite amount such as 1e300 becomes 100 below.
    if (!std::isfinite(percent) || percent < 0) percent = 0;
    percent = std::min(percent, 100.0);
    const float step = static_cast<float>(percent) / 100.0f;
    float result = currentVolume;
    switch (operation) {
    case Operation::increase: result = currentVolume + step; break;
    case Operation::decrease: result = currentVolume - step; break;
    case Operation::set: result = step; break;
    case Operation::mute: result = 0; break;
    case Operation::restore: result = currentVolume; break;
    }
    // A NaN current volume gets through increase, decrease and restore, and std::clamp would pass
    // it on.
    if (std::isnan(result)) return 0;
    return std::clamp(result, 0.0f, 1.0f);
}

}  // namespace lumivex
