/*
 * Changes the output volume at once or in timed steps and reports the outcome through a
 * completion. An action is first resolved to a target snapshot, scaled from the current one or
 * taken from those remembered per break. A gradual change then keeps its state in members, which
 * each step reads to interpolate from start to target. Finishing, failing and being replaced all
 * pass through stop(), which clears that state.
 */
#include "actions/SoundVolumeActionPerformer.h"

#include "model/break/BreakSoundVolumeAction.h"
#include "model/break/Info.h"

#include <cmath>

namespace lumivex {

using Operation = Break::SoundVolumeAction::Operation;

SoundVolumeActionPerformer::SoundVolumeActionPerformer(std::shared_ptr<OutputVolume> output,
                                                       std::shared_ptr<NotificationCenter> center,
                                                       std::shared_ptr<TimerFactory> timers, std::shared_ptr<Clock> clock)
    : output_(std::move(output)), center_(std::move(center)), timers_(std::move(timers)), clock_(std::move(clock)) {}

void SoundVolumeActionPerformer::performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) {
    const auto bridge = std::dynamic_pointer_cast<BreakSoundVolumeAction>(action);
    const auto current = bridge ? output_->currentSnapshot() : std::nullopt;
    if (!current) {
        completion(unsupported());
        return;
    }
    const auto& model = static_cast<const Break::SoundVolumeAction&>(*bridge->action());
    const QString key = bridge->breakModel()->info()->identifier();
    SystemSoundVolume::Snapshot target;
    const bool restoring = model.operation == Operation::restore;
    if (!restoring) {
        // The first volume found is kept until a restore succeeds: if one break lowers 80 to 40
        // and then to 20, restore returns to 80.
        if (model.rememberVolume && !remembered_.contains(key)) remembered_.insert(key, *current);
        target = SystemSoundVolume::scaled(*current, model.targetVolume(SystemSoundVolume::mainVolume(*current)));
    } else {
        const auto it = remembered_.constFind(key);
        const auto elements = [](const SystemSoundVolume::Snapshot& s) {
            std::vector<quint32> list;
            for (const auto& [element, volume] : s.volumes) list.push_back(element);
            return list;
        };
        // A snapshot fits only the device and the elements it was read from, so a different output
        // refuses the restore and the entry stays.
        if (it == remembered_.constEnd() || it->device != current->device || it->uid != current->uid ||
            elements(*it) != elements(*current)) {
            completion(nothingRemembered());
            return;
        }
        target = *it;
    }
    // Actions refused above leave a running change alone. The old completion runs inside this
    // call, so the new state must be set after it.
    stop();
    const double duration = std::isfinite(model.duration) ? std::clamp(model.duration, 0.0, maximumDuration) : 0.0;
    if (duration == 0.0) {
        if (!output_->apply(target)) {
            completion(changeFailed());
            return;
        }
        if (restoring) remembered_.remove(key);
        completion(std::nullopt);
        return;
    }
    completion_ = std::move(completion);
    actionIdentifier_ = bridge->identifier();
    start_ = *current;
    target_ = target;
    startTime_ = clock_->continuousTime();
    duration_ = duration;
    restoring_ = restoring;
    key_ = key;
    postActionNotice(*center_, startedNotification, actionIdentifier_);
    // The timer exists before the first step, so a failure in that step can cancel it through
    // end().
    timer_ = timers_->scheduledTimer(stepInterval, true, [this](Timer&) { step(); });
    step();
}

void SoundVolumeActionPerformer::step() {
    if (actionIdentifier_.isEmpty()) return;
    // Progress follows elapsed time, not a step count, so late ticks do not lengthen the change:
    // 0.5 s into 2 s gives 0.25.
    const double progress = std::min((clock_->continuousTime() - startTime_) / duration_, 1.0);
    if (!output_->apply(SystemSoundVolume::interpolated(start_, target_, progress))) return end(false);
    if (progress >= 1.0) end(true);
}

void SoundVolumeActionPerformer::end(bool succeeded) {
    if (succeeded && restoring_) remembered_.remove(key_);
    // Taken out before stop(), which would otherwise complete it with the stopped() error.
    auto completion = std::exchange(completion_, nullptr);
    stop();
    if (completion) completion(succeeded ? std::nullopt : std::optional<ActionError>(stepFailed()));
}

void SoundVolumeActionPerformer::stop() {
    auto completion = std::exchange(completion_, nullptr);
    if (timer_) {
        timer_->invalidate();
        // Kept until the next change: this may run inside the timer's own block.
        retiredTimer_ = std::move(timer_);
    }
    const QString identifier = std::exchange(actionIdentifier_, QString());
    if (!identifier.isEmpty()) postActionNotice(*center_, stoppedNotification, identifier);
    if (completion) completion(stopped());
}

}  // namespace lumivex
