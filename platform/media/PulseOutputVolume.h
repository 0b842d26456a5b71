#pragma once

#include "platform/media/OutputVolume.h"

namespace lumivex {

// The default sink of the PulseAudio server, read and written through libpulse with a short-lived
// connection per call. The sink's channels are elements 1 ... n; its one mute flag is element 0.
// Volumes above 100 % read as 1.0. Never starts a server.
class PulseOutputVolume final : public OutputVolume {
public:
    std::optional<OutputVolumeSnapshot> currentSnapshot() override;
    bool apply(const OutputVolumeSnapshot& snapshot) override;

    // Whether a sound server answers now. Qt's list of audio outputs is read once and stays after
    // the server has gone.
    static bool serverReachable();
};

}  // namespace lumivex
