#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace lumivex {

class BreakSpeechAction;

struct ActionVoice {
    QString name;
    QString identifier;
    QVariantMap attributes;
};

// The voices of one language and gender, in the order the list gave them.
struct ActionVoiceGroup {
    QString id;
    QString title;
    QList<ActionVoice> voices;
};

namespace ActionVoices {

// Consecutive voices of one locale and gender form a group titled with the language and country
// in their own language, then " — Female" or " — Male" (nothing for neuter voices).
QList<ActionVoiceGroup> group(const QList<QVariantMap>& voices);
QString groupTitle(const QString& localeIdentifier, const QString& gender);
// Sets the voice of the attribute dictionary (both name and identifier must be texts) and resets
// rate, pitch and inflection; false when the dictionary cannot be chosen.
bool choose(BreakSpeechAction& action, const QVariantMap& voice);
// What a listing does to an action, before it is shown: only an action without a voice, or one
// just added whose voice is not listed, takes the last voice; an unset rate gets the defaults.
// A voice that is not listed otherwise stays. True when the action changed.
bool applyListing(BreakSpeechAction& action, const QList<QVariantMap>& voices, bool justAdded);
// Whether the action's voice is among the listed ones.
bool isListed(const QString& voiceName, const QList<QVariantMap>& voices);

}  // namespace ActionVoices
}  // namespace lumivex
