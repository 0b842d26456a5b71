/*
 * Holds the voice settings and text of a spoken message, and moves them between JSON, version 2
 * entries and a one-line description. Both ways of loading fill the same seven fields without
 * applying the limits from FieldBounds themselves. keepInBounds applies those limits in place and
 * reports whether anything moved, so it has to run after loading for them to hold.
 */
#include "model/break/SpeechAction.h"

#include "core/Interval.h"
#include "core/Version2Import.h"
#include "model/break/DescriptionText.h"
#include "model/break/FieldBounds.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

Break::SpeechAction::SpeechAction(const JsonReader& reader) : Action(reader) {
    voiceName = reader.stringOr(QStringLiteral("voiceName"), voiceName);
    voiceIdentifier = reader.stringOr(QStringLiteral("voiceIdentifier"), voiceIdentifier);
    rate = reader.numberOr(QStringLiteral("rate"), rate);
    pitch = reader.numberOr(QStringLiteral("pitch"), pitch);
    inflection = reader.numberOr(QStringLiteral("inflection"), inflection);
    volume = reader.numberOr(QStringLiteral("volume"), volume);
    message = reader.stringOr(QStringLiteral("message"), message);
}

// The keys must stay the same as in the constructor, or a saved value would not be read back.
void Break::SpeechAction::encode(QJsonObject& object) const {
    Action::encode(object);
    object.insert(QStringLiteral("voiceName"), voiceName);
    object.insert(QStringLiteral("voiceIdentifier"), voiceIdentifier);
    object.insert(QStringLiteral("rate"), rate);
    object.insert(QStringLiteral("pitch"), pitch);
    object.insert(QStringLiteral("inflection"), inflection);
    object.insert(QStringLiteral("volume"), volume);
    object.insert(QStringLiteral("message"), message);
}

QString Break::SpeechAction::description() const {
    // A single arg call fills all seven places in one pass, so a message containing %1 is shown as
    // typed.
    return Action::description() +
           QStringLiteral(" %1 (%2), rate: %3, pitch: %4, inflection: %5, volume: %6, message: '%7'")
               .arg(descriptionText(voiceName), descriptionText(voiceIdentifier), shortestDecimalText(rate),
                    shortestDecimalText(pitch), shortestDecimalText(inflection), shortestDecimalText(volume),
                    descriptionText(message));
}

void Break::SpeechAction::importVersion2(const QJsonObject& entry) {
    Version2Import::readString(voiceName, QStringLiteral("voiceName"), entry);
    Version2Import::readString(voiceIdentifier, QStringLiteral("voiceIdentifier"), entry);
    Version2Import::readString(message, QStringLiteral("message"), entry);
    Version2Import::readCGFloat(rate, QStringLiteral("rate"), entry);
    Version2Import::readCGFloat(pitch, QStringLiteral("pitch"), entry);
    Version2Import::readCGFloat(inflection, QStringLiteral("inflection"), entry);
    Version2Import::readCGFloat(volume, QStringLiteral("volume"), entry);
}

bool Break::SpeechAction::keepInBounds() {
    // Kept in a variable so that the base class's bounds are applied whatever happens to the
    // fields here.
    const bool offsetChanged = Action::keepInBounds();
    // The speech performer takes a rate or pitch that is not above 0 for the voice's default.
    const auto voiceOwnOr = [](double value, Bound bound) { return value > 0 ? bound.clamped(value) : 0.0; };
    const auto& percent = FieldBounds::speechVolumePercent;
    // NaN fails the test for above 0, so a NaN rate or pitch turns into 0, as -5 does. Volume is a
    // fraction while its limits are percentages, hence the division by 100: a limit of 80 would
    // cap it at 0.8. Its NaN is caught first because std::clamp would return it unchanged.
    const double bounded[] = {voiceOwnOr(rate, FieldBounds::speechRate), voiceOwnOr(pitch, FieldBounds::speechPitch),
                              FieldBounds::speechInflection.clamped(inflection),
                              std::isnan(volume) ? 0.0 : std::clamp(volume, percent.lowest / 100.0, percent.highest / 100.0)};
    // The indexes follow the order of the array above, which the assignments below rely on too. A
    // NaN field compares unequal and so reports a change.
    const bool changed = bounded[0] != rate || bounded[1] != pitch || bounded[2] != inflection || bounded[3] != volume;
    rate = bounded[0];
    pitch = bounded[1];
    inflection = bounded[2];
    volume = bounded[3];
    return offsetChanged || changed;
}

}  // namespace lumivex
