/*
 * Wires a real ActionsManager to fake sound and speech, with one recording performer for flash,
 * notification, shortcut and volume actions. A single manual queue also supplies the clock and
 * drives the timers, so time moves only when a test advances it. Tests make a break, add actions
 * to it, run the manager and then advance or drain the queue before checking the outcome. Start
 * and stop notifications end up in notices as text, which lets a test compare their order.
 */
#pragma once

#include "actions/ActionsManager.h"
#include "actions/SoundActionPerformer.h"
#include "actions/SpeechActionPerformer.h"
#include "core/Interval.h"
#include "model/break/Break.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakSchedule.h"
#include "model/break/BreakState.h"
#include "platform/media/testing/FakeMedia.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/ManualTimerFactory.h"

#include <QStringList>

#include <memory>

namespace lumivex::testkit {

// Records the actions handed to it and completes them when the test says so.
class RecordingPerformer final : public CompletionActionPerformer {
public:
    using CompletionActionPerformer::performAction;
    void performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) override {
        performed << action->identifier();
        completions.push_back(std::move(completion));
    }
    // Completes the oldest action still waiting, with success when no error is given; one must be
    // waiting. The completion is taken off the list before it runs, so it may start another action
    // without disturbing the list.
    void complete(std::optional<ActionError> error = std::nullopt) {
        auto completion = std::move(completions.front());
        completions.erase(completions.begin());
        completion(std::move(error));
    }
    QStringList performed;
    std::vector<ActionCompletion> completions;
};

// A manager over fake media on a manual queue and clock, with recording performers for the kinds
// that report through completions.
struct ActionsFixture {
    // Members are initialised in this order and later ones are built from earlier ones: the queue
    // comes before the timers, center and clock users, and the player before sound.
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(queue);
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>(queue);
    std::shared_ptr<FakeSoundPlayer> player = std::make_shared<FakeSoundPlayer>();
    std::shared_ptr<FakeSpeechSynthesizer> speech = std::make_shared<FakeSpeechSynthesizer>();
    std::shared_ptr<RecordingPerformer> recorder = std::make_shared<RecordingPerformer>();
    std::shared_ptr<SoundActionPerformer> sound = std::make_shared<SoundActionPerformer>(player, center, timers, queue, queue->clock());
    std::shared_ptr<ActionsManager> manager;
    QStringList notices;
    Subscription started, stopped;

    ActionsFixture() {
        ActionsManager::Performers p;
        p.sound = sound;
        p.fade = std::make_shared<FadeActionPerformer>(sound);
        p.speech = std::make_shared<SpeechActionPerformer>(speech, center);
        // One recorder serves all four kinds, so performed shows their actions in the order they
        // ran, whatever their kind.
        p.flashScreen = p.notification = p.shortcut = p.soundVolume = recorder;
        manager = std::make_shared<ActionsManager>(p, center, queue->clock(), queue);
        // Both observers write through this, so the fixture has to stay at its address while the
        // subscriptions live.
        started = center->addObserver(ActionPerformer::startedNotification, [this](const Notification& n) {
            notices << QStringLiteral("started ") + actionNoticeIdentifier(n);
        });
        stopped = center->addObserver(ActionPerformer::stoppedNotification, [this](const Notification& n) {
            notices << QStringLiteral("stopped ") + actionNoticeIdentifier(n);
        });
    }

    Date now() const { return queue->clock()->now(); }

    // A new break of kind "every" with these actions, remaining list filled.
    static std::shared_ptr<BreakBridge> makeBreak() {
        auto bridge = BreakBridge::makeBreak();
        // The kind matters for actions before the due time: the stage cases show them running with
        // kind 2 and held back with kind 0.
        bridge->schedule()->setKind(2);
        return bridge;
    }
    template <class Bridge>
    static std::shared_ptr<Bridge> addAction(const std::shared_ptr<BreakBridge>& bridge, qint64 stage,
                                             qint64 offsetSeconds, const QString& identifier) {
        auto action = BreakAction::make<Bridge>(bridge->document(), identifier,
                                                std::make_shared<Interval>(offsetSeconds, Interval::Units::second), stage);
        bridge->addAction(action);
        // Refills the remaining list, which is what a pass works through. Button actions, stage
        // 40, are left out of it.
        bridge->resetRemainingActions();
        return action;
    }
};

}  // namespace lumivex::testkit
