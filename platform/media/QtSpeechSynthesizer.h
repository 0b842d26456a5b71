#pragma once

#include "platform/media/SpeechSynthesizer.h"

#include <QHash>
#include <QVoice>

#include <memory>

class QTextToSpeech;

namespace lumivex {

// QTextToSpeech on one engine: speech-dispatcher when it is installed, else the first engine Qt
// offers. Voices of every locale are listed once, on first use.
class QtSpeechSynthesizer final : public SpeechSynthesizer {
public:
    // An empty engine name picks as above.
    explicit QtSpeechSynthesizer(const QString& engine = {});
    ~QtSpeechSynthesizer() override;

    QString engineName() const { return engine_; }
    // Whether the engine could be loaded and is not in its error state.
    bool isAvailable() const;
    QString errorString() const;

    QList<SpeechVoice> voices() override;
    std::optional<SpeechVoice> defaultVoice(const QString& language) override;
    bool speak(const SpeechUtterance& utterance) override;
    void stop() override;
    bool isSpeaking() const override;

private:
    void loadVoices();

    QString engine_;
    std::unique_ptr<QTextToSpeech> speech_;
    bool voicesLoaded_ = false;
    QList<SpeechVoice> voices_;
    QHash<QString, QVoice> qtVoices_;
    QHash<QString, QLocale> voiceLocales_;
    // Identifier of the voice the engine started with.
    QString engineDefault_;
    // Set while an utterance of ours runs, so a stop is not reported as its end.
    bool speaking_ = false;
};

}  // namespace lumivex
