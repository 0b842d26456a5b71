// Sounds and utterances that take seconds to begin, and notifications held up by a bus that hangs:
// they keep their time in their break, and sounds asked for meanwhile wait their turn.
#include "actions/NotificationActionPerformer.h"
#include "actions/tests/ActionsFixture.h"

#include "model/break/BreakFadeAction.h"
#include "model/break/BreakInfo.h"
#include "model/break/BreakNotificationAction.h"
#include "model/break/BreakSoundAction.h"
#include "model/break/BreakSpeechAction.h"
#include "model/break/SoundAction.h"
#include "model/break/State.h"
#include "platform/testing/LogCapture.h"

#include <QTemporaryDir>

#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Each fixture holds one break, named Micro, that the helpers add actions to and drive through its
// phases. Time moves only when a test advances the queue, so delays of seconds cost no real
// waiting.
struct LateFixture : ActionsFixture {
    QTemporaryDir group;
    std::shared_ptr<BreakBridge> bridge = makeBreak();

    LateFixture() {
        // The provider is set through a static call and captures this, so the destructor has to
        // clear it; otherwise a later lookup would reach into a destroyed fixture.
        Break::SoundAction::setGroupFolderProvider([this]() -> std::optional<QString> { return group.path(); });
        bridge->info()->setName(QStringLiteral("Micro"));
        speech->installed = {{"en_US.Alex", "Alex", "en-US", SpeechVoice::Gender::male}};
    }
    ~LateFixture() { Break::SoundAction::setGroupFolderProvider(nullptr); }

    // The stage says which moment of the break the action hangs on, and the offset is in seconds
    // from it: 0 is before due, 1 is the start and 12 is after done. The file is only listed with
    // the fake player, not written to disk, and its path is read after the source and filename are
    // set.
    std::shared_ptr<BreakSoundAction> soundAction(const QString& id, qint64 stage = 1, qint64 offset = 0) {
        auto action = addAction<BreakSoundAction>(bridge, stage, offset, id);
        action->setSource(20);
        action->setFilename(id + QStringLiteral(".wav"));
        player->existingFiles << action->url()->toLocalFile();
        return action;
    }
    std::shared_ptr<BreakSpeechAction> speechAction(const QString& id, qint64 stage = 1, qint64 offset = 0) {
        auto action = addAction<BreakSpeechAction>(bridge, stage, offset, id);
        action->setMessage(QStringLiteral("Look away from the screen"));
        return action;
    }

    // The break starts now; the pass runs what is due.
    void startBreak() {
        // Phase and start date are set before the pass, so actions at stage 1 with offset 0 are
        // already due in it.
        bridge->state()->setCurrentPhase(2);
        bridge->state()->setLastStartedDate(now());
        pass();
    }
    void pass() { manager->performActionsForBreaks({bridge}, false); }
    // The break ends in the given phase, and the pass that follows each stage runs.
    void endBreak(qint64 phase) {
        // Phase 5 is done, 6 postponed and 7 skipped, and each records its date. Phase 0, a break
        // given up to start over, records none.
        if (phase == 5) bridge->state()->setLastDoneDate(now());
        if (phase == 6 || phase == 7) bridge->state()->setLastDeferredDate(now());
        bridge->state()->setCurrentPhase(phase);
        pass();
        // Work that the pass left on the queue is run here, so callers can check its effects
        // straight away.
        queue->runPending();
    }
    // The filter relies on the name given in the constructor and on the wording of the log line;
    // changing either would make the counts in the tests drop to 0.
    QStringList lateLines(const LogCapture& log) const { return log.lines().filter(QStringLiteral("its break Micro ended")); }
};

enum class Kind { sound, speech };
// The timing is that of the sound output or speech engine: ready from the start, ready between the
// start and the end of the break, or ready only once the break has ended, which is too late.
enum class Timing { atOnce, readyBeforeTheEnd, readyAfterTheEnd };

}  // namespace

// Covers 2 kinds, 3 timings, 4 endings and 2 tracking settings, 48 cases in all, each with a fresh
// fixture and log. Only the timing decides whether the action is dropped; the way the break ends
// must make no difference.
TEST(LateActions, OnlyWhatHasNotBegunWhenItsBreakEndsIsDropped) {
    const struct {
        const char* name;
        qint64 phase;
    } endings[] = {{"done", 5}, {"postponed", 6}, {"skipped", 7}, {"given up to start over", 0}};
    for (const Kind kind : {Kind::sound, Kind::speech})
        for (const Timing timing : {Timing::atOnce, Timing::readyBeforeTheEnd, Timing::readyAfterTheEnd})
            for (const auto& ending : endings)
                for (const bool tracked : {false, true}) {
                    SCOPED_TRACE(::testing::Message()
                                 << (kind == Kind::sound ? "sound" : "speech") << ", timing " << static_cast<int>(timing)
                                 << ", " << ending.name << (tracked ? ", tracked" : ""));
                    LateFixture f;
                    LogCapture log;
                    const bool waits = timing != Timing::atOnce;
                    f.player->soundsWaitToBegin = waits;
                    f.speech->ready = !waits;
                    if (kind == Kind::sound) f.soundAction("chime");
                    else f.speechAction("words");
                    const QString id = kind == Kind::sound ? "chime" : "words";
                    f.bridge->document()->state()->setSessionDeleteWhenDone(tracked);
                    // Plays the part of the output becoming ready. In the late case it comes after
                    // the action was dropped, and begun() must stay false even so. The player has
                    // no last sound in the speech cases, hence the check.
                    const auto begin = [&] {
                        if (kind == Kind::sound && f.player->last()) f.player->last()->begin();
                        if (kind == Kind::speech) f.speech->becomeReady();
                    };
                    const auto begun = [&] {
                        return kind == Kind::sound ? f.player->last() && f.player->last()->hasBegun() : f.speech->hasBegun();
                    };

                    f.startBreak();
                    // The started notice is sent once the action is accepted, even if nothing can
                    // be heard yet, so it cannot be used to tell whether the sound has begun.
                    ASSERT_EQ(f.notices, QStringList{"started " + id});
                    EXPECT_EQ(begun(), !waits);
                    if (timing == Timing::readyBeforeTheEnd) begin();
                    f.endBreak(ending.phase);
                    if (timing == Timing::readyAfterTheEnd) begin();

                    const bool dropped = timing == Timing::readyAfterTheEnd;
                    EXPECT_EQ(begun(), !dropped) << "one that has begun is heard to its end";
                    // The fakes do not finish on their own here, so whatever had begun must still
                    // count as being performed after the end of the break.
                    EXPECT_EQ(f.manager->isPerformingActionWithClass(kind == Kind::sound ? "BreakSoundAction" : "BreakSpeechAction"),
                              !dropped);
                    // A dropped action gets its stopped notice at the end of the break; one that
                    // has begun gets none, because the end of the break does not stop it.
                    EXPECT_EQ(f.notices, dropped ? (QStringList{"started " + id, "stopped " + id}) : QStringList{"started " + id});
                    const QStringList lines = f.lateLines(log);
                    ASSERT_EQ(lines.size(), dropped ? 1 : 0) << log.lines().join('\n').toStdString();
                    if (dropped) {
                        EXPECT_TRUE(lines[0].contains(kind == Kind::sound ? R"(Play Sound "chime.wav" not played)"
                                                                          : R"(Speak Text "Look away from the screen" not spoken)"))
                            << lines[0].toStdString();
                        EXPECT_TRUE(lines[0].contains(kind == Kind::sound ? "before the audio output was ready"
                                                                          : "before the speech engine was ready"))
                            << lines[0].toStdString();
                        EXPECT_TRUE(log.errors().isEmpty()) << "not a failure";
                    }
                    if (tracked) {
                        // A dropped action must be taken off the running count, so 1 falls back to
                        // 0, while one still being heard keeps the count at 1.
                        EXPECT_EQ(f.bridge->state()->runningAutomaticActions(), dropped ? 0 : 1);
                    }
                    // A later pass says nothing more.
                    f.pass();
                    EXPECT_EQ(f.lateLines(log).size(), lines.size());
                }
}

// The speech server was started again: the engine is ready but opens itself again before it
// speaks, which takes seconds.
TEST(LateActions, AnUtteranceWaitingForTheEngineToOpenAgainIsDroppedAtTheEnd) {
    LateFixture f;
    LogCapture log;
    // With this off, the fake separates being asked to speak from being heard: isSpeaking() is
    // true below although no word has begun. Readiness alone is therefore not enough to tell that
    // an utterance was heard.
    f.speech->beginsAtOnce = false;
    f.speechAction("words");
    f.startBreak();
    EXPECT_TRUE(f.speech->isSpeaking());
    f.endBreak(5);
    EXPECT_FALSE(f.speech->isSpeaking()) << "the synthesizer was told to let go";
    EXPECT_EQ(f.notices, (QStringList{"started words", "stopped words"}));
    EXPECT_EQ(f.lateLines(log).size(), 1);
}

// A second text while the first still waits for the engine takes its place: the first is not
// heard, and the log says so; one already begun is heard up to the second, as always.
TEST(LateActions, ATextTakingThePlaceOfOneNotYetBegunSaysSo) {
    for (const bool firstBegun : {false, true}) {
        SCOPED_TRACE(firstBegun ? "first begun" : "first waiting");
        LateFixture f;
        LogCapture log;
        // Readiness decides the case: a ready engine begins the first text at once, and one that
        // is not ready leaves it waiting.
        f.speech->ready = firstBegun;
        f.speechAction("words");
        // Due five seconds after the start, so the first pass runs only the first text and the
        // pass after advance(5) runs this one.
        auto second = f.speechAction("more", 1, 5);
        second->setMessage(QStringLiteral("Stand up"));
        f.startBreak();
        ASSERT_EQ(f.speech->hasBegun(), firstBegun);
        f.queue->advance(5);
        f.pass();
        // The notices are the same in both cases: the first text is stopped before the second is
        // started. Only the log tells whether the first was heard.
        EXPECT_EQ(f.notices, (QStringList{"started words", "stopped words", "started more"}));
        // lateLines() would find nothing here, since the break is still running and the line gives
        // the other text as the reason.
        const QStringList lines = log.lines().filter(QStringLiteral("not spoken"));
        ASSERT_EQ(lines.size(), firstBegun ? 0 : 1) << log.lines().join('\n').toStdString();
        if (!firstBegun) {
            EXPECT_TRUE(lines[0].contains(R"(Speak Text "Look away from the screen" not spoken: another Speak Text took its place)"))
                << lines[0].toStdString();
            EXPECT_TRUE(log.errors().isEmpty()) << "not a failure";
        }
    }
}

// A notification the server has not answered by the end of its break (the session bus hangs, and
// sends it on only when it goes on) is withdrawn, never shown after the break; one answered in time,
// shown or failed, is left as it was.
TEST(LateActions, ANotificationNotShownWhenItsBreakEndsIsWithdrawn) {
    // An empty error means the notification was shown. In the waiting cases the error is not used,
    // because the server is never answered.
    const struct {
        const char* name;
        bool answeredInTime;
        std::optional<QString> error;
        qint64 phase;
    } cases[] = {
        {"shown in time", true, std::nullopt, 5},
        {"failed in time", true, QStringLiteral("No server"), 5},
        {"waiting at the end of a done break", false, std::nullopt, 5},
        {"waiting at the end of a skipped break", false, std::nullopt, 7},
        {"waiting when the break is given up to start over", false, std::nullopt, 0},
    };
    for (const auto& c : cases)
        for (const bool tracked : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (tracked ? ", tracked" : ""));
            LateFixture f;
            const auto server = std::make_shared<FakeUserNotifications>();
            ActionsManager::Performers p;
            p.sound = f.sound;
            p.notification = std::make_shared<NotificationActionPerformer>(server, f.player);
            p.flashScreen = p.shortcut = p.soundVolume = f.recorder;
            // Replaces the fixture's manager with one whose notifications go to the fake server.
            // It shares the same center, clock and queue, and startBreak(), endBreak() and pass()
            // go through the manager member, so they drive this one unchanged.
            f.manager = std::make_shared<ActionsManager>(p, f.center, f.queue->clock(), f.queue);
            LogCapture log;
            auto note = f.addAction<BreakNotificationAction>(f.bridge, 1, 0, QStringLiteral("note"));
            note->setTitle(QStringLiteral("Micro break"));
            note->setMessage(QStringLiteral("Look away from the screen"));
            f.bridge->document()->state()->setSessionDeleteWhenDone(tracked);

            f.startBreak();
            // An assertion that ends the case, because requests[0] is read further down.
            ASSERT_EQ(server->requests.size(), 1u);
            if (c.answeredInTime) server->answer(c.error);
            f.endBreak(c.phase);

            const bool dropped = !c.answeredInTime;
            // The withdrawal must name the identifier the request was sent with, and a
            // notification that was answered, even with an error, must not be withdrawn.
            EXPECT_EQ(server->withdrawn, dropped ? std::vector<QString>{server->requests[0].identifier} : std::vector<QString>{});
            // Empty in every case: the request was either answered or withdrawn.
            EXPECT_TRUE(server->pending.empty());
            const QStringList lines = f.lateLines(log);
            ASSERT_EQ(lines.size(), dropped ? 1 : 0) << log.lines().join('\n').toStdString();
            if (dropped) {
                EXPECT_TRUE(lines[0].contains(R"(Display Notification "Micro break" not shown)")) << lines[0].toStdString();
                EXPECT_TRUE(log.errors().isEmpty()) << "not a failure";
            }
            if (tracked) {
                // Unlike a sound, which stays counted while it is heard, a notification is
                // finished as soon as it is answered, so the count is 0 in every case.
                EXPECT_EQ(f.bridge->state()->runningAutomaticActions(), 0) << "withdrawn, it is done with";
            }
            f.pass();
            EXPECT_EQ(f.lateLines(log).size(), lines.size());
            // The later pass must not send the notification again either.
            EXPECT_EQ(server->requests.size(), 1u);
        }
}

// Actions that run before the break (before due) belong to it as well; those that run after its
// end (after done) have no end left to miss.
TEST(LateActions, ActionsBeforeTheBreakAreDroppedAtItsEndAndThoseAfterItNever) {
    LateFixture f;
    LogCapture log;
    f.speech->ready = false;
    f.speechAction("soon", 0, 60);
    // The action is set for 60 seconds before due and the break is due in 30, so its moment passed
    // 30 seconds ago and the next pass runs it.
    f.bridge->state()->setNextDueDate(f.now().addingTimeInterval(30));
    f.pass();
    ASSERT_EQ(f.notices, QStringList{"started soon"});
    f.startBreak();
    EXPECT_TRUE(f.speech->isSpeaking()) << "the break has begun, not ended";
    f.endBreak(5);
    EXPECT_EQ(f.notices, (QStringList{"started soon", "stopped soon"}));

    // A fresh fixture for the other half: stage 12 comes into play only when the break is done, so
    // the pass inside endBreak() is what starts this sound.
    LateFixture g;
    g.player->soundsWaitToBegin = true;
    g.soundAction("after", 12, 0);
    g.startBreak();
    g.endBreak(5);
    ASSERT_EQ(g.notices, QStringList{"started after"});
    // The break has already ended and the sound is still waiting, yet this pass must leave it
    // alone so that it can begin afterwards.
    g.pass();
    g.player->last()->begin();
    EXPECT_TRUE(g.sound->playing());
    EXPECT_EQ(g.notices, QStringList{"started after"});
}

// The first sound after launch waits for the media back end; a second one asked for meanwhile
// follows it, as far apart as they were asked for, or once it ends, whichever comes first.
TEST(SoundQueue, SoundsAskedForWhileTheFirstWaitsAllPlayInOrder) {
    const struct {
        const char* name;
        bool firstLoops;
        // Both times count from the moment the first sound begins, not from when it was asked for.
        // The sounds are asked for 2 seconds apart, so the second starts after 2 seconds, or after
        // 0.5 if the first has ended by then.
        double firstEndsAfter;  // seconds after it began; none when it loops
        double secondStartsAfter;
    } cases[] = {
        {"the first ends sooner", false, 0.5, 0.5},
        {"the first plays on: it has its two seconds", true, 0, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LateFixture f;
        f.player->soundsWaitToBegin = true;
        auto first = f.soundAction("first", 1, 0);
        first->setLoops(c.firstLoops);
        f.soundAction("second", 1, 2);
        f.startBreak();
        f.queue->advance(2);
        f.pass();
        // The second sound already has its player and its started notice, but play has not been
        // called on it.
        ASSERT_EQ(f.player->made.size(), 2u);
        const auto one = f.player->made[0];
        const auto two = f.player->made[1];
        EXPECT_EQ(f.notices, (QStringList{"started first", "started second"}));
        EXPECT_TRUE(one->isPlaying()) << "not cut off before it was heard";
        EXPECT_EQ(two->plays, 0) << "waits its turn";

        // The first sound begins 3 seconds after it was asked for. Its two seconds run from here,
        // so the second is due at second 5, not at second 2.
        f.queue->advance(1);
        one->begin();
        EXPECT_EQ(two->plays, 0);
        if (!c.firstLoops) {
            f.queue->advance(c.firstEndsAfter);
            one->finishPlaying();
        } else {
            // Checks both sides of the limit: nothing at 1.99 seconds, started by 2.01.
            f.queue->advance(c.secondStartsAfter - 0.01);
            EXPECT_EQ(two->plays, 0);
            f.queue->advance(0.02);
        }
        EXPECT_EQ(two->plays, 1);
        EXPECT_FALSE(one->isPlaying());
        // The second sound taking its turn is also what stops a looping first one, which would not
        // end by itself.
        EXPECT_EQ(f.notices, (QStringList{"started first", "started second", "stopped first"}));
        two->begin();
        two->finishPlaying();
        EXPECT_EQ(f.notices.last(), "stopped second");
        EXPECT_FALSE(f.sound->playing());
    }
}

TEST(SoundQueue, StoppingAndTheBreaksEndLetGoOfTheWaitingSoundsToo) {
    // The menu's stop ends every sound, heard or waiting.
    {
        LateFixture f;
        f.player->soundsWaitToBegin = true;
        // Performed directly rather than by a pass, so no phase of the break plays a part; a is
        // waiting for the output, and b and c are waiting behind it.
        f.manager->performAction(f.soundAction("a"));
        f.manager->performAction(f.soundAction("b"));
        f.manager->performAction(f.soundAction("c"));
        f.manager->stopActionWithClass("BreakSoundAction");
        EXPECT_EQ(f.notices, (QStringList{"started a", "started b", "started c", "stopped a", "stopped b", "stopped c"}));
        for (const auto& made : f.player->made) EXPECT_FALSE(made->isPlaying());
        // Long enough for a leftover timer to give b or c a turn; neither may play.
        f.queue->advance(10);
        EXPECT_EQ(f.player->made[1]->plays, 0);
        EXPECT_EQ(f.player->made[2]->plays, 0);
    }
    // The break ends while the first has begun and the second waits its turn: only the second goes.
    {
        LateFixture f;
        LogCapture log;
        f.player->soundsWaitToBegin = true;
        // Looping keeps the first sound going, so the second can only be waiting for its time, not
        // for the end of the first.
        f.soundAction("first", 1, 0)->setLoops(true);
        f.soundAction("second", 1, 1);
        f.startBreak();
        f.queue->advance(1);
        f.pass();
        f.player->made[0]->begin();
        f.endBreak(6);
        EXPECT_EQ(f.notices, (QStringList{"started first", "started second", "stopped second"}));
        const QStringList lines = f.lateLines(log);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(R"(Play Sound "second.wav" not played)")) << lines[0].toStdString();
        // The second was asked for 1 second after the first, so its turn would have come within
        // these 5 seconds had it stayed in the queue.
        f.queue->advance(5);
        EXPECT_EQ(f.player->made[1]->plays, 0);
        EXPECT_TRUE(f.player->made[0]->isPlaying());
    }
    // Neither had begun: both go, each said once.
    {
        LateFixture f;
        LogCapture log;
        f.player->soundsWaitToBegin = true;
        f.soundAction("first", 1, 0);
        f.soundAction("second", 1, 1);
        f.startBreak();
        f.queue->advance(1);
        f.pass();
        f.endBreak(5);
        // The waiting sound goes before the one it waits behind, the reverse of the order seen
        // with the menu's stop. The first one going must not give the second a turn, which the
        // count of plays below confirms.
        EXPECT_EQ(f.notices, (QStringList{"started first", "started second", "stopped second", "stopped first"}));
        EXPECT_EQ(f.lateLines(log).size(), 2) << log.lines().join('\n').toStdString();
        for (const auto& made : f.player->made) EXPECT_FALSE(made->isPlaying());
        EXPECT_EQ(f.player->made[1]->plays, 0);
    }
}

// A waiting sound that cannot start once its turn comes ends as a failure for whoever waits for it,
// and the one behind it still plays.
TEST(SoundQueue, AWaitingSoundThatCannotStartFailsAndTheNextStillPlays) {
    LateFixture f;
    f.player->soundsWaitToBegin = true;
    // The outer optional is empty until the completion is called; the inner one is empty on
    // success and holds the error on failure.
    std::optional<std::optional<ActionError>> secondDone;
    f.manager->performAction(f.soundAction("first"));
    f.manager->performManualAction(f.soundAction("second"), [&](std::optional<ActionError> e) { secondDone = e; });
    f.manager->performAction(f.soundAction("third"));
    // Set while the second is still waiting, so the refusal shows only when its turn comes and not
    // when it is asked for.
    f.player->made[1]->refusesToPlay = true;
    f.player->made[0]->begin();
    f.player->made[0]->finishPlaying();
    f.queue->runPending();
    ASSERT_TRUE(secondDone);
    ASSERT_TRUE(*secondDone);
    EXPECT_EQ((*secondDone)->code, 5);
    EXPECT_EQ(f.player->made[2]->plays, 1);
    // The sound that could not start still gets its stopped notice, pairing the started one sent
    // when it was queued. The third has been told to play and has not finished, so it has no
    // stopped notice.
    EXPECT_EQ(f.notices, (QStringList{"started first", "started second", "started third", "stopped first", "stopped second"}));
}
