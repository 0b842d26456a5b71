// The action pass and the single-action entry points.
#include "actions/tests/ActionsFixture.h"

#include "actions/ActionsSetup.h"
#include "actions/testing/FakeActionsHost.h"
#include "model/break/BreakNotificationAction.h"
#include "model/break/BreakShortcutAction.h"

#include "model/break/BreakControls.h"
#include "model/break/BreakFlashScreenAction.h"
#include "model/break/BreakFadeAction.h"
#include "model/break/BreakSchedule.h"
#include "model/break/BreakScriptAction.h"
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

// The actions still waiting in the current cycle, in list order, as text that a failed comparison
// can print.
QStringList remainingIdentifiers(const BreakBridge& bridge) {
    QStringList ids;
    for (const auto& action : bridge.remainingActions()) ids << action->identifier();
    return ids;
}

// One situation and the fate expected for the tested action. Times are seconds relative to now:
// dueIn lies ahead and the since values lie behind. A value of 1e6, about 11.6 days, fills the
// dates a case is not about. By the case names, phase 5 is done, 6 postponed and 7 skipped.
struct StageCase {
    const char* name;
    qint64 stage;
    double offset;
    qint64 phase;
    qint64 kind;
    double dueIn, sinceStart, sinceDone, sinceDeferred;
    bool paused;
    enum Outcome { run, drop, keep } expected;
};

class StageDecision : public ::testing::TestWithParam<StageCase> {};

}  // namespace

// Gives one action the stage, phase and dates of the case, runs a single pass and reads the
// outcome from two places: the recorder tells whether it was performed, the remaining list whether
// it still waits.
TEST_P(StageDecision, RunsDropsOrKeepsTheAction) {
    const StageCase& c = GetParam();
    ActionsFixture f;
    auto bridge = ActionsFixture::makeBreak();
    bridge->schedule()->setKind(c.kind);
    // Ten seconds at each end around 300 s put the end of the fade in at 10 s after the start, the
    // fade out at 310 and the finish at 320. So stage 2 with offset 5 falls due at 15 s, stage 10
    // with offset 60 at 250 and stage 11 with offset 60 at 260.
    bridge->controls()->setBeginningSeconds(10);
    bridge->controls()->setEndingSeconds(10);
    bridge->schedule()->setDurationInterval(IntervalBridge(5, IntervalBridge::minute));
    // Keeps the cycle from ending, so "removed" shows in the remaining list.
    ActionsFixture::addAction<BreakFlashScreenAction>(bridge, 30, 1e9, "anchor");
    ActionsFixture::addAction<BreakFlashScreenAction>(bridge, c.stage, c.offset, "tested");
    const auto state = bridge->state();
    state->setCurrentPhase(c.phase);
    state->setNextDueDate(f.now().addingTimeInterval(c.dueIn));
    state->setLastStartedDate(f.now().addingTimeInterval(-c.sinceStart));
    state->setLastDoneDate(f.now().addingTimeInterval(-c.sinceDone));
    state->setLastDeferredDate(f.now().addingTimeInterval(-c.sinceDeferred));
    if (c.paused) state->setPausedUntilDate(Date::distantFuture());

    f.manager->performActionsForBreaks({bridge}, false);

    // The two checks together separate the three outcomes: run means performed and no longer
    // remaining, drop means neither, and keep means remaining without having been performed.
    EXPECT_EQ(f.recorder->performed.contains("tested"), c.expected == StageCase::run) << c.name;
    EXPECT_EQ(remainingIdentifiers(*bridge).contains("tested"), c.expected == StageCase::keep) << c.name;
}

// Several stages have a pair of cases on either side of the moment they fall due. Before the due
// time the limit comes one second early: with offset 60 the action runs at 61 s left and waits at
// 62. Later stages are exact: stage 12 with offset 300 runs 300 s after done and waits at 299. The
// drop cases use a phase in which the stage's moment no longer applies, even if its time has been
// reached.
INSTANTIATE_TEST_SUITE_P(
    Stages, StageDecision,
    ::testing::Values(
        StageCase{"manual break never runs before-due", 0, 60, 0, 0, 10, 1e6, 1e6, 1e6, false, StageCase::keep},
        StageCase{"manual break drops before-due once it leaves pending", 0, 60, 1, 0, 10, 1e6, 1e6, 1e6, false, StageCase::drop},
        StageCase{"before due at 61 s with offset 60", 0, 60, 0, 2, 61, 1e6, 1e6, 1e6, false, StageCase::run},
        StageCase{"before due at 62 s with offset 60", 0, 60, 0, 2, 62, 1e6, 1e6, 1e6, false, StageCase::keep},
        StageCase{"paused break keeps before-due", 0, 60, 0, 2, 10, 1e6, 1e6, 1e6, true, StageCase::keep},
        StageCase{"after start reached", 1, 5, 3, 2, 1e6, 5, 1e6, 1e6, false, StageCase::run},
        StageCase{"after start not yet", 1, 6, 3, 2, 1e6, 5, 1e6, 1e6, false, StageCase::keep},
        StageCase{"after start dropped when postponed", 1, 6, 6, 2, 1e6, 5, 1e6, 1e6, false, StageCase::drop},
        StageCase{"after fade in counts from the beginning seconds", 2, 5, 3, 2, 1e6, 14, 1e6, 1e6, false, StageCase::keep},
        StageCase{"after fade in reached", 2, 5, 3, 2, 1e6, 15, 1e6, 1e6, false, StageCase::run},
        StageCase{"before fade out reached", 10, 60, 3, 2, 1e6, 250, 1e6, 1e6, false, StageCase::run},
        StageCase{"before fade out not yet", 10, 60, 3, 2, 1e6, 249, 1e6, 1e6, false, StageCase::keep},
        StageCase{"before fade out dropped when done", 10, 60, 5, 2, 1e6, 250, 1e6, 1e6, false, StageCase::drop},
        StageCase{"before finish includes the ending seconds", 11, 60, 4, 2, 1e6, 260, 1e6, 1e6, false, StageCase::run},
        StageCase{"after done reached", 12, 300, 5, 2, 1e6, 1e6, 300, 1e6, false, StageCase::run},
        StageCase{"after done not yet", 12, 300, 5, 2, 1e6, 1e6, 299, 1e6, false, StageCase::keep},
        StageCase{"after done dropped when skipped", 12, 300, 7, 2, 1e6, 1e6, 299, 1e6, false, StageCase::drop},
        StageCase{"after postpone or skip reached", 20, 0, 7, 2, 1e6, 1e6, 1e6, 0, false, StageCase::run},
        StageCase{"after postpone or skip dropped when done", 20, 0, 5, 2, 1e6, 1e6, 1e6, 1e6, false, StageCase::drop},
        StageCase{"after any end after a postpone", 30, 20, 6, 2, 1e6, 1e6, 1e6, 20, false, StageCase::run},
        StageCase{"after any end after done", 30, 20, 5, 2, 1e6, 1e6, 20, 1e6, false, StageCase::run},
        StageCase{"after any end is never dropped", 30, 20, 2, 2, 1e6, 1e6, 1e6, 1e6, false, StageCase::keep}));

// The empty recorder rules out a run and the empty list rules out further waiting, so the action
// was dropped on account of its stage.
TEST(ActionPass, ButtonActionsAreDroppedUnrunAtTheFirstPass) {
    ActionsFixture f;
    auto bridge = ActionsFixture::makeBreak();
    auto button = ActionsFixture::addAction<BreakFlashScreenAction>(bridge, 40, 0, "button");
    // Button actions are not in a fresh remaining list; a stored one is still never run.
    bridge->document()->setRemainingActions({button->action()});
    bridge->state()->setCurrentPhase(3);
    f.manager->performActionsForBreaks({bridge}, false);
    EXPECT_TRUE(f.recorder->performed.isEmpty());
    EXPECT_TRUE(remainingIdentifiers(*bridge).isEmpty());
}

// Follows a done break through two passes. In the first, a runs because its moment after the start
// has passed, while b still waits and so holds the cycle open. In the second, b runs, the list
// becomes empty, and the same pass returns the phase to 0, refills the list and changes the script
// session identifier.
TEST(ActionPass, AnEndedBreakWithNothingLeftStartsANewCycle) {
    ActionsFixture f;
    LogCapture log;
    auto bridge = ActionsFixture::makeBreak();
    ActionsFixture::addAction<BreakFlashScreenAction>(bridge, 1, 0, "a");
    ActionsFixture::addAction<BreakFlashScreenAction>(bridge, 12, 300, "b");
    bridge->state()->setCurrentPhase(5);
    bridge->state()->setLastStartedDate(f.now().addingTimeInterval(-400));
    bridge->state()->setLastDoneDate(f.now().addingTimeInterval(-100));
    // Read before the first pass, because the reset replaces it and the check at the end needs the
    // old value.
    const QUuid session = bridge->document()->scriptActionSessionIdentifier();

    f.manager->performActionsForBreaks({bridge}, true);
    EXPECT_EQ(f.recorder->performed, QStringList{"a"});
    EXPECT_EQ(bridge->state()->currentPhase(), 5) << "the after-done action still waits";
    EXPECT_EQ(remainingIdentifiers(*bridge), QStringList{"b"});
    EXPECT_TRUE(log.contains("removed "));

    // The 100 s since the break was done and these 200 make up the 300 that b waits for.
    f.queue->advance(200);
    f.manager->performActionsForBreaks({bridge}, true);
    EXPECT_EQ(f.recorder->performed, (QStringList{"a", "b"}));
    EXPECT_EQ(bridge->state()->currentPhase(), 0);
    EXPECT_EQ(remainingIdentifiers(*bridge), (QStringList{"a", "b"}));
    EXPECT_NE(bridge->document()->scriptActionSessionIdentifier(), session);
    EXPECT_TRUE(log.contains("no remaining actions; phase & actions reset"));
}

// The break has ended and its only action is taken off the list, which would start a new cycle in
// an ordinary break. With deletion pending the phase must stay 5 and the list empty; a reset would
// show as phase 0 with a back in the list.
TEST(ActionPass, ABreakPendingDeletionIsNeverReset) {
    ActionsFixture f;
    auto bridge = ActionsFixture::makeBreak();
    ActionsFixture::addAction<BreakFlashScreenAction>(bridge, 1, 0, "a");
    bridge->document()->state()->setPendingDeletion(true);
    bridge->state()->setCurrentPhase(5);
    bridge->state()->setLastStartedDate(f.now());
    f.manager->performActionsForBreaks({bridge}, false);
    EXPECT_EQ(bridge->state()->currentPhase(), 5);
    EXPECT_TRUE(remainingIdentifiers(*bridge).isEmpty());
}

// Follows the count of running automatic actions in a break that is to be deleted when done. The
// pass raises it once for each of the two actions, and each completion lowers it by one as soon as
// the queue has run.
TEST(ActionPass, TrackedAutomaticActionsAreCountedUntilTheirCompletionArrives) {
    ActionsFixture f;
    auto bridge = ActionsFixture::makeBreak();
    ActionsFixture::addAction<BreakFlashScreenAction>(bridge, 1, 0, "a");
    ActionsFixture::addAction<BreakFlashScreenAction>(bridge, 1, 0, "b");
    bridge->document()->state()->setSessionDeleteWhenDone(true);
    bridge->state()->setCurrentPhase(3);
    bridge->state()->setLastStartedDate(f.now());

    f.manager->performActionsForBreaks({bridge}, false);
    EXPECT_EQ(bridge->state()->runningAutomaticActions(), 2);
    f.recorder->complete();
    EXPECT_EQ(bridge->state()->runningAutomaticActions(), 2) << "lowered on the main queue, not inside the completion";
    f.queue->runPending();
    EXPECT_EQ(bridge->state()->runningAutomaticActions(), 1);
    // An error lowers the count just as success does, so a failed action cannot hold it above 0.
    f.recorder->complete(ActionError::action(3, "x"));
    f.queue->runPending();
    EXPECT_EQ(bridge->state()->runningAutomaticActions(), 0);
}

// Covers three endings of a sound started by hand: a missing file fails inside the call, a beep
// succeeds inside the call, and a sound that really plays completes when the player reports its
// end. The size of results after each step shows whether the completion came at once or later.
TEST(ManualAction, SoundsCompleteByHowTheyPlay) {
    ActionsFixture f;
    QTemporaryDir group;
    // The provider is shared by all sound actions and refers to the local folder object, so it is
    // cleared at the end of the test; left in place it would refer to a folder that no longer
    // exists.
    Break::SoundAction::setGroupFolderProvider([&]() -> std::optional<QString> { return group.path(); });
    auto bridge = ActionsFixture::makeBreak();
    auto missing = ActionsFixture::addAction<BreakSoundAction>(bridge, 40, 0, "missing");
    // Source 20 takes a file by its name, while source 1, used for the beep, needs no file.
    missing->setSource(20);
    missing->setFilename(QStringLiteral("Gone.wav"));
    auto beep = ActionsFixture::addAction<BreakSoundAction>(bridge, 40, 0, "beep");
    beep->setSource(1);
    auto playing = ActionsFixture::addAction<BreakSoundAction>(bridge, 40, 0, "playing");
    playing->setSource(20);
    playing->setFilename(QStringLiteral("Chime.wav"));
    ASSERT_TRUE(playing->url());
    // Listing Chime.wav here stands in for creating it on disk. Gone.wav is not listed, which is
    // why it fails.
    f.player->existingFiles << playing->url()->toLocalFile();

    std::vector<std::optional<ActionError>> results;
    const auto record = [&](std::optional<ActionError> e) { results.push_back(e); };
    f.manager->performManualAction(missing, record);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], ActionError::action(5, "Unable to play this sound. Check its file in Actions."));

    f.manager->performManualAction(beep, record);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1]);
    EXPECT_EQ(f.player->beeps, 1);

    f.manager->performManualAction(playing, record);
    EXPECT_EQ(results.size(), 2u) << "waits for the sound to end";
    f.player->last()->finishPlaying();
    // Drained before the check, so that work posted by the end of the sound has been done.
    f.queue->runPending();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[2]);
    // A stop after the natural end is where a completion that had been kept too long would be
    // called again.
    f.sound->stop();
    EXPECT_EQ(results.size(), 3u) << "called once";
    Break::SoundAction::setGroupFolderProvider(nullptr);
}

// With no sound playing there is nothing to fade, and with no text there is nothing to say. Each
// action then succeeds inside the call, and no started or stopped notice is sent.
TEST(ManualAction, FadesAndSpeechWithNothingToDoCompleteAtOnce) {
    ActionsFixture f;
    auto bridge = ActionsFixture::makeBreak();
    auto fade = ActionsFixture::addAction<BreakFadeAction>(bridge, 40, 0, "fade");
    auto speech = ActionsFixture::addAction<BreakSpeechAction>(bridge, 40, 0, "speech");
    speech->setMessage(QString());
    int calls = 0;
    // Each success adds 1 and each error 100, so a total of 2 proves two calls without an error.
    f.manager->performManualAction(fade, [&](std::optional<ActionError> e) { calls += e ? 100 : 1; });
    f.manager->performManualAction(speech, [&](std::optional<ActionError> e) { calls += e ? 100 : 1; });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(f.notices.isEmpty());
}

// Here the inability is known before anything starts, so the error arrives inside the call and
// observers never hear of the action.
TEST(ManualAction, SpeechThatCannotBeSpokenCompletesAtOnceWithItsError) {
    ActionsFixture f;
    auto bridge = ActionsFixture::makeBreak();
    auto speech = ActionsFixture::addAction<BreakSpeechAction>(bridge, 40, 0, "speech");
    f.speech->canSpeak = false;
    std::vector<std::optional<ActionError>> results;
    f.manager->performManualAction(speech, [&](std::optional<ActionError> e) { results.push_back(e); });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], SpeechActionPerformer::unableToSpeak());
    EXPECT_TRUE(f.notices.isEmpty());
}

// Here the synthesizer takes the text first and fails afterwards. The completion therefore stays
// open after the call and arrives from within failSpeaking, without the queue having to run.
TEST(ManualAction, SpeechTakenThenFoundUnableToSpeakCompletesWithItsError) {
    ActionsFixture f;
    auto bridge = ActionsFixture::makeBreak();
    auto speech = ActionsFixture::addAction<BreakSpeechAction>(bridge, 40, 0, "speech");
    std::vector<std::optional<ActionError>> results;
    f.manager->performManualAction(speech, [&](std::optional<ActionError> e) { results.push_back(e); });
    EXPECT_TRUE(results.empty());
    f.speech->failSpeaking();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], SpeechActionPerformer::unableToSpeak());
}

// Each completion must follow its own utterance. The first action completes when the second
// displaces it, and the second only once its speech has finished. The notices also fix the order
// at the change: the first is reported stopped before the second is reported started.
TEST(ManualAction, SpeechCompletesWhenItsOwnUtteranceEnds) {
    ActionsFixture f;
    auto bridge = ActionsFixture::makeBreak();
    auto first = ActionsFixture::addAction<BreakSpeechAction>(bridge, 40, 0, "first");
    auto second = ActionsFixture::addAction<BreakSpeechAction>(bridge, 40, 0, "second");
    QStringList done;
    f.manager->performManualAction(first, [&](std::optional<ActionError>) { done << "first"; });
    f.manager->performManualAction(second, [&](std::optional<ActionError>) { done << "second"; });
    EXPECT_EQ(done, QStringList{"first"}) << "the first was stopped by the second";
    f.speech->finishSpeaking();
    f.queue->runPending();
    EXPECT_EQ(done, (QStringList{"first", "second"}));
    EXPECT_EQ(f.notices, (QStringList{"started first", "stopped first", "started second", "stopped second"}));
}

// Pins the list of kinds, the performer found for a class name and the null result for an unknown
// name. Script actions are not in the list, since their performer is added in the setup.
TEST(ActionsManagerClasses, MapEveryKindToItsPerformer) {
    ActionsFixture f;
    EXPECT_EQ(ActionsManager::actionClasses(),
              (QStringList{"BreakNotificationAction", "BreakFadeAction", "BreakFlashScreenAction", "BreakShortcutAction",
                           "BreakSoundAction", "BreakSoundVolumeAction", "BreakSpeechAction"}));
    EXPECT_EQ(f.manager->performerClassForActionClass("BreakSoundAction"), f.sound);
    EXPECT_EQ(f.manager->performerClassForActionClass("BreakFlashScreenAction"), f.recorder);
    EXPECT_EQ(f.manager->performerClassForActionClass("NSObject"), nullptr);
    EXPECT_FALSE(f.manager->isPerformingActionWithClass("BreakSoundAction"));
}

// Builds the complete set through makeActions and leaves the fixture's own manager aside; the
// fixture only lends its queue, clock, timers and fakes. After the lookup of every kind, two
// actions are run to see that their performers are connected to the services given.
TEST(ActionsSetup, BuildsAPerformerForEveryKindOverTheGivenServices) {
    ActionsFixture f;
    ActionsEnvironment e;
    auto host = std::make_shared<FakeActionsHost>();
    auto notifications = std::make_shared<FakeUserNotifications>();
    QTemporaryDir group;
    e.host = host;
    e.prompts = std::make_shared<FakeScriptsFolderPrompts>();
    e.center = f.center;
    e.queue = f.queue;
    e.timers = f.timers;
    e.clock = f.queue->clock();
    e.defaults = std::make_shared<UserDefaults>(group.path() + "/defaults.json", f.queue->clock());
    e.soundPlayer = f.player;
    e.speech = f.speech;
    e.outputVolume = std::make_shared<FakeOutputVolume>();
    e.notifications = notifications;
    e.scriptRunner = ScriptRunner::system();
    e.groupFolder = [&]() -> std::optional<QString> { return group.path(); };
    const Actions actions = makeActions(e);
    // The class of script actions is missing from actionClasses although the setup provides a
    // performer for it, so the name is added by hand.
    const QStringList classes = ActionsManager::actionClasses() << "BreakScriptAction";
    for (const QString& actionClass : classes)
        EXPECT_TRUE(actions.manager->performerClassForActionClass(actionClass)) << actionClass.toStdString();
    EXPECT_EQ(actions.scripts->kind(), ScriptCatalogKind::actions);
    EXPECT_EQ(actions.ruleScripts->kind(), ScriptCatalogKind::rules);

    auto bridge = ActionsFixture::makeBreak();
    int completions = 0;
    actions.manager->performManualAction(ActionsFixture::addAction<BreakNotificationAction>(bridge, 40, 0, "n"),
                                         [&](std::optional<ActionError> e) { completions += e ? 100 : 1; });
    // The notification completes only when the server answers. Without this line the total below
    // would stay at 100.
    notifications->answer();
    actions.manager->performManualAction(ActionsFixture::addAction<BreakShortcutAction>(bridge, 40, 0, "s"),
                                         [&](std::optional<ActionError> e) { completions += e ? 100 : 1; });
    // The posted notification adds 1 and the error from the shortcut 100.
    EXPECT_EQ(completions, 101) << "the notification posted; the shortcut has none chosen";
}

// An action a while after a break ended waits that while, also when the clock is set in between
// (the scheduler follows the change in the break's dates before the pass): set forward it does not
// run at once, set back it does not wait the extra time.
TEST(ActionPass, AnActionAWhileAfterAnEndWaitsItsSpanThroughAClockChange) {
    // A stage that waits after an end, with a phase that supplies this end: stage 12 counts from
    // done, stage 20 from a postpone or skip, and stage 30 from any of them.
    struct Case {
        qint64 stage;
        qint64 phase;
    };
    for (const Case c : {Case{12, 5}, Case{20, 6}, Case{20, 7}, Case{30, 5}, Case{30, 7}})
        for (const double jump : {3600.0, -3600.0}) {
            SCOPED_TRACE(QStringLiteral("stage %1, phase %2, clock %3").arg(c.stage).arg(c.phase).arg(jump).toStdString());
            ActionsFixture f;
            auto bridge = ActionsFixture::makeBreak();
            // The end lies 100 s back, so 500 of the 600 s remain. The steps of 499 and 1 below
            // stop just short of the limit and then reach it.
            ActionsFixture::addAction<BreakFlashScreenAction>(bridge, c.stage, 600, "later");
            bridge->state()->setCurrentPhase(c.phase);
            // Both dates get the same age, so one set-up serves every phase, whichever date it
            // counts from.
            bridge->state()->setLastDoneDate(f.now().addingTimeInterval(-100));
            bridge->state()->setLastDeferredDate(f.now().addingTimeInterval(-100));
            f.manager->performActionsForBreaks({bridge}, false);

            f.queue->clock()->setNow(f.now().addingTimeInterval(jump));
            // Takes the scheduler's part by telling the dates how far the clock moved. Without
            // this, a jump of 3600 s would make the end look 3700 s old and the action would run
            // in the next pass.
            auto& dates = *bridge->document()->state()->dates();
            (void)dates.followClockChange({jump, f.now()});
            f.manager->performActionsForBreaks({bridge}, false);
            EXPECT_TRUE(f.recorder->performed.isEmpty());

            f.queue->advance(499);
            f.manager->performActionsForBreaks({bridge}, false);
            EXPECT_TRUE(f.recorder->performed.isEmpty());
            f.queue->advance(1);
            f.manager->performActionsForBreaks({bridge}, false);
            EXPECT_EQ(f.recorder->performed, QStringList{"later"});
            // The recorded date keeps its original value, and only the waiting allows for the
            // jump. After the forward jump it lies 4200 s before now, and after the backward one
            // 3000 s ahead of now.
            EXPECT_EQ(dates.lastDone, f.now().addingTimeInterval(-600 - jump)) << "the record stays";
        }
}
