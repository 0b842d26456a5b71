#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace lumivex {

// The volume and mute settings of one output device at one moment. Element 0 is the device's main
// element; 1 ... n are its channels. Volumes are 0.0 to 1.0.
struct OutputVolumeSnapshot {
    quint32 device = 0;
    // The device's persistent name.
    QString uid;
    std::map<quint32, float> volumes;
    std::map<quint32, bool> mutes;

    bool operator==(const OutputVolumeSnapshot&) const = default;
};

// The default audio output's volume and mute.
class OutputVolume {
public:
    virtual ~OutputVolume() = default;

    // None when there is no default output or its volume cannot be read.
    virtual std::optional<OutputVolumeSnapshot> currentSnapshot() = 0;
    // Writes the snapshot back: only to the same device (number and uid) that is the default now;
    // mutes on first, then volumes, then mutes off. False when nothing or not all could be written.
    virtual bool apply(const OutputVolumeSnapshot& snapshot) = 0;

    // PulseAudio's default sink, through libpulse.
    static std::shared_ptr<OutputVolume> system();
};

}  // namespace lumivex
