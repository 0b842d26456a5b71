// Flash, notification and output-volume performers against their doubles.
#include "actions/FlashScreenActionPerformer.h"
#include "actions/NotificationActionPerformer.h"
#include "actions/SoundVolumeActionPerformer.h"
#include "actions/SystemSoundVolume.h"
#include "actions/testing/FakeActionsHost.h"
#include "actions/tests/ActionsFixture.h"
#include "model/break/BreakFlashScreenAction.h"
#include "model/break/BreakNotificationAction.h"
#include "model/break/BreakSoundVolumeAction.h"
#include "model/break/Info.h"
#include "model/break/SoundVolumeAction.h"

#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Keeps completions in the order they arrive, so a test can tell none, one and a surplus apart.
// The function from record writes through this, so the object must stay in place until the last
// completion has come.
struct Results {
    std::vector<std::optional<ActionError>> list;
    ActionCompletion record() {
        return [this](std::optional<ActionError> e) { list.push_back(std::move(e)); };
    }
};

}  // namespace

// The session belongs to the running break, so the performer sends its request there and passes
// the reply on, but must not stop it. It also has no reason to open a temporary one.
TEST(FlashPerformer, UsesTheRunningBreakSessionAndLeavesItOpen) {
    ActionsFixture f;
    auto host = std::make_shared<FakeActionsHost>();
    host->running = std::make_shared<FakeHelperFlashSession>();
    FlashScreenActionPerformer performer(host, f.timers);
    auto action = ActionsFixture::addAction<BreakFlashScreenAction>(ActionsFixture::makeBreak(), 1, 0, "flash");
    Results results;
    performer.performAction(action, results.record());
    ASSERT_EQ(host->running->requests.size(), 1u);
    EXPECT_TRUE(host->running->requests[0].contains("\"milliseconds\""));
    host->running->answer();
    ASSERT_EQ(results.list.size(), 1u);
    EXPECT_FALSE(results.list[0]);
    EXPECT_EQ(host->running->stops, 0);
    EXPECT_EQ(host->temporaryOpened, 0);
}

// With no running session the performer opens a temporary one, which it has to stop itself once
// the reply is in. The 20 s advanced afterwards go well past the time-out, which the next test
// places near 10 s.
TEST(FlashPerformer, ATemporarySessionIsStoppedAfterTheReply) {
    ActionsFixture f;
    auto host = std::make_shared<FakeActionsHost>();
    host->temporary = std::make_shared<FakeHelperFlashSession>();
    FlashScreenActionPerformer performer(host, f.timers);
    Results results;
    performer.performAction(ActionsFixture::addAction<BreakFlashScreenAction>(ActionsFixture::makeBreak(), 1, 0, "f"),
                            results.record());
    host->temporary->answer();
    EXPECT_EQ(host->temporary->stops, 1);
    EXPECT_EQ(results.list.size(), 1u);
    f.queue->advance(20);
    EXPECT_EQ(results.list.size(), 1u) << "the time-out finds nothing left";
}

// Three ways to get no flash: silence until the time-out, a reply that carries an error, and no
// session at all. Each must give one completion with an error.
TEST(FlashPerformer, AnUnreachableHelperCompletesOnceWithAnError) {
    ActionsFixture f;
    auto host = std::make_shared<FakeActionsHost>();
    host->temporary = std::make_shared<FakeHelperFlashSession>();
    FlashScreenActionPerformer performer(host, f.timers);
    auto action = ActionsFixture::addAction<BreakFlashScreenAction>(ActionsFixture::makeBreak(), 1, 0, "f");

    Results silent;
    performer.performAction(action, silent.record());
    // Steps of 9.9 and 0.2 s bracket the time-out: nothing at 9.9 s, the error by 10.1 s.
    f.queue->advance(9.9);
    EXPECT_TRUE(silent.list.empty());
    f.queue->advance(0.2);
    ASSERT_EQ(silent.list.size(), 1u);
    EXPECT_EQ(silent.list[0], FlashScreenActionPerformer::unreachableError());
    EXPECT_EQ(host->temporary->stops, 1);
    // The fake still holds the reply to the timed-out request. Calling it now also clears it from
    // the list, so the next answer goes to the second request and not to this one.
    host->temporary->answer();
    EXPECT_EQ(silent.list.size(), 1u) << "a late reply completes nothing";

    Results closed;
    performer.performAction(action, closed.record());
    host->temporary->answer(QStringLiteral("connection closed"));
    ASSERT_EQ(closed.list.size(), 1u);
    EXPECT_EQ(closed.list[0]->code, 3);

    Results none;
    // With neither a running nor a temporary session there is nobody to wait for, and the error
    // arrives inside the call.
    host->temporary.reset();
    performer.performAction(action, none.record());
    ASSERT_EQ(none.list.size(), 1u);
    EXPECT_EQ(none.list[0]->domain, "LumivexAction");
}

// An empty name leaves the default sound to the server, a real name is played by our own player
// while the request asks for no sound, and a missing name is silent. In all three cases the
// completion waits for the server and not for the sound.
TEST(NotificationPerformer, SoundNameDecidesWhoPlaysTheSound) {
    ActionsFixture f;
    auto notifications = std::make_shared<FakeUserNotifications>();
    f.player->themeSounds << "bell";
    NotificationActionPerformer performer(notifications, f.player);
    auto action = ActionsFixture::addAction<BreakNotificationAction>(ActionsFixture::makeBreak(), 1, 0, "n");
    struct { std::optional<QString> name; UserNotificationRequest::Sound sound; bool played; } cases[] = {
        {QString(""), UserNotificationRequest::Sound::defaultSound, false},
        {QString("bell"), UserNotificationRequest::Sound::none, true},
        {std::nullopt, UserNotificationRequest::Sound::none, false},
    };
    for (const auto& c : cases) {
        // The player is shared by the cases and keeps what it made, so each case compares with the
        // count taken before it.
        const auto madeBefore = f.player->made.size();
        action->setSoundName(c.name);
        Results results;
        performer.performAction(action, results.record());
        EXPECT_EQ(notifications->requests.back().sound, c.sound);
        EXPECT_EQ(f.player->made.size() > madeBefore, c.played);
        EXPECT_TRUE(results.list.empty()) << "waits for the server";
        notifications->answer();
        ASSERT_EQ(results.list.size(), 1u);
        EXPECT_FALSE(results.list[0]);
    }
}

// Empty texts do not hold the notification back, and it still gets an identifier. When the server
// refuses, its own message becomes the description of the error.
TEST(NotificationPerformer, EmptyTextsArePostedAndServerErrorsPassedOn) {
    ActionsFixture f;
    auto notifications = std::make_shared<FakeUserNotifications>();
    NotificationActionPerformer performer(notifications, f.player);
    auto action = ActionsFixture::addAction<BreakNotificationAction>(ActionsFixture::makeBreak(), 1, 0, "n");
    action->setTitle(QString());
    action->setMessage(QString());
    Results results;
    performer.performAction(action, results.record());
    EXPECT_EQ(notifications->requests.back().title, "");
    EXPECT_FALSE(notifications->requests.back().identifier.isEmpty());
    notifications->answer(QStringLiteral("No notification server"));
    ASSERT_EQ(results.list.size(), 1u);
    EXPECT_EQ(results.list[0]->description, "No notification server");
}

namespace {

using Operation = Break::SoundVolumeAction::Operation;

// Adds a volume performer over a fake output whose two elements start at 0.8 and 0.4, a ratio that
// makes a lost balance visible. Tests call this performer directly and not through the manager,
// whose volume actions go to the recorder.
struct VolumeFixture : ActionsFixture {
    std::shared_ptr<FakeOutputVolume> output = std::make_shared<FakeOutputVolume>();
    // Built from output above and from members of the base, which are complete before any member
    // here is initialised.
    SoundVolumeActionPerformer performer{output, center, timers, queue->clock()};
    std::shared_ptr<BreakBridge> bridge = makeBreak();

    VolumeFixture(std::map<quint32, float> volumes = {{1, 0.8f}, {2, 0.4f}}, std::map<quint32, bool> mutes = {{0, false}}) {
        output->current = OutputVolumeSnapshot{7, "sink", volumes, mutes};
    }
    // The amount is in percent and the duration in seconds. All actions of one fixture go into the
    // same break, whose identifier is the key for the remembered volume.
    std::shared_ptr<BreakSoundVolumeAction> action(const QString& id, Operation operation, double amount, double duration,
                                                   bool remember = false) {
        auto a = addAction<BreakSoundVolumeAction>(bridge, 1, 0, id);
        // The cast holds because addAction has just created the action as this kind.
        auto& model = static_cast<Break::SoundVolumeAction&>(*a->action());
        model.operation = operation;
        model.amount = amount;
        model.duration = duration;
        model.rememberVolume = remember;
        return a;
    }
};

}  // namespace

// Setting 50 percent puts the loudest element at 0.5 and takes the other along: 0.4 * 0.5 / 0.8 =
// 0.25. With a duration of 0 the change is complete when the call returns, so it sends no notices.
TEST(SoundVolume, ImmediateChangesKeepTheBalance) {
    VolumeFixture f;
    Results results;
    f.performer.performAction(f.action("set", Operation::set, 50, 0), results.record());
    ASSERT_EQ(results.list.size(), 1u);
    EXPECT_FALSE(results.list[0]);
    EXPECT_FLOAT_EQ(f.output->current->volumes[1], 0.5f);
    EXPECT_FLOAT_EQ(f.output->current->volumes[2], 0.25f);
    EXPECT_TRUE(f.notices.isEmpty());
    EXPECT_FALSE(f.performer.performing());
}

// Taking 10 percent from 0.05 would go below 0, so the volume stops at 0 and the main element is
// muted. The mute has to be the first write, ahead of the volumes.
TEST(SoundVolume, LoweringToNothingMutesAndMuteComesFirst) {
    VolumeFixture f({{1, 0.05f}, {2, 0.05f}});
    Results results;
    f.performer.performAction(f.action("down", Operation::decrease, 10, 0), results.record());
    EXPECT_FLOAT_EQ(f.output->current->volumes[1], 0.0f);
    EXPECT_TRUE(f.output->current->mutes[0]);
    EXPECT_EQ(f.output->lastWrites.first(), "mute 0");
}

// With both volumes at 0 there is no balance to keep, so each element takes the target of 0 + 0.3.
// A target above 0 also clears the mute.
TEST(SoundVolume, RaisingAMutedSilentOutputUnmutesIt) {
    VolumeFixture f({{1, 0.0f}, {2, 0.0f}}, {{0, true}});
    Results results;
    f.performer.performAction(f.action("up", Operation::increase, 30, 0), results.record());
    EXPECT_FLOAT_EQ(f.output->current->volumes[1], 0.3f);
    EXPECT_FLOAT_EQ(f.output->current->volumes[2], 0.3f);
    EXPECT_FALSE(f.output->current->mutes[0]);
}

// Both changes ask to remember, but the second must not replace the stored 0.8 and 0.4 with the
// lowered volume it finds. A successful restore brings back the whole snapshot and then forgets
// it.
TEST(SoundVolume, RestoreReturnsToTheFirstRememberedVolumeOfTheSameOutput) {
    VolumeFixture f;
    Results results;
    f.performer.performAction(f.action("low1", Operation::set, 30, 0, true), results.record());
    f.performer.performAction(f.action("low2", Operation::set, 10, 0, true), results.record());
    const auto original = OutputVolumeSnapshot{7, "sink", {{1, 0.8f}, {2, 0.4f}}, {{0, false}}};

    // A different uid is enough to make this another output, so the remembered volume must not be
    // applied to it.
    f.output->current->uid = "other";
    f.performer.performAction(f.action("restore", Operation::restore, 0, 0), results.record());
    EXPECT_EQ(results.list.back(), SoundVolumeActionPerformer::nothingRemembered());
    const QString key = f.bridge->document()->info()->identifier();
    EXPECT_TRUE(f.performer.hasRememberedVolume(key)) << "kept for a later attempt";

    f.output->current->uid = "sink";
    f.performer.performAction(f.action("restore2", Operation::restore, 0, 0), results.record());
    EXPECT_FALSE(results.list.back());
    EXPECT_EQ(*f.output->current, original);
    EXPECT_FALSE(f.performer.hasRememberedVolume(key));
}

// Half way through the 10 s the loudest element should be at 0.8 + 0.5 * (0 - 0.8) = 0.4. Starting
// another change ends the first with the stopped error, and its stopped notice comes before the
// started notice of its successor.
TEST(SoundVolume, GradualChangesRunStepByStepAndAreStoppedByTheNext) {
    VolumeFixture f;
    Results first, second;
    f.performer.performAction(f.action("slow", Operation::set, 0, 10), first.record());
    EXPECT_TRUE(f.performer.performing());
    f.queue->advance(5);
    EXPECT_NEAR(f.output->current->volumes[1], 0.4f, 0.01);
    f.performer.performAction(f.action("next", Operation::set, 100, 2), second.record());
    ASSERT_EQ(first.list.size(), 1u);
    EXPECT_EQ(first.list[0], SoundVolumeActionPerformer::stopped());
    EXPECT_EQ(f.notices, (QStringList{"started slow", "stopped slow", "started next"}));
    // Slightly more than the 2 s duration, so that the last step has certainly come due.
    f.queue->advance(2.1);
    ASSERT_EQ(second.list.size(), 1u);
    EXPECT_FALSE(second.list[0]);
    EXPECT_FLOAT_EQ(f.output->current->volumes[1], 1.0f);
    EXPECT_EQ(f.notices.last(), "stopped next");
    EXPECT_FALSE(f.performer.performing());
}

TEST(SoundVolume, DurationsAreClampedAndFailuresReported) {
    {
        VolumeFixture f;
        Results results;
        f.performer.performAction(f.action("long", Operation::set, 0, 5000), results.record());
        // The requested 5000 s are cut to 3600: the change still runs at 3599 s and has ended by
        // 3600.1 s.
        f.queue->advance(3599);
        EXPECT_TRUE(results.list.empty());
        f.queue->advance(1.1);
        EXPECT_EQ(results.list.size(), 1u) << "ends after 3600 s";
    }
    {
        VolumeFixture f;
        Results results;
        f.performer.performAction(f.action("neg", Operation::set, 0, -1), results.record());
        EXPECT_EQ(results.list.size(), 1u) << "a negative length is immediate";
    }
    {
        VolumeFixture f;
        Results results;
        // A failed write ends the gradual change with an error and does not leave it running for
        // the rest of its 10 s.
        f.output->failAfter = 1;
        f.performer.performAction(f.action("fails", Operation::set, 0, 10), results.record());
        f.queue->advance(0.1);
        ASSERT_EQ(results.list.size(), 1u);
        EXPECT_EQ(results.list[0], SoundVolumeActionPerformer::stepFailed());
        EXPECT_FALSE(f.performer.performing());
    }
    {
        VolumeFixture f;
        // Without a current snapshot there is no volume to change, which is reported inside the
        // call.
        f.output->current.reset();
        Results results;
        f.performer.performAction(f.action("none", Operation::set, 0, 0), results.record());
        EXPECT_EQ(results.list.at(0), SoundVolumeActionPerformer::unsupported());
    }
}

// Scaling to 0 sets the mute in the target, yet the steps on the way must be unmuted, or the fade
// would be silent from its first step. Half way from 0.8 to 0 is 0.4, and at progress 1 the target
// comes back whole with its mute.
TEST(SoundVolume, InterpolationUnmutesUntilTheEnd) {
    const OutputVolumeSnapshot start{1, "s", {{1, 0.8f}}, {{0, false}}};
    const OutputVolumeSnapshot target = SystemSoundVolume::scaled(start, 0.0f);
    const auto half = SystemSoundVolume::interpolated(start, target, 0.5);
    EXPECT_FLOAT_EQ(half.volumes.at(1), 0.4f);
    EXPECT_FALSE(half.mutes.at(0));
    EXPECT_EQ(SystemSoundVolume::interpolated(start, target, 1.0), target);
    EXPECT_TRUE(target.mutes.at(0));
}
