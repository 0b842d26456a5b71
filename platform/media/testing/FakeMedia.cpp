/*
 * In-memory doubles for sound, speech and output volume: a test sets public fields to choose the
 * outcome, then reads back what was recorded. Refused calls return null or false and add nothing
 * to the record lists.
 */
#include "platform/media/testing/FakeMedia.h"

#include <algorithm>

namespace lumivex::testkit {

std::shared_ptr<Sound> FakeSoundPlayer::soundWithContentsOfFile(const QString& path, double volume, bool loops) {
    if (!existingFiles.contains(path)) return nullptr;
    auto sound = std::make_shared<FakeSound>(path, volume, loops);
    // Copied once, so changing the player's flags later leaves sounds already made as they were.
    sound->refusesToPlay = soundsRefuseToPlay;
    sound->waitsToBegin = soundsWaitToBegin;
    made.push_back(sound);
    return sound;
}

std::shared_ptr<Sound> FakeSoundPlayer::soundNamed(const QString& name) {
    if (!themeSounds.contains(name)) return nullptr;
    auto sound = std::make_shared<FakeSound>(name);
    sound->refusesToPlay = soundsRefuseToPlay;
    sound->waitsToBegin = soundsWaitToBegin;
    made.push_back(sound);
    return sound;
}

std::optional<SpeechVoice> FakeSpeechSynthesizer::defaultVoice(const QString& language) {
    return SpeechVoice::defaultFor(voices(), defaultIdentifier, language.isEmpty() ? QLocale() : QLocale(language));
}

bool FakeSpeechSynthesizer::speak(const SpeechUtterance& utterance) {
    if (!canSpeak) return false;
    failedLater_ = false;
    spoken.push_back(utterance);
    speaking_ = true;
    // Otherwise the utterance counts as speaking but not begun, until becomeReady() or begin().
    begun_ = ready && beginsAtOnce;
    return true;
}

bool FakeOutputVolume::apply(const OutputVolumeSnapshot& snapshot) {
    lastWrites.clear();
    if (!current || current->device != snapshot.device || current->uid != snapshot.uid) return false;
    // With failAfter at 1, this apply succeeds and leaves 0, so the next is refused. A device
    // mismatch returns earlier and uses up nothing.
    if (failAfter == 0) return false;
    if (failAfter > 0) --failAfter;
    // Mutes precede volumes and unmutes follow them, so no element is unmuted at its old level.
    for (const auto& [element, muted] : snapshot.mutes)
        if (muted) lastWrites << QStringLiteral("mute %1").arg(element);
    for (const auto& [element, value] : snapshot.volumes) lastWrites << QStringLiteral("volume %1").arg(element);
    for (const auto& [element, muted] : snapshot.mutes)
        if (!muted) lastWrites << QStringLiteral("unmute %1").arg(element);
    // Elements the snapshot omits keep their values. A volume of 1.5 is stored as 1.0, while
    // applied keeps 1.5.
    OutputVolumeSnapshot written = *current;
    for (const auto& [element, value] : snapshot.volumes) written.volumes[element] = std::clamp(value, 0.0f, 1.0f);
    for (const auto& [element, muted] : snapshot.mutes) written.mutes[element] = muted;
    current = written;
    applied.push_back(snapshot);
    return true;
}

}  // namespace lumivex::testkit
