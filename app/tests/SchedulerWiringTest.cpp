// The scheduler over the real activity log, statistics, do-not-disturb, rules and break actions,
// on virtual time: what one pass asks of each reaches the subsystem that answers it.
#include "actions/ActionsManager.h"
#include "actions/ActionsSetup.h"
#include "actions/testing/FakeActionsHost.h"
#include "activity/ActivityManager.h"
#include "activity/ActivityRecorder.h"
#include "activity/StatisticsManager.h"
#include "app/LazySpeechSynthesizer.h"
#include "app/SchedulerControlAdapter.h"
#include "app/SchedulerWiring.h"
#include "core/Interval.h"
#include "model/break/BreakAction.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakNotificationAction.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "model/settings/Activity.h"
#include "model/settings/Advanced.h"
#include "model/settings/Rule.h"
#include "model/settings/Rules.h"
#include "platform/UserDefaults.h"
#include "platform/media/testing/FakeMedia.h"
#include "platform/testing/FakeDesktopServices.h"
#include "platform/testing/FakeScreens.h"
#include "platform/testing/Printers.h"
#include "scheduler/testing/SchedulerHarness.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex::testkit {
namespace {

// Each test gets a scheduler built over real activity, statistics, rules and actions managers,
// with fakes only at the outer edge. The managers share the harness's clock, and its queue, timers
// and notification centre where they take them, so ticking the harness moves them all together.
// The fakes kept as members are the ones a test steers or reads afterwards; the others are made in
// place and dropped from view.
class SchedulerWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorder = std::make_shared<ActivityRecorder>(h.clock, h.queue, h.notifications);
        subsystems.activity = std::make_shared<ActivityManager>(recorder, h.clock, h.notifications);
        subsystems.statistics = std::make_shared<StatisticsManager>(h.clock, h.queue);
        subsystems.doNotDisturb = doNotDisturb;

        ActionsEnvironment actions;
        actions.host = std::make_shared<FakeActionsHost>();
        actions.prompts = std::make_shared<FakeScriptsFolderPrompts>();
        actions.center = h.notifications;
        actions.queue = h.queue;
        actions.timers = h.timers;
        actions.clock = h.clock;
        // The defaults live in a temporary folder made for the fixture, so nothing one test stores
        // there reaches the next.
        actions.defaults = std::make_shared<UserDefaults>(folder.path() + "/defaults.json", h.clock);
        actions.soundPlayer = std::make_shared<FakeSoundPlayer>();
        actions.speech = std::make_shared<FakeSpeechSynthesizer>();
        actions.outputVolume = std::make_shared<FakeOutputVolume>();
        // This is the fixture's own fake, not a fresh one: the tests count the requests that
        // arrive in it to see that an action really ran.
        actions.notifications = userNotifications;
        actions.scriptRunner = std::make_shared<FakeScriptRunner>();
        actions.groupFolder = [this]() -> std::optional<QString> { return folder.path(); };
        subsystems.actions = makeActions(actions).manager;

        // The rules read the front application from the fixture's own source, which a test can
        // change after the scheduler is made. The event store is created once, when the lambda is,
        // and that same store is handed out at every call.
        subsystems.rules = RulesManager::Services{h.clock, applications, std::make_shared<FakeWindowList>(),
                                                  std::make_shared<FakeScreens>(),
                                                  [store = std::make_shared<FakeEventStore>()] { return store; }, nullptr};

        // The harness's scheduler, remade over the real subsystems.
        h.scheduler = makeScheduler(h.scheduler->services(), subsystems);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // scheduler that was not prepared.
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    }

    SchedulerHarness h;
    QTemporaryDir folder;
    std::shared_ptr<ActivityRecorder> recorder;
    std::shared_ptr<FakeDoNotDisturbSource> doNotDisturb = std::make_shared<FakeDoNotDisturbSource>();
    std::shared_ptr<FakeUserNotifications> userNotifications = std::make_shared<FakeUserNotifications>();
    std::shared_ptr<FakeApplicationSource> applications = std::make_shared<FakeApplicationSource>();
    // Kept after SetUp so that a test can question the very managers the scheduler was given, such
    // as the statistics manager for its file path.
    SchedulerSubsystems subsystems;
};

TEST_F(SchedulerWiringTest, PassesReachTheRealRulesActivityActionsAndStatistics) {
    const QString group = h.groupPath();
    // A path that is not set becomes an empty string here and fails the comparison, instead of
    // being read from an empty optional.
    EXPECT_EQ(recorder->activityFolderURL().value_or(QString()).toStdString(), (group + "/Activity/").toStdString());
    EXPECT_EQ(subsystems.statistics->statisticsFileURL().value_or(QString()).toStdString(),
              (group + "/Library/Statistics.lvstats").toStdString());

    h.setLogging(true);
    h.settings().activity()->setTrackApps(true);
    // Five seconds keeps the idle check short: the ten-second tick further down is twice this
    // setting.
    h.settings().advanced()->setIdleSeconds(5);
    // While the editor is in front, the time counts as a natural break.
    auto rule = std::make_shared<Settings::Rules::Rule>();
    rule->kind = Settings::Rules::Rule::Kind::app;
    rule->state = Settings::Rules::Rule::State::front;
    // The same path is given to the editor below as both its bundle path and its executable path,
    // which is what lets the rule match it.
    rule->location = "/usr/bin/editor";
    rule->action = Settings::Rules::Rule::Action::treatAsIdle;
    rule->isEnabled = true;
    h.settings().rules()->setItems({rule});

    // A notification half a minute before the break is due.
    h.addBreak("Normal", [&](Break& breakModel) { breakModel.state()->dates()->nextDue = h.now().addingTimeInterval(20); });
    // The harness forms the identifier from the name, so "Normal" is found as "NORMAL-ID" and
    // "Micro" as "MICRO-ID".
    const auto bridge = h.scheduler->breakWithIdentifier(QStringLiteral("NORMAL-ID"));
    ASSERT_TRUE(bridge);
    // The break is due in 20 seconds and the action runs 30 seconds before it, so its moment was
    // 20 - 30 = -10, ten seconds ago. The first pass therefore finds it due already, while the
    // break itself is not.
    bridge->addAction(BreakAction::make<BreakNotificationAction>(
        bridge->document(), "NOTE", std::make_shared<Interval>(30, Interval::Units::second), 0));
    // A pass works through the remaining actions. The one just added has to be among them before
    // the tick, and the list must be empty after it.
    bridge->resetRemainingActions();

    // Do not disturb reaches the environment the rules read.
    doNotDisturb->change(true);
    // The change is seen without a tick or a run of the queue. It is undone on the next line so
    // that the pass below runs with do not disturb off.
    EXPECT_TRUE(h.scheduler->environmentManager().legacyFocused());
    doNotDisturb->change(false);

    RunningApplication editor;
    editor.localizedName = "Editor";
    editor.bundleIdentifier = "editor";
    editor.bundlePath = "/usr/bin/editor";
    editor.processIdentifier = 7;
    editor.executablePath = "/usr/bin/editor";
    // The editor is put in front in both places that are asked: the source the rules were given,
    // and the harness's workspace, which also announces the activation. All of it happens before
    // the tick, so that the pass already finds it there.
    applications->front = editor;
    h.workspace->setFrontmost(editor);
    h.workspace->activate(editor);

    h.tick();
    // One pass has to do both jobs: send the due notification and, two lines down, log the rule
    // that matched.
    ASSERT_EQ(userNotifications->requests.size(), 1u) << "the pass ran the break's due action";
    EXPECT_TRUE(bridge->document()->remainingActions().empty());
    EXPECT_TRUE(h.logs.contains("Matches front app treat-as-idle rule: Editor"));

    // Twice the idle setting in front of the editor is a natural break.
    h.tick(10);
    EXPECT_TRUE(h.logs.contains("now officially idle since "));
    // The screen saver starts: the editor's span closes into today.
    h.workspace->send(Workspace::EventKind::screenSaverDidStart);
    // The span is looked for straight after the screen saver event, with no further tick. Both the
    // day and its activity are checked first, because the loop below dereferences them.
    const auto& today = recorder->todayActivityDay();
    ASSERT_TRUE(today && today->activity());
    QStringList names;
    for (const auto& entry : *today->activity()) names << entry->name();
    EXPECT_TRUE(names.contains("Editor")) << names.join(", ").toStdString();

    // What the break's end records reaches the statistics file.
    h.scheduler->services().statistics->recordBreakStatistics(*bridge->document());
    // The record is made in memory first; virtual time moves on by a second before the file is
    // looked for on disk.
    h.advance(1);
    EXPECT_TRUE(QFile::exists(group + "/Library/Statistics.lvstats"));
}

TEST_F(SchedulerWiringTest, TheShellCommandsActOnTheScheduler) {
    SchedulerControlAdapter control(h.scheduler, true);
    h.addBreak("Normal");
    h.addBreak("Micro");
    ASSERT_EQ(control.breaks().size(), 2u);
    const auto normal = control.breakWithIdentifier("NORMAL-ID");
    ASSERT_TRUE(normal);
    // The constant stands for a pause with no end, which is stored as a date in the distant
    // future. The next break is then Micro, since a paused Normal is passed over.
    control.pauseBreak(normal, SchedulerControl::pauseUntilResumed);
    EXPECT_EQ(normal->document()->state()->dates()->pausedUntil, Date::distantFuture());
    EXPECT_EQ(control.nextBreak()->document()->info()->name(), "Micro");
    // Zero seconds lifts the pause. The queue is run before the result is read, which the single
    // pause above did not need.
    control.pauseAllBreaksForSeconds(0);
    h.runPending();
    EXPECT_FALSE(normal->document()->state()->isPaused());

    // A due break goes to the break start; a negative choice from a URL skips.
    control.startBreak(normal, true);
    // The harness's starter notes the break's name and how it was asked for, so one entry shows
    // that the command got through exactly once.
    EXPECT_EQ(h.starter->requests, QStringList{"Normal manual"});
    // The number is not taken as a delay of minus three: after the call Micro's due date must lie
    // ahead of the present moment.
    control.deferBreak(control.breakWithIdentifier("MICRO-ID"), -3);
    EXPECT_GT(control.breakWithIdentifier("MICRO-ID")->document()->state()->dates()->nextDue, h.now());
}

TEST(LazySpeechSynthesizerTest, OpensTheEngineAtItsFirstUseAndPassesItsEndOn) {
    int opened = 0;
    auto engine = std::make_shared<FakeSpeechSynthesizer>();
    LazySpeechSynthesizer speech([&] {
        ++opened;
        return engine;
    });
    int finished = 0;
    // The callback is set while no engine exists yet, so the wrapper has to keep it and connect it
    // once the engine is opened.
    speech.onFinished = [&] { ++finished; };
    // Stopping, or asking whether it speaks, is answered without an engine, and the count stays at
    // 0. The first speak opens it, and asking for the voices later reuses it, so the count ends at
    // 1.
    speech.stop();
    EXPECT_FALSE(speech.isSpeaking());
    EXPECT_EQ(opened, 0);

    SpeechUtterance utterance;
    utterance.text = "Time for a break";
    EXPECT_TRUE(speech.speak(utterance));
    EXPECT_TRUE(speech.isSpeaking());
    engine->finishSpeaking();
    EXPECT_EQ(finished, 1);
    speech.voices();
    EXPECT_EQ(opened, 1);
}

// The Actions page lists the voices when the engine says it is ready; the wrapper must pass that on.
TEST(LazySpeechSynthesizerTest, TellsWhoWaitsWhenTheOpeningEngineIsReady) {
    auto engine = std::make_shared<FakeSpeechSynthesizer>();
    engine->ready = false;
    LazySpeechSynthesizer speech([&] { return engine; });
    EXPECT_FALSE(speech.isReady());
    int told = 0;
    // Whoever waits is not called while the engine is still opening, and is called once when it
    // becomes ready.
    speech.whenReady([&] { ++told; });
    EXPECT_EQ(told, 0);
    engine->becomeReady();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(speech.isReady());
}

// A break's text that waits for the engine is let go of, and said so, when its break ends: only
// while the wrapper answers that it has not begun.
TEST(LazySpeechSynthesizerTest, SaysAnUtteranceWaitingForTheEngineHasNotBegun) {
    auto engine = std::make_shared<FakeSpeechSynthesizer>();
    engine->ready = false;
    LazySpeechSynthesizer speech([&] { return engine; });
    EXPECT_FALSE(speech.hasBegun());
    SpeechUtterance utterance;
    utterance.text = "Time for a break";
    // The utterance is accepted although the engine cannot speak yet. From then on the wrapper
    // counts as speaking but not as having begun; the two answers differ until the engine is
    // ready.
    ASSERT_TRUE(speech.speak(utterance));
    EXPECT_TRUE(speech.isSpeaking());
    EXPECT_FALSE(speech.hasBegun());
    engine->becomeReady();
    EXPECT_TRUE(speech.hasBegun());
}

}  // namespace
}  // namespace lumivex::testkit
