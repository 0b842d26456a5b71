#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lumivex {

// One loaded sound. Main thread only.
class Sound {
public:
    virtual ~Sound() = default;

    virtual double volume() const = 0;
    virtual void setVolume(double volume) = 0;
    // True from a play() that answered true until the sound ends or is stopped, also while it waits
    // to begin.
    virtual bool isPlaying() const = 0;
    // Whether the playing sound is being played out. A play() may first wait for the sound server
    // and the media back end (seconds, on a first sound or a busy machine).
    virtual bool hasBegun() const { return isPlaying(); }
    // Starts playing; false when it cannot start (no audio output, the player refused).
    virtual bool play() = 0;
    // Ends playing at once. onFinished is not called for a stop.
    virtual void stop() = 0;

    // Why the last play() ended without playing (the audio output was found gone after play()
    // answered); empty when it played, was stopped or is playing.
    virtual QString failure() const { return {}; }

    // Called once when the sound ends by itself or fails while playing.
    std::function<void()> onFinished;
    // Called when a play() that had to wait has begun (hasBegun() turned true), never from inside play().
    std::function<void()> onBegan;
};

// Sounds from files and from the desktop's sound theme.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // A sound made from the file's contents; null when the file cannot be read.
    virtual std::shared_ptr<Sound> soundWithContentsOfFile(const QString& path, double volume, bool loops) = 0;
    // A sound of the freedesktop sound theme by its name ("bell", "message-new-instant"); null when
    // the theme has no such sound.
    virtual std::shared_ptr<Sound> soundNamed(const QString& name) = 0;
    // The short alert sound; silent when the desktop has none.
    virtual void beep() = 0;

    // QtMultimedia on the default audio output.
    static std::shared_ptr<SoundPlayer> system();
};

}  // namespace lumivex
