#include "model/break/SpeechAction.h"

#include "core/Version2Import.h"
#include "core/Interval.h"

namespace lumivex {

Break::SpeechAction::SpeechAction(const JsonReader& reader)
    : Action(reader),
      voiceName(reader.string(QStringLiteral("voiceName"))),
      voiceIdentifier(reader.string(QStringLiteral("voiceIdentifier"))),
      rate(reader.number(QStringLiteral("rate"))),
      pitch(reader.number(QStringLiteral("pitch"))),
      inflection(reader.number(QStringLiteral("inflection"))),
      volume(reader.number(QStringLiteral("volume"))),
      message(reader.string(QStringLiteral("message"))) {}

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
    return Action::description() +
           QStringLiteral(" %1 (%2), rate: %3, pitch: %4, inflection: %5, volume: %6, message: '%7'")
               .arg(voiceName, voiceIdentifier, shortestDecimalText(rate), shortestDecimalText(pitch),
                    shortestDecimalText(inflection), shortestDecimalText(volume), message);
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

}  // namespace lumivex
