#include "platform/media/QtSpeechSynthesizer.h"

#include "platform/Log.h"
#include "platform/media/QtSoundPlayer.h"

#include <QTextToSpeech>

#include <algorithm>
#include <cmath>
#include <functional>

namespace lumivex {

namespace {

QString pickEngine(const QString& wanted) {
    const QStringList engines = QTextToSpeech::availableEngines();
    if (!wanted.isEmpty()) return wanted;
    if (engines.contains(QStringLiteral("speechd"))) return QStringLiteral("speechd");
    return engines.value(0);
}

SpeechVoice::Gender genderOf(QVoice::Gender gender) {
    switch (gender) {
    case QVoice::Male: return SpeechVoice::Gender::male;
    case QVoice::Female: return SpeechVoice::Gender::female;
    default: return SpeechVoice::Gender::unspecified;
    }
}

}  // namespace

QtSpeechSynthesizer::QtSpeechSynthesizer(const QString& engine) : engine_(pickEngine(engine)) {
    if (engine_.isEmpty()) {
        log::line(QStringLiteral("Unable to speak: no speech engine is installed"));
        return;
    }
    speech_ = std::make_unique<QTextToSpeech>(engine_);
    // What the engine would speak with before we choose: its default, once the voices are listed.
    engineDefault_ = speech_->locale().name() + QLatin1Char('.') + speech_->voice().name();
    QObject::connect(speech_.get(), &QTextToSpeech::stateChanged, [this](QTextToSpeech::State state) {
        if (!speaking_ || state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused) return;
        speaking_ = false;
        if (onFinished) onFinished();
    });
}

QtSpeechSynthesizer::~QtSpeechSynthesizer() {
    if (speech_) {
        speech_->disconnect();
        speech_->stop();
    }
}

bool QtSpeechSynthesizer::isAvailable() const { return speech_ && speech_->state() != QTextToSpeech::Error; }

QString QtSpeechSynthesizer::errorString() const {
    if (!speech_) return QStringLiteral("No speech engine is installed.");
    return speech_->errorString();
}

void QtSpeechSynthesizer::loadVoices() {
    if (voicesLoaded_ || !speech_) return;
    voicesLoaded_ = true;
    const QLocale original = speech_->locale();
    for (const QLocale& locale : speech_->availableLocales()) {
        speech_->setLocale(locale);
        for (const QVoice& voice : speech_->availableVoices()) {
            SpeechVoice entry;
            entry.name = voice.name();
            entry.identifier = locale.name() + QLatin1Char('.') + voice.name();
            // Voices whose tag Qt cannot read are filed under the C locale, whose tag reads "en":
            // they speak no language we know of, not English.
            entry.language = locale.language() == QLocale::C ? QString() : locale.bcp47Name();
            entry.gender = genderOf(voice.gender());
            if (qtVoices_.contains(entry.identifier)) continue;
            qtVoices_.insert(entry.identifier, voice);
            voiceLocales_.insert(entry.identifier, locale);
            voices_.append(entry);
        }
    }
    speech_->setLocale(original);
    SpeechVoice::markVariants(voices_);
}

QList<SpeechVoice> QtSpeechSynthesizer::voices() {
    loadVoices();
    return voices_;
}

std::optional<SpeechVoice> QtSpeechSynthesizer::defaultVoice(const QString& language) {
    loadVoices();
    QLocale wanted(language.isEmpty() ? QLocale::system().name() : language);
    // The "C" locale has no language of its own: English is what most voices are made for.
    if (wanted.language() == QLocale::C) wanted = QLocale(QLocale::English);
    // A voice without a language would read as the default locale's.
    const auto sameLanguage = [&](const SpeechVoice& voice) {
        return !voice.language.isEmpty() && QLocale(voice.language).language() == wanted.language();
    };
    const auto sameLocale = [&](const SpeechVoice& voice) {
        return !voice.language.isEmpty() && QLocale(voice.language) == wanted;
    };
    const auto english = [](const SpeechVoice& voice) {
        return !voice.language.isEmpty() && QLocale(voice.language).language() == QLocale::English;
    };
    const auto any = [](const SpeechVoice&) { return true; };
    using Test = std::function<bool(const SpeechVoice&)>;
    // The engine's own choice counts only for the language it was made for: speech-dispatcher under
    // the C locale starts with the first voice it has, whatever it speaks.
    for (const SpeechVoice& voice : voices_)
        if (voice.identifier == engineDefault_ && !voice.isVariant && sameLanguage(voice)) return voice;
    // Then the closest plain voice; a language nobody speaks here gets English.
    for (const Test& fits : {Test(sameLocale), Test(sameLanguage), Test(english), Test(any)})
        for (const SpeechVoice& voice : voices_)
            if (!voice.isVariant && fits(voice)) return voice;
    return std::nullopt;
}

bool QtSpeechSynthesizer::speak(const SpeechUtterance& utterance) {
    if (!speech_ || speech_->state() == QTextToSpeech::Error) return false;
    // Without an audio output some engines stay "speaking" for ever, so nobody would hear the end.
    if (!QtSoundPlayer::hasAudioOutput()) {
        log::line(QStringLiteral("Unable to speak: there is no audio output"));
        return false;
    }
    stop();
    if (utterance.voice && qtVoices_.contains(utterance.voice->identifier)) {
        speech_->setLocale(voiceLocales_.value(utterance.voice->identifier));
        speech_->setVoice(qtVoices_.value(utterance.voice->identifier));
    }
    speech_->setRate(std::clamp(utterance.rate, -1.0, 1.0));
    // The multiplier 0.5 ... 2.0 is one octave down or up: -1 ... 1 here.
    speech_->setPitch(std::clamp(std::log2(std::clamp(utterance.pitchMultiplier, 0.5, 2.0)), -1.0, 1.0));
    speech_->setVolume(std::clamp(utterance.volume, 0.0, 1.0));
    speaking_ = true;
    speech_->say(utterance.text);
    return true;
}

void QtSpeechSynthesizer::stop() {
    if (!speech_) return;
    speaking_ = false;
    speech_->stop();
}

bool QtSpeechSynthesizer::isSpeaking() const { return speaking_; }

std::shared_ptr<SpeechSynthesizer> SpeechSynthesizer::system() {
    static const auto synthesizer = std::make_shared<QtSpeechSynthesizer>();
    return synthesizer;
}

}  // namespace lumivex
