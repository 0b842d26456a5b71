#include "actions/SpeechActionPerformer.h"

#include "model/break/BreakSpeechAction.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace lumivex {

SpeechActionPerformer::SpeechActionPerformer(std::shared_ptr<SpeechSynthesizer> synthesizer,
                                             std::shared_ptr<NotificationCenter> center)
    : synthesizer_(std::move(synthesizer)), center_(std::move(center)) {
    synthesizer_->onFinished = [this] { finishSpeech(); };
}

SpeechActionPerformer::~SpeechActionPerformer() {
    synthesizer_->onFinished = nullptr;
    if (!actionIdentifier_.isEmpty()) synthesizer_->stop();
}

void SpeechActionPerformer::performAction(const std::shared_ptr<BreakAction>& action) {
    if (const auto speech = std::dynamic_pointer_cast<BreakSpeechAction>(action)) speakAction(*speech);
}

double SpeechActionPerformer::clamp(double value, double minimum, double maximum) {
    return std::min(std::max(value, minimum), maximum);
}

QString SpeechActionPerformer::legacyGenderValueForVoice(const SpeechVoice& voice) {
    switch (voice.gender) {
    case SpeechVoice::Gender::male: return QStringLiteral("VoiceGenderMale");
    case SpeechVoice::Gender::female: return QStringLiteral("VoiceGenderFemale");
    default: return QStringLiteral("VoiceGenderNeuter");
    }
}

double SpeechActionPerformer::avRateForLegacyRate(double rate) const {
    if (!(rate > 0)) return synthesizer_->defaultRate();
    const double minimum = synthesizer_->minimumRate();
    const double maximum = synthesizer_->maximumRate();
    return minimum + (clamp(rate, 80.0, 500.0) - 80.0) / 420.0 * (maximum - minimum);
}

double SpeechActionPerformer::avPitchForLegacyPitch(double pitch) {
    if (!(pitch > 0)) return 1.0;
    return clamp(pitch / 40.0, 0.5, 2.0);
}

std::optional<SpeechVoice> SpeechActionPerformer::voiceMatchingName(const QString& name, const QList<SpeechVoice>& voices) {
    if (name.isEmpty()) return std::nullopt;
    for (const SpeechVoice& voice : voices)
        if (voice.name.compare(name, Qt::CaseInsensitive) == 0) return voice;
    return std::nullopt;
}

std::optional<SpeechVoice> SpeechActionPerformer::voiceForAction(const BreakSpeechAction& action) const {
    const QList<SpeechVoice> voices = synthesizer_->voices();
    const QString identifier = action.voiceIdentifier();
    if (!identifier.isEmpty()) {
        for (const SpeechVoice& voice : voices)
            if (voice.identifier == identifier) return voice;
        // Older identifiers end in the voice's name after the last dot.
        if (auto byName = voiceMatchingName(QFileInfo(identifier).suffix(), voices)) return byName;
    }
    if (auto byName = voiceMatchingName(action.voiceName(), voices)) return byName;
    return synthesizer_->defaultVoice(QLocale().bcp47Name());
}

namespace {

// The language of a voice's tag ("en-GB", "yue"); none for an empty or unknown one, which a
// QLocale made from the tag would read as the default locale's language.
QLocale::Language languageOfTag(const QString& tag) {
    const QString primary = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return primary.isEmpty() ? QLocale::AnyLanguage : QLocale::codeToLanguage(primary);
}

}  // namespace

std::optional<QVariantMap> SpeechActionPerformer::preferredIdentifiers(const QList<SpeechVoice>& voices, const QLocale& locale) {
    const QLocale::Language wanted = locale.language() == QLocale::C ? QLocale::English : locale.language();
    QVariantMap table;
    bool any = false;
    for (const SpeechVoice& voice : voices) {
        const bool preferred = languageOfTag(voice.language) == wanted;
        any = any || preferred;
        table.insert(voice.identifier, preferred ? 1 : 0);
    }
    if (!any) return std::nullopt;
    return table;
}

QList<QVariantMap> SpeechActionPerformer::availableVoiceAttributesIncludeAll(bool includeAll) const {
    QList<QVariantMap> list;
    const QList<SpeechVoice> voices = synthesizer_->voices();
    const std::optional<QVariantMap> visible = visibleIdentifiers_ ? visibleIdentifiers_ : preferredIdentifiers(voices, QLocale());
    for (const SpeechVoice& voice : voices) {
        if (!includeAll && visible && visible->value(voice.identifier).toInt() != 1) continue;
        list.append(QVariantMap{{QStringLiteral("VoiceName"), voice.name},
                                {QStringLiteral("VoiceIdentifier"), voice.identifier},
                                {QStringLiteral("VoiceLocaleIdentifier"), voice.language},
                                {QStringLiteral("VoiceGender"), legacyGenderValueForVoice(voice)}});
    }
    std::stable_sort(list.begin(), list.end(), [](const QVariantMap& a, const QVariantMap& b) {
        const QString la = a.value(QStringLiteral("VoiceLocaleIdentifier")).toString();
        const QString lb = b.value(QStringLiteral("VoiceLocaleIdentifier")).toString();
        if (la != lb) return la < lb;
        return a.value(QStringLiteral("VoiceGender")).toString() < b.value(QStringLiteral("VoiceGender")).toString();
    });
    return list;
}

void SpeechActionPerformer::resetDefaultsForAction(BreakSpeechAction& action) {
    action.setRate(defaultRate);
    action.setPitch(defaultPitch);
    action.setInflection(defaultInflection);
}

bool SpeechActionPerformer::isDefaultsForAction(const BreakSpeechAction& action) {
    return action.rate() == defaultRate && action.pitch() == defaultPitch && action.inflection() == defaultInflection;
}

void SpeechActionPerformer::speakAction(BreakSpeechAction& action) {
    stop();
    if (action.message().isEmpty()) return;
    SpeechUtterance utterance;
    utterance.text = action.message();
    utterance.voice = voiceForAction(action);
    if (action.rate() == 0) resetDefaultsForAction(action);
    utterance.rate = avRateForLegacyRate(action.rate());
    utterance.pitchMultiplier = avPitchForLegacyPitch(action.pitch());
    utterance.volume = clamp(action.volume(), 0.0, 1.0);
    if (utterance.voice) {
        if (!utterance.voice->identifier.isEmpty()) action.setVoiceIdentifier(utterance.voice->identifier);
        if (!utterance.voice->name.isEmpty()) action.setVoiceName(utterance.voice->name);
    }
    actionIdentifier_ = action.identifier();
    postActionNotice(*center_, startedNotification, actionIdentifier_);
    // A synthesizer that cannot speak at all ends the action at once, so nobody waits for it.
    if (!synthesizer_->speak(utterance)) finishSpeech();
}

void SpeechActionPerformer::stop() {
    if (actionIdentifier_.isEmpty()) return;
    synthesizer_->stop();
    finishSpeech();
}

void SpeechActionPerformer::finishSpeech() {
    const QString identifier = std::exchange(actionIdentifier_, QString());
    if (!identifier.isEmpty()) postActionNotice(*center_, stoppedNotification, identifier);
}

}  // namespace lumivex
