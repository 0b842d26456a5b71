/*
 * Works out how loud an output is heard and derives new volume snapshots from given ones.
 * effectiveVolume folds the mute flags into the stored volumes, and mainVolume and interpolated
 * build on it, while scaled reads the stored volumes directly. Arguments are left untouched and no
 * device is reached from here.
 */
#include "actions/SystemSoundVolume.h"

#include <algorithm>

namespace lumivex::SystemSoundVolume {

namespace {
bool muted(const Snapshot& snapshot, quint32 element) {
    const auto it = snapshot.mutes.find(element);
    return it != snapshot.mutes.end() && it->second;
}
}  // namespace

// An element without a stored volume counts as silent. Element 0 carries the main mute, which
// silences the others too.
float effectiveVolume(const Snapshot& snapshot, quint32 element) {
    const auto it = snapshot.volumes.find(element);
    if (it == snapshot.volumes.end() || muted(snapshot, 0) || muted(snapshot, element)) return 0.0f;
    return it->second;
}

float mainVolume(const Snapshot& snapshot) {
    float loudest = 0.0f;
    for (const auto& [element, volume] : snapshot.volumes) loudest = std::max(loudest, effectiveVolume(snapshot, element));
    return loudest;
}

Snapshot scaled(const Snapshot& snapshot, float target) {
    Snapshot result = snapshot;
    float highest = 0.0f;
    for (const auto& [element, volume] : snapshot.volumes) highest = std::max(highest, volume);
    // The loudest element lands on the target and the others keep their ratio: 0.8 and 0.4 scaled
    // to 0.5 become 0.5 and 0.25. With every volume at 0 there is no ratio to keep and no valid
    // divisor, so each element takes the target itself.
    for (auto& [element, volume] : result.volumes)
        volume = highest > 0.0f ? std::min(volume * target / highest, 1.0f) : target;
    for (auto& [element, isMuted] : result.mutes) isMuted = target == 0.0f;
    return result;
}

Snapshot interpolated(const Snapshot& start, const Snapshot& target, double progress) {
    if (progress >= 1.0) return target;
    Snapshot result = start;
    for (auto& [element, volume] : result.volumes) {
        // Heard volumes are used, so a muted start rises from 0 and not from its stored volume.
        const float a = effectiveVolume(start, element);
        const float b = effectiveVolume(target, element);
        volume = static_cast<float>(a + progress * (b - a));
    }
    for (auto& [element, isMuted] : result.mutes) isMuted = false;
    return result;
}

}  // namespace lumivex::SystemSoundVolume
