#pragma once

#include "actions/ActionPerformer.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/TimerFactory.h"
#include "platform/media/SoundPlayer.h"

#include <deque>
#include <memory>

namespace lumivex {

class BreakFadeAction;
class BreakSoundAction;

// Plays the sound of a "Play Sound" action and fades it out for a "Fadeout Sound" action: one
// object for both, so a fade always acts on the sound the last sound action started.
// States: idle (no sound), playing, fading (a fade timer runs). Main thread only.
// A sound may take seconds to begin (the first one loads the media back end). Sounds asked for
// meanwhile wait their turn instead of cutting it off unheard: each follows the one before it once
// that has played as long as it had before the next was asked for, or has ended.
class SoundActionPerformer final : public ActionPerformer {
public:
    // Seconds between two fade steps.
    static constexpr double fadeStepInterval = 0.25;
    // The failure of a sound action that did not start.
    static ActionError unableToPlay() {
        return ActionError::action(5, QStringLiteral("Unable to play this sound. Check its file in Actions."));
    }

    SoundActionPerformer(std::shared_ptr<SoundPlayer> player, std::shared_ptr<NotificationCenter> center,
                         std::shared_ptr<TimerFactory> timers, std::shared_ptr<MainQueue> queue,
                         std::shared_ptr<Clock> clock);
    ~SoundActionPerformer() override;

    // ActionPerformer: plays a sound action.
    void performAction(const std::shared_ptr<BreakAction>& action) override;
    bool performing() const override { return playing(); }
    // Ends the sound and lets go of those waiting.
    void stop() override;
    bool dropIfNotBegun(const QString& actionIdentifier, const QString& breakName) override;

    void playAction(const BreakSoundAction& action);
    void fadeAction(const BreakFadeAction& action);
    void fadeStep();

    bool playing() const { return sound_ && sound_->isPlaying(); }
    bool fading() const { return fadeTimer_ != nullptr; }
    double fadeDecrement() const { return fadeDecrement_; }

private:
    // A sound asked for while an earlier one had not yet had its turn.
    struct Waiting {
        std::shared_ptr<Sound> sound;
        QString actionIdentifier;
        QString filename;
        // How long the sound before it had played when this one was asked for (seconds).
        double lead = 0;
    };

    // Makes the sound the current one and plays it; false when it did not start. A sound whose
    // started notice went out while it waited (`announced`) that then cannot start ends as failed.
    bool startSound(std::shared_ptr<Sound> sound, const QString& actionIdentifier, const QString& filename, bool announced);
    // Ends the current sound alone.
    void stopCurrent();
    void finishSound(const Sound* sound);
    // The current sound has begun: the next waiting one gets its turn after its lead.
    void scheduleNext();
    // The next waiting sound replaces the current one.
    void playNext();
    void cancelNextTimer();
    static void logUnableToPlay(const QString& actionIdentifier);

    std::shared_ptr<SoundPlayer> player_;
    std::shared_ptr<NotificationCenter> center_;
    std::shared_ptr<TimerFactory> timers_;
    std::shared_ptr<MainQueue> queue_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Sound> sound_;
    QString soundFilename_;
    std::deque<Waiting> waiting_;
    // Uptime at which the last sound was asked for.
    double lastAskedAt_ = 0;
    std::unique_ptr<Timer> nextTimer_;
    double initialVolume_ = 0;
    QString soundActionIdentifier_;
    QString fadeActionIdentifier_;
    // The sound ending now was taken but could not play.
    bool failed_ = false;
    std::unique_ptr<Timer> fadeTimer_;
    double fadeDecrement_ = 0;
};

// The "Fadeout Sound" face of the same sound performer.
class FadeActionPerformer final : public ActionPerformer {
public:
    explicit FadeActionPerformer(std::shared_ptr<SoundActionPerformer> performer) : performer_(std::move(performer)) {}

    void performAction(const std::shared_ptr<BreakAction>& action) override;
    bool performing() const override { return performer_->playing() && performer_->fading(); }
    void stop() override { performer_->stop(); }

private:
    std::shared_ptr<SoundActionPerformer> performer_;
};

}  // namespace lumivex
