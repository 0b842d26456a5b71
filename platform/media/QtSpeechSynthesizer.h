#pragma once

#include "platform/media/SpeechServer.h"
#include "platform/media/SpeechSynthesizer.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QThread;
class QTimer;

namespace lumivex {

// QTextToSpeech on one engine: speech-dispatcher when it is installed, else the first engine Qt
// offers. Opening an engine lists every voice of the speech server and takes seconds, and each
// check of the audio output or of the server may wait for another process: all of that happens on
// a thread of its own, which owns the engine and is only ever sent jobs, in order. The
// main thread keeps the voices once listed and the state of the utterance it asked for, so nothing
// here makes it wait.
// An engine whose server went away (speech-dispatcher killed, or ended by itself when the sound
// server did) is never used again: libspeechd crashes on it. The next utterance opens a new engine,
// which fails at once while no server can be reached. An utterance whose server ends while it is
// spoken is spoken again once, on a new server.
class QtSpeechSynthesizer final : public SpeechSynthesizer {
public:
    // How long an utterance waits for the engine to open, or for its start, before it fails. Who
    // asked lets go of it sooner (a break's speech when its break ends, saying so): a loaded machine
    // takes minutes to start a speech server and list its voices, and the utterance is still wanted
    // then. This only frees one from an engine that never answers at all.
    static constexpr int answerBoundMilliseconds = 600000;

    // An empty engine name picks as above (on the engine's thread: it reads every plugin's metadata).
    // The engine starts opening at once, in the background.
    explicit QtSpeechSynthesizer(const QString& engine = {});
    ~QtSpeechSynthesizer() override;

    // The engine picked; empty until it is ready when none was named.
    QString engineName() const { return engine_; }
    // Whether the engine could be opened, is not in its error state and still has its server.
    // False until it is ready.
    bool isAvailable() const;
    QString errorString() const override { return error_; }

    bool isReady() const override { return ready_; }
    void whenReady(std::function<void()> ready) override;
    QList<SpeechVoice> voices() override { return voices_; }
    std::optional<SpeechVoice> defaultVoice(const QString& language) override;
    bool speak(const SpeechUtterance& utterance) override;
    void stop() override;
    bool isSpeaking() const override { return speaking_; }
    bool hasBegun() const override { return speaking_ && begun_; }

private:
    class Engine;
    struct Opened;

    // Answers of the engine's thread, on the main thread.
    void opened(const Opened& result);
    void engineChanged(bool usable, std::optional<SpeechServer::Identity> server, const QString& reason);
    void started(quint64 token);
    void restarting(quint64 token);
    void ended(quint64 token, const QString& failure);

    void send();
    void fail(const QString& reason);

    QString engine_;
    // Lives on the engine's thread; touched only by calls queued to it.
    Engine* worker_ = nullptr;
    QThread* thread_ = nullptr;
    // Lives on the main thread: the answer bound's timer hangs on it.
    QObject* receiver_ = nullptr;
    QTimer* bound_ = nullptr;

    bool ready_ = false;
    std::vector<std::function<void()>> whenReady_;
    QList<SpeechVoice> voices_;
    // Identifier of the voice the first engine started with.
    QString engineDefault_;
    bool usable_ = false;
    QString serverSocket_;
    std::optional<SpeechServer::Identity> server_;

    // The utterance of ours that runs or waits: its number, whether the engine has it yet.
    quint64 token_ = 0;
    bool speaking_ = false;
    // The engine has answered that it speaks it.
    bool begun_ = false;
    bool waiting_ = false;
    SpeechUtterance utterance_;
    QString error_;
    // Answers of the engine's thread that arrive after this object is gone are dropped by it.
    std::shared_ptr<void> life_;
    // Through which utterance the main thread has stopped; the engine's thread reads it too.
    const std::shared_ptr<std::atomic<quint64>> withdrawn_ = std::make_shared<std::atomic<quint64>>(0);
};

}  // namespace lumivex
