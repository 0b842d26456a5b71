#include "platform/media/QtSoundPlayer.h"

#include "platform/Log.h"
#include "platform/media/PulseOutputVolume.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <map>

namespace lumivex {

namespace {

class QtSound final : public Sound {
public:
    QtSound(QByteArray contents, const QUrl& hint, double volume, bool loops) : contents_(std::move(contents)) {
        buffer_.setData(contents_);
        buffer_.open(QIODevice::ReadOnly);
        output_.setVolume(static_cast<float>(volume));
        player_.setAudioOutput(&output_);
        player_.setLoops(loops ? QMediaPlayer::Infinite : 1);
        // The file's name lets the back end pick its decoder; the bytes come from memory.
        player_.setSourceDevice(&buffer_, hint);
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) finish();
        });
        QObject::connect(&player_, &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error, const QString& text) {
            // The back end may report one failure several times.
            if (playing_) log::line(QStringLiteral("Unable to play sound: %1").arg(text));
            // Before it was started, while the sound server is asked: it never played.
            if (playing_ && checking_) failure_ = text.isEmpty() ? QStringLiteral("the player failed") : text;
            finish();
        });
    }
    ~QtSound() override { player_.disconnect(); }

    double volume() const override { return output_.volume(); }
    void setVolume(double volume) override { output_.setVolume(static_cast<float>(std::clamp(volume, 0.0, 1.0))); }
    bool isPlaying() const override { return playing_; }
    QString failure() const override { return failure_; }
    bool play() override {
        if (player_.error() != QMediaPlayer::NoError) return false;
        if (QMediaDevices::audioOutputs().isEmpty()) return false;
        playing_ = true;
        failure_.clear();
        // Started once the sound server is known to answer, which may take it seconds.
        checking_ = true;
        QtSoundPlayer::whenAudioOutputChecked(alive_, [this, ticket = ++plays_](bool reachable) {
            if (ticket != plays_) return;
            checking_ = false;
            if (!playing_) return;
            if (!reachable) {
                failure_ = QStringLiteral("there is no audio output");
                return finish();
            }
            player_.play();
        });
        return true;
    }
    void stop() override {
        playing_ = false;
        checking_ = false;
        ++plays_;
        player_.stop();
    }

private:
    void finish() {
        if (!playing_) return;
        playing_ = false;
        if (onFinished) onFinished();
    }

    QByteArray contents_;
    QBuffer buffer_;
    QAudioOutput output_;
    QMediaPlayer player_;
    bool playing_ = false;
    // Each play() waits for its own check; one overtaken by a stop or a later play is dropped.
    quint64 plays_ = 0;
    bool checking_ = false;
    QString failure_;
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

}  // namespace

bool QtSoundPlayer::hasAudioOutput() {
    return !QMediaDevices::audioOutputs().isEmpty() && PulseOutputVolume::serverReachable();
}

void QtSoundPlayer::whenAudioOutputChecked(const std::weak_ptr<void>& context, std::function<void(bool)> checked) {
    // The worker carries no callback and no guard: only the number of its entry in a table that the
    // main thread alone touches, and the answer.
    struct Waiting {
        std::weak_ptr<void> context;
        std::function<void(bool)> checked;
    };
    static std::map<quint64, Waiting> waiting;
    static quint64 lastTicket = 0;
    const quint64 ticket = ++lastTicket;
    waiting.emplace(ticket, Waiting{context, std::move(checked)});
    QThreadPool::globalInstance()->start([ticket] {
        const bool reachable = PulseOutputVolume::serverReachable();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [ticket, reachable] {
            const auto entry = waiting.find(ticket);
            if (entry == waiting.end()) return;
            const Waiting receiver = std::move(entry->second);
            waiting.erase(entry);
            if (!receiver.context.expired()) receiver.checked(reachable);
        }, Qt::QueuedConnection);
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
