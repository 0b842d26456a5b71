#pragma once

#include "platform/media/SoundPlayer.h"

namespace lumivex {

// Sounds through QMediaPlayer on the default audio output. Nothing is played while the desktop has
// no audio output: some media back ends crash or never finish without one.
class QtSoundPlayer final : public SoundPlayer {
public:
    std::shared_ptr<Sound> soundWithContentsOfFile(const QString& path, double volume, bool loops) override;
    std::shared_ptr<Sound> soundNamed(const QString& name) override;
    void beep() override;

    // The file of a theme sound, searched in the data folders of the freedesktop sound theme;
    // empty when there is none. A name that is not one plain file name finds nothing.
    static QString themeSoundPath(const QString& name);
    // Qt plays through PulseAudio (or a server that speaks its protocol): none while it cannot be reached.
    static bool hasAudioOutput();
};

}  // namespace lumivex
