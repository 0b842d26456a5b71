#pragma once

#include "platform/media/OutputVolume.h"
#include "platform/media/SoundPlayer.h"
#include "platform/media/SpeechSynthesizer.h"
#include "platform/media/UserNotifications.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumivex::testkit {

// A sound that plays until the test finishes or stops it. One that waits to begin (as a first
// sound does while the media back end loads) begins when the test says so.
class FakeSound final : public Sound {
public:
    explicit FakeSound(QString name, double volume = 1.0, bool loops = false)
        : name(std::move(name)), loops(loops), volume_(volume) {}

    double volume() const override { return volume_; }
    void setVolume(double volume) override {
        volume_ = volume;
        volumeChanges.push_back(volume);
    }
    bool isPlaying() const override { return playing_; }
    bool hasBegun() const override { return playing_ && begun_; }
    bool play() override {
        if (refusesToPlay) return false;
        playing_ = true;
        begun_ = !waitsToBegin;
        ++plays;
        return true;
    }
    void stop() override { playing_ = begun_ = false; }
    // A sound that waited begins now.
    void begin() {
        if (!playing_ || begun_) return;
        begun_ = true;
        if (onBegan) onBegan();
    }
    // The sound reaches its end by itself.
    void finishPlaying() {
        playing_ = begun_ = false;
        if (onFinished) onFinished();
    }

    QString name;
    bool loops = false;
    bool refusesToPlay = false;
    bool waitsToBegin = false;
    int plays = 0;
    std::vector<double> volumeChanges;

private:
    double volume_;
    bool playing_ = false;
    bool begun_ = false;
};

class FakeSoundPlayer final : public SoundPlayer {
public:
    std::shared_ptr<Sound> soundWithContentsOfFile(const QString& path, double volume, bool loops) override;
    std::shared_ptr<Sound> soundNamed(const QString& name) override;
    void beep() override { ++beeps; }

    // Paths that read as sound files; anything else is missing.
    QStringList existingFiles;
    // Theme sound names that exist.
    QStringList themeSounds;
    // The sounds made refuse to play, as without a sound server.
    bool soundsRefuseToPlay = false;
    // The sounds made wait to begin until the test calls begin() on them.
    bool soundsWaitToBegin = false;
    int beeps = 0;
    std::vector<std::shared_ptr<FakeSound>> made;
    std::shared_ptr<FakeSound> last() const { return made.empty() ? nullptr : made.back(); }
};

class FakeSpeechSynthesizer final : public SpeechSynthesizer {
public:
    // The installed voices with their variants marked, as the real engine gives them.
    QList<SpeechVoice> voices() override {
        if (!ready) return {};
        QList<SpeechVoice> list = installed;
        SpeechVoice::markVariants(list);
        return list;
    }
    // The one rule over the installed voices, with defaultIdentifier as the engine's own default.
    std::optional<SpeechVoice> defaultVoice(const QString& language) override;
    bool speak(const SpeechUtterance& utterance) override;
    QString errorString() const override { return canSpeak && !failedLater_ ? QString() : failure; }
    void stop() override { speaking_ = begun_ = false; }
    bool isSpeaking() const override { return speaking_; }
    // Utterances taken while the engine is not ready begin once it is; with beginsAtOnce false
    // (an engine being opened again) only when the test calls begin().
    bool hasBegun() const override { return speaking_ && begun_; }
    void begin() {
        if (speaking_) begun_ = true;
    }
    bool beginsAtOnce = true;
    void finishSpeaking() {
        speaking_ = begun_ = false;
        if (onFinished) onFinished();
    }
    // The utterance taken fails now, as when the engine's thread found the server gone.
    void failSpeaking() {
        speaking_ = begun_ = false;
        failedLater_ = true;
        if (onFinished) onFinished();
    }

    // An engine still opening: no voices until becomeReady().
    bool isReady() const override { return ready; }
    void whenReady(std::function<void()> call) override {
        if (ready) call();
        else waiting.push_back(std::move(call));
    }
    void becomeReady() {
        ready = true;
        if (speaking_ && beginsAtOnce) begun_ = true;
        for (auto& call : std::exchange(waiting, {})) call();
    }
    bool ready = true;
    std::vector<std::function<void()>> waiting;

    // As the real engine lists them: every voice of every language, each with its engine's tag.
    QList<SpeechVoice> installed;
    QString defaultIdentifier;
    std::vector<SpeechUtterance> spoken;
    bool canSpeak = true;
    // Why it cannot speak while canSpeak is false.
    QString failure = QStringLiteral("the speech server has gone");

private:
    bool speaking_ = false;
    bool begun_ = false;
    bool failedLater_ = false;
};

class FakeOutputVolume final : public OutputVolume {
public:
    std::optional<OutputVolumeSnapshot> currentSnapshot() override { return current; }
    bool apply(const OutputVolumeSnapshot& snapshot) override;

    std::optional<OutputVolumeSnapshot> current;
    std::vector<OutputVolumeSnapshot> applied;
    // Number of applies still allowed to succeed; negative: all succeed.
    int failAfter = -1;
    // The order of writes of the last apply: "mute 0", "volume 1", "unmute 0".
    QStringList lastWrites;
};

class FakeUserNotifications final : public UserNotifications {
public:
    void add(const UserNotificationRequest& request, Completion completion) override {
        requests.push_back(request);
        pending.push_back(std::move(completion));
        pendingIdentifiers.push_back(request.identifier);
    }
    bool withdraw(const QString& identifier) override {
        for (size_t i = 0; i < pendingIdentifiers.size(); ++i) {
            if (pendingIdentifiers[i] != identifier) continue;
            pending.erase(pending.begin() + qsizetype(i));
            pendingIdentifiers.erase(pendingIdentifiers.begin() + qsizetype(i));
            withdrawn.push_back(identifier);
            return true;
        }
        return false;
    }
    // Answers the oldest request that waits.
    void answer(std::optional<QString> error = std::nullopt) {
        auto completion = std::move(pending.front());
        pending.erase(pending.begin());
        pendingIdentifiers.erase(pendingIdentifiers.begin());
        completion(std::move(error));
    }

    std::vector<UserNotificationRequest> requests;
    std::vector<Completion> pending;
    std::vector<QString> pendingIdentifiers;
    // Those let go of before they were answered.
    std::vector<QString> withdrawn;
};

}  // namespace lumivex::testkit
