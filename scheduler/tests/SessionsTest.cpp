// Breaks from due through start, the break window's stage reports and their end, against a fake
// break window over an in-memory connection, on virtual time.
#include "model/break/Action.h"
#include "model/break/BreakBridge.h"
#include "model/break/BreakManager.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Activity.h"
#include "model/settings/Advanced.h"
#include "model/settings/Rule.h"
#include "model/settings/Rules.h"
#include "model/settings/Settings.h"
#include "scheduler/SchedulerHelperSession.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerSessions.h"
#include "scheduler/testing/FakeHelper.h"
#include "scheduler/testing/SchedulerHarness.h"

#include "platform/testing/Printers.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace lumivex;
using lumivex::testkit::FakeHelper;
using lumivex::testkit::FakeHelperConnector;
using lumivex::testkit::SchedulerHarness;
using Kind = Break::Schedule::Kind;
using Phase = Break::State::Phase;
using Stage = Break::Action::Stage;

namespace {

using lumivex::testkit::minutes;

class Sessions : public ::testing::Test {
protected:
    void SetUp() override {
        sessions->attach(*h.scheduler);
        ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    }

    SchedulerLifecycle& lifecycle() { return h.scheduler->lifecycle(); }
    // Delivers what travels over the connections and what waits on the main queue.
    void settle() { h.settle(); }
    void advance(double seconds) {
        h.advance(seconds);
        settle();
    }
    // A five-minute break every hour, due now.
    std::shared_ptr<Break> dueBreak(const QString& name, const std::function<void(Break&)>& configure = {}) {
        return h.addBreak(name, [&](Break& b) {
            b.state()->dates()->nextDue = h.now();
            if (configure) configure(b);
        });
    }
    // The due check asks for the break and the fake window answers.
    std::shared_ptr<FakeHelper> startByDueCheck() {
        advance(1);
        return connector->helpers.empty() ? nullptr : connector->helper();
    }
    void report(const std::shared_ptr<FakeHelper>& helper, const std::shared_ptr<Break>& b,
                const QStringList& stages, qint64 deferMinutes = 0) {
        const QString id = b->info()->identifier();
        for (const QString& stage : stages) {
            if (stage == "starting") helper->report(ipc::StartingBreak{id});
            if (stage == "beginning") helper->report(ipc::BeginningBreak{id});
            if (stage == "ending") helper->report(ipc::EndingBreak{id, deferMinutes == 0});
            if (stage == "ended") helper->report(ipc::EndedBreak{id, deferMinutes});
        }
        settle();
    }
    QJsonObject savedState(const QString& name) {
        QFile file(h.statePath(name));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    std::shared_ptr<BreakBridge> bridge(const std::shared_ptr<Break>& b) { return h.scheduler->bridgeBreakForBreak(b); }

    std::shared_ptr<FakeHelperConnector> connector = std::make_shared<FakeHelperConnector>();
    std::shared_ptr<SchedulerSessions> sessions = std::make_shared<SchedulerSessions>(connector);
    SchedulerHarness h{sessions};
};

// ---- Outcomes ----

TEST_F(Sessions, EachOutcomeCountsSetsTheDueDateAndIsWritten) {
    struct Case {
        qint64 deferMinutes;
        Phase phase;
        QString status;
        double dueAfterEnd;  // seconds from the end
        qint64 done, postponed, skipped;
    };
    // A skipped or finished break keeps the due date its start gave it: one interval after the start.
    for (const Case& c : {Case{0, Phase::done, "ready", 55 * 60, 1, 0, 0},
                         Case{5, Phase::postponed, "postponed 5 minutes", 5 * 60, 0, 1, 0},
                         Case{-1, Phase::skipped, "skipped", 55 * 60, 0, 0, 1}}) {
        SCOPED_TRACE(c.deferMinutes);
        auto b = dueBreak("Walk");
        const Date start = h.now().addingTimeInterval(1);
        auto helper = startByDueCheck();
        ASSERT_TRUE(helper);
        const auto request = helper->last<ipc::StartBreak>();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->duration, 300);
        EXPECT_FALSE(request->isPreview);
        EXPECT_TRUE(request->breakDocument && request->state && request->settings);
        EXPECT_EQ(b->state()->currentPhase(), Phase::preparing);
        EXPECT_EQ(b->state()->dates()->nextDue, start.addingTimeInterval(3600));
        EXPECT_EQ(lifecycle().currentBreak(), b);

        report(helper, b, {"starting", "beginning"});
        EXPECT_EQ(b->state()->currentPhase(), Phase::started);
        EXPECT_EQ(b->state()->statusString(), "having break");
        EXPECT_EQ(b->state()->counts()->todayStart, 1);

        advance(300);
        report(helper, b, {"ending", "ended"}, c.deferMinutes);
        const Date end = h.now();
        EXPECT_EQ(b->state()->currentPhase(), c.phase);
        EXPECT_EQ(b->state()->lastPhase(), c.phase);
        EXPECT_EQ(b->state()->statusString(), c.status);
        EXPECT_EQ(b->state()->dates()->nextDue, end.addingTimeInterval(c.dueAfterEnd));
        EXPECT_EQ(b->state()->counts()->todayDone, c.done);
        EXPECT_EQ(b->state()->counts()->todayPostpone, c.postponed);
        EXPECT_EQ(b->state()->counts()->todaySkip, c.skipped);
        EXPECT_EQ(b->state()->counts()->todayDuration, 300);
        EXPECT_FALSE(b->state()->sessionKind());
        EXPECT_EQ(lifecycle().currentBreak(), nullptr);
        EXPECT_TRUE(h.calls->contains("statistics"));
        EXPECT_EQ(savedState("Walk").value("lastPhase").toString(), Break::State::rawValue(c.phase));
        EXPECT_EQ(savedState("Walk").value("statusString").toString(), c.status);

        // The connection closes a second later; the session is forgotten after two.
        EXPECT_FALSE(helper->isClosed());
        advance(1);
        EXPECT_TRUE(helper->isClosed());
        EXPECT_TRUE(sessions->hasSession());
        advance(1);
        EXPECT_FALSE(sessions->hasSession());
        h.breakManager->deleteBreak(b);
        h.calls->clear();
    }
}

TEST_F(Sessions, FinishedBreakWithMindfulSessionAndResetFromItsEnd) {
    auto b = dueBreak("Walk", [](Break& b) {
        b.controls()->setShareToHealthKit(true);
        b.schedule()->setAdjustment(Break::Schedule::Adjustment::lastDone);
    });
    auto helper = startByDueCheck();
    const Date start = h.now();
    report(helper, b, {"starting", "beginning"});
    advance(120);
    report(helper, b, {"ending", "ended"});
    ASSERT_EQ(h.health->sessions.size(), 1u);
    EXPECT_EQ(h.health->sessions[0], std::make_pair(start, h.now()));
    EXPECT_EQ(b->state()->dates()->nextDue, h.now().addingTimeInterval(3600));
}

TEST_F(Sessions, APreviewChangesNothingOfTheBreak) {
    auto b = h.addBreak("Walk");
    const Date due = b->state()->dates()->nextDue;
    const QJsonObject before = savedState("Walk");
    h.scheduler->startBreak(bridge(b), true, true);
    settle();
    auto helper = connector->helper();
    const auto request = helper->last<ipc::StartBreak>();
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->isPreview);
    EXPECT_FALSE(request->endDate);
    report(helper, b, {"starting", "beginning", "ending"});
    EXPECT_EQ(b->state()->counts()->todayStart, 0) << "a preview's start is not counted";
    helper->report(ipc::EndedBreak{b->info()->identifier(), -2});
    settle();
    EXPECT_EQ(b->state()->currentPhase(), Phase::pending);
    EXPECT_EQ(b->state()->statusString(), "having break");
    EXPECT_EQ(b->state()->dates()->nextDue, due);
    EXPECT_EQ(b->state()->counts()->todayDone + b->state()->counts()->todaySkip, 0);
    EXPECT_FALSE(h.calls->contains("statistics"));
    EXPECT_EQ(lifecycle().currentBreak(), nullptr);
}

// Whatever button closes a preview's window, the break it showed keeps its counts, dates and file.
TEST_F(Sessions, APreviewEndedByAnyButtonChangesNothingOfTheBreak) {
    for (const qint64 deferMinutes : {qint64(-1), qint64(0), qint64(5)}) {
        SCOPED_TRACE(deferMinutes);
        auto b = h.addBreak("Walk");
        const Date due = b->state()->dates()->nextDue;
        const QJsonObject before = savedState("Walk");
        h.scheduler->startBreak(bridge(b), true, true);
        settle();
        auto helper = connector->helper();
        ASSERT_TRUE(helper);
        report(helper, b, {"starting", "beginning", "ending"});
        helper->report(ipc::EndedBreak{b->info()->identifier(), deferMinutes});
        settle();
        EXPECT_EQ(b->state()->currentPhase(), Phase::pending);
        EXPECT_EQ(b->state()->dates()->nextDue, due);
        EXPECT_EQ(b->state()->counts()->todayDone + b->state()->counts()->todaySkip +
                      b->state()->counts()->todayPostpone,
                  0);
        EXPECT_EQ(savedState("Walk"), before);
        EXPECT_EQ(lifecycle().currentBreak(), nullptr);
        advance(2);
        h.breakManager->deleteBreak(b);
        settle();
    }
}

// Who follows a preview (the theme editor) learns its end from the phase, also when its window is lost.
TEST_F(Sessions, APreviewWhoseWindowIsLostIsOverWithoutCountingAnything) {
    auto b = h.addBreak("Walk");
    const Date due = b->state()->dates()->nextDue;
    h.scheduler->startBreak(bridge(b), true, true);
    settle();
    auto helper = connector->helper();
    report(helper, b, {"starting", "beginning"});
    ASSERT_NE(b->state()->currentPhase(), Phase::pending);
    helper->vanish();
    settle();
    EXPECT_EQ(lifecycle().currentBreak(), nullptr);
    EXPECT_EQ(b->state()->currentPhase(), Phase::pending);
    EXPECT_EQ(b->state()->dates()->nextDue, due);
    EXPECT_EQ(b->state()->counts()->todayDone + b->state()->counts()->todaySkip, 0);
    EXPECT_NE(b->state()->statusString(), "break helper unavailable");
}

TEST_F(Sessions, OnceBreaksAreRetiredUnlessPostponed) {
    for (const qint64 deferMinutes : {0, -1, 10}) {
        SCOPED_TRACE(deferMinutes);
        auto b = dueBreak("Once", [](Break& b) { b.schedule()->setKind(Kind::once); });
        auto helper = startByDueCheck();
        ASSERT_TRUE(helper);
        EXPECT_TRUE(b->state()->onceConsumed());
        report(helper, b, {"starting", "beginning", "ending", "ended"}, deferMinutes);
        if (deferMinutes > 0) {
            EXPECT_FALSE(b->state()->onceConsumed());
            EXPECT_EQ(b->state()->dates()->nextDue, h.now().addingTimeInterval(600));
        } else {
            EXPECT_TRUE(b->state()->dates()->nextDue.isDistantFuture());
        }
        advance(2);
        h.breakManager->deleteBreak(b);
    }
}

TEST_F(Sessions, AManuallyKindBreakThatIsPostponedCountsAsSkipped) {
    auto b = h.addBreak("Manual", [](Break& b) { b.schedule()->setKind(Kind::manually); });
    h.scheduler->startBreak(bridge(b), true);
    settle();
    report(connector->helper(), b, {"starting", "beginning", "ending", "ended"}, 5);
    EXPECT_EQ(b->state()->statusString(), "skipped");
    EXPECT_EQ(b->state()->currentPhase(), Phase::postponed);
    EXPECT_NE(b->state()->dates()->nextDue, h.now().addingTimeInterval(300)) << "no postponed due date";
}

TEST_F(Sessions, ABreakOfZeroLengthRunsItsStagesWithoutTheWindow) {
    auto b = dueBreak("Blink", [](Break& b) { b.schedule()->setDurationInterval(minutes(0)); });
    advance(1);
    EXPECT_EQ(connector->opens, 0);
    EXPECT_EQ(b->state()->lastPhase(), Phase::done);
    EXPECT_EQ(b->state()->counts()->todayStart, 1);
    EXPECT_EQ(b->state()->counts()->todayDone, 1);
    EXPECT_EQ(lifecycle().currentBreak(), nullptr);
}

// ---- What is accepted ----

TEST_F(Sessions, ReportsOfOtherSessionsAndOtherBreaksAreIgnored) {
    auto a = dueBreak("A");
    auto first = startByDueCheck();
    report(first, a, {"starting", "beginning"});
    // Another break's identifier on the running session.
    first->report(ipc::EndedBreak{QStringLiteral("SOMEONE-ELSE"), 0});
    settle();
    EXPECT_EQ(a->state()->currentPhase(), Phase::started);

    // The session ends without a report (as after sleep); the next one starts at once.
    lifecycle().endSession(false);
    EXPECT_EQ(a->state()->currentPhase(), Phase::pending);
    auto b = h.addBreak("B");
    h.scheduler->startBreak(bridge(b), true);
    settle();
    auto second = connector->helper();
    ASSERT_NE(first, second);
    // The old connection is still open for a moment: its reports change nothing.
    first->report(ipc::EndedBreak{a->info()->identifier(), 0});
    first->report(ipc::StartingBreak{b->info()->identifier()});
    first->report(ipc::ClickedMessage{QStringLiteral("M1")});
    settle();
    EXPECT_EQ(b->state()->currentPhase(), Phase::preparing);
    EXPECT_EQ(a->state()->counts()->todayDone, 0);
    EXPECT_FALSE(lifecycle().preparedMessageIdentifier);
    report(second, b, {"starting"});
    EXPECT_EQ(b->state()->currentPhase(), Phase::starting);
}

TEST_F(Sessions, ATeaserClickOpensTheMessageAfterTheBreak) {
    auto b = dueBreak("Walk");
    auto helper = startByDueCheck();
    report(helper, b, {"starting", "beginning"});
    helper->report(ipc::ClickedMessage{QStringLiteral("M7")});
    helper->report(ipc::DismissedMessage{QStringLiteral("M8")});
    settle();
    EXPECT_TRUE(h.calls->contains("prepare detail M7"));
    EXPECT_TRUE(h.calls->contains("dismiss M8"));
    EXPECT_FALSE(h.calls->contains("open detail M7"));
    report(helper, b, {"ending", "ended"});
    EXPECT_TRUE(h.calls->contains("open detail M7"));
    EXPECT_FALSE(lifecycle().preparedMessageIdentifier);
}

TEST_F(Sessions, ManualActionsRunOnlyForTheRunningBreaksButtons) {
    h.neighbours->holdManualActions = true;
    auto b = dueBreak("Walk", [](Break& b) {
        b.addAction(Break::Action::make(Break::Action::Kind::sound, "BUTTON", minutes(0), Stage::whenButtonClicked));
        b.addAction(Break::Action::make(Break::Action::Kind::sound, "AUTO", minutes(0), Stage::afterStart));
    });
    auto helper = startByDueCheck();
    report(helper, b, {"starting", "beginning"});
    const QString id = b->info()->identifier();
    helper->requestManualAction("BUTTON", "OTHER-ID");
    helper->requestManualAction("AUTO", id);
    helper->requestManualAction("MISSING", id);
    helper->requestManualAction("BUTTON", id);
    helper->requestManualAction("BUTTON", id);
    settle();
    ASSERT_EQ(helper->answers().size(), 4u);
    EXPECT_EQ(helper->answers()[0], QString("The break session has ended."));
    EXPECT_EQ(helper->answers()[1], QString("This action is no longer available."));
    EXPECT_EQ(helper->answers()[2], QString("This action is no longer available."));
    EXPECT_EQ(helper->answers()[3], QString("This action is already running."));
    EXPECT_EQ(h.neighbours->manualActionRuns, 1);
    EXPECT_EQ(b->state()->runningManualActions(), 1);

    h.neighbours->heldManualActions.front()(QStringLiteral("The sound file is missing."));
    settle();
    ASSERT_EQ(helper->answers().size(), 5u);
    EXPECT_EQ(helper->answers()[4], QString("The sound file is missing."));
    EXPECT_EQ(b->state()->runningManualActions(), 0);

    // Free again; a success answers with no error.
    helper->requestManualAction("BUTTON", id);
    settle();
    h.neighbours->heldManualActions.back()(std::nullopt);
    settle();
    ASSERT_EQ(helper->answers().size(), 6u);
    EXPECT_EQ(helper->answers()[5], std::nullopt);

    // After the end, while the connection still lingers.
    report(helper, b, {"ending", "ended"});
    helper->requestManualAction("BUTTON", id);
    settle();
    ASSERT_EQ(helper->answers().size(), 7u);
    EXPECT_EQ(helper->answers()[6], QString("The break session has ended."));
    EXPECT_EQ(h.neighbours->manualActionRuns, 2);
}

// ---- Start decisions ----

TEST_F(Sessions, RuleAnswersDecideTheStart) {
    struct Case {
        const char* what;
        Kind kind;
        qint64 environment, app;
        bool starts;
        QString status;
        double dueFromNow;  // when it does not start
    };
    const std::optional<QString> reason = QStringLiteral("rule reason");
    for (const Case& c : {Case{"skip", Kind::every, -1, 0, false, "rule reason", 3599},
                         Case{"postpone", Kind::every, 5, 0, false, "rule reason", 300},
                         Case{"idle-only environment answer", Kind::every, -10, 0, true, "starting break", 0},
                         Case{"idle-only app answer", Kind::every, 0, -11, true, "starting break", 0},
                         Case{"app postpone of a once break", Kind::once, 0, 2, false, "rule reason", -1}}) {
        SCOPED_TRACE(c.what);
        h.rules->environmentDefer = c.environment;
        h.rules->environmentReason = reason;
        h.rules->appDefer = c.app;
        h.rules->appReason = reason;
        const int opensBefore = connector->opens;
        auto b = dueBreak("Walk", [&](Break& b) { b.schedule()->setKind(c.kind); });
        const Date due = b->state()->dates()->nextDue;
        advance(1);
        EXPECT_EQ(connector->opens > opensBefore, c.starts);
        if (!c.starts) {
            EXPECT_EQ(b->state()->statusString(), c.status);
            EXPECT_EQ(b->state()->dates()->nextDue,
                      c.dueFromNow < 0 ? due : h.now().addingTimeInterval(c.dueFromNow));
        }
        lifecycle().endSession(false);
        advance(2);
        h.breakManager->deleteBreak(b);
    }
}

TEST_F(Sessions, PauseAnotherSessionAndTheScheduleHoldBreaksBack) {
    // A scheduled start of a paused break: a repeating one skips ahead, a once break waits.
    auto paused = dueBreak("Paused", [&](Break& b) { b.state()->dates()->pausedUntil = h.now().addingTimeInterval(600); });
    auto pausedOnce = dueBreak("PausedOnce", [&](Break& b) {
        b.schedule()->setKind(Kind::once);
        b.state()->dates()->pausedUntil = h.now().addingTimeInterval(600);
    });
    const Date onceDue = pausedOnce->state()->dates()->nextDue;
    sessions->requestStart(paused, false, false);
    sessions->requestStart(pausedOnce, false, false);
    EXPECT_GT(paused->state()->dates()->nextDue, h.now());
    EXPECT_EQ(pausedOnce->state()->statusString(), "waiting to start");
    EXPECT_EQ(pausedOnce->state()->dates()->nextDue, onceDue);
    EXPECT_EQ(connector->opens, 0);

    // Manually, a paused break starts; a disabled once break does not, a disabled every break does.
    auto disabledOnce = h.addBreak("DisabledOnce", [](Break& b) {
        b.schedule()->setKind(Kind::once);
        b.state()->setIsEnabled(false);
    });
    sessions->requestStart(disabledOnce, true, false);
    EXPECT_EQ(connector->opens, 0);
    auto disabledEvery = h.addBreak("DisabledEvery", [](Break& b) { b.state()->setIsEnabled(false); });
    sessions->requestStart(disabledEvery, true, false);
    settle();
    EXPECT_EQ(connector->opens, 1);
    EXPECT_EQ(lifecycle().currentBreak(), disabledEvery);

    // While it runs, another break due is skipped to its next time without a skip counted.
    auto other = dueBreak("Other");
    const Date otherDue = other->state()->dates()->nextDue;
    sessions->requestStart(other, false, false);
    EXPECT_EQ(other->state()->statusString(), "skipped, in another break");
    EXPECT_EQ(other->state()->dates()->nextDue, otherDue.addingTimeInterval(3600));
    EXPECT_EQ(other->state()->counts()->todaySkip, 0);
    EXPECT_EQ(connector->opens, 1);
}

TEST_F(Sessions, ScriptRulesAreWaitedForAndAStaleAnswerIsDropped) {
    h.setLogging(true);
    auto rule = std::make_shared<Settings::Rules::Rule>();
    rule->kind = Settings::Rules::Rule::Kind::script;
    rule->action = Settings::Rules::Rule::Action::skip;
    h.settings().rules()->setItems({rule});
    h.rules->holdScripts = true;

    auto b = dueBreak("Walk");
    advance(1);
    EXPECT_EQ(b->state()->statusString(), "evaluating rules");
    EXPECT_EQ(h.rules->scriptRuns, 1);
    auto other = h.addBreak("Other");
    sessions->requestStart(other, true, false);
    EXPECT_TRUE(h.logs.contains("Ignoring start request for Other while still evaluating rules for WALK-ID"));
    advance(5);
    EXPECT_EQ(h.rules->scriptRuns, 1) << "the due check waits for the scripts";

    // The scripts answer late; meanwhile an environment rule began to postpone.
    h.rules->environmentDefer = 10;
    h.rules->heldScripts.front()(0, std::nullopt);
    settle();
    EXPECT_EQ(connector->opens, 0);
    EXPECT_EQ(b->state()->dates()->nextDue, h.now().addingTimeInterval(600));

    // An answer for a break whose due date changed meanwhile is stale.
    h.rules->environmentDefer = 0;
    auto c = dueBreak("Third");
    sessions->requestStart(c, false, false);
    c->state()->dates()->nextDue = h.now().addingTimeInterval(60);
    h.rules->heldScripts.back()(0, std::nullopt);
    settle();
    EXPECT_TRUE(h.logs.contains("Ignoring stale rule evaluation for Third"));
    EXPECT_EQ(connector->opens, 0);
    EXPECT_FALSE(lifecycle().isEvaluatingRules());
}

// ---- The window program goes missing ----

TEST_F(Sessions, AnUnreachableHelperIsRetriedAfterABackoffAndTheBreakStaysDue) {
    connector->reachable = false;
    auto b = dueBreak("Walk");
    const Date due = b->state()->dates()->nextDue;
    advance(1);
    EXPECT_EQ(connector->opens, 1);
    EXPECT_EQ(b->state()->statusString(), "break helper unavailable");
    EXPECT_EQ(b->state()->dates()->nextDue, due);
    EXPECT_EQ(b->state()->currentPhase(), Phase::pending);
    EXPECT_EQ(lifecycle().currentBreak(), nullptr);
    EXPECT_FALSE(sessions->hasSession());

    // Every pass still finds it due, but nothing tries again for 30 seconds; one log line per failure.
    advance(28);
    EXPECT_EQ(connector->opens, 1);
    advance(2);
    EXPECT_EQ(connector->opens, 2);
    EXPECT_EQ(h.logs.lines().filter("Failed to connect to the helper").size(), 2);
    // The second failure waits longer.
    advance(45);
    EXPECT_EQ(connector->opens, 2);
    advance(16);
    EXPECT_EQ(connector->opens, 3);

    connector->reachable = true;
    advance(121);
    EXPECT_EQ(connector->opens, 4);
    EXPECT_EQ(lifecycle().currentBreak(), b);
    // Reaching the helper is not enough: only a session it sees through to its end clears the count.
    EXPECT_EQ(sessions->helperFailures(), 3);
    report(connector->helper(), b, {"starting", "beginning", "ending", "ended"});
    EXPECT_EQ(sessions->helperFailures(), 0);
}

namespace sessions_test {
QStringList& qtMessages() {
    static QStringList messages;
    return messages;
}
void keepQtMessage(QtMsgType, const QMessageLogContext&, const QString& message) { qtMessages() << message; }
}  // namespace sessions_test

// A connection that fails or is lost is one clean line each, and the session that never had a
// connection goes without a word from Qt.
TEST_F(Sessions, AFailedOrLostConnectionIsOneCleanLineWithoutQtWarnings) {
    sessions_test::qtMessages().clear();
    const QtMessageHandler previous = qInstallMessageHandler(&sessions_test::keepQtMessage);
    connector->reachable = false;
    connector->refusal = "The break window did not answer: The other program closed the connection.";
    auto b = dueBreak("Walk");
    advance(1);
    // The failed session is forgotten two seconds later.
    advance(3);
    EXPECT_FALSE(sessions->breakSession());
    connector->reachable = true;
    advance(27);
    auto helper = connector->helper();
    report(helper, b, {"starting", "beginning"});
    helper->vanish();
    settle();
    advance(3);
    qInstallMessageHandler(previous);

    EXPECT_TRUE(h.logs.contains("Failed to connect to the helper: The break window did not answer: The other program "
                                "closed the connection; trying again in 30 seconds"))
        << h.logs.lines().join('\n').toStdString();
    EXPECT_TRUE(h.logs.contains("Lost the break window: The other program closed the connection; trying again in 10 seconds"))
        << h.logs.lines().join('\n').toStdString();
    EXPECT_TRUE(h.logs.lines().filter(".;").isEmpty()) << h.logs.lines().join('\n').toStdString();
    EXPECT_TRUE(sessions_test::qtMessages().filter("nullptr").isEmpty())
        << sessions_test::qtMessages().join('\n').toStdString();
}

TEST_F(Sessions, AHelperLostInTheMiddleOfABreakEndsTheSession) {
    auto b = dueBreak("Walk", [](Break& b) { b.schedule()->setKind(Kind::once); });
    const Date due = b->state()->dates()->nextDue;
    auto helper = startByDueCheck();
    report(helper, b, {"starting", "beginning"});
    helper->vanish();
    settle();
    EXPECT_EQ(lifecycle().currentBreak(), nullptr);
    EXPECT_FALSE(sessions->hasSession());
    EXPECT_EQ(b->state()->currentPhase(), Phase::pending);
    EXPECT_EQ(b->state()->statusString(), "break helper unavailable");
    // The once break is due again as before.
    EXPECT_FALSE(b->state()->onceConsumed());
    EXPECT_EQ(b->state()->dates()->nextDue, due);
    EXPECT_EQ(savedState("Walk").value("statusString").toString(), "break helper unavailable");
}

// A break window program quits on its own (its idle limit, or a second after its last break). A
// break that reaches it on its way out is handed to a fresh one, whole and without a loss; one it had
// taken is lost as when it dies; one that keeps finding it quitting gives up after a few.
TEST_F(Sessions, ABreakThatReachesAQuittingWindowGoesToAFreshOne) {
    auto b = dueBreak("Walk");
    auto first = startByDueCheck();
    ASSERT_TRUE(first && first->last<ipc::StartBreak>());
    const Date due = b->state()->dates()->nextDue;
    first->quit("its break has ended; the Walk break has ended");
    settle();
    ASSERT_EQ(connector->opens, 2);
    auto fresh = connector->helper();
    const auto resent = fresh->last<ipc::StartBreak>();
    ASSERT_TRUE(resent);
    EXPECT_EQ(resent->breakDocument, first->last<ipc::StartBreak>()->breakDocument);
    EXPECT_EQ(resent->duration, 300);
    EXPECT_EQ(lifecycle().currentBreak(), b);
    EXPECT_EQ(b->state()->currentPhase(), Phase::preparing);
    EXPECT_EQ(b->state()->dates()->nextDue, due);
    EXPECT_TRUE(h.logs.contains("The break window program was quitting as the Walk break reached it (its break has "
                                "ended; the Walk break has ended); giving the break to a fresh one"))
        << h.logs.lines().join('\n').toStdString();
    report(fresh, b, {"starting", "beginning"});
    advance(300);
    report(fresh, b, {"ending", "ended"});
    EXPECT_EQ(b->state()->counts()->todayStart, 1);
    EXPECT_EQ(b->state()->counts()->todayDone, 1);
    EXPECT_EQ(sessions->helperFailures(), 0);
    EXPECT_TRUE(h.logs.lines().filter("Lost the break window").isEmpty()) << h.logs.lines().join('\n').toStdString();

    // Taken, then quit (its idle limit came in the break): lost, and the log says why.
    advance(3600);
    auto taken = connector->helper();
    report(taken, b, {"starting", "beginning"});
    taken->quit("its idle limit of 335 seconds is over; the Walk break counts down (20%)");
    settle();
    EXPECT_EQ(lifecycle().currentBreak(), nullptr);
    EXPECT_EQ(b->state()->statusString(), "break helper unavailable");
    EXPECT_TRUE(h.logs.contains("The break window program is quitting: its idle limit of 335 seconds is over"));
    EXPECT_TRUE(h.logs.contains("Lost the break window: The other program closed the connection; trying again in 5 seconds"))
        << h.logs.lines().join('\n').toStdString();
    EXPECT_TRUE(h.logs.contains("The break window was lost in the Walk break, phase started"));

    // Quitting every time it is reached: passed on a few times, then lost like one that dies.
    advance(6);
    const int opensBefore = connector->opens;
    for (int round = 0; round <= SchedulerSessions::maximumHandOvers + 1 && lifecycle().currentBreak(); ++round) {
        connector->helper()->quit("its break has ended; no break shown since launch");
        settle();
    }
    EXPECT_EQ(connector->opens - opensBefore, SchedulerSessions::maximumHandOvers);
    EXPECT_EQ(lifecycle().currentBreak(), nullptr);
    EXPECT_TRUE(h.logs.contains("Lost the break window: it quit before taking the break, 4 times"))
        << h.logs.lines().join('\n').toStdString();
}

// A program that stops listening as it quits closes a connection it had not yet read from without a
// word: a break that reached it so goes to a fresh one too, never lost.
TEST_F(Sessions, ABreakWhoseWindowClosesBeforeTakingItGoesToAFreshOne) {
    auto b = dueBreak("Walk");
    auto first = startByDueCheck();
    ASSERT_TRUE(first && first->last<ipc::StartBreak>());
    first->vanish();
    settle();
    ASSERT_EQ(connector->opens, 2);
    auto fresh = connector->helper();
    ASSERT_TRUE(fresh->last<ipc::StartBreak>());
    EXPECT_EQ(fresh->last<ipc::StartBreak>()->breakDocument, first->last<ipc::StartBreak>()->breakDocument);
    EXPECT_EQ(lifecycle().currentBreak(), b);
    report(fresh, b, {"starting", "beginning"});
    advance(300);
    report(fresh, b, {"ending", "ended"});
    EXPECT_EQ(b->state()->counts()->todayStart, 1);
    EXPECT_EQ(b->state()->counts()->todayDone, 1);
    EXPECT_EQ(sessions->helperFailures(), 0);
    EXPECT_TRUE(h.logs.lines().filter("Lost the break window").isEmpty()) << h.logs.lines().join('\n').toStdString();
}

// A break handed to a fresh window (the first quit, or closed without a word, before it reported the
// break, as one that waits for its user to start it does) gives the fresh one the whole time to ask
// and to show it, counted from the hand-over; silent past that, it is taken for stuck as any other.
TEST_F(Sessions, ABreakHandedToAFreshWindowGetsTheWholeTimeToShowIt) {
    int n = 0;
    for (const double ask : {0.0, 60.0}) {
        for (const bool freshAnswers : {true, false}) {
            SCOPED_TRACE(QStringLiteral("ask %1 s, the fresh window %2").arg(ask).arg(freshAnswers ? "answers" : "stays silent").toStdString());
            h.logs.clear();
            const QString name = QStringLiteral("Walk%1").arg(++n);
            auto b = dueBreak(name, [&](Break& b) {
                if (ask == 0) return;
                b.schedule()->setDue(Break::Schedule::Due::ask);
                b.schedule()->setDueAskInterval(std::make_shared<Interval>(1, Interval::Units::minute));
            });
            const double whole = ask + SchedulerSessions::showDeadlineSeconds;
            auto first = startByDueCheck();
            ASSERT_TRUE(first && first->last<ipc::StartBreak>());
            advance(whole - 5);
            if (freshAnswers) first->quit("the break window program is quitting");
            else first->vanish();
            settle();
            auto fresh = connector->helper();
            ASSERT_TRUE(fresh && fresh != first && fresh->last<ipc::StartBreak>());
            advance(whole - 1);
            EXPECT_EQ(lifecycle().currentBreak(), b);
            EXPECT_TRUE(h.logs.lines().filter("has not shown").isEmpty()) << h.logs.lines().join('\n').toStdString();
            if (freshAnswers) {
                report(fresh, b, {"starting", "beginning", "ending", "ended"});
                EXPECT_EQ(b->state()->lastPhase(), Phase::done);
                EXPECT_EQ(b->state()->counts()->todayStart, 1);
                EXPECT_EQ(b->state()->counts()->todayDone, 1);
            } else {
                advance(1);
                EXPECT_EQ(lifecycle().currentBreak(), nullptr);
                EXPECT_TRUE(h.logs.contains(QStringLiteral("The break window has not shown the %1 break within %2 seconds")
                                                .arg(name)
                                                .arg(whole)))
                    << h.logs.lines().join('\n').toStdString();
                advance(5);
                report(connector->helper(), b, {"starting", "beginning", "ending", "ended"});
                EXPECT_EQ(b->state()->lastPhase(), Phase::done);
            }
        }
    }
}

// A window program that was stopped (by a signal) counts none of that time, so no watch over it
// does either: stopped longer than its whole time to ask and to show, in the ask or in the break, it
// is still waited for; continued, it gets the rest of its time, and silent past that it is taken for
// stuck as ever.
TEST_F(Sessions, TheTimeTheWindowProgramWasStoppedCountsInNoWatch) {
    bool stopped = false;
    sessions->setStoppedProbe([&](qint64) { return stopped; });
    const auto asks = [](Break& b) {
        b.schedule()->setDue(Break::Schedule::Due::ask);
        b.schedule()->setDueAskInterval(std::make_shared<Interval>(1, Interval::Units::minute));
    };
    const double whole = 60 + SchedulerSessions::showDeadlineSeconds;
    const auto log = [&] { return h.logs.lines().join('\n').toStdString(); };
    for (const double stop : {20.0, 90.0, 240.0}) {
        SCOPED_TRACE(stop);
        h.logs.clear();
        auto b = dueBreak(QStringLiteral("Ask%1").arg(stop), asks);
        auto helper = startByDueCheck();
        ASSERT_TRUE(helper && helper->last<ipc::StartBreak>());
        advance(10);
        stopped = true;
        advance(stop);
        stopped = false;
        advance(whole - 10 - 4);
        EXPECT_EQ(lifecycle().currentBreak(), b);
        EXPECT_TRUE(h.logs.lines().filter("has not shown").isEmpty()) << log();
        report(helper, b, {"starting", "beginning"});
        // Stopped in the break, far past its length and any margin.
        advance(60);
        stopped = true;
        advance(stop * 5);
        stopped = false;
        advance(10);
        EXPECT_EQ(lifecycle().currentBreak(), b);
        EXPECT_TRUE(h.logs.lines().filter("runaway").isEmpty()) << log();
        report(helper, b, {"ending", "ended"});
        EXPECT_EQ(b->state()->lastPhase(), Phase::done);
        EXPECT_TRUE(h.logs.lines().filter("Lost the break window").isEmpty()) << log();
        advance(2);
    }
    // Continued and silent: the running time alone counts up to the deadline.
    h.logs.clear();
    auto b = dueBreak("Silent", asks);
    auto helper = startByDueCheck();
    ASSERT_TRUE(helper);
    stopped = true;
    advance(100);
    stopped = false;
    advance(whole - 4);
    EXPECT_TRUE(h.logs.lines().filter("has not shown").isEmpty()) << log();
    advance(8);
    EXPECT_EQ(lifecycle().currentBreak(), nullptr);
    EXPECT_FALSE(h.logs.lines().filter("has not shown the Silent break").isEmpty()) << log();
}

// Stopped while its break waits in overtime, then lumivex quits: the overtime counted is the time the
// window ran, 63 s when served and 20 s after, not the 100 s it stood still.
TEST_F(Sessions, AStopInOvertimeIsNoBreakTime) {
    bool stopped = false;
    sessions->setStoppedProbe([&](qint64) { return stopped; });
    auto overtime = dueBreak("Overtime", [](Break& b) {
        b.schedule()->setDurationInterval(std::make_shared<Interval>(60, Interval::Units::second));
        b.controls()->setShowEndWhenDone(true);
    });
    auto window = startByDueCheck();
    ASSERT_TRUE(window);
    report(window, overtime, {"starting", "beginning"});
    advance(60);
    window->report(ipc::ServedBreak{overtime->info()->identifier(), 63.0});
    settle();
    advance(10);
    stopped = true;
    advance(100);
    stopped = false;
    advance(10);
    h.scheduler->applicationWillTerminate();
    settle();
    EXPECT_EQ(overtime->state()->counts()->todayDone, 1);
    EXPECT_NEAR(static_cast<double>(overtime->state()->counts()->todayDuration), 83, 2);
}

// A break whose length was served counts done, with the time it showed, however it ends after that:
// lumivex quitting, or its window lost (killed, or quitting) while the break waits in overtime or
// fades out after its countdown. One cut short before that is given again, as ever, and counted once.
TEST_F(Sessions, ABreakWhoseLengthWasServedCountsDoneHoweverItEnds) {
    enum class End { lumivexQuits, windowKilled, windowQuits };
    enum class Stage { countdown, fadingOut, overtime };
    struct Case {
        const char* name;
        Stage stage;
        End end;
    };
    int n = 0;
    for (const Case& c : {Case{"overtime, lumivex quits", Stage::overtime, End::lumivexQuits},
                          Case{"overtime, window killed", Stage::overtime, End::windowKilled},
                          Case{"overtime, window quits", Stage::overtime, End::windowQuits},
                          Case{"fading out, window killed", Stage::fadingOut, End::windowKilled},
                          Case{"fading out, lumivex quits", Stage::fadingOut, End::lumivexQuits},
                          Case{"countdown, window killed", Stage::countdown, End::windowKilled},
                          Case{"countdown, lumivex quits", Stage::countdown, End::lumivexQuits}}) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Walk%1").arg(++n);
        auto b = dueBreak(name, [&](Break& b) {
            b.schedule()->setDurationInterval(std::make_shared<Interval>(60, Interval::Units::second));
            b.controls()->setShowEndWhenDone(c.stage == Stage::overtime);
        });
        auto helper = startByDueCheck();
        ASSERT_TRUE(helper);
        report(helper, b, {"starting", "beginning"});
        advance(60);
        const bool served = c.stage != Stage::countdown;
        if (c.stage == Stage::overtime) {
            helper->report(ipc::ServedBreak{b->info()->identifier(), 63.0});
            settle();
            advance(20);
        } else if (c.stage == Stage::fadingOut) {
            report(helper, b, {"ending"});
        }
        switch (c.end) {
        case End::lumivexQuits: h.scheduler->applicationWillTerminate(); break;
        case End::windowKilled: helper->vanish(); break;
        case End::windowQuits: helper->quit("its idle limit of 30 seconds is over"); break;
        }
        settle();
        const auto& counts = *b->state()->counts();
        EXPECT_EQ(counts.todayStart, 1);
        EXPECT_EQ(counts.todayDone, served ? 1 : 0);
        EXPECT_EQ(counts.todaySkip + counts.todayPostpone, 0);
        if (served) {
            // What the window showed: 63 s when served and 20 s of overtime; else its start to its end here.
            EXPECT_NEAR(static_cast<double>(counts.todayDuration), c.stage == Stage::overtime ? 83 : 60, 1);
            EXPECT_EQ(lifecycle().currentBreak(), nullptr);
            EXPECT_EQ(b->state()->lastPhase(), Phase::done);
            EXPECT_EQ(savedState(name).value("counts").toObject().value("todayDone").toInt(), 1);
            EXPECT_TRUE(h.logs.contains(QStringLiteral("The %1 break had been served when").arg(name)));
        } else if (c.end == End::windowKilled) {
            EXPECT_EQ(b->state()->statusString(), "break helper unavailable");
            EXPECT_LE(b->state()->dates()->nextDue, h.now()) << "given again";
        } else {
            EXPECT_EQ(lifecycle().currentBreak(), b) << "quitting changes nothing of a break not yet served";
            helper->vanish();
            settle();
        }
        b->state()->dates()->nextDue = h.now().addingTimeInterval(24 * 3600);
        advance(60);
    }
}

// ---- A program that stood still ----

// Either program stopped for three minutes (SIGSTOP, then SIGCONT) at any stage of a break: the
// break ends once and counts once, with the time it showed (its fades and its length), not the time
// a program stood still. Stopped, lumivex reads what the window reported meanwhile only after its
// overdue timers have run; a stopped window reports late.
TEST_F(Sessions, ABreakCountsOnceWithTheTimeItShowedWhicheverProgramStoodStill) {
    enum class Who { lumivex, window };
    struct Case {
        const char* name;
        Who who;
        QStringList before;  // reports before the stop
        double into;         // seconds into the session when it stops
        bool overtime;
        std::optional<double> reported;  // the window's own count of the time shown; none from an older one
    };
    const QStringList stages = {"starting", "beginning", "ending", "ended"};
    // A minute's break, fading in for 3 seconds and out for 2.
    const double shown = 3 + 60 + 2;
    for (const Case& c : {Case{"lumivex before the start", Who::lumivex, {}, 0.5, false, shown},
                          Case{"lumivex before the start, an older window", Who::lumivex, {}, 0.5, false, {}},
                          Case{"lumivex fading in", Who::lumivex, {"starting"}, 1, false, shown},
                          Case{"lumivex in the countdown", Who::lumivex, {"starting", "beginning"}, 10, false, shown},
                          Case{"lumivex in overtime", Who::lumivex, {"starting", "beginning"}, 70, true, 70 + 180},
                          Case{"a window that says more than the break can show", Who::lumivex, {}, 0.5, false, 500},
                          Case{"window fading in", Who::window, {"starting"}, 1, false, shown},
                          Case{"window in the countdown, an older window", Who::window, {"starting", "beginning"}, 10,
                               false, {}}}) {
        SCOPED_TRACE(c.name);
        auto b = dueBreak(c.name, [&](Break& b) {
            b.schedule()->setDurationInterval(std::make_shared<Interval>(60, Interval::Units::second));
            b.controls()->setBeginningSeconds(3);
            b.controls()->setEndingSeconds(2);
            b.controls()->setShowEndWhenDone(c.overtime);
        });
        auto helper = startByDueCheck();
        ASSERT_TRUE(helper);
        const int opens = connector->opens;
        const Date start = h.now();
        report(helper, b, c.before);
        advance(c.into);
        QStringList after = stages;
        for (const QString& stage : c.before) after.removeOne(stage);
        const auto reportRest = [&] {
            const QString id = b->info()->identifier();
            for (const QString& stage : after) {
                if (stage == "starting") helper->report(ipc::StartingBreak{id});
                if (stage == "beginning") helper->report(ipc::BeginningBreak{id});
                if (stage == "ending") helper->report(ipc::EndingBreak{id, true});
                if (stage == "ended") helper->report(ipc::EndedBreak{id, 0, c.reported});
            }
        };

        if (c.who == Who::lumivex) {
            // The window shows the rest of the break alone meanwhile.
            h.clock->advance(180);
            reportRest();
            h.runPending();
            settle();
        } else {
            advance(180);
            EXPECT_EQ(lifecycle().currentBreak(), b) << "a silent window in a break is no runaway yet";
            advance(c.into < 3 ? 3 - c.into + 60 : 60 - c.into);
            reportRest();
            settle();
        }
        advance(60);

        EXPECT_EQ(lifecycle().currentBreak(), nullptr);
        EXPECT_EQ(b->state()->lastPhase(), Phase::done) << h.logs.lines().join('\n').toStdString();
        EXPECT_EQ(b->state()->counts()->todayStart, 1);
        EXPECT_EQ(b->state()->counts()->todayDone, 1);
        EXPECT_EQ(connector->opens, opens) << "the break is not given again";
        EXPECT_EQ(b->state()->dates()->nextDue, start.addingTimeInterval(3600));
        // Reports read all at once after lumivex stood still since before the start tell no length of
        // their own: only the window's count does. One that waits in overtime for the user counts all
        // the time it waited.
        const qint64 counted = b->state()->counts()->todayDuration;
        if (c.overtime) {
            EXPECT_GE(counted, 70 + 180 - 1);
        } else if (c.reported || !c.before.isEmpty()) {
            EXPECT_EQ(counted, shown);
        }
        EXPECT_FALSE(h.logs.contains("was asleep since"));
        h.breakManager->deleteBreak(b);
    }
}

// After lumivex stood still for longer than a break may run over, the first (late) pass does not take
// the break for a runaway: the window's reports of meanwhile are read first, and count.
TEST_F(Sessions, ALatePassLeavesTheBreakToTheReportsOfMeanwhile) {
    auto b = dueBreak("Walk");
    auto helper = startByDueCheck();
    report(helper, b, {"starting", "beginning"});
    // An overdue timer fires once, not once for every second it missed: that pass comes by hand.
    auto& cycle = h.scheduler->schedulingCycle();
    cycle.cycleTimer()->invalidate();
    h.clock->advance(SchedulerLifecycle::runawayMarginSeconds + 3600);
    cycle.performPass();
    EXPECT_EQ(lifecycle().currentBreak(), b);
    report(helper, b, {"ending", "ended"});
    cycle.scheduleTimer();
    EXPECT_EQ(b->state()->lastPhase(), Phase::done);
    EXPECT_EQ(b->state()->counts()->todayDuration, 300);
}

// A window that takes the break and then says nothing (it spins) is treated as one that died: the
// session ends, and after the short wait a new window is reached and shows the break. A break that
// first asks the user gives the window the time it may ask on top.
TEST_F(Sessions, AWindowThatTakesTheBreakAndNeverAnswersIsTreatedAsOneThatDied) {
    for (const double ask : {0.0, 60.0}) {
        SCOPED_TRACE(ask);
        h.logs.clear();
        const QString name = ask == 0 ? "Walk" : "Stretch";
        auto b = dueBreak(name, [&](Break& b) {
            if (ask == 0) return;
            b.schedule()->setDue(Break::Schedule::Due::ask);
            b.schedule()->setDueAskInterval(std::make_shared<Interval>(1, Interval::Units::minute));
        });
        const int opens = connector->opens;
        auto silent = startByDueCheck();
        ASSERT_TRUE(silent);
        ASSERT_TRUE(silent->last<ipc::StartBreak>());
        advance(ask + SchedulerSessions::showDeadlineSeconds - 1);
        EXPECT_EQ(lifecycle().currentBreak(), b);
        advance(1);
        EXPECT_EQ(lifecycle().currentBreak(), nullptr);
        EXPECT_EQ(b->state()->statusString(), "break helper unavailable");
        EXPECT_TRUE(h.logs.contains(QStringLiteral("The break window has not shown the %1 break within %2 seconds")
                                        .arg(name)
                                        .arg(ask + SchedulerSessions::showDeadlineSeconds)))
            << h.logs.lines().join('\n').toStdString();
        EXPECT_TRUE(h.logs.contains("Lost the break window: it stopped answering; trying again in 5 seconds"));

        advance(5);
        EXPECT_TRUE(silent->isClosed());
        ASSERT_EQ(connector->opens, opens + 2);
        EXPECT_EQ(lifecycle().currentBreak(), b);
        report(connector->helper(), b, {"starting", "beginning", "ending", "ended"});
        EXPECT_EQ(b->state()->lastPhase(), Phase::done);
    }
}

TEST_F(Sessions, AfterLosingTheHelperNewBreaksWaitLongerEachTimeUntilOneEndsProperly) {
    auto b = dueBreak("Walk");
    // The helper dies in the middle of a break; the break is made due again at once each time.
    const auto loseHelperAndMakeDue = [&] {
        h.logs.clear();
        auto helper = connector->helper();
        report(helper, b, {"starting", "beginning"});
        helper->vanish();
        settle();
        EXPECT_EQ(lifecycle().currentBreak(), nullptr);
        b->state()->dates()->nextDue = h.now();
    };
    ASSERT_TRUE(startByDueCheck());
    for (const double wait : {5.0, 10.0, 20.0}) {
        SCOPED_TRACE(wait);
        const int opens = connector->opens;
        loseHelperAndMakeDue();
        EXPECT_TRUE(h.logs.contains(QStringLiteral("trying again in %1 seconds").arg(wait)));
        // Still due on every pass, but nothing reaches for the helper before the wait is over.
        advance(wait - 1);
        EXPECT_EQ(connector->opens, opens);
        EXPECT_EQ(b->state()->statusString(), "break helper unavailable");
        advance(1);
        EXPECT_EQ(connector->opens, opens + 1);
        EXPECT_EQ(lifecycle().currentBreak(), b);
    }
    report(connector->helper(), b, {"starting", "beginning", "ending", "ended"});
    EXPECT_EQ(b->state()->counts()->todayDone, 1);
    b->state()->dates()->nextDue = h.now();
    advance(1);
    ASSERT_EQ(lifecycle().currentBreak(), b);
    loseHelperAndMakeDue();
    EXPECT_TRUE(h.logs.contains("trying again in 5 seconds"));
}

TEST_F(Sessions, WhileTheBreakWindowIsStartedAgainOneLineSaysWhenAndNoStartIsClaimed) {
    h.setLogging(true);
    auto b = dueBreak("Walk");
    auto helper = startByDueCheck();
    ASSERT_TRUE(helper);
    report(helper, b, {"starting", "beginning"});
    helper->vanish();
    settle();
    h.logs.clear();
    b->state()->dates()->nextDue = h.now();
    const int opens = connector->opens;
    // Due on every pass of the wait; the first pass comes a second after the loss.
    advance(4.5);
    EXPECT_EQ(connector->opens, opens);
    const QStringList lines = h.logs.lines();
    EXPECT_EQ(lines.filter("Starting the Walk break!").size(), 0) << lines.join('\n').toStdString();
    const QStringList waits = lines.filter("The Walk break waits for the break window program, which is started again in ");
    ASSERT_EQ(waits.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(waits[0].endsWith("in 4 seconds")) << waits[0].toStdString();

    advance(1);
    EXPECT_EQ(connector->opens, opens + 1);
    EXPECT_EQ(h.logs.lines().filter("Starting the Walk break!").size(), 1);
}

TEST_F(Sessions, ABreakWhoseWindowWasLostKeepsItsDueDateAndIsGivenAgainAfterTheWait) {
    auto b = dueBreak("Walk");
    const Date due = b->state()->dates()->nextDue;
    auto helper = startByDueCheck();
    ASSERT_TRUE(helper);
    report(helper, b, {"starting", "beginning"});
    EXPECT_GT(b->state()->dates()->nextDue, due) << "the start moved it on";
    helper->vanish();
    settle();
    EXPECT_EQ(b->state()->dates()->nextDue, due);
    EXPECT_EQ(savedState("Walk").value("dates").toObject().value("nextDue"),
              QJsonValue("2025-01-06T09:00:00Z"));
    const int opens = connector->opens;
    advance(SchedulerSessions::firstLostHelperBackoffSeconds);
    EXPECT_EQ(connector->opens, opens + 1) << "tried again by itself";
    EXPECT_EQ(lifecycle().currentBreak(), b);
}

// The window program dies while it shows the break; a fresh one shows it again from its beginning.
// It is still the one break: started once, one Activity range that lasts what the counters count.
// Counted in between (postponed from the command line), the next start is a break of its own.
TEST_F(Sessions, ABreakShownAgainAfterItsWindowDiedIsStillOneBreak) {
    h.settings().activity()->setTrackBreaks(true);
    for (const bool countedMeanwhile : {false, true}) {
        SCOPED_TRACE(countedMeanwhile ? "postponed while its window was gone" : "given to a fresh window");
        auto b = dueBreak(countedMeanwhile ? "Stretch" : "Walk");
        const QString id = b->info()->identifier();
        const qint64 startsBefore = b->state()->counts()->totalStart;
        h.calls->clear();
        auto helper = startByDueCheck();
        ASSERT_TRUE(helper);
        report(helper, b, {"starting", "beginning"});
        advance(14);
        const qsizetype before = h.calls->size();
        helper->vanish();
        settle();
        EXPECT_TRUE(h.calls->mid(before).filter(QRegularExpression("^(app|idle)")).isEmpty())
            << "the break's range is left open: " << h.calls->mid(before).join(", ").toStdString();
        if (countedMeanwhile) {
            h.scheduler->postponeBreakForMinutes(b, 5);
            settle();
            b->state()->dates()->nextDue = h.now();
        }
        advance(SchedulerSessions::firstLostHelperBackoffSeconds);
        helper = connector->helper();
        ASSERT_EQ(lifecycle().currentBreak(), b);
        report(helper, b, {"starting", "beginning"});
        advance(20);
        helper->report(ipc::EndingBreak{id, true});
        helper->report(ipc::EndedBreak{id, 0, 20.0});
        settle();
        const auto& counts = *b->state()->counts();
        EXPECT_EQ(counts.totalStart - startsBefore, countedMeanwhile ? 2 : 1);
        EXPECT_EQ(h.calls->filter(QRegularExpression("^break")),
                  countedMeanwhile ? QStringList({"break", "break"}) : QStringList({"break", "break resumed"}));
        EXPECT_EQ(counts.todayDuration, 20);
        EXPECT_EQ(h.calls->filter("shown").last(), "shown 20");
    }
}

TEST_F(Sessions, ABreakDueJustAfterAnotherEndedStartsInsteadOfBeingSkipped) {
    auto first = dueBreak("Walk");
    auto helper = startByDueCheck();
    report(helper, first, {"starting", "beginning", "ending", "ended"});
    // The ended session is still held for its connection to close when the next break comes due.
    ASSERT_TRUE(sessions->hasSession());
    auto second = dueBreak("Stretch");
    const Date due = second->state()->dates()->nextDue;
    advance(1);
    EXPECT_EQ(connector->opens, 2);
    EXPECT_EQ(lifecycle().currentBreak(), second);
    EXPECT_EQ(second->state()->currentPhase(), Phase::preparing);
    EXPECT_EQ(second->state()->dates()->nextDue, due.addingTimeInterval(1 + 3600));
    EXPECT_FALSE(h.logs.contains("skipped, in another break"));
    // Letting go of the old session does not touch the new one.
    advance(2);
    EXPECT_TRUE(sessions->hasSession());
    EXPECT_FALSE(connector->helpers.back()->isClosed());
    report(connector->helper(), second, {"starting", "beginning"});
    EXPECT_EQ(second->state()->currentPhase(), Phase::started);
}

// ---- A break window left from before ----

// lumivex starts while a break window that an earlier copy opened still shows its break.
class LaunchWithABreakWindowRunning : public Sessions {
protected:
    void SetUp() override {
        connector->running = true;
        Sessions::SetUp();
    }
    std::shared_ptr<FakeHelper> oldWindow() { return connector->helpers.at(0); }
};

TEST_F(LaunchWithABreakWindowRunning, ItsBreakIsEndedBeforeOneOfOursIsSent) {
    settle();
    EXPECT_EQ(connector->runningOpens, 1);
    ASSERT_EQ(connector->helpers.size(), 1u) << "the running window is asked, none is started";
    const auto request = oldWindow()->last<ipc::EndStaleBreak>();
    ASSERT_TRUE(request);

    // A break of ours comes due while the old window has not answered yet: it waits.
    auto b = dueBreak("Walk");
    advance(1);
    EXPECT_EQ(connector->opens, 0);
    EXPECT_EQ(lifecycle().currentBreak(), nullptr);
    oldWindow()->answer(request->id);
    settle();
    EXPECT_TRUE(oldWindow()->isClosed()) << "the question's connection goes once answered";
    EXPECT_EQ(connector->opens, 1);
    report(connector->helper(), b, {"starting"});
    EXPECT_EQ(lifecycle().currentBreak(), b);
    EXPECT_TRUE(connector->helper()->last<ipc::StartBreak>());
}

TEST_F(LaunchWithABreakWindowRunning, AWindowThatNeverAnswersHoldsOurBreakBackOnlyAWhile) {
    auto b = dueBreak("Walk");
    advance(1);
    EXPECT_EQ(connector->opens, 0);
    advance(SchedulerSessions::staleBreakSeconds - 2);
    EXPECT_EQ(connector->opens, 0);
    advance(1);
    EXPECT_EQ(connector->opens, 1);
    report(connector->helper(), b, {"starting"});
    EXPECT_EQ(lifecycle().currentBreak(), b);
    // A late answer changes nothing.
    oldWindow()->answer(oldWindow()->last<ipc::EndStaleBreak>()->id);
    settle();
    EXPECT_EQ(lifecycle().currentBreak(), b);
    EXPECT_EQ(connector->opens, 1);
}

// ---- The desktop around a break ----

TEST_F(Sessions, TheProgramInFrontIsHandedBackOnlyFromOurOwnWindows) {
    const RunningApplication editor{"Editor", "editor.desktop", "/usr/bin/editor", 4242, false};
    const RunningApplication ours{"Lumivex", "lumivex", "", QCoreApplication::applicationPid(), false};
    const RunningApplication mail{"Mail", "mail.desktop", "/usr/bin/mail", 4343, false};
    for (const bool userSwitched : {false, true}) {
        SCOPED_TRACE(userSwitched);
        h.workspace->activated.clear();
        h.workspace->setFrontmost(editor);
        auto b = dueBreak("Walk");
        auto helper = startByDueCheck();
        report(helper, b, {"starting", "beginning"});
        h.workspace->setFrontmost(userSwitched ? mail : ours);
        report(helper, b, {"ending", "ended"});
        if (userSwitched) {
            EXPECT_TRUE(h.workspace->activated.empty());
        } else {
            ASSERT_EQ(h.workspace->activated.size(), 1u);
            EXPECT_EQ(h.workspace->activated[0], editor);
        }
        EXPECT_FALSE(lifecycle().frontAppBeforeBreak);
        advance(2);
        h.breakManager->deleteBreak(b);
    }
}

TEST_F(Sessions, DisabledTerminationLocksTheDesktopForTheSession) {
    h.settings().advanced()->setDisableTermination(true);
    auto b = dueBreak("Walk");
    auto helper = startByDueCheck();
    EXPECT_EQ(sessions->presentationOptions(), SchedulerSessions::lockedPresentationOptions);
    report(helper, b, {"starting", "beginning", "ending"});
    EXPECT_EQ(sessions->presentationOptions(), 0u);
}

}  // namespace

// A random break whose ranges were stored out of order (a file edited by hand, or one from before the
// page kept them in order) still starts when due, with a length and next gap drawn from its ranges
// read in order.
TEST_F(Sessions, ARandomBreakStoredWithItsRangesOutOfOrderStillStarts) {
    struct Case {
        const char* name;
        qint64 shortest, longest;        // seconds of break, as stored
        qint64 fewest, most;             // minutes between breaks, as stored
        double draw;                     // of the length
        double length;
    };
    for (const Case& c : {Case{"minimum above maximum", 50, 30, 2, 1, 0, 30},
                          Case{"minimum above maximum, longest drawn", 50, 30, 2, 1, 1, 50},
                          Case{"longest break beyond the shortest gap", 30, 180, 2, 4, 1, 180}}) {
        SCOPED_TRACE(c.name);
        auto b = dueBreak(QStringLiteral("Random"), [&](Break& b) {
            b.schedule()->setKind(Kind::randomly);
            b.schedule()->setHasConfiguredRandomRanges(true);
            b.schedule()->setDurationInterval(std::make_shared<Interval>(c.shortest, Interval::Units::second));
            b.schedule()->setMaximumDurationInterval(std::make_shared<Interval>(c.longest, Interval::Units::second));
            b.schedule()->setFrequencyInterval(minutes(c.fewest));
            b.schedule()->setMaximumFrequencyInterval(minutes(c.most));
        });
        ASSERT_TRUE(b->schedule()->randomRangesError());
        // The same draw for the next gap and the length, whichever is drawn first.
        h.random->push(c.draw);
        h.random->push(c.draw);
        auto helper = startByDueCheck();
        ASSERT_TRUE(helper) << "the break did not start";
        const auto request = helper->last<ipc::StartBreak>();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->duration, c.length);
        report(helper, b, {"starting", "beginning"});
        advance(c.length);
        report(helper, b, {"ending", "ended"});
        EXPECT_EQ(b->state()->counts()->todayDone, 1);
        advance(2);
        h.breakManager->deleteBreak(b);
    }
}
