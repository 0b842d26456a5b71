#include "settings-ui/actions/ActionVoices.h"

#include "actions/SpeechActionPerformer.h"
#include "model/break/BreakSpeechAction.h"

#include <QLocale>

namespace lumivex::ActionVoices {

namespace {

QString text(const QVariantMap& voice, const char* key) {
    const QVariant value = voice.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// The language's own name without a regional variant: Qt names en_US "American English" and
// pt_PT "português europeu", which read twice once the country follows. Among the language's
// locales in the same script the plain name is the shortest one.
QString plainLanguageName(const QLocale& locale) {
    QString name = locale.nativeLanguageName();
    for (const QLocale& each : QLocale::matchingLocales(locale.language(), locale.script(), QLocale::AnyTerritory)) {
        const QString candidate = each.nativeLanguageName();
        if (!candidate.isEmpty() && candidate.size() < name.size()) name = candidate;
    }
    return name;
}

}  // namespace

QString groupTitle(const QString& localeIdentifier, const QString& gender) {
    // Voices of a language the speech engine names in a way nobody reads still get a heading.
    QString title = localeIdentifier.isEmpty() ? QStringLiteral("Other Languages") : localeIdentifier;
    const QLocale locale(localeIdentifier);
    if (!localeIdentifier.isEmpty() && locale.language() != QLocale::C) {
        const QString language = plainLanguageName(locale);
        const QString country = locale.nativeTerritoryName();
        const bool hasCountry = localeIdentifier.contains(QLatin1Char('_')) || localeIdentifier.contains(QLatin1Char('-'));
        if (!language.isEmpty()) title = hasCountry && !country.isEmpty() ? language + QStringLiteral(" (") + country + QLatin1Char(')') : language;
    }
    if (gender != QLatin1String("VoiceGenderNeuter"))
        title += QStringLiteral(" — ") + QString(gender).remove(QStringLiteral("VoiceGender"));
    return title;
}

QList<ActionVoiceGroup> group(const QList<QVariantMap>& voices) {
    QList<ActionVoiceGroup> groups;
    for (const QVariantMap& voice : voices) {
        const QString locale = text(voice, "VoiceLocaleIdentifier");
        const QString gender = text(voice, "VoiceGender");
        const QString id = locale + gender;
        const ActionVoice entry{text(voice, "VoiceName"), text(voice, "VoiceIdentifier"), voice};
        if (!groups.isEmpty() && groups.last().id == id) groups.last().voices << entry;
        else groups << ActionVoiceGroup{id, groupTitle(locale, gender), {entry}};
    }
    return groups;
}

bool choose(BreakSpeechAction& action, const QVariantMap& voice) {
    const QVariant name = voice.value(QStringLiteral("VoiceName"));
    const QVariant identifier = voice.value(QStringLiteral("VoiceIdentifier"));
    if (name.typeId() != QMetaType::QString || identifier.typeId() != QMetaType::QString) return false;
    action.setVoiceName(name.toString());
    action.setVoiceIdentifier(identifier.toString());
    SpeechActionPerformer::resetDefaultsForAction(action);
    return true;
}

bool isListed(const QString& voiceName, const QList<QVariantMap>& voices) {
    for (const QVariantMap& voice : voices)
        if (text(voice, "VoiceName") == voiceName && voice.value(QStringLiteral("VoiceName")).typeId() == QMetaType::QString)
            return true;
    return false;
}

bool applyListing(BreakSpeechAction& action, const QList<QVariantMap>& voices, bool justAdded) {
    const bool listed = isListed(action.voiceName(), voices);
    if (!listed && !voices.isEmpty() && (action.voiceName().isEmpty() || justAdded))
        if (choose(action, voices.last())) return true;
    if (action.rate() == 0) {
        SpeechActionPerformer::resetDefaultsForAction(action);
        return true;
    }
    return false;
}

}  // namespace lumivex::ActionVoices
