#include "platform/media/QtSoundPlayer.h"

#include "platform/Log.h"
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
            finish();
        });
    }
    ~QtSound() override { player_.disconnect(); }

    double volume() const override { return output_.volume(); }
    void setVolume(double volume) override { output_.setVolume(static_cast<float>(std::clamp(volume, 0.0, 1.0))); }
    bool isPlaying() const override { return playing_; }
    bool play() override {
        if (!QtSoundPlayer::hasAudioOutput()) return false;
        if (player_.error() != QMediaPlayer::NoError) return false;
        playing_ = true;
        player_.play();
        return playing_;
    }
    void stop() override {
        playing_ = false;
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
};

}  // namespace

bool QtSoundPlayer::hasAudioOutput() {
    return !QMediaDevices::audioOutputs().isEmpty() && PulseOutputVolume::serverReachable();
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
