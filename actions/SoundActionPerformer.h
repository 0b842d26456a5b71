#pragma once

#include "actions/ActionPerformer.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/TimerFactory.h"
#include "platform/media/SoundPlayer.h"

#include <memory>

namespace lumivex {

class BreakFadeAction;
class BreakSoundAction;

// Plays the sound of a "Play Sound" action and fades it out for a "Fadeout Sound" action: one
// object for both, so a fade always acts on the sound the last sound action started.
// States: idle (no sound), playing, fading (a fade timer runs). Main thread only.
class SoundActionPerformer final : public ActionPerformer {
public:
    // Seconds between two fade steps.
    static constexpr double fadeStepInterval = 0.25;
    // The failure of a sound action that did not start.
    static ActionError unableToPlay() {
        return ActionError::action(5, QStringLiteral("Unable to play this sound. Check its file in Actions."));
    }

    SoundActionPerformer(std::shared_ptr<SoundPlayer> player, std::shared_ptr<NotificationCenter> center,
                         std::shared_ptr<TimerFactory> timers, std::shared_ptr<MainQueue> queue);
    ~SoundActionPerformer() override;

    // ActionPerformer: plays a sound action.
    void performAction(const std::shared_ptr<BreakAction>& action) override;
    bool performing() const override { return playing(); }
    void stop() override;

    void playAction(const BreakSoundAction& action);
    void fadeAction(const BreakFadeAction& action);
    void fadeStep();

    bool playing() const { return sound_ && sound_->isPlaying(); }
    bool fading() const { return fadeTimer_ != nullptr; }
    double fadeDecrement() const { return fadeDecrement_; }

private:
    void startSound(std::shared_ptr<Sound> sound, const QString& actionIdentifier);
    void finishSound(const Sound* sound);
    static void logUnableToPlay(const QString& actionIdentifier);

    std::shared_ptr<SoundPlayer> player_;
    std::shared_ptr<NotificationCenter> center_;
    std::shared_ptr<TimerFactory> timers_;
    std::shared_ptr<MainQueue> queue_;
    std::shared_ptr<Sound> sound_;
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
