#include "platform/media/QtSpeechSynthesizer.h"

#include "platform/Log.h"
#include "platform/media/QtSoundPlayer.h"

#include <QTextToSpeech>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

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
        error_ = QStringLiteral("no speech engine is installed");
        log::line(QStringLiteral("Unable to speak: no speech engine is installed"));
        return;
    }
    open();
    // What the engine would speak with before we choose: its default, once the voices are listed.
    engineDefault_ = speech_->locale().name() + QLatin1Char('.') + speech_->voice().name();
}

QtSpeechSynthesizer::~QtSpeechSynthesizer() {
    if (!speech_) return;
    speech_->disconnect();
    if (speaking_ && unusableReason().isEmpty()) speech_->stop();
}

void QtSpeechSynthesizer::open() {
    speech_ = std::make_unique<QTextToSpeech>(engine_);
    if (engine_ == QLatin1String("speechd")) {
        serverSocket_ = SpeechServer::socketPath();
        // Read after the engine connected: libspeechd may have started the server just now.
        if (!serverSocket_.isEmpty()) server_ = SpeechServer::listening(serverSocket_);
    }
    QObject::connect(speech_.get(), &QTextToSpeech::stateChanged, [this](QTextToSpeech::State state) {
        if (!speaking_ || starting_ || state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused) return;
        speaking_ = false;
        if (onFinished) onFinished();
    });
}

QString QtSpeechSynthesizer::unusableReason() const {
    if (!speech_) return QStringLiteral("no speech engine is installed");
    if (speech_->state() == QTextToSpeech::Error) {
        const QString text = speech_->errorString();
        return text.isEmpty() ? QStringLiteral("the speech engine failed") : text;
    }
    // Checked only where the engine had a server to begin with; one it never reached is in error.
    if (server_ && SpeechServer::listening(serverSocket_) != server_) return QStringLiteral("the speech server has gone");
    return {};
}

bool QtSpeechSynthesizer::isAvailable() const { return unusableReason().isEmpty(); }

bool QtSpeechSynthesizer::keepUsableEngine(bool announce) {
    if (!speech_) return false;
    const QString reason = unusableReason();
    if (reason.isEmpty()) return true;
    // Not stopped: that would talk to the server that is gone. Closing its connection is safe.
    speech_->disconnect();
    speech_.reset();
    server_.reset();
    error_ = reason;
    if (announce) log::line(QStringLiteral("Speech engine %1 set aside: %2").arg(engine_, reason));
    if (std::exchange(speaking_, false) && onFinished) onFinished();
    return false;
}

void QtSpeechSynthesizer::loadVoices() {
    if (voicesLoaded_ || !keepUsableEngine()) return;
    voicesLoaded_ = true;
    const QLocale original = speech_->locale();
    const QHash<QString, QString> serverTags =
        server_ ? SpeechServer::voiceLanguages(serverSocket_) : QHash<QString, QString>();
    for (const QLocale& locale : speech_->availableLocales()) {
        speech_->setLocale(locale);
        for (const QVoice& voice : speech_->availableVoices()) {
            SpeechVoice entry;
            entry.name = voice.name();
            entry.identifier = locale.name() + QLatin1Char('.') + voice.name();
            // Voices whose tag Qt cannot read are filed under the C locale, whose tag reads "en":
            // they speak no language we know of, not English.
            entry.language = locale.language() == QLocale::C ? QString() : locale.bcp47Name();
            // The server's own tag where it gave one: it keeps the region Qt could not read.
            entry.language = serverTags.value(voice.name(), entry.language);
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
    return SpeechVoice::defaultFor(voices_, engineDefault_, language.isEmpty() ? QLocale() : QLocale(language));
}

bool QtSpeechSynthesizer::speak(const SpeechUtterance& utterance) {
    if (engine_.isEmpty()) return false;
    // Without an audio output some engines stay "speaking" for ever, so nobody would hear the end;
    // and a speech server started now could not play either.
    if (!QtSoundPlayer::hasAudioOutput()) {
        error_ = QStringLiteral("there is no audio output");
        return false;
    }
    stop();
    if (!keepUsableEngine()) {
        // Whoever asked for the speech says why it failed.
        open();
        if (!keepUsableEngine(false)) return false;
        log::line(QStringLiteral("Speech engine %1 opened again").arg(engine_));
    }
    error_.clear();
    if (utterance.voice && qtVoices_.contains(utterance.voice->identifier)) {
        speech_->setLocale(voiceLocales_.value(utterance.voice->identifier));
        speech_->setVoice(qtVoices_.value(utterance.voice->identifier));
    }
    speech_->setRate(std::clamp(utterance.rate, -1.0, 1.0));
    // The multiplier 0.5 ... 2.0 is one octave down or up: -1 ... 1 here.
    speech_->setPitch(std::clamp(std::log2(std::clamp(utterance.pitchMultiplier, 0.5, 2.0)), -1.0, 1.0));
    speech_->setVolume(std::clamp(utterance.volume, 0.0, 1.0));
    speaking_ = true;
    starting_ = true;
    speech_->say(utterance.text);
    starting_ = false;
    if (speech_->state() == QTextToSpeech::Error) {
        speaking_ = false;
        error_ = unusableReason();
        return false;
    }
    return true;
}

void QtSpeechSynthesizer::stop() {
    if (!speaking_) return;
    speaking_ = false;
    if (keepUsableEngine()) speech_->stop();
}

bool QtSpeechSynthesizer::isSpeaking() const { return speaking_; }

std::shared_ptr<SpeechSynthesizer> SpeechSynthesizer::system() {
    static const auto synthesizer = std::make_shared<QtSpeechSynthesizer>();
    return synthesizer;
}

}  // namespace lumivex
