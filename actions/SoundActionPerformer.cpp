/*
 * Plays one sound at a time and keeps a line of others behind it. A new sound replaces one already
 * heard, but queues behind one that has not begun or that has others waiting. The line moves on
 * when the current sound finishes, fades out, is dropped, or has been heard for the next one's
 * lead time. A playing sound ends through finishSound, which empties the shared state and posts
 * the stopped notices; a waiting one gets its notice where it is removed. Sounds and timers are
 * released through the main queue, since this code may be running inside their callbacks.
 */
#include "actions/SoundActionPerformer.h"

#include "model/break/BreakFadeAction.h"
#include "model/break/BreakSoundAction.h"
#include "platform/Log.h"

#include <QFileInfo>

#include <cmath>

namespace lumivex {

SoundActionPerformer::SoundActionPerformer(std::shared_ptr<SoundPlayer> player, std::shared_ptr<NotificationCenter> center,
                                           std::shared_ptr<TimerFactory> timers, std::shared_ptr<MainQueue> queue,
                                           std::shared_ptr<Clock> clock)
    : player_(std::move(player)), center_(std::move(center)), timers_(std::move(timers)), queue_(std::move(queue)),
      clock_(std::move(clock)) {}

SoundActionPerformer::~SoundActionPerformer() {
    if (sound_) {
        // Cleared before the stop, so the sound cannot call into a performer that is being
        // destroyed. No stopped notices are posted here.
        sound_->onFinished = nullptr;
        sound_->onBegan = nullptr;
        sound_->stop();
    }
}

void SoundActionPerformer::performAction(const std::shared_ptr<BreakAction>& action) {
    if (const auto sound = std::dynamic_pointer_cast<BreakSoundAction>(action)) playAction(*sound);
}

void SoundActionPerformer::playAction(const BreakSoundAction& action) {
    // One still waiting to begin, or with others behind it, keeps its turn; one that is heard makes
    // way for the new one.
    const bool wait = sound_ && sound_->isPlaying() && (!sound_->hasBegun() || !waiting_.empty());
    // Happens before the new file is looked at, so a heard sound goes quiet even if the new action
    // only beeps or its file cannot be loaded.
    if (!wait) stop();
    const qint64 source = action.source();
    const QString filename = action.filename().value_or(QString());
    if (source == 0 || source == 1 || filename.isEmpty()) {
        player_->beep();
        return;
    }
    const auto url = action.url();
    log::line(QStringLiteral("sound source: %1; filename: %2; url: %3")
                  .arg(source)
                  .arg(filename, url ? url->toString() : QStringLiteral("(null)")));
    std::shared_ptr<Sound> sound;
    const QString path = url && url->isLocalFile() ? url->toLocalFile() : QString();
    if (!path.isEmpty()) sound = player_->soundWithContentsOfFile(path, action.volume(), action.loops());
    if (!sound) {
        // Nothing else tells of it: the break goes on in silence. The action runs once a break.
        const ActionError error = unableToPlay();
        log::error(QStringLiteral("Play Sound \"%1\": %2 (%3); %4 error %5: %6")
                       .arg(filename,
                            !path.isEmpty() && QFileInfo::exists(path) ? QStringLiteral("the sound file cannot be read")
                                                                       : QStringLiteral("the sound file is missing"),
                            path.isEmpty() ? QStringLiteral("no path") : path, error.domain)
                       .arg(error.code)
                       .arg(error.description));
        return;
    }
    sound->setVolume(std::clamp(action.volume(), 0.0, 1.0));
    const double now = clock_->uptime();
    // Time since the last sound that could be loaded; beeps and missing files return earlier and
    // do not move lastAskedAt_.
    const double lead = now - std::exchange(lastAskedAt_, now);
    if (wait) {
        log::line(QStringLiteral("SoundActionPerformer: play sound after the one before it: %1: %2")
                      .arg(url->toString(), filename));
        waiting_.push_back(Waiting{std::move(sound), action.identifier(), filename, std::max(lead, 0.0)});
        // Announced while still waiting, which is why playNext later passes announced as true: the
        // notice must not go out twice.
        postActionNotice(*center_, startedNotification, action.identifier());
        return;
    }
    log::line(QStringLiteral("SoundActionPerformer: play sound: %1: %2").arg(url->toString(), filename));
    startSound(std::move(sound), action.identifier(), filename, false);
}

bool SoundActionPerformer::startSound(std::shared_ptr<Sound> sound, const QString& actionIdentifier,
                                      const QString& filename, bool announced) {
    // A plain pointer, because a shared one captured in the sound's own callback would keep the
    // sound alive for good. Comparing it with sound_ makes late calls from a replaced sound do
    // nothing.
    const Sound* raw = sound.get();
    sound->onFinished = [this, raw] {
        if (raw != sound_.get()) return;
        // Taken, then found without an audio output: told of as one that did not start.
        if (!raw->failure().isEmpty()) {
            logUnableToPlay(soundActionIdentifier_);
            failed_ = true;
        }
        finishSound(raw);
        playNext();
    };
    sound->onBegan = [this, raw] {
        if (raw == sound_.get()) scheduleNext();
    };
    // Assigned before play, so that a callback arriving during play already passes the comparison
    // with sound_.
    sound_ = std::move(sound);
    soundFilename_ = filename;
    initialVolume_ = sound_->volume();
    if (!sound_->play()) {
        logUnableToPlay(actionIdentifier);
        // Whoever heard of its start hears of its end, as a failure.
        if (announced) {
            // finishSound posts only for a non-empty identifier. Setting it here brings out the
            // failure notice; an unannounced sound leaves it empty and ends without one.
            soundActionIdentifier_ = actionIdentifier;
            failed_ = true;
        }
        stopCurrent();
        return false;
    }
    soundActionIdentifier_ = actionIdentifier;
    if (!announced) postActionNotice(*center_, startedNotification, actionIdentifier);
    if (sound_ && sound_->hasBegun()) scheduleNext();
    return true;
}

void SoundActionPerformer::scheduleNext() {
    if (waiting_.empty() || nextTimer_) return;
    // The lead counts from when the current sound begins, which keeps the spacing of the requests.
    // Asked for at 100 and 103, with the first heard only at 110, the second starts at 113 and
    // cuts the first off; if the first ends at 111, the second starts then.
    nextTimer_ = timers_->scheduledTimer(std::max(waiting_.front().lead, TimerFactory::minimumInterval), false,
                                         [this](Timer&) { playNext(); });
}

void SoundActionPerformer::cancelNextTimer() {
    if (!nextTimer_) return;
    nextTimer_->invalidate();
    // This may run inside the timer's own block.
    queue_->async([timer = std::shared_ptr<Timer>(std::move(nextTimer_))] {});
}

void SoundActionPerformer::playNext() {
    cancelNextTimer();
    while (!waiting_.empty()) {
        Waiting next = std::move(waiting_.front());
        // Taken off before the start, so that scheduleNext times the sound behind this one. If the
        // start is refused, the loop tries the next.
        waiting_.pop_front();
        stopCurrent();
        if (startSound(std::move(next.sound), next.actionIdentifier, next.filename, true)) return;
    }
}

bool SoundActionPerformer::dropIfNotBegun(const QString& actionIdentifier, const QString& breakName) {
    if (actionIdentifier.isEmpty()) return false;
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if (it->actionIdentifier != actionIdentifier) continue;
        log::line(QStringLiteral("Play Sound \"%1\" not played: its break %2 ended while it waited for the sound before it")
                      .arg(it->filename, breakName));
        // Worked out before the erase, which invalidates the iterator.
        const bool first = it == waiting_.begin();
        waiting_.erase(it);
        // The next one in line takes over its turn.
        if (first && nextTimer_) {
            cancelNextTimer();
            scheduleNext();
        }
        postActionNotice(*center_, stoppedNotification, actionIdentifier);
        return true;
    }
    // Only a sound the player has taken but not yet begun is dropped; one already heard plays on
    // after its break, and the answer is false.
    if (actionIdentifier != soundActionIdentifier_ || !sound_ || !sound_->isPlaying() || sound_->hasBegun()) return false;
    log::line(QStringLiteral("Play Sound \"%1\" not played: its break %2 ended before the audio output was ready")
                  .arg(soundFilename_, breakName));
    stopCurrent();
    playNext();
    return true;
}

void SoundActionPerformer::logUnableToPlay(const QString& actionIdentifier) {
    // A sound server that went away costs this sound alone: the next one asks again.
    log::error(QStringLiteral("Unable to play the sound of action %1: it did not start (no audio output, or the "
                              "player refused it)")
                   .arg(actionIdentifier));
}

void SoundActionPerformer::fadeAction(const BreakFadeAction& action) {
    if (!playing()) return;
    if (fadeTimer_) {
        fadeTimer_->invalidate();
        queue_->async([timer = std::shared_ptr<Timer>(std::move(fadeTimer_))] {});
        // The replaced fade has ended: whoever waits for it hears so before the new one begins.
        const QString replaced = std::exchange(fadeActionIdentifier_, QString());
        if (!replaced.isEmpty()) postActionNotice(*center_, stoppedNotification, replaced);
    }
    fadeActionIdentifier_ = action.identifier();
    log::line(QStringLiteral("starting fadeout sound: %1").arg(action.description()));
    const double duration = static_cast<double>(action.duration());
    postActionNotice(*center_, startedNotification, fadeActionIdentifier_);
    // Written as a negation so that NaN is caught as well.
    if (!(duration > 0) || !std::isfinite(duration)) {
        // Nothing to spread over time: silence at once.
        sound_->setVolume(0.0);
        stopCurrent();
        playNext();
        return;
    }
    // Four steps per unit of duration: a starting volume of 0.8 over 2 gives 0.1 a step. The base
    // is the starting volume, not the present one, so a fade that takes over at 0.4 needs only
    // about half the steps.
    fadeDecrement_ = initialVolume_ / (duration * 4.0);
    fadeTimer_ = timers_->scheduledTimer(fadeStepInterval, true, [this](Timer&) { fadeStep(); });
    // The first step comes at once. The timer must be stored by then, because a sound already at
    // volume 0 ends in this step and finishSound has to cancel it.
    fadeStep();
}

void SoundActionPerformer::fadeStep() {
    if (!sound_) return;
    const double volume = std::max(sound_->volume() - fadeDecrement_, 0.0);
    sound_->setVolume(volume);
    if (sound_->volume() <= 0.0) {
        // Faded out, as if it ended: one waiting behind it comes now.
        stopCurrent();
        playNext();
    }
}

void SoundActionPerformer::stop() {
    cancelNextTimer();
    // The line is emptied before any stopped notice goes out; the current sound's notice comes
    // first, then those of the waiting ones.
    const std::deque<Waiting> dropped = std::exchange(waiting_, {});
    stopCurrent();
    for (const Waiting& waiting : dropped) postActionNotice(*center_, stoppedNotification, waiting.actionIdentifier);
}

void SoundActionPerformer::stopCurrent() {
    if (!sound_) return;
    // Without its callbacks the sound cannot start the next one through onFinished; the caller
    // decides whether playNext follows.
    sound_->onFinished = nullptr;
    sound_->onBegan = nullptr;
    sound_->stop();
    finishSound(sound_.get());
}

void SoundActionPerformer::finishSound(const Sound* sound) {
    if (!sound || sound != sound_.get()) return;
    // Identifiers, timer and sound are all taken out before the notices, so a listener asking for
    // a new sound finds nothing playing. A second call for the same sound returns above.
    const QString soundIdentifier = std::exchange(soundActionIdentifier_, QString());
    const QString fadeIdentifier = std::exchange(fadeActionIdentifier_, QString());
    if (fadeTimer_) {
        fadeTimer_->invalidate();
        // This may run inside the timer's own block.
        queue_->async([timer = std::shared_ptr<Timer>(std::move(fadeTimer_))] {});
    }
    // Released from the queue: this may run inside the sound's own callback.
    queue_->async([old = std::move(sound_)] {});
    soundFilename_.clear();
    if (!soundIdentifier.isEmpty())
        postActionNotice(*center_, stoppedNotification, soundIdentifier, std::exchange(failed_, false));
    // Also cleared when no notice used it, so it cannot mark the next sound as failed.
    failed_ = false;
    if (!fadeIdentifier.isEmpty()) postActionNotice(*center_, stoppedNotification, fadeIdentifier);
}

void FadeActionPerformer::performAction(const std::shared_ptr<BreakAction>& action) {
    // Goes to the performer that holds the sound, since the fade changes that sound's volume and
    // ends with it.
    if (const auto fade = std::dynamic_pointer_cast<BreakFadeAction>(action)) performer_->fadeAction(*fade);
}

}  // namespace lumivex
