#pragma once

#include "actions/ActionPerformer.h"
#include "actions/SystemSoundVolume.h"
#include "platform/Clock.h"
#include "platform/TimerFactory.h"

#include <QHash>

#include <memory>

namespace lumivex {

// Raises, lowers, sets, mutes or restores the default output's volume, at once or gradually, and
// remembers the volume it found per break for a later restore. One gradual change at a time: a new
// volume action stops the running one. Main thread only.
class SoundVolumeActionPerformer final : public CompletionActionPerformer {
public:
    static constexpr double stepInterval = 0.05;
    static constexpr double maximumDuration = 3600.0;

    SoundVolumeActionPerformer(std::shared_ptr<OutputVolume> output, std::shared_ptr<NotificationCenter> center,
                               std::shared_ptr<TimerFactory> timers, std::shared_ptr<Clock> clock);

    using CompletionActionPerformer::performAction;
    void performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) override;
    bool performing() const override { return !actionIdentifier_.isEmpty(); }
    void stop() override;

    bool hasRememberedVolume(const QString& breakIdentifier) const { return remembered_.contains(breakIdentifier); }

    static ActionError unsupported() {
        return ActionError::action(4, QStringLiteral("The current audio output does not support volume control."));
    }
    static ActionError nothingRemembered() {
        return ActionError::action(4, QStringLiteral("There is no remembered volume for the current audio output."));
    }
    static ActionError changeFailed() { return ActionError::action(4, QStringLiteral("Unable to change the audio output volume.")); }
    static ActionError stepFailed() {
        return ActionError::action(4, QStringLiteral("The audio output changed or its volume could not be updated."));
    }
    static ActionError stopped() { return ActionError::action(4, QStringLiteral("The volume action was stopped.")); }

private:
    void step();
    void end(bool succeeded);

    std::shared_ptr<OutputVolume> output_;
    std::shared_ptr<NotificationCenter> center_;
    std::shared_ptr<TimerFactory> timers_;
    std::shared_ptr<Clock> clock_;
    QHash<QString, SystemSoundVolume::Snapshot> remembered_;

    // The running gradual change.
    QString actionIdentifier_;
    ActionCompletion completion_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<Timer> retiredTimer_;
    SystemSoundVolume::Snapshot start_;
    SystemSoundVolume::Snapshot target_;
    double startTime_ = 0;
    double duration_ = 0;
    bool restoring_ = false;
    QString key_;
};

}  // namespace lumivex
