#pragma once

#include "platform/media/SoundPlayer.h"

#include <functional>
#include <memory>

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
    // Asks whether the sound server can be reached on a worker thread, and answers on the main thread
    // unless `context` is gone by then. When it can, the worker has first loaded Qt's media back end
    // (once per process), so media objects made after the answer do not hold up the main thread.
    static void whenAudioOutputChecked(const std::weak_ptr<void>& context, std::function<void(bool)> checked);
};

}  // namespace lumivex
