#include "actions/SpeechActionPerformer.h"

#include "model/break/BreakSpeechAction.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace lumivex {

namespace {

// The language of a voice's tag ("en-GB", "yue"); none for an empty or unknown one, which a
// QLocale made from the tag would read as the default locale's language.
QLocale::Language languageOfTag(const QString& tag) {
    const QString primary = tag.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    return primary.isEmpty() ? QLocale::AnyLanguage : QLocale::codeToLanguage(primary);
}

// The C and POSIX locales are English text.
QLocale desktopLocale(const QLocale& locale) {
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

}  // namespace

SpeechActionPerformer::SpeechActionPerformer(std::shared_ptr<SpeechSynthesizer> synthesizer,
                                             std::shared_ptr<NotificationCenter> center)
    : synthesizer_(std::move(synthesizer)), center_(std::move(center)) {
    synthesizer_->onFinished = [this] {
        // An utterance that failed after it was taken (the engine could not open, the server or the
        // audio output is gone) is told of as one refused at once.
        const QString reason = synthesizer_->errorString();
        if (!reason.isEmpty() && !actionIdentifier_.isEmpty()) {
            logUnableToSpeak(message_, reason);
            finishSpeech(true);
            return;
        }
        finishSpeech();
    };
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
    // Not listed yet: the synthesizer matches the voice wanted once it has its list.
    if (voices.isEmpty() && (!identifier.isEmpty() || !action.voiceName().isEmpty())) {
        SpeechVoice wanted;
        wanted.identifier = identifier;
        wanted.name = action.voiceName();
        return wanted;
    }
    return synthesizer_->defaultVoice(desktopLocale(QLocale()).bcp47Name());
}

std::optional<QVariantMap> SpeechActionPerformer::preferredIdentifiers(const QList<SpeechVoice>& voices, const QLocale& locale) {
    const QLocale::Language wanted = desktopLocale(locale).language();
    bool any = false;
    for (const SpeechVoice& voice : voices) any = any || (!voice.isVariant && languageOfTag(voice.language) == wanted);
    QVariantMap table;
    for (const SpeechVoice& voice : voices) {
        const bool preferred = !voice.isVariant && (!any || languageOfTag(voice.language) == wanted);
        table.insert(voice.identifier, preferred ? 1 : 0);
    }
    if (voices.isEmpty()) return std::nullopt;
    return table;
}

QList<QVariantMap> SpeechActionPerformer::availableVoiceAttributesIncludeAll(bool includeAll) const {
    QList<QVariantMap> list;
    const QList<SpeechVoice> voices = synthesizer_->voices();
    const QLocale desktop;
    const std::optional<QVariantMap> visible = visibleIdentifiers_ ? visibleIdentifiers_ : preferredIdentifiers(voices, desktop);
    const auto first = synthesizer_->defaultVoice(desktopLocale(desktop).bcp47Name());
    for (const SpeechVoice& voice : voices) {
        if (!includeAll && visible && visible->value(voice.identifier).toInt() != 1) continue;
        QVariantMap attributes{{QStringLiteral("VoiceName"), voice.name},
                               {QStringLiteral("VoiceIdentifier"), voice.identifier},
                               {QStringLiteral("VoiceLocaleIdentifier"), voice.language},
                               {QStringLiteral("VoiceGender"), legacyGenderValueForVoice(voice)}};
        if (first && voice.identifier == first->identifier) attributes.insert(isDefaultKey, true);
        list.append(attributes);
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

void SpeechActionPerformer::speakAction(const BreakSpeechAction& action) {
    // One still waiting for the engine is never heard: cut short, it would be lost without a word.
    if (!actionIdentifier_.isEmpty() && synthesizer_->isSpeaking() && !synthesizer_->hasBegun())
        log::line(QStringLiteral("Speak Text \"%1\" not spoken: another Speak Text took its place before the speech engine was ready")
                      .arg(message_));
    stop();
    if (action.message().isEmpty()) return;
    SpeechUtterance utterance;
    utterance.text = action.message();
    // Speaking reads the action and never writes it: a rate or pitch of 0 is the voice's own, and an
    // action with no voice speaks with the desktop's, whichever that is at the time. Stored back, they
    // would be saved with the break as if the user had chosen them.
    utterance.voice = voiceForAction(action);
    utterance.rate = avRateForLegacyRate(action.rate());
    utterance.pitchMultiplier = avPitchForLegacyPitch(action.pitch());
    utterance.volume = clamp(action.volume(), 0.0, 1.0);
    if (!synthesizer_->speak(utterance)) {
        logUnableToSpeak(action.message(), synthesizer_->errorString());
        return;
    }
    actionIdentifier_ = action.identifier();
    message_ = action.message();
    postActionNotice(*center_, startedNotification, actionIdentifier_);
}

void SpeechActionPerformer::stop() {
    if (actionIdentifier_.isEmpty()) return;
    synthesizer_->stop();
    finishSpeech();
}

bool SpeechActionPerformer::dropIfNotBegun(const QString& actionIdentifier, const QString& breakName) {
    if (actionIdentifier.isEmpty() || actionIdentifier != actionIdentifier_ || !synthesizer_->isSpeaking() ||
        synthesizer_->hasBegun())
        return false;
    // Said after its break it would tell of the wrong moment: a first utterance waits for the engine
    // to list its voices, one after a speech server restart for the engine to open again.
    log::line(QStringLiteral("Speak Text \"%1\" not spoken: its break %2 ended before the speech engine was ready")
                  .arg(message_, breakName));
    stop();
    return true;
}

void SpeechActionPerformer::logUnableToSpeak(const QString& message, const QString& reason) {
    // Nothing else tells of it: the break goes on in silence, and the next action tries again.
    const ActionError error = unableToSpeak();
    log::error(QStringLiteral("Speak Text \"%1\": %2; %3 error %4: %5")
                   .arg(message, reason.isEmpty() ? QStringLiteral("the speech engine cannot speak") : reason, error.domain)
                   .arg(error.code)
                   .arg(error.description));
}

void SpeechActionPerformer::finishSpeech(bool failed) {
    const QString identifier = std::exchange(actionIdentifier_, QString());
    if (!identifier.isEmpty()) postActionNotice(*center_, stoppedNotification, identifier, failed);
}

}  // namespace lumivex
