#pragma once

#include "platform/media/SpeechServer.h"
#include "platform/media/SpeechSynthesizer.h"

#include <QHash>
#include <QVoice>

#include <memory>
#include <optional>

class QTextToSpeech;

namespace lumivex {

// QTextToSpeech on one engine: speech-dispatcher when it is installed, else the first engine Qt
// offers. Voices of every locale are listed once, on first use.
// An engine whose server went away (speech-dispatcher killed, or ended by itself when the sound
// server did) is never used again: libspeechd crashes on it. The next utterance opens a new engine,
// which fails at once while no server can be reached.
class QtSpeechSynthesizer final : public SpeechSynthesizer {
public:
    // An empty engine name picks as above.
    explicit QtSpeechSynthesizer(const QString& engine = {});
    ~QtSpeechSynthesizer() override;

    QString engineName() const { return engine_; }
    // Whether the engine could be loaded, is not in its error state and still has its server.
    bool isAvailable() const;
    QString errorString() const override { return error_; }

    QList<SpeechVoice> voices() override;
    std::optional<SpeechVoice> defaultVoice(const QString& language) override;
    bool speak(const SpeechUtterance& utterance) override;
    void stop() override;
    bool isSpeaking() const override;

private:
    void open();
    // Drops the engine when it can no longer be used, saying so in the log when `announce`; true while
    // there is one that can. An utterance it was speaking ends.
    bool keepUsableEngine(bool announce = true);
    QString unusableReason() const;
    void loadVoices();

    QString engine_;
    std::unique_ptr<QTextToSpeech> speech_;
    // The speech-dispatcher server the engine connected to, where it can be checked.
    QString serverSocket_;
    std::optional<SpeechServer::Identity> server_;
    bool voicesLoaded_ = false;
    QList<SpeechVoice> voices_;
    QHash<QString, QVoice> qtVoices_;
    QHash<QString, QLocale> voiceLocales_;
    // Identifier of the voice the first engine started with.
    QString engineDefault_;
    // Set while an utterance of ours runs, so a stop is not reported as its end.
    bool speaking_ = false;
    // Set inside say(): an engine that fails at once reports it as speak()'s result, not as an end.
    bool starting_ = false;
    QString error_;
};

}  // namespace lumivex
