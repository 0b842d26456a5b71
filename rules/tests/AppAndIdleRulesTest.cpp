/*
 * Checks how application, idle, calendar and script rules turn into defer values, yes-or-no idle
 * answers and reason texts. Each test sets the fakes in a RulesFixture, such as the applications,
 * the clock and the calendar store, replaces the rule list with setRules and then asks the
 * manager. The script tests add a fake runner and a manual queue, so the test itself decides when
 * a script finishes and what it printed.
 */
#include "rules/RulesScriptHelper.h"
#include "rules/tests/RulesTestSupport.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualQueue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using namespace testkit;
using Kind = Rule::Kind;
using Action = Rule::Action;
using Condition = Rule::Condition;
using State = Rule::State;

const QString vlc = QStringLiteral("/usr/bin/vlc");
const QString zoom = QStringLiteral("/opt/zoom/zoom");

class AppRulesTest : public ::testing::Test {
protected:
    AppRulesTest() {
        // Zoom gets no display name, so reasons about it are expected to use the last part of its
        // path.
        fixture.applications->running = {app(10, vlc, QStringLiteral("VLC media player")), app(11, zoom)};
    }
    qint64 evaluate(RulesManager::Reason* reason = nullptr) {
        return fixture.manager().deferMinutesForAppRules(reason, false);
    }
    RulesFixture fixture;
};

TEST_F(AppRulesTest, FrontRulesComeBeforeOpenRulesAndReasonsNameTheApplication) {
    fixture.applications->front = fixture.applications->running[0];
    // The open rule for zoom stands first and zoom is running, but the front rule for VLC decides:
    // the answer is 5, not -1.
    fixture.setRules({{Kind::app, Action::skip, Condition::conditionIs, zoom, State::open},
                      {Kind::app, Action::postpone5Minutes, Condition::conditionIs, vlc, State::front}});
    RulesManager::Reason reason;
    EXPECT_EQ(evaluate(&reason), 5);
    EXPECT_EQ(reason, QStringLiteral("postponed 5 minutes due to VLC media player was frontmost"));

    // Without a front application no front rule matches, not even an is-not one; open rules still do.
    fixture.applications->front.reset();
    fixture.setRules({{Kind::app, Action::postpone1Minute, Condition::conditionIsNot, vlc, State::front},
                      {Kind::app, Action::skip, Condition::conditionIs, zoom + QLatin1Char('/'), State::open}});
    // The rule's location ends in a slash that the application's path lacks, and the two still
    // match.
    EXPECT_EQ(evaluate(&reason), -1);
    EXPECT_EQ(reason, QStringLiteral("skipped due to zoom was open"));
}

TEST_F(AppRulesTest, IsNotRulesUseTheRulesNameAndNegateThePhrase) {
    // Zoom is in front, so "is not vlc" holds. The reason says "vlc", from the rule's own path,
    // and not "VLC media player", because the application that the rule names is not the one that
    // was found.
    fixture.applications->front = fixture.applications->running[1];
    fixture.setRules({{Kind::app, Action::skip, Condition::conditionIsNot, vlc, State::front}});
    RulesManager::Reason reason;
    EXPECT_EQ(evaluate(&reason), -1);
    EXPECT_EQ(reason, QStringLiteral("skipped due to vlc wasn't frontmost"));

    // Neither running application is mpv, so the is-not rule matches. An idle action is reported
    // here as its own value, -11, and is not turned into a skip.
    fixture.setRules({{Kind::app, Action::treatAsIdle, Condition::conditionIsNot, QStringLiteral("/usr/bin/mpv"), State::open}});
    EXPECT_EQ(evaluate(&reason), -11);
    EXPECT_EQ(reason, QStringLiteral("treat as natural break due to mpv wasn't open"));
}

TEST_F(AppRulesTest, LocationsAreExactTextsAsPathOrFileUrl) {
    struct Case {
        QString location;
        bool named;
    } cases[] = {
        {vlc, true},
        {QStringLiteral("file:///usr/bin/vlc"), true},
        {QStringLiteral("file:///usr/bin/vlc/"), true},
        {QStringLiteral("/usr/bin/VLC"), false},
        {QStringLiteral("/usr/bin/vl"), false},
        {QString(), false},
    };
    // A path and its file URL name the same application, with or without a final slash. Letter
    // case counts, a mere beginning such as /usr/bin/vl is not enough, and an empty location names
    // nothing.
    for (const auto& c : cases) {
        const auto rule = makeRule({Kind::app, Action::skip, Condition::conditionIs, c.location, State::open});
        EXPECT_EQ(RulesManager::applicationMatchingRule(*rule, fixture.applications->running).has_value(), c.named)
            << c.location.toStdString();
    }
    // An application known only by its process number gives an empty location.
    RunningApplication nameless;
    nameless.processIdentifier = 3;
    EXPECT_TRUE(RulesManager::applicationLocation(nameless).isEmpty());
}

class IdleRulesTest : public ::testing::Test {
protected:
    RulesFixture fixture;
    EnvironmentManager environment;
};

TEST_F(IdleRulesTest, WithoutRulesIdleCountsAndNothingIsTreatedAsIdleWithoutLookingAtWindows) {
    // A full-screen rule that skips belongs to the question of starting a break, so neither idle
    // question may act on it. The reason starts as "stale" to show that it is cleared when nothing
    // matches.
    fixture.setRules({{Kind::fullscreen, Action::skip}});
    RulesManager::Reason reason = QStringLiteral("stale");
    EXPECT_TRUE(fixture.manager().idleAllowed(environment, &reason, false));
    EXPECT_FALSE(reason);
    // The count is taken after idleAllowed, so the comparison below concerns treatAsIdleReason
    // alone.
    const int queries = fixture.windows->queries;
    EXPECT_FALSE(fixture.manager().treatAsIdleReason(environment, &reason, false));
    EXPECT_EQ(fixture.windows->queries, queries);
    EXPECT_FALSE(reason);
}

TEST_F(IdleRulesTest, StepOrderReasonsAndOnlyTheQuestionsAction) {
    fixture.applications->front = app(10, vlc, QStringLiteral("VLC"));
    fixture.applications->running = {*fixture.applications->front};
    environment.setIsAsleep(true);
    // The environment is asleep and the sleep rule leads the list, yet the reason names VLC. The
    // idle question thus does not simply take the first matching rule in list order, and it also
    // differs from the start question, where the reason would come from the environment rules.
    fixture.setRules({{Kind::sleep, Action::ignoreIdle},
                      {Kind::app, Action::skip, Condition::conditionIs, vlc, State::front},
                      {Kind::app, Action::ignoreIdle, Condition::conditionIs, vlc, State::front}});
    RulesManager::Reason reason;
    LogCapture log;
    EXPECT_FALSE(fixture.manager().idleAllowed(environment, &reason, true));
    EXPECT_EQ(reason, QStringLiteral("not natural break due to VLC being frontmost"));
    EXPECT_TRUE(log.contains(QStringLiteral("Matches front app idle rule: VLC")));

    fixture.setRules({{Kind::app, Action::ignoreIdle, Condition::conditionIsNot, QStringLiteral("/usr/bin/mpv"), State::open}});
    EXPECT_FALSE(fixture.manager().idleAllowed(environment, &reason, false));
    EXPECT_EQ(reason, QStringLiteral("not natural break due to mpv not being open"));

    // Focus is not set in the environment, so the is-not rule matches. Its action is treatAsIdle,
    // so it answers this question but leaves idleAllowed true below, where the earlier reason is
    // cleared as well.
    fixture.setRules({{Kind::focus, Action::treatAsIdle, Condition::conditionIsNot}});
    EXPECT_TRUE(fixture.manager().treatAsIdleReason(environment, &reason, true));
    EXPECT_EQ(reason, QStringLiteral("natural break due to focus rule"));
    EXPECT_TRUE(log.contains(QStringLiteral("Matched focus treat-as-idle rule")));
    EXPECT_TRUE(fixture.manager().idleAllowed(environment, &reason, false));
    EXPECT_FALSE(reason);
}

TEST_F(IdleRulesTest, CalendarAnswerIsKeptForTheMinuteUntilARuleChanges) {
    fixture.store->addCalendar({QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("Files")});
    const Date now = fixture.clock->now();
    // The work calendar has no events yet, so its rule does not match. The second rule has no
    // calendar, and for the idle question that means no match even with is-not, unlike the start
    // question, where such a rule does match.
    fixture.setRules({{Kind::calendar, Action::ignoreIdle, Condition::conditionIs, QStringLiteral("work")},
                      {Kind::calendar, Action::ignoreIdle, Condition::conditionIsNot, QString()}});
    RulesManager::Reason reason;
    EXPECT_TRUE(fixture.manager().idleAllowed(environment, &reason, false)) << "an empty location never matches";

    // An event that begins within the same minute is seen only from the next minute on.
    fixture.store->addEvent(QStringLiteral("work"), makeEvent(QStringLiteral("Call"), now.addingTimeInterval(10),
                                                              now.addingTimeInterval(3600)));
    // The event starts at second 10. At second 20 it is running, but the answer from second 0
    // still stands; the next step of 40 reaches second 60, where the calendar is looked at again
    // and the rule matches.
    fixture.clock->advance(20);
    EXPECT_TRUE(fixture.manager().idleAllowed(environment, &reason, false));
    fixture.clock->advance(40);
    EXPECT_FALSE(fixture.manager().idleAllowed(environment, &reason, false));
    EXPECT_EQ(reason, QStringLiteral("not natural break due to calendar rule"));

    // The cached answer is given without scanning; a changed rule scans again at once.
    const int queries = fixture.store->eventQueries;
    EXPECT_FALSE(fixture.manager().idleAllowed(environment, nullptr, false));
    EXPECT_EQ(fixture.store->eventQueries, queries);
    // Changes the rule object in place, without setRules, and the kept answer must still be
    // dropped. Work is busy now, so is-not no longer matches and idle time counts again.
    fixture.settings->rules()->items().first()->condition = Condition::conditionIsNot;
    EXPECT_TRUE(fixture.manager().idleAllowed(environment, nullptr, false));
    EXPECT_GT(fixture.store->eventQueries, queries);
}

// Script rules read remembered answers; start rules run the scripts in order.
class ScriptRulesTest : public ::testing::Test {
protected:
    // The helper gets the folder through a function that uses this, so the fixture must not
    // outlive the folder.
    ScriptRulesTest() {
        QDir().mkpath(folder.path() + QStringLiteral("/Rules"));
        fixture.scripts = std::make_shared<RulesScriptHelper>(
            runner, queue, fixture.clock, [this] { return std::optional(folder.path() + QStringLiteral("/Rules")); });
    }
    // The file has to exist and be executable to be found as a script, but its content is never
    // run: the fake runner gives whatever output the test passes to finishNext.
    void addScript(const QString& name) {
        QFile file(folder.path() + QStringLiteral("/Rules/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho true\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Use this only where the evaluation finishes within the call. The callback writes to a local
    // variable, so a test that has to wait for a script keeps its own result variable instead.
    std::optional<std::pair<qint64, RulesManager::Reason>> evaluateStart() {
        std::optional<std::pair<qint64, RulesManager::Reason>> got;
        fixture.manager().evaluateStartScriptRules([&](qint64 value, const RulesManager::Reason& reason) {
            EXPECT_FALSE(got) << "completed twice";
            got = {value, reason};
        });
        return got;
    }

    // The fixture is declared last and therefore destroyed first, while the folder, runner and
    // queue that its script helper uses still exist.
    QTemporaryDir folder;
    std::shared_ptr<FakeScriptRunner> runner = std::make_shared<FakeScriptRunner>();
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    RulesFixture fixture;
};

TEST_F(ScriptRulesTest, StartScriptsRunOneAfterAnotherInListOrder) {
    addScript(QStringLiteral("First.sh"));
    addScript(QStringLiteral("Is On Call.sh"));
    // The disabled rule and the ignoreIdle rule start no script. The first run belongs to the
    // third rule, and the fourth has to wait for its answer.
    fixture.setRules({{Kind::script, Action::skip, Condition::conditionIs, QStringLiteral("Disabled.sh"), {}, false},
                      {Kind::script, Action::ignoreIdle, Condition::conditionIs, QStringLiteral("First.sh")},
                      {Kind::script, Action::postpone1Minute, Condition::conditionIs, QStringLiteral("First.sh")},
                      {Kind::script, Action::postpone10Minutes, Condition::conditionIs, QStringLiteral("Is On Call.sh")}});
    EXPECT_TRUE(fixture.manager().hasEnabledStartScriptRules());
    std::optional<std::pair<qint64, RulesManager::Reason>> result;
    fixture.manager().evaluateStartScriptRules([&](qint64 v, const RulesManager::Reason& r) {
        EXPECT_FALSE(result) << "completed twice";
        result = {v, r};
    });
    ASSERT_EQ(runner->pending.size(), 1u);
    EXPECT_TRUE(runner->pending.front().request.program.endsWith(QStringLiteral("/First.sh")));
    runner->finishNext(QByteArray("maybe\n"));  // no clear answer: passed over
    EXPECT_FALSE(result);
    ASSERT_EQ(runner->pending.size(), 1u);
    EXPECT_TRUE(runner->pending.front().request.program.endsWith(QStringLiteral("/Is On Call.sh")));
    // Spaces, the line end and letter case do not matter in the answer, so this counts as true.
    // The reason uses the script's file name without its ending.
    runner->finishNext(QByteArray(" TRUE \n"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, 10);
    EXPECT_EQ(result->second, QStringLiteral("postponed 10 minutes due to Is On Call"));
    EXPECT_TRUE(runner->pending.empty());
}

TEST_F(ScriptRulesTest, StartScriptEdgeCases) {
    addScript(QStringLiteral("Presenting.sh"));
    // treatAsIdle is not a start action, so there is nothing to run and the completion comes
    // inside the call with 0 and no reason.
    fixture.setRules({{Kind::script, Action::treatAsIdle, Condition::conditionIs, QStringLiteral("Presenting.sh")}});
    EXPECT_FALSE(fixture.manager().hasEnabledStartScriptRules());
    auto got = evaluateStart();
    ASSERT_TRUE(got) << "completes at once";
    EXPECT_EQ(got->first, 0);
    EXPECT_FALSE(got->second);

    // With is-not, the answer "false" makes the rule match. The reason reads the same as for an is
    // rule, whereas application rules change their phrase.
    fixture.setRules({{Kind::script, Action::postpone5Minutes, Condition::conditionIsNot, QStringLiteral("Presenting.sh")}});
    std::optional<std::pair<qint64, RulesManager::Reason>> result;
    fixture.manager().evaluateStartScriptRules([&](qint64 v, const RulesManager::Reason& r) { result = {v, r}; });
    runner->finishNext(QByteArray("false"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, 5);
    EXPECT_EQ(result->second, QStringLiteral("postponed 5 minutes due to Presenting"));

    // A missing script answers nothing (later, on the main queue) and the evaluation ends without a match.
    fixture.setRules({{Kind::script, Action::skip, Condition::conditionIs, QStringLiteral("Missing.sh")}});
    result.reset();
    fixture.manager().evaluateStartScriptRules([&](qint64 v, const RulesManager::Reason& r) { result = {v, r}; });
    EXPECT_FALSE(result);
    queue->runPending();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, 0);
}

TEST_F(ScriptRulesTest, IdleScriptRulesActOnTheLastDeliveredAnswer) {
    addScript(QStringLiteral("Presenting.sh"));
    fixture.setRules({{Kind::script, Action::ignoreIdle, Condition::conditionIs, QStringLiteral("Presenting.sh")}});
    EnvironmentManager environment;
    RulesManager::Reason reason;
    EXPECT_TRUE(fixture.manager().idleAllowed(environment, &reason, false)) << "no answer yet";
    // The question itself started this run, but did not wait for it. The answer takes effect from
    // the next question on, and as the clock has not moved it is still fresh there, so no second
    // run starts.
    ASSERT_EQ(runner->pending.size(), 1u);
    runner->finishNext(QByteArray("true"));
    EXPECT_FALSE(fixture.manager().idleAllowed(environment, &reason, false));
    EXPECT_EQ(reason, QStringLiteral("not natural break due to Presenting"));
    EXPECT_TRUE(runner->pending.empty()) << "a fresh answer starts no run";
}

}  // namespace
}  // namespace lumivex
