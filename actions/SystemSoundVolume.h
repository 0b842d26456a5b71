#pragma once

#include "platform/media/OutputVolume.h"

namespace lumivex {

// Arithmetic on output-volume snapshots.
namespace SystemSoundVolume {

using Snapshot = OutputVolumeSnapshot;

// An element's volume as heard: 0 while the device's main element or the element itself is muted.
float effectiveVolume(const Snapshot& snapshot, quint32 element);
// The loudest element as heard; 0 without elements.
float mainVolume(const Snapshot& snapshot);
// Every element moved to the target while keeping the balance between channels; muted exactly
// when the target is 0.
Snapshot scaled(const Snapshot& snapshot, float target);
// The way from start to target at progress 0 ... 1, unmuted until the end, where it is the target.
Snapshot interpolated(const Snapshot& start, const Snapshot& target, double progress);

}  // namespace SystemSoundVolume

}  // namespace lumivex
