#include "platform/media/QtSpeechSynthesizer.h"

#include "platform/HandOver.h"
#include "platform/Log.h"
#include "platform/media/PulseOutputVolume.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>
#include <QVoice>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace lumivex {

namespace {

// Reads every speech plugin's metadata: on the engine's thread.
QString pickEngine(const QString& wanted) {
    if (!wanted.isEmpty()) return wanted;
    const QStringList engines = QTextToSpeech::availableEngines();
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

// One utterance as the engine's thread takes it: the voice already picked from the list.
struct Request {
    quint64 token = 0;
    QString text;
    QString voiceIdentifier;
    double rate = 0;
    double pitch = 0;
    double volume = 1;
};

}  // namespace

struct QtSpeechSynthesizer::Opened {
    QString engine;
    bool usable = false;
    QString reason;
    QList<SpeechVoice> voices;
    QString engineDefault;
    QString serverSocket;
    std::optional<SpeechServer::Identity> server;
};

// The engine and everything that may wait for the speech or sound server. Made on the main thread,
// then moved to its own; from then on each member runs there, from a job the main thread sends.
// Its answers go to the main thread through a hand-over, dropped there once the synthesizer is gone.
class QtSpeechSynthesizer::Engine final : public QObject {
public:
    Engine(QString engine, QtSpeechSynthesizer* owner, HandOver handOver, std::shared_ptr<const std::atomic<quint64>> withdrawn)
        : engine_(std::move(engine)), owner_(owner), handOver_(std::move(handOver)), withdrawn_(std::move(withdrawn)) {}

    // On the main thread: the job runs on the engine's, in the order sent. The job and what it
    // holds cross under a standard mutex; the event only wakes the engine's loop.
    void send(std::function<void(Engine&)> job) {
        {
            const std::lock_guard lock(inboxMutex_);
            inbox_.push_back(std::move(job));
        }
        QCoreApplication::postEvent(this, new QEvent(wakeType()));
    }

    // On the main thread: closes the engine and ends its thread's loop; true once done, false when
    // the engine is still stuck after `limit` (waiting for its server).
    bool close(bool wasSpeaking, std::chrono::milliseconds limit) {
        {
            const std::lock_guard lock(inboxMutex_);
            closeWasSpeaking_ = wasSpeaking;
            // No job: the last in the inbox, it closes.
            inbox_.emplace_back();
        }
        QCoreApplication::postEvent(this, new QEvent(wakeType()));
        std::unique_lock lock(inboxMutex_);
        return closedChanged_.wait_for(lock, limit, [this] { return closed_; });
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != wakeType()) return QObject::event(event);
        for (;;) {
            std::function<void(Engine&)> job;
            bool wasSpeaking = false;
            {
                const std::lock_guard lock(inboxMutex_);
                if (inbox_.empty()) return true;
                job = std::move(inbox_.front());
                inbox_.pop_front();
                wasSpeaking = closeWasSpeaking_;
            }
            if (job) {
                job(*this);
                continue;
            }
            closeEngine(wasSpeaking);
            QThread::currentThread()->quit();
            // The last this thread touches of this object: the main thread destroys it once told.
            const std::lock_guard lock(inboxMutex_);
            closed_ = true;
            closedChanged_.notify_all();
            return true;
        }
    }

public:

    // Picks the engine, opens it and lists its voices, once.
    void start() {
        // Made here, on the engine's thread, where it fires.
        watch_ = new QTimer(this);
        watch_->setInterval(serverWatchMilliseconds);
        QObject::connect(watch_, &QTimer::timeout, this, [this] { watchServer(); });
        engine_ = pickEngine(engine_);
        Opened result;
        result.engine = engine_;
        if (engine_.isEmpty()) {
            result.reason = QStringLiteral("no speech engine is installed");
            log::line(QStringLiteral("Unable to speak: no speech engine is installed"));
            answer([result](QtSpeechSynthesizer& owner) { owner.opened(result); });
            return;
        }
        open();
        result.reason = unusableReason();
        result.usable = result.reason.isEmpty();
        result.serverSocket = serverSocket_;
        result.server = server_;
        if (result.usable) {
            result.voices = listVoices();
            // What the engine would speak with before we choose.
            result.engineDefault = speech_->locale().name() + QLatin1Char('.') + speech_->voice().name();
            // Listing takes seconds, minutes on a loaded machine: the log tells when speech is ready.
            log::line(QStringLiteral("Speech engine %1 opened: %2 voices").arg(engine_).arg(result.voices.size()));
        } else {
            setAside(result.reason, false);
        }
        answer([result](QtSpeechSynthesizer& owner) { owner.opened(result); });
    }

    void say(const Request& request) {
        if (request.token <= stoppedThrough_) return;
        // Without an audio output some engines stay "speaking" for ever, so nobody would hear the
        // end; and a speech server started now could not play either.
        if (!PulseOutputVolume::serverReachable()) return ended(request.token, QStringLiteral("there is no audio output"));
        if (!keepUsableEngine()) {
            if (!serverUp(request.token)) {
                // Let go of meanwhile (its break ended): whoever let go of it has told of it.
                if (request.token <= withdrawn_->load()) return;
                return ended(request.token, lastReason_);
            }
            open();
            if (!keepUsableEngine(false)) return ended(request.token, lastReason_);
            log::line(QStringLiteral("Speech engine %1 opened again").arg(engine_));
            announce();
        }
        // Opening again took seconds, in which the main thread may have let go of the utterance: its
        // stop waits in this thread's queue, behind this call, and would only cut it short once heard.
        if (request.token <= withdrawn_->load()) return;
        if (qtVoices_.contains(request.voiceIdentifier)) {
            speech_->setLocale(voiceLocales_.value(request.voiceIdentifier));
            speech_->setVoice(qtVoices_.value(request.voiceIdentifier));
        }
        speech_->setRate(std::clamp(request.rate, -1.0, 1.0));
        speech_->setPitch(request.pitch);
        speech_->setVolume(std::clamp(request.volume, 0.0, 1.0));
        speaking_ = request.token;
        current_ = request;
        starting_ = true;
        speech_->say(request.text);
        starting_ = false;
        if (speech_->state() == QTextToSpeech::Error) {
            speaking_ = 0;
            return ended(request.token, unusableReason());
        }
        if (server_) watch_->start();
        answer([token = request.token](QtSpeechSynthesizer& owner) { owner.started(token); });
    }

    // Ends the utterance through `token` and keeps any later one asked for meanwhile from starting.
    void stop(quint64 token) {
        stoppedThrough_ = std::max(stoppedThrough_, token);
        if (speaking_ == 0 || speaking_ > token) return;
        speaking_ = 0;
        watch_->stop();
        if (keepUsableEngine()) speech_->stop();
    }

    void closeEngine(bool wasSpeaking) {
        // Stopped on its own thread, before this thread ends.
        if (watch_) watch_->stop();
        if (!speech_) return;
        speech_->disconnect();
        if (wasSpeaking && speaking_ && unusableReason().isEmpty()) speech_->stop();
        speech_.reset();
    }

private:
    static QEvent::Type wakeType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    template <typename F>
    void answer(F&& f) {
        handOver_.post([owner = owner_, f = std::forward<F>(f)]() mutable { f(*owner); });
    }

    void ended(quint64 token, const QString& failure) {
        answer([token, failure](QtSpeechSynthesizer& owner) { owner.ended(token, failure); });
    }

    void announce() {
        answer([usable = speech_ != nullptr, server = server_, reason = lastReason_](QtSpeechSynthesizer& owner) {
            owner.engineChanged(usable, server, reason);
        });
    }

    void open() {
        speech_ = std::make_unique<QTextToSpeech>(engine_);
        server_.reset();
        if (engine_ == QLatin1String("speechd")) {
            serverSocket_ = SpeechServer::socketPath();
            // Read after the engine connected: libspeechd may have started the server just now.
            if (!serverSocket_.isEmpty()) server_ = SpeechServer::listening(serverSocket_);
        }
        QObject::connect(speech_.get(), &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
            if (!speaking_ || starting_ || state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused) return;
            // Cut short by its server's end, it was not heard: the watch, a moment later and outside
            // this engine's signal, takes it up again.
            if (server_ && SpeechServer::listening(serverSocket_) != server_) return;
            watch_->stop();
            ended(std::exchange(speaking_, 0), QString());
        });
    }

    // While an utterance is spoken: a server that ended meanwhile took it with it, and the engine
    // never hears of its end. speech-dispatcher aborts so at the first utterance after its sound
    // server was restarted, before any of it is played. The utterance is spoken again once, on a
    // server started again (which plays through the sound server there is now); lost a second time,
    // it fails with the reason.
    void watchServer() {
        if (!speaking_ || !server_) return watch_->stop();
        if (SpeechServer::listening(serverSocket_) == server_) return;
        watch_->stop();
        const Request request = current_;
        speaking_ = 0;
        log::line(QStringLiteral("Speech engine %1 set aside: the speech server ended while speaking").arg(engine_));
        setAside(QStringLiteral("the speech server ended while speaking"), true);
        if (std::exchange(retried_, request.token) == request.token)
            return ended(request.token, QStringLiteral("the speech server ended twice while speaking it"));
        answer([token = request.token](QtSpeechSynthesizer& owner) { owner.restarting(token); });
        say(request);
    }

    // A speechd engine opened while no server listens has libspeechd start one from inside the
    // engine, forking this whole program, and fail when the server comes up a moment later. One
    // started here instead is waited for as long as the utterance `token` is wanted (a loaded
    // machine takes tens of seconds to start one); without one the engine is not opened.
    bool serverUp(quint64 token) {
        if (engine_ != QLatin1String("speechd")) return true;
        const QString socket = SpeechServer::socketPath();
        const auto wanted = [this, token] { return token > withdrawn_->load(); };
        if (socket.isEmpty() || SpeechServer::listening(socket) || SpeechServer::start(socket, wanted)) return true;
        lastReason_ = QStringLiteral("the speech server is not running and could not be started");
        return false;
    }

    QString unusableReason() const {
        if (!speech_) return QStringLiteral("no speech engine is installed");
        if (speech_->state() == QTextToSpeech::Error) {
            const QString text = speech_->errorString();
            return text.isEmpty() ? QStringLiteral("the speech engine failed") : text;
        }
        // Checked only where the engine had a server to begin with; one it never reached is in error.
        if (server_ && SpeechServer::listening(serverSocket_) != server_) return QStringLiteral("the speech server has gone");
        return {};
    }

    // Drops the engine when it can no longer be used, saying so in the log when `loud`; true while
    // there is one that can. An utterance it was speaking ends.
    bool keepUsableEngine(bool loud = true) {
        if (!speech_) return false;
        const QString reason = unusableReason();
        if (reason.isEmpty()) return true;
        if (loud) log::line(QStringLiteral("Speech engine %1 set aside: %2").arg(engine_, reason));
        setAside(reason, true);
        return false;
    }

    void setAside(const QString& reason, bool tell) {
        lastReason_ = reason;
        // Not stopped: that would talk to the server that is gone. Closing its connection is safe.
        speech_->disconnect();
        speech_.reset();
        server_.reset();
        if (tell) announce();
        if (const quint64 token = std::exchange(speaking_, 0)) ended(token, QString());
    }

    QList<SpeechVoice> listVoices() {
        QList<SpeechVoice> voices;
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
                voices.append(entry);
            }
        }
        speech_->setLocale(original);
        SpeechVoice::markVariants(voices);
        return voices;
    }

    QString engine_;
    QtSpeechSynthesizer* const owner_;
    // Answers reach the owner on the main thread only while it lives.
    const HandOver handOver_;
    // The last utterance the main thread stopped, read here before one is spoken.
    const std::shared_ptr<const std::atomic<quint64>> withdrawn_;
    std::unique_ptr<QTextToSpeech> speech_;
    QString serverSocket_;
    std::optional<SpeechServer::Identity> server_;
    QHash<QString, QVoice> qtVoices_;
    QHash<QString, QLocale> voiceLocales_;
    QString lastReason_;
    // Checks the server while an utterance is spoken.
    QTimer* watch_ = nullptr;
    static constexpr int serverWatchMilliseconds = 500;
    // The utterance spoken now, and the last one spoken again after its server ended.
    Request current_;
    quint64 retried_ = 0;
    // The utterance the engine speaks now (0: none); set inside say(), where an engine that fails at
    // once reports it as the start's failure, not as an end.
    quint64 speaking_ = 0;
    bool starting_ = false;
    quint64 stoppedThrough_ = 0;

    std::mutex inboxMutex_;
    std::deque<std::function<void(Engine&)>> inbox_;
    bool closeWasSpeaking_ = false;
    // The engine is closed: nothing more runs, and the main thread may destroy this.
    bool closed_ = false;
    std::condition_variable closedChanged_;
};

QtSpeechSynthesizer::QtSpeechSynthesizer(const QString& engine)
    : engine_(engine), receiver_(new QObject), life_(std::make_shared<int>(0)) {
    bound_ = new QTimer(receiver_);
    bound_->setSingleShot(true);
    bound_->setInterval(answerBoundMilliseconds);
    QObject::connect(bound_, &QTimer::timeout, receiver_, [this] { fail(QStringLiteral("the speech engine did not answer in time")); });
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("Speech engine"));
    worker_ = new Engine(engine_, this, HandOver::to(std::weak_ptr<const void>(life_)), withdrawn_);
    worker_->moveToThread(thread_);
    thread_->start();
    worker_->send([](Engine& engine) { engine.start(); });
}

QtSpeechSynthesizer::~QtSpeechSynthesizer() {
    // Answers still on their way find it gone.
    life_.reset();
    // An engine stuck waiting for its server is left behind rather than hanging the exit.
    if (!worker_->close(speaking_, std::chrono::milliseconds(5000)) || !thread_->wait(5000)) {
        log::line(QStringLiteral("Speech engine %1 did not close in time").arg(engine_));
        return;
    }
    delete worker_;
    delete thread_;
    delete receiver_;
}

bool QtSpeechSynthesizer::isAvailable() const {
    return ready_ && usable_ && (!server_ || SpeechServer::listening(serverSocket_) == server_);
}

void QtSpeechSynthesizer::whenReady(std::function<void()> ready) {
    if (ready_) ready();
    else whenReady_.push_back(std::move(ready));
}

std::optional<SpeechVoice> QtSpeechSynthesizer::defaultVoice(const QString& language) {
    if (voices_.isEmpty()) return std::nullopt;
    return SpeechVoice::defaultFor(voices_, engineDefault_, language.isEmpty() ? QLocale() : QLocale(language));
}

void QtSpeechSynthesizer::opened(const Opened& result) {
    engine_ = result.engine;
    voices_ = result.voices;
    engineDefault_ = result.engineDefault;
    serverSocket_ = result.serverSocket;
    engineChanged(result.usable, result.server, result.reason);
    ready_ = true;
    if (speaking_ && waiting_) {
        if (engine_.isEmpty()) ended(token_, result.reason);
        else send();
    }
    for (auto& ready : std::exchange(whenReady_, {})) ready();
}

void QtSpeechSynthesizer::engineChanged(bool usable, std::optional<SpeechServer::Identity> server, const QString& reason) {
    usable_ = usable;
    server_ = server;
    // An utterance that found the engine gone goes on with the one opened again for it: the loss is
    // no failure of its own. One that cannot be spoken ends with its reason.
    if (usable && speaking_) error_.clear();
    else if (!usable && !reason.isEmpty()) error_ = reason;
}

bool QtSpeechSynthesizer::speak(const SpeechUtterance& utterance) {
    if (ready_ && engine_.isEmpty()) return false;
    stop();
    error_.clear();
    utterance_ = utterance;
    token_ += 1;
    speaking_ = true;
    begun_ = false;
    waiting_ = true;
    bound_->start();
    if (ready_) send();
    return true;
}

void QtSpeechSynthesizer::send() {
    // The voice asked for by its identifier, else by its name (older identifiers end in it), else
    // the desktop's: an utterance asked for before the voices were listed names the voice it wants.
    std::optional<SpeechVoice> voice;
    if (const auto& wanted = utterance_.voice) {
        for (const SpeechVoice& each : voices_)
            if (each.identifier == wanted->identifier) voice = each;
        const QString name = wanted->name.isEmpty() ? wanted->identifier.section(QLatin1Char('.'), -1) : wanted->name;
        for (const SpeechVoice& each : voices_)
            if (!voice && !name.isEmpty() && each.name.compare(name, Qt::CaseInsensitive) == 0) voice = each;
    }
    if (!voice) voice = defaultVoice({});
    Request request;
    request.token = token_;
    request.text = utterance_.text;
    request.voiceIdentifier = voice ? voice->identifier : QString();
    request.rate = utterance_.rate;
    // The multiplier 0.5 ... 2.0 is one octave down or up: -1 ... 1 here.
    request.pitch = std::clamp(std::log2(std::clamp(utterance_.pitchMultiplier, 0.5, 2.0)), -1.0, 1.0);
    request.volume = utterance_.volume;
    worker_->send([request](Engine& engine) { engine.say(request); });
    // Sent: from now on a stop must reach the engine.
    waiting_ = false;
}

void QtSpeechSynthesizer::started(quint64 token) {
    if (token != token_ || !speaking_) return;
    bound_->stop();
    begun_ = true;
}

void QtSpeechSynthesizer::restarting(quint64 token) {
    if (token != token_ || !speaking_) return;
    // Waiting for a server again: not begun, so a break that ends meanwhile lets go of it and says so.
    begun_ = false;
    bound_->start();
}

void QtSpeechSynthesizer::ended(quint64 token, const QString& failure) {
    if (token != token_ || !speaking_) return;
    speaking_ = false;
    begun_ = false;
    bound_->stop();
    if (!failure.isEmpty()) error_ = failure;
    if (onFinished) onFinished();
}

void QtSpeechSynthesizer::fail(const QString& reason) {
    if (!speaking_) return;
    log::line(QStringLiteral("Speech engine %1: %2").arg(engine_, reason));
    const bool sent = !waiting_;
    speaking_ = false;
    begun_ = false;
    waiting_ = false;
    withdrawn_->store(token_);
    if (sent) worker_->send([token = token_](Engine& engine) { engine.stop(token); });
    error_ = reason;
    if (onFinished) onFinished();
}

void QtSpeechSynthesizer::stop() {
    if (!speaking_) return;
    speaking_ = false;
    begun_ = false;
    bound_->stop();
    withdrawn_->store(token_);
    // One still waiting for the engine to open is simply never sent.
    if (!std::exchange(waiting_, false))
        worker_->send([token = token_](Engine& engine) { engine.stop(token); });
}

std::shared_ptr<SpeechSynthesizer> SpeechSynthesizer::system() {
    static const auto synthesizer = std::make_shared<QtSpeechSynthesizer>();
    return synthesizer;
}

}  // namespace lumivex
