#include "ShellFixture.h"

#include "model/break/Controls.h"
#include "model/break/Schedule.h"
#include "model/settings/Changes.h"

#include <cmath>
#include <limits>

namespace lumivex::testkit {
namespace {

class UrlCommandsTest : public ShellFixture {
protected:
    void SetUp() override {
        scheduler->add(QStringLiteral("Micro Break"), QStringLiteral("Micro"));
        scheduler->add(QStringLiteral("Normal"));
        // Written as a URL word, this name and "Micro Break" both come down to "microbreak". The
        // duplicate is deliberate, and the order of the add calls matters: the tests expect
        // "microbreak" to reach the break added first.
        scheduler->add(QStringLiteral("micro-break"), QStringLiteral("Second"));
        makeDelegate();
    }
    // The scheduler calls one URL makes, and whether it handed the focus back.
    std::pair<QStringList, bool> run(const QString& url) {
        // Both records are emptied first, so the result belongs to this URL alone. The log is left
        // as it is, so a test that reads it clears it itself.
        scheduler->calls.clear();
        window.calls.clear();
        delegate->handleURLEvent(url);
        // Commands may finish on the queue after handleURLEvent returns. Without draining it here,
        // a call made late would be missing from the result and could turn up in that of the next
        // URL.
        queue->runPending();
        // A "close" among the window calls is what counts as handing the focus back.
        return {scheduler->calls, window.calls.contains("close")};
    }
};

TEST_F(UrlCommandsTest, CommandsReachTheSchedulerAndHandTheFocusBack) {
    // A pause without a duration is expected as the largest qint64 number of seconds, the same
    // value the ordering test reads from SchedulerControl::pauseUntilResumed.
    const QString max = QString::number(std::numeric_limits<qint64>::max());
    struct Case {
        QString url;
        QStringList calls;
        bool focusBack;
    };
    // A bare number counts minutes, so postpone/90 gives 90 and 1.5h gives 1.5 × 60 = 90, while
    // pauses are passed on in seconds: 2h is 2 × 3600 = 7200. Break names match without regard to
    // case or to the spaces in the break's own name, yet a space in the URL word (micro%20break)
    // finds nothing. Encoded letters are decoded first: %6Eormal is normal and %32h is 2h. Most
    // refusals still hand the focus back; the malformed URLs and the settings page do not, and
    // neither does a calendar reload that is carried out.
    const Case cases[] = {
        {"lumivex://break/microbreak/start", {"startBreak Micro Break 1"}, true},
        {"lumivex://break/MICROBREAK/Start", {"startBreak Micro Break 1"}, true},
        {"lumivex://break/micro%20break/start", {}, true},
        {"lumivex://break/nobody/start", {}, true},
        {"lumivex://break/normal", {}, true},
        {"lumivex://break/normal/postpone/90", {"postponeBreak Normal 90"}, true},
        {"lumivex://break/normal/postpone/30s", {}, true},
        {"lumivex://break/normal/postpone/120s", {"postponeBreak Normal 2"}, true},
        {"lumivex://break/normal/postpone/1.5h", {"postponeBreak Normal 90"}, true},
        {"lumivex://break/normal/postpone", {}, true},
        {"lumivex://break/normal/pause/2h", {"pauseBreak Normal 7200"}, true},
        {"lumivex://break/normal/pause", {"pauseBreak Normal " + max}, true},
        {"lumivex://break/normal/resume", {"pauseBreak Normal 0"}, true},
        {"lumivex://break/normal/reset", {"resetBreak Normal reset"}, true},
        {"lumivex://break/normal/reload-calendar", {}, true},
        {"lumivex://pause/1d", {"pauseAllBreaksForSeconds 86400"}, true},
        {"lumivex://pause/", {"pauseAllBreaksForSeconds " + max}, true},
        {"lumivex://pause", {"pauseAllBreaksForSeconds " + max}, true},
        {"lumivex://postpone", {}, true},
        {"lumivex://postpone/45", {"postponeAllBreaksForMinutes 45"}, true},
        {"lumivex://postpone/0.5h", {"postponeAllBreaksForMinutes 30"}, true},
        {"lumivex://postpone/30s", {}, true},
        {"lumivex://postpone/0", {}, true},
        {"lumivex://pause/0.5m", {"pauseAllBreaksForSeconds 30"}, true},
        {"lumivex://pause/1.5s", {}, true},
        {"lumivex://%70ause/5m", {"pauseAllBreaksForSeconds 300"}, true},
        {"lumivex://break/%6Eormal/pause/%32h", {"pauseBreak Normal 7200"}, true},
        {"lumivex://pause/%zz", {}, false},
        {"lumivex://pause/ 5m", {}, false},
        {"lumivex://pause/%205m", {}, true},
        {"lumivex://calendar/reload/", {"reloadCalendarSchedules"}, false},
        {"lumivex://resume", {"pauseAllBreaksForSeconds 0"}, true},
        {"lumivex://calendar/reload", {"reloadCalendarSchedules"}, false},
        {"lumivex://calendar/other", {}, true},
        {"lumivex://unknown/thing", {}, true},
        {"lumivex://settings/general", {}, false},
    };
    for (const Case& c : cases) {
        const auto [calls, focusBack] = run(c.url);
        EXPECT_EQ(calls, c.calls) << c.url.toStdString();
        EXPECT_EQ(focusBack, c.focusBack) << c.url.toStdString();
    }
}

// A script author who misspells a word learns which from one line of the log; a URL carried out adds
// none, and a bad duration keeps its own one line.
TEST_F(UrlCommandsTest, EveryRefusedURLIsLoggedOnceWithItsReason) {
    struct Case {
        const char* url;
        const char* reason;  // nullptr: carried out, nothing logged
    };
    // The reasons are fragments, looked for inside the logged line, so wording around them may
    // change without breaking these cases.
    const Case cases[] = {
        {"lumivex://break/nope/start", "no break is named \"nope\""},
        {"lumivex://break/normal/bogus", "unknown break command \"bogus\""},
        {"lumivex://break/normal", "no command for the break \"normal\""},
        {"lumivex://break", "no break named"},
        {"lumivex://break/normal/postpone", "postpone needs a duration"},
        {"lumivex://break/normal/reload-calendar", "does not follow a calendar"},
        {"lumivex://break/normal/pause/0", "a pause needs a duration of a second or more"},
        {"lumivex://postpone", "postpone needs a duration"},
        {"lumivex://pause/0", "a pause needs a duration of a second or more"},
        {"lumivex://nothing", "unknown command \"nothing\""},
        {"lumivex:pause", "no command; commands are written lumivex://COMMAND"},
        {"lumivex://calendar/other", "unknown calendar command \"other\""},
        {"lumivex://scheduler/logging/maybe", "unknown scheduler command"},
        {"lumivex://settings/general", "no settings page \"general\""},
        {"notaurl", nullptr},
        {"lumivex://break/normal/start", nullptr},
        {"lumivex://pause/30m", nullptr},
        {"lumivex://resume", nullptr},
    };
    for (const Case& c : cases) {
        // run() leaves the log alone; without this, lines from the case before would be counted
        // again.
        log.clear();
        run(c.url);
        // Other log lines are allowed here; just those that begin with the refusal prefix are
        // counted.
        QStringList ignoring;
        for (const QString& line : log.lines())
            if (line.startsWith("Ignoring URL")) ignoring << line;
        if (!c.reason) {
            // This text has no reason in the table although it is refused: its scheme is not
            // lumivex, so it gets a line of its own without the "Ignoring URL command" prefix.
            if (QString(c.url) == "notaurl") {
                EXPECT_EQ(ignoring, QStringList{"Ignoring URL that is not a lumivex: URL: notaurl"});
            } else {
                EXPECT_EQ(ignoring, QStringList{}) << c.url;
            }
            continue;
        }
        // An ASSERT, because first() below needs a line to exist. If it fails, the whole test ends
        // and the remaining cases are not tried.
        ASSERT_EQ(ignoring.size(), 1) << c.url << ": " << ignoring.join(" | ").toStdString();
        EXPECT_TRUE(ignoring.first().startsWith(QStringLiteral("Ignoring URL command %1: ").arg(QUrl(c.url).toString())))
            << ignoring.first().toStdString();
        EXPECT_TRUE(ignoring.first().contains(c.reason)) << ignoring.first().toStdString();
    }
    // A bad duration: its own line, not a second one.
    log.clear();
    // "abc" fails while the duration is read, before the pause command could complain about a
    // missing or too short one, so just the duration line may appear.
    run("lumivex://break/normal/pause/abc");
    QStringList lines;
    for (const QString& line : log.lines())
        if (line.startsWith("Ignoring URL")) lines << line;
    EXPECT_EQ(lines, QStringList{"Ignoring URL command with invalid duration: abc"});
}

// Each command that is not carried out as written says why in exactly one line, with the URL as it came.
TEST_F(UrlCommandsTest, RefusedCommandsSayTheirTrueReason) {
    // Added last, which the end of this test relies on when it keeps just the final break of the
    // list. Its URL word is "byhand".
    scheduler->add(QStringLiteral("By Hand"))->document()->schedule()->setKind(Break::Schedule::Kind::manually);
    struct Case {
        const char* url;
        const char* line;
    };
    // The two commands check in a different order. A pause below one second is called too short,
    // so 0.2s gets "a second or more" and 1.5s gets "whole seconds". A postpone of 30s is 30 / 60
    // = 0.5 minutes and is refused as not whole, though it is also below a minute; "a minute or
    // more" is the answer to zero. The invalid-duration line shows the decoded text, hence the two
    // spaces before 5m: one belongs to the message, one was %20.
    const Case cases[] = {
        {"lumivex://postpone/30s",
         "Ignoring URL command lumivex://postpone/30s: a postpone is counted in whole minutes; 30s is 0.5 minutes"},
        {"lumivex://postpone/0", "Ignoring URL command lumivex://postpone/0: a postpone needs a duration of a minute or more"},
        {"lumivex://break/normal/postpone/30s",
         "Ignoring URL command lumivex://break/normal/postpone/30s: a postpone is counted in whole minutes; 30s is 0.5 "
         "minutes"},
        {"lumivex://break/normal/postpone/0m",
         "Ignoring URL command lumivex://break/normal/postpone/0m: a postpone needs a duration of a minute or more"},
        {"lumivex://break/normal/postpone/90s",
         "Ignoring URL command lumivex://break/normal/postpone/90s: a postpone is counted in whole minutes; 90s is 1.5 "
         "minutes"},
        {"lumivex://break/byhand/postpone/5",
         "Ignoring URL command lumivex://break/byhand/postpone/5: the break \"byhand\" is started by hand only and has "
         "no schedule to postpone"},
        {"lumivex://pause/1.5s",
         "Ignoring URL command lumivex://pause/1.5s: a pause is counted in whole seconds; 1.5s is 1.5 seconds"},
        {"lumivex://pause/0.2s", "Ignoring URL command lumivex://pause/0.2s: a pause needs a duration of a second or more"},
        {"lumivex://pause/%zz",
         "Ignoring URL command lumivex://pause/%zz: \"%zz\" is not a percent-encoded character (a % and two "
         "hexadecimal digits)"},
        {"lumivex://pause/5%", "Ignoring URL command lumivex://pause/5%: \"%\" is not a percent-encoded character (a % "
                               "and two hexadecimal digits)"},
        {"lumivex://pause/ 5m", "Ignoring URL command lumivex://pause/ 5m: a URL holds no spaces (a space is written %20)"},
        {"lumivex://pause/%205m", "Ignoring URL command with invalid duration:  5m"},
        {"lumivex://pause/5m/more", "Ignoring URL command lumivex://pause/5m/more: \"more\" is one word too many after pause/5m"},
        {"lumivex://postpone/5/more",
         "Ignoring URL command lumivex://postpone/5/more: \"more\" is one word too many after postpone/5"},
        {"lumivex://resume/now", "Ignoring URL command lumivex://resume/now: \"now\" is one word too many after resume"},
        {"lumivex://break/normal/start/now",
         "Ignoring URL command lumivex://break/normal/start/now: \"now\" is one word too many after normal/start"},
        {"lumivex://break/normal/pause/2h/more",
         "Ignoring URL command lumivex://break/normal/pause/2h/more: \"more\" is one word too many after normal/pause"},
        {"lumivex://calendar/reload/more", "Ignoring URL command lumivex://calendar/reload/more: unknown calendar command "
                                           "\"reload/more\""},
    };
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(run(c.url).first, QStringList{}) << c.url;
        // The whole log is compared, not a filtered part, so an additional line of whatever kind
        // fails the case.
        EXPECT_EQ(log.lines(), QStringList{c.line}) << c.url;
    }
    // Postponing every break when none can be postponed moves nothing, and says so.
    scheduler->list.erase(scheduler->list.begin(), scheduler->list.end() - 1);
    log.clear();
    EXPECT_EQ(run("lumivex://postpone/5").first, QStringList{});
    EXPECT_EQ(log.lines(), QStringList{"Ignoring URL command lumivex://postpone/5: no break can be postponed now"});
}

// The URLs of one command line, or of several copies at once, take effect in the order given, also
// when pausing every break finishes on the main queue after the call.
TEST_F(UrlCommandsTest, URLsGivenTogetherTakeEffectInOrder) {
    // From here on a pause of all breaks is done as a job on the queue, so it is recorded when the
    // queue runs and not inside the call. That delay is what could let a later command overtake
    // it.
    scheduler->pauseAllOn = queue;
    struct Case {
        QStringList urls;
        QStringList effects;
    };
    // In the first case a pause of one break must not pass the resume of all that is still queued;
    // in the second the roles are swapped. The last case puts a refused URL in the middle: it adds
    // no effect and must not hold up the reset behind it.
    const Case cases[] = {
        {{"lumivex://resume", "lumivex://break/microbreak/pause/1h"},
         {"pauseAllBreaksForSeconds 0", "pauseBreak Micro Break 3600"}},
        {{"lumivex://pause/10m", "lumivex://break/microbreak/resume"},
         {"pauseAllBreaksForSeconds 600", "pauseBreak Micro Break 0"}},
        {{"lumivex://break/microbreak/pause/1h", "lumivex://resume"},
         {"pauseBreak Micro Break 3600", "pauseAllBreaksForSeconds 0"}},
        {{"lumivex://pause/10m", "lumivex://postpone/5", "lumivex://resume", "lumivex://break/normal/start"},
         {"pauseAllBreaksForSeconds 600", "postponeAllBreaksForMinutes 5", "pauseAllBreaksForSeconds 0",
          "startBreak Normal 1"}},
        {{"lumivex://pause", "lumivex://break/nobody/start", "lumivex://break/normal/reset"},
         {"pauseAllBreaksForSeconds " + QString::number(SchedulerControl::pauseUntilResumed), "resetBreak Normal reset"}},
    };
    for (const Case& c : cases) {
        scheduler->calls.clear();
        // run() would drain the queue and clear the calls after each URL. Handing over the whole
        // list before draining is what makes the commands pile up.
        for (const QString& url : c.urls) delegate->handleURLEvent(url);
        queue->runPending();
        EXPECT_EQ(scheduler->calls, c.effects) << c.urls.join(' ').toStdString();
    }
    // One that arrives while the work of the one before is still on the queue waits for it.
    scheduler->calls.clear();
    delegate->handleURLEvent("lumivex://pause/10m");
    // Empty because the pause is a job that has not run yet; the same check after the next URL
    // shows that the resume has not slipped past it.
    EXPECT_TRUE(scheduler->calls.isEmpty());
    delegate->handleURLEvent("lumivex://break/normal/resume");
    EXPECT_TRUE(scheduler->calls.isEmpty());
    queue->runPending();
    // The parentheses around the list are needed: the macro would otherwise take the comma between
    // the braces as the end of an argument.
    EXPECT_EQ(scheduler->calls, (QStringList{"pauseAllBreaksForSeconds 600", "pauseBreak Normal 0"}));
}

// A quit asked for while URL commands wait (SIGTERM just after a copy handed them over) comes after
// them: each is carried out in its turn, then the program quits.
TEST_F(UrlCommandsTest, AQuitWaitsForTheURLCommandsAlreadyTaken) {
    scheduler->pauseAllOn = queue;
    scheduler->calls.clear();
    // A true result means the URL was taken, which is a promise that it will be carried out or
    // reported as dropped.
    for (const char* url : {"lumivex://pause/10m", "lumivex://break/normal/reset", "lumivex://resume"})
        EXPECT_TRUE(delegate->handleURLEvent(url));
    delegate->terminate();
    // Two states are told apart: the quit has been asked for, but quitting has not begun while
    // taken commands wait. The exit must not happen before the queue has run.
    EXPECT_TRUE(delegate->quitRequested());
    EXPECT_FALSE(delegate->isQuitting());
    EXPECT_EQ(events.count("exit"), 0);
    queue->runPending();
    // The three commands come in the order given, including the two that go through the queue, and
    // the exit follows in the same runPending.
    EXPECT_EQ(scheduler->calls,
              (QStringList{"pauseAllBreaksForSeconds 600", "resetBreak Normal reset", "pauseAllBreaksForSeconds 0"}));
    EXPECT_TRUE(delegate->isQuitting());
    EXPECT_EQ(events.count("exit"), 1);
    EXPECT_FALSE(log.contains("Dropped")) << log.lines().join('\n').toStdString();
    // Nothing is taken once the program quits, and each such command is said.
    EXPECT_FALSE(delegate->handleURLEvent("lumivex://break/normal/skip"));
    EXPECT_TRUE(log.contains("Dropped URL command lumivex://break/normal/skip: Lumivex is quitting"));
}

// A quit that cannot wait for the URL commands behind the one being carried out (the session ends,
// or the quit comes from a question that command asked) names each one it drops.
TEST_F(UrlCommandsTest, AQuitThatCannotWaitSaysEachURLCommandItDrops) {
    const QStringList behind{"lumivex://break/normal/pause/1h", "lumivex://break/microbreak/skip"};
    const struct {
        const char* name;
        const char* first;
        bool asks;  // the first command asks a question, during which the rest arrive and the user quits
    } cases[] = {
        {"the session ends", "lumivex://break/normal/reset", false},
        {"quit while the first command asks", "lumivex://update/beta", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The delegate of the case before has quit and takes no more URLs, so each case needs a
        // new one.
        makeDelegate();
        // The update/beta command asks its question through this updater; its feed is a local
        // address, so no check leaves the machine.
        delegate->setUpdaterDelegate(std::make_shared<ZarvoUpdaterDelegate>(defaults, delegate->bundleInfo(),
                                                                            QStringLiteral("http://127.0.0.1:9")));
        log.clear();
        const auto handOverTheRest = [&] {
            for (const QString& url : behind) EXPECT_TRUE(delegate->handleURLEvent(url));
        };
        // Runs while the question of update/beta is open, that is, inside the handling of the
        // first command. The rest arrive and the quit is asked for before that command can end, so
        // waiting for the queue is not possible. The reset of the other case asks nothing and
        // never gets here.
        whileAsked = [&] {
            handOverTheRest();
            delegate->terminate();
        };
        delegate->handleURLEvent(c.first);
        if (!c.asks) {
            handOverTheRest();
            // The queue has not been run since the rest were handed over, so they are still
            // waiting when the session ends.
            delegate->applicationShouldTerminate();
        }
        EXPECT_TRUE(delegate->isQuitting());
        // What the first command did before the quit is not of interest; after this line a
        // recorded call could only come from a command that should have been dropped.
        scheduler->calls.clear();
        queue->runPending();
        EXPECT_EQ(scheduler->calls, QStringList{});
        for (const QString& url : behind)
            EXPECT_TRUE(log.contains("Dropped URL command " + url + ": Lumivex quit before carrying it out"))
                << log.lines().join('\n').toStdString();
        // The first command had already begun, so it must not be listed among the dropped ones.
        EXPECT_FALSE(log.contains(QString("Dropped URL command ") + c.first));
    }
    // The hook refers to lambdas local to the loop body, which are gone by now, so it must not
    // stay callable in the fixture.
    whileAsked = {};
}

// A refused postpone names what keeps the break from it, as the break's own rule decides it: a
// one-time break running its own session is held back by its limit, not by having run.
TEST_F(UrlCommandsTest, ARefusedPostponeNamesTheBreaksOwnReason) {
    using Kind = Break::Schedule::Kind;
    struct Case {
        const char* what;
        // The kind set on the break's schedule; sessionKind, when it has a value, decides in its
        // place.
        Kind kind;
        std::optional<Kind> sessionKind;
        bool onceConsumed;
        bool pendingDeletion;
        bool limitReached;
        const char* reason;  // nullptr: postponed
    };
    // The rows pin which reason wins when several apply. Started by hand and being deleted both
    // come before a reached limit. The session's kind outranks the schedule's: a repeating break
    // in a session by hand is refused as by hand, and a one-time break that has run is refused for
    // that just when no session kind is set.
    const Case cases[] = {
        {"one-time, run, in its own session, limit reached", Kind::once, Kind::once, true, false, true,
         "has no postpones left"},
        {"one-time, run, in its own session", Kind::once, Kind::once, true, false, false, nullptr},
        {"one-time, run", Kind::once, std::nullopt, true, false, false, "the one-time break \"probe\" has already run"},
        {"one-time, run, in a repeating session", Kind::once, Kind::every, true, false, true, "has no postpones left"},
        {"by hand, limit reached", Kind::manually, std::nullopt, false, false, true, "is started by hand only"},
        {"repeating, in a session by hand", Kind::every, Kind::manually, false, false, false, "is started by hand only"},
        {"being deleted, limit reached", Kind::every, std::nullopt, false, true, true, "is being deleted"},
        {"repeating, limit reached", Kind::every, std::nullopt, false, false, true, "has no postpones left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto probe = scheduler->add(QStringLiteral("Probe"));
        auto& b = *probe->document();
        b.schedule()->setKind(c.kind);
        b.state()->setSessionKind(c.sessionKind);
        b.state()->setOnceConsumed(c.onceConsumed);
        b.state()->setPendingDeletion(c.pendingDeletion);
        b.controls()->setLimitPostpone(true);
        // With the limit switched on, 0 leaves no postpone from the start, and 3 leaves room for
        // the one asked for here.
        b.controls()->setPostponeLimit(c.limitReached ? 0 : 3);
        log.clear();
        const QStringList calls = run("lumivex://break/probe/postpone/5").first;
        if (!c.reason) {
            EXPECT_EQ(calls, QStringList{"postponeBreak Probe 5"});
            // A postpone that is carried out must leave the log empty, not merely free of
            // refusals.
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(" | ").toStdString();
        } else {
            EXPECT_EQ(calls, QStringList{});
            ASSERT_EQ(log.lines().size(), 1) << log.lines().join(" | ").toStdString();
            EXPECT_TRUE(log.lines().first().contains(c.reason)) << log.lines().first().toStdString();
        }
        // Names resolve to the first match, so a Probe left in the list would be found in place of
        // the next case's new one.
        scheduler->list.pop_back();
    }
}

// "Micro Break" and "micro-break" both answer to this word; the command must act on one of them,
// the earlier in the list, and not on both.
TEST_F(UrlCommandsTest, TheFirstOfTwoEquallyNamedBreaksIsTheTarget) {
    EXPECT_EQ(run("lumivex://break/microbreak/reset").first, QStringList{"resetBreak Micro Break reset"});
}

// The number passed on is a choice, not a duration: 0 for skip, 1 for postpone1, 2 for postpone2.
// It is not to be confused with postpone/1, which counts minutes and goes through postponeBreak.
TEST_F(UrlCommandsTest, PostponeAndSkipActOnTheNamedBreak) {
    // "Micro Break" is next; the URL names Normal.
    EXPECT_EQ(run("lumivex://break/normal/skip").first, QStringList{"deferBreak Normal 0"});
    EXPECT_EQ(run("lumivex://break/normal/postpone1").first, QStringList{"deferBreak Normal 1"});
    EXPECT_EQ(run("lumivex://break/normal/postpone2").first, QStringList{"deferBreak Normal 2"});
}

TEST_F(UrlCommandsTest, PostponeAndSkipOfTheRunningBreakEndItsWindow) {
    scheduler->running = scheduler->breakWithIdentifier(QStringLiteral("Normal"));
    ASSERT_TRUE(scheduler->running);
    // For the running break the command becomes a stop that carries the same 0, 1 or 2. The call
    // names no break, so it is right just for the one that runs; the last check covers a different
    // break, which keeps the deferBreak path.
    EXPECT_EQ(run("lumivex://break/normal/skip").first, QStringList{"stopBreakWithDefer 0"});
    EXPECT_EQ(run("lumivex://break/normal/postpone1").first, QStringList{"stopBreakWithDefer 1"});
    EXPECT_EQ(run("lumivex://break/normal/postpone2").first, QStringList{"stopBreakWithDefer 2"});
    // Another break than the running one is only moved.
    EXPECT_EQ(run("lumivex://break/microbreak/skip").first, QStringList{"deferBreak Micro Break 0"});
}

// A disabled break has nothing to skip or postpone unless it runs (started by hand): refused with
// why, and nothing counted.
TEST_F(UrlCommandsTest, ADisabledBreakIsNeitherSkippedNorPostponedUnlessItRuns) {
    const auto normal = scheduler->breakWithIdentifier(QStringLiteral("Normal"));
    normal->document()->state()->setIsEnabled(false);
    const QString why = QStringLiteral(": the break \"normal\" is disabled, so it has nothing to skip or postpone");
    // All the ways to move a break are covered, with and without minutes, and must give the same
    // reason.
    for (const QString command : {"skip", "postpone1", "postpone2", "postpone/10"}) {
        const QString url = "lumivex://break/normal/" + command;
        log.clear();
        EXPECT_EQ(run(url).first, QStringList{}) << url.toStdString();
        EXPECT_EQ(log.lines(), QStringList{"Ignoring URL command " + url + why}) << url.toStdString();
    }
    // Still disabled, but now running: skip takes the stop path and a postpone in minutes goes
    // through, so running is checked before the refusal.
    scheduler->running = normal;
    EXPECT_EQ(run("lumivex://break/normal/skip").first, QStringList{"stopBreakWithDefer 0"});
    EXPECT_EQ(run("lumivex://break/normal/postpone/10").first, QStringList{"postponeBreak Normal 10"});
}

TEST_F(UrlCommandsTest, DurationsThatAreNotFiniteNumbersInRangeAreRefused) {
    // inf and nan are texts a number parser may accept, so they need their own refusal. The last
    // one parses too, but about 1e20 days is some 8.6e24 seconds, far above the qint64 limit of
    // about 9.2e18. A negative value counts as invalid, not as too short.
    for (const QString& url : {QString("lumivex://pause/abc"), QString("lumivex://break/normal/pause/abc"),
                               QString("lumivex://break/normal/pause/xm"), QString("lumivex://pause/1e300"),
                               QString("lumivex://pause/inf"), QString("lumivex://pause/nan"),
                               QString("lumivex://postpone/-5"), QString("lumivex://pause/90x"),
                               QString("lumivex://break/normal/postpone/99999999999999999999d")}) {
        log.clear();
        EXPECT_EQ(run(url).first, QStringList{}) << url.toStdString();
        EXPECT_TRUE(log.contains("Ignoring URL command with invalid duration: ")) << url.toStdString();
    }
}

// The result is in seconds: 90 without a unit is 90 × 60 = 5400, and 2d is 2 × 86400 = 172800. "0"
// is a valid zero, which the commands refuse later with their own reason, while nullopt means the
// text is no duration at all. A decimal comma is not accepted.
TEST_F(UrlCommandsTest, DurationWords) {
    struct Case {
        const char* word;
        std::optional<double> seconds;
    };
    for (const Case& c : {Case{"90", 5400.0}, Case{"1.5h", 5400.0}, Case{"30s", 30.0}, Case{"2d", 172800.0},
                          Case{"0", 0.0}, Case{"10m", 600.0}, Case{"", std::nullopt}, Case{"h", std::nullopt},
                          Case{"1,5h", std::nullopt}}) {
        EXPECT_EQ(AppDelegate::timeIntervalFromString(c.word), c.seconds) << c.word;
    }
}

TEST_F(UrlCommandsTest, LoggingCanBeSwitchedAndIsSaved) {
    EXPECT_TRUE(run("lumivex://scheduler/Logging/ON").second);
    EXPECT_TRUE(settingsDocument->changes()->logChanges());
    EXPECT_TRUE(log.contains("Scheduler logging turned on via URL"));
    log.clear();
    run("lumivex://break/normal/reset");
    // With logging on, a command that is carried out leaves a trace line too. The tests that
    // compare the whole log rely on logging being off at the start.
    EXPECT_TRUE(log.contains("handleURLEvent: lumivex://break/normal/reset"));
    run("lumivex://scheduler/logging/off");
    EXPECT_FALSE(settingsDocument->changes()->logChanges());
    // Logging is off before this, so the check shows that an unknown word is not taken as "on".
    run("lumivex://scheduler/logging/maybe");
    EXPECT_FALSE(settingsDocument->changes()->logChanges());
}

TEST_F(UrlCommandsTest, SettingsURLsOpenOnlyTheSettingsWindow) {
    delegate->setStage(ZarvoAppDelegate::running);
    run("lumivex://settings");
    // The exact list also rules out a "close": the window just shown must not be put away to hand
    // the focus back.
    EXPECT_EQ(window.calls, QStringList{"show"});
    run("lumivex://preferences/");
    EXPECT_EQ(window.calls, QStringList{"show"});
    // A page the settings do not have opens nothing, not even the window on its default page.
    run("lumivex://settings/advanced/terminal");
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST_F(UrlCommandsTest, DeveloperTestingHostsNeedTheDeveloperDefault) {
    QStringList handled;
    // The callbacks go in through the services a delegate is made with, so the one from SetUp is
    // replaced.
    delegate.reset();
    makeDelegate([&](AppDelegateServices& s) {
        s.neighbours.messagesTestingURL = [&](const QUrl& u) { handled << u.toString(); return true; };
        s.neighbours.themesTestingURL = [&](const QUrl& u) { handled << u.toString(); return true; };
        s.neighbours.analyticsTestingURL = [&](const QUrl& u) { handled << u.toString(); return true; };
        s.neighbours.selectSidebarItem = [&](const QString& id) { handled << id; };
    });
    delegate->setStage(ZarvoAppDelegate::running);
    // The developer default has not been set yet, so none of these URLs may reach its callback.
    for (const char* url : {"lumivex://messages/refresh", "lumivex://themes/refresh", "lumivex://analytics/survey"})
        run(url);
    EXPECT_TRUE(handled.isEmpty());
    EXPECT_TRUE(log.contains("Ignoring messages testing URL: developer testing URLs are off"));

    // Set on the delegate that already exists: the default is looked up when a URL arrives, not
    // once at the start.
    defaults->setBool(true, AppDelegate::developerTestingURLsKey);
    EXPECT_FALSE(run("lumivex://messages/refresh").second);
    EXPECT_EQ(window.calls, QStringList{"show"});
    EXPECT_FALSE(run("lumivex://themes/refresh").second);
    EXPECT_TRUE(run("lumivex://analytics/survey").second);
    // For messages the URL is handled first and the sidebar item selected after it; themes and
    // analytics select nothing. Of the three, just analytics hands the focus back.
    EXPECT_EQ(handled, (QStringList{"lumivex://messages/refresh", "messagesDetail", "lumivex://themes/refresh",
                                    "lumivex://analytics/survey"}));
}

TEST_F(UrlCommandsTest, UpdateURLsCheckAndAskBeforeFollowingBetas) {
    // A feed address that is refused at once, so every check ends inside the call.
    delegate->setUpdaterDelegate(std::make_shared<ZarvoUpdaterDelegate>(defaults, delegate->bundleInfo(),
                                                                        QStringLiteral("http://127.0.0.1:9")));
    auto& updater = delegate->updaterDelegate();
    QList<bool> checks;
    // Records one entry per finished check, and whether it counted as started by the user.
    updater.updaterController().setPresenter([&](const UpdateCheckResult& r) { checks << r.userInitiated; });
    ASSERT_EQ(updater.level(), 0u);
    run("lumivex://update");
    EXPECT_EQ(updater.level(), 0u);
    run("lumivex://update/beta");
    EXPECT_EQ(events.count("confirm"), 1);
    EXPECT_EQ(updater.level(), 0u);  // the user said no
    // Until now the fixture answered no to the question, which left the level at 0.
    confirmAnswer = true;
    run("lumivex://update/beta");
    EXPECT_EQ(updater.level(), 1u);
    run("lumivex://update/general");
    EXPECT_EQ(updater.level(), 0u);
    run("lumivex://update/other");
    EXPECT_EQ(updater.level(), 0u);
    // Just the two beta requests asked; going back to general needs no consent.
    EXPECT_EQ(events.count("confirm"), 2);
    // Five update URLs, five checks: the declined beta and the unknown word "other" also end in a
    // plain check, and none counts as started by the user.
    EXPECT_EQ(checks, (QList<bool>{false, false, false, false, false}));
}

TEST_F(UrlCommandsTest, InvalidTextReachesNoCommand) {
    EXPECT_EQ(run("not a url").first, QStringList{});
    EXPECT_EQ(run("").first, QStringList{});
}

TEST_F(UrlCommandsTest, OnlyLumivexURLsAreCommands) {
    // Behind the wrong scheme stand words that would be valid commands, so the scheme alone must
    // cause the refusal. "lumivexx" catches a comparison that looks just at the beginning.
    for (const char* url : {"https://pause/1d", "file://pause/1d", "http://break/normal/skip", "lumivexx://resume",
                            "mailto://resume"}) {
        log.clear();
        const auto [calls, focusBack] = run(url);
        EXPECT_EQ(calls, QStringList{}) << url;
        EXPECT_FALSE(focusBack) << url;
        EXPECT_TRUE(log.contains("Ignoring URL that is not a lumivex: URL: ")) << url;
    }
    // The scheme is matched without regard to case; 1d is 86400 seconds.
    EXPECT_EQ(run("LUMIVEX://pause/1d").first, QStringList{"pauseAllBreaksForSeconds 86400"});
}

TEST_F(UrlCommandsTest, AnEncodedSlashStaysInsideItsName) {
    struct Case {
        const char* url;
        QStringList calls;
    };
    // The path has to be split at its slashes before the parts are decoded. Decoded first,
    // pause%2F2h would become pause and 2h and pause the break for two hours; split first, it is
    // one unknown command. The last case shows that other encoded characters still work.
    for (const Case& c : {Case{"lumivex://break/normal%2Fpause", {}}, Case{"lumivex://break/normal%2fskip/start", {}},
                          Case{"lumivex://break/normal/pause%2F2h", {}},
                          Case{"lumivex://break/%6Eormal/skip", {"deferBreak Normal 0"}}}) {
        EXPECT_EQ(run(c.url).first, c.calls) << c.url;
    }
}

}  // namespace
}  // namespace lumivex::testkit
