#include "platform/media/QtSoundPlayer.h"

#include "platform/HandOver.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"
#include "platform/media/PulseOutputVolume.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <mutex>

namespace lumivex {

namespace {

// Qt loads its media back end with the first audio output made in the process: GStreamer starts and,
// on a new home, scans its plug-ins in a helper program, the better part of a second in all. Done on a
// worker, once; a caller that comes while it runs waits for it. Qt builds the back end unguarded, so
// the main thread makes no media object before this has returned.
void loadMediaBackEnd() {
    static std::once_flag loaded;
    std::call_once(loaded, [] { QAudioOutput output; });
}

class QtSound final : public Sound {
public:
    QtSound(QByteArray contents, const QUrl& hint, double volume, bool loops)
        : contents_(std::move(contents)), hint_(hint), volume_(static_cast<float>(volume)), loops_(loops) {
        buffer_.setData(contents_);
        buffer_.open(QIODevice::ReadOnly);
    }
    ~QtSound() override {
        if (player_) player_->disconnect();
    }

    double volume() const override { return volume_; }
    void setVolume(double volume) override {
        volume_ = static_cast<float>(std::clamp(volume, 0.0, 1.0));
        if (output_) output_->setVolume(volume_);
    }
    bool isPlaying() const override { return playing_; }
    bool hasBegun() const override { return playing_ && begun_; }
    QString failure() const override { return failure_; }
    bool play() override {
        if (player_ && player_->error() != QMediaPlayer::NoError) return false;
        if (QMediaDevices::audioOutputs().isEmpty()) return false;
        playing_ = true;
        begun_ = false;
        failure_.clear();
        // Started once the sound server is known to answer and the media back end is loaded, which may
        // take seconds; the player is made then, on the first play.
        checking_ = true;
        QtSoundPlayer::whenAudioOutputChecked(alive_, [this, ticket = ++plays_](bool reachable) {
            if (ticket != plays_) return;
            checking_ = false;
            if (!playing_) return;
            if (!reachable) {
                failure_ = QStringLiteral("there is no audio output");
                return finish();
            }
            if (!player_) makePlayer();
            if (player_->error() != QMediaPlayer::NoError) {
                failure_ = describe(player_->errorString());
                return finish();
            }
            player_->play();
        });
        return true;
    }
    void stop() override {
        playing_ = false;
        begun_ = false;
        checking_ = false;
        ++plays_;
        if (player_) player_->stop();
    }

private:
    static QString describe(const QString& text) { return text.isEmpty() ? QStringLiteral("the player failed") : text; }

    void makePlayer() {
        output_ = std::make_unique<QAudioOutput>();
        player_ = std::make_unique<QMediaPlayer>();
        output_->setVolume(volume_);
        player_->setAudioOutput(output_.get());
        // A repeating sound is played again from a stream loaded anew at each end, never by the player's
        // own loops: those, and a play() after the end, seek the played stream back to its start, and on
        // GStreamer that seek in a short Ogg file (the desktop's "bell") lands at its end, where the
        // player then waits for ever, silent, still playing, with no end ever told.
        player_->setLoops(1);
        // Heard once the player's clock moves: the first player of the process takes a while from
        // play() to its first sample.
        QObject::connect(player_.get(), &QMediaPlayer::positionChanged, [this](qint64 position) {
            if (position <= 0 || !playing_ || begun_ || checking_) return;
            begun_ = true;
            if (onBegan) onBegan();
        });
        QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            // A file the back end cannot decode (cut short, not a sound) played nothing: a failure, not an end.
            if (status == QMediaPlayer::InvalidMedia && playing_ && failure_.isEmpty())
                failure_ = describe(player_->errorString());
            if (status == QMediaPlayer::EndOfMedia && loops_ && playing_) return playAgain();
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) finish();
        });
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error, const QString& text) {
            // The back end may report one failure several times.
            if (playing_) log::line(QStringLiteral("Unable to play sound: %1").arg(text));
            // Before it was started, while the sound server is asked: it never played.
            if (playing_ && failure_.isEmpty()) failure_ = describe(text);
            finish();
        });
        load();
    }

    // The file's name lets the back end pick its decoder; the bytes come from memory, from their start.
    void load() {
        buffer_.seek(0);
        player_->setSourceDevice(&buffer_, hint_);
    }

    // The next round of a repeating sound, from the event loop: the player is still telling of its end.
    void playAgain() {
        QTimer::singleShot(0, player_.get(), [this, ticket = plays_] {
            if (ticket != plays_ || !playing_) return;
            // The same device again would be taken as no change.
            player_->setSourceDevice(nullptr);
            load();
            player_->play();
        });
    }

    void finish() {
        if (!playing_) return;
        playing_ = false;
        begun_ = false;
        if (onFinished) onFinished();
    }

    QByteArray contents_;
    QBuffer buffer_;
    QUrl hint_;
    float volume_;
    bool loops_;
    // Made on the first play, once the media back end is loaded off the main thread.
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
    bool playing_ = false;
    // The player has begun to play it out.
    bool begun_ = false;
    // Each play() waits for its own check; one overtaken by a stop or a later play is dropped.
    quint64 plays_ = 0;
    bool checking_ = false;
    QString failure_;
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

}  // namespace

void QtSoundPlayer::whenAudioOutputChecked(const std::weak_ptr<void>& context, std::function<void(bool)> checked) {
    WorkerPool::run([handOver = HandOver::to(std::weak_ptr<const void>(context)), checked = std::move(checked)]() mutable {
        const bool reachable = PulseOutputVolume::serverReachable();
        // Only a sound that will play loads the back end: a program that plays none never does.
        if (reachable) loadMediaBackEnd();
        handOver.post([checked = std::move(checked), reachable] { checked(reachable); });
    });
}

std::shared_ptr<Sound> QtSoundPlayer::soundWithContentsOfFile(const QString& path, double volume, bool loops) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    QByteArray contents = file.readAll();
    if (contents.isEmpty()) return nullptr;
    return std::make_shared<QtSound>(std::move(contents), QUrl::fromLocalFile(path), std::clamp(volume, 0.0, 1.0),
                                     loops);
}

QString QtSoundPlayer::themeSoundPath(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) return {};
    for (const char* extension : {".oga", ".ogg", ".wav"}) {
        const QString found = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation,
            QStringLiteral("sounds/freedesktop/stereo/") + name + QLatin1String(extension));
        if (!found.isEmpty()) return found;
    }
    return {};
}

std::shared_ptr<Sound> QtSoundPlayer::soundNamed(const QString& name) {
    const QString path = themeSoundPath(name);
    if (path.isEmpty()) return nullptr;
    return soundWithContentsOfFile(path, 1.0, false);
}

void QtSoundPlayer::beep() {
    // Kept alive until it ends, as nobody else holds it.
    auto sound = soundNamed(QStringLiteral("bell"));
    if (!sound) return;
    auto keeper = std::make_shared<std::shared_ptr<Sound>>(sound);
    // Dropped from the event loop, never inside the sound's own callback.
    sound->onFinished = [keeper] { QTimer::singleShot(0, [keeper] { keeper->reset(); }); };
    if (!sound->play()) sound->onFinished = nullptr;
}

std::shared_ptr<SoundPlayer> SoundPlayer::system() {
    static const auto player = std::make_shared<QtSoundPlayer>();
    return player;
}

}  // namespace lumivex
