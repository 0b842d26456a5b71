/*
 * Runs a BreakSession through its life on virtual time and checks what it reports, when, and what
 * it shows. The fixture's make() builds a session with a recording delegate, gives it recording
 * windows if wanted, and starts it. The test then advances the queue or calls the session and
 * compares the delegate's texts. Times advanced are often a little past a whole second, so that
 * the session's timer has passed the point in question.
 */
#include "breakhelper/BreakSession.h"
#include "breakhelper/tests/Fakes.h"
#include "model/settings/Changes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Records every report, with the virtual second it came at.
class RecordingDelegate final : public BreakSessionDelegate {
public:
    explicit RecordingDelegate(VirtualTime& time) : time_(time) {}

    void notifyStartingBreak(const std::shared_ptr<Break>& b) override { note("starting " + b->info()->name()); }
    void notifyBeginningBreak(const std::shared_ptr<Break>& b) override { note("beginning " + b->info()->name()); }
    void notifyEndingBreak(const std::shared_ptr<Break>& b, bool finished) override {
        note(QStringLiteral("ending %1 %2").arg(b->info()->name(), finished ? "yes" : "no"));
    }
    void notifyEndedBreak(const std::shared_ptr<Break>& b, qint64 defer) override {
        note(QStringLiteral("ended %1 %2").arg(b->info()->name()).arg(defer));
    }
    void scheduleTermination() override { note(QStringLiteral("termination")); }
    // The completion is stored instead of called, so a test decides when a request is answered, in
    // which order, and even whether it is answered twice.
    void requestManualAction(const QString& id, std::function<void(std::optional<QString>)> completion) override {
        note("action " + id);
        completions.push_back(std::move(completion));
    }
    void notifyMessageClicked(const QString& id) override { note("clicked " + id); }
    void notifyMessageDismissed(const QString& id) override { note("dismissed " + id); }
    void announce(const QString& text) override { note("announce " + text); }
    // Null when the fixture was told to have no windows, which a session has to cope with.
    BreakWindowCoordinator* windowCoordinator() override { return coordinator.get(); }

    QStringList reports;
    QList<double> times;
    std::vector<std::function<void(std::optional<QString>)>> completions;
    std::shared_ptr<RecordingCoordinator> coordinator;

private:
    void note(const QString& text) {
        reports << text;
        // Rounded to a tenth, since a report comes on a timer tick and may be a fraction late. It
        // is measured on the wall clock, so a test that sets that clock cannot rely on these
        // times.
        times << std::round((time_.queue->clock()->now().timeIntervalSince(VirtualClock::defaultStart)) * 10) / 10;
    }
    VirtualTime& time_;
};

class SessionCycleTest : public ::testing::Test {
protected:
    std::shared_ptr<BreakSession> make(const std::shared_ptr<Break>& b, bool preview = false,
                                       std::optional<BreakMessageTeaser> teaser = std::nullopt) {
        // Set before the session starts, because starting already uses the windows. Each call
        // brings a new coordinator, so its list of calls belongs to the latest session, while the
        // delegate's reports go on until a test clears them.
        delegate->coordinator = withWindows ? std::make_shared<RecordingCoordinator>(time.services) : nullptr;
        auto session = std::make_shared<BreakSession>(time.services, b, std::make_shared<Settings>(), preview, teaser,
                                                      delegate);
        session->start();
        return session;
    }

    VirtualTime time;
    // Holds a reference to the virtual time, which is why that member is declared first.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>(time);
    bool withWindows = true;
};

}  // namespace

TEST_F(SessionCycleTest, ANormalBreakReportsItsStagesInOrderAtTheirTimes) {
    const auto session = make(makeBreak(QStringLiteral("Normal"), 300));
    time.advance(1);
    EXPECT_EQ(delegate->reports, QStringList{"starting Normal"});
    // Now at 3.05 seconds, just past the three beginning seconds.
    time.advance(2.05);
    EXPECT_EQ(delegate->reports.last(), "beginning Normal");
    // The clock starts at the beginning, not at the starting report.
    EXPECT_EQ(session->elapsedText(), "0 seconds");
    EXPECT_EQ(session->remainingText(), "-5 minutes");
    // At 68.05 seconds, 65 of them count, since the break began at 3. Of 300 seconds 235 remain,
    // which is 3 minutes and 55 seconds.
    time.advance(65);
    EXPECT_EQ(session->elapsedText(), "1 minute, 5 seconds");
    EXPECT_EQ(session->remainingText(), "-3 minutes, 55 seconds");
    // At 304.05 seconds the break is over, but the two ending seconds are not, so the ended report
    // is still missing.
    time.advance(236);
    EXPECT_EQ(delegate->reports, (QStringList{"starting Normal", "beginning Normal", "ending Normal yes"}));
    time.advance(3);
    EXPECT_EQ(delegate->reports,
              (QStringList{"starting Normal", "beginning Normal", "ending Normal yes", "ended Normal 0", "termination"}));
    // The beginning seconds come on top of the length: 3 + 300 = 303, and the fade of 2 seconds
    // gives 305. The termination is asked for together with the ended report.
    EXPECT_EQ(delegate->times, (QList<double>{0, 3, 303, 305, 305}));
    EXPECT_TRUE(delegate->coordinator->calls.contains("animatePanels 0 2"));
    EXPECT_EQ(delegate->coordinator->calls.last(), "closeControlPanels");
    // Nothing more, however long it runs.
    time.advance(600);
    EXPECT_EQ(delegate->reports.size(), 5);
}

TEST_F(SessionCycleTest, EveryWayOfEndingReportsEndingAndEndedOnceWithItsDeferMinutes) {
    struct Case {
        const char* name;
        bool preview;
        double at;
        qint64 defer;
        // In the expected reports "yes" goes with a defer value of 0 alone; any other value means
        // the break was cut short. The preview has no beginning report although it ran for 30
        // seconds, and the large value does not fit 32 bits, so it shows that nothing narrows it
        // on the way.
        QStringList reports;
    };
    const Case cases[] = {
        {"postponed from the panel", false, 10, 10,
         {"starting Normal", "beginning Normal", "ending Normal no", "ended Normal 10", "termination"}},
        {"stopped during the beginning seconds", false, 1, -1,
         {"starting Normal", "ending Normal no", "ended Normal -1", "termination"}},
        {"a preview ended from its panel", true, 30, -2,
         {"starting Normal", "ending Normal no", "ended Normal -2", "termination"}},
        {"a stop request's own value", false, 10, 123456789012,
         {"starting Normal", "beginning Normal", "ending Normal no", "ended Normal 123456789012", "termination"}},
        {"ended as done", false, 10, 0,
         {"starting Normal", "beginning Normal", "ending Normal yes", "ended Normal 0", "termination"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->reports.clear();
        const auto session = make(makeBreak(), c.preview);
        time.advance(c.at);
        session->end(c.defer);
        // Comes during the ending seconds. Were it accepted, the ended report would carry 5 or
        // come twice.
        session->end(5);  // a break ends once
        // Long enough for the two ending seconds, after which the ended report and the termination
        // follow.
        time.advance(5);
        EXPECT_EQ(delegate->reports, c.reports);
    }
}

TEST_F(SessionCycleTest, ABreakThatAsksFirstWaitsThenStartsByItself) {
    auto b = makeBreak(QStringLiteral("Micro"), 20);
    b->schedule()->setDue(Break::Schedule::Due::ask);
    const auto session = make(b);
    EXPECT_EQ(session->mode(), BreakSession::Mode::waitingToStart);
    EXPECT_EQ(session->startButtonTitle(), QStringLiteral("Start Micro Break"));
    // The panel fades in for half a second and the 60 seconds of waiting are counted after that,
    // so the break starts by itself at 60.5.
    EXPECT_EQ(delegate->coordinator->calls.first(), "animatePanels 1 0.5");
    time.advance(20);
    EXPECT_TRUE(delegate->reports.isEmpty());
    // With about 40 seconds left there is no countdown text yet; it appears closer to the start.
    EXPECT_EQ(session->elapsedText(), "");
    EXPECT_EQ(session->remainingText(), "20 seconds");
    time.advance(15);
    // At 35 seconds 25.5 remain until 60.5, shown rounded up to 26.
    EXPECT_EQ(session->elapsedText(), "26 seconds left");
    // Reaches 61 seconds, half a second after the wait has run out.
    time.advance(26);
    EXPECT_EQ(session->mode(), BreakSession::Mode::normal);
    EXPECT_EQ(delegate->reports, QStringList{"starting Micro"});
    EXPECT_TRUE(delegate->coordinator->calls.contains("makeBreakWindows"));
    time.advance(3.1);
    EXPECT_EQ(delegate->reports.last(), "beginning Micro");
    // Now at 89.1 seconds. The break began at 63.5, its 20 seconds ended at 83.5 and the fade at
    // 85.5.
    time.advance(25);
    EXPECT_EQ(delegate->reports, (QStringList{"starting Micro", "beginning Micro", "ending Micro yes", "ended Micro 0",
                                              "termination"}));
}

TEST_F(SessionCycleTest, AWaitingBreakEndedBeforeItStartsNeverReportsStarting) {
    auto b = makeBreak(QStringLiteral("Micro"), 20);
    b->schedule()->setDue(Break::Schedule::Due::ask);
    const auto session = make(b);
    time.advance(5);
    session->end(-1);
    // Checked without advancing the time: a break that was still waiting has no ending seconds to
    // sit through, so its three reports come at once.
    EXPECT_EQ(delegate->reports, (QStringList{"ending Micro no", "ended Micro -1", "termination"}));
}

TEST_F(SessionCycleTest, ACalendarBreakEndsWithItsEvent) {
    const auto calendar = [&](double endsIn) {
        auto b = makeBreak(QStringLiteral("Meeting"), 300);
        b->schedule()->setAdjustment(Break::Schedule::Adjustment::calendar);
        // The event's end is an absolute date, taken from the virtual clock when the break is
        // made.
        b->state()->dates()->nextEnd = time.queue->clock()->now().addingTimeInterval(endsIn);
        return b;
    };
    {
        SCOPED_TRACE("counting: ends with 0 at the event's end, progress measured against it");
        // The event ends at 63 seconds and the beginning takes 3, so the break lasts 60 seconds
        // and not the 300 of its schedule.
        const auto session = make(calendar(63));
        time.advance(33.05);
        // Some 30 of 60 seconds have passed. Measured against the scheduled 300 the result would
        // be near 0.1.
        EXPECT_NEAR(session->progress(), 0.5, 0.01);
        time.advance(31);
        EXPECT_EQ(delegate->reports.mid(0, 3), (QStringList{"starting Meeting", "beginning Meeting", "ending Meeting yes"}));
    }
    {
        SCOPED_TRACE("waiting: the event is over before the user started it");
        delegate->reports.clear();
        auto b = calendar(10);
        b->schedule()->setDue(Break::Schedule::Due::ask);
        const auto session = make(b);
        // One second past the event's end, and long before the 60 seconds of waiting are over. The
        // break ends as not finished and is never reported as starting.
        time.advance(11);
        EXPECT_EQ(delegate->reports, (QStringList{"ending Meeting no", "ended Meeting -1", "termination"}));
    }
}

TEST_F(SessionCycleTest, EndWhenDoneCountsOvertimeUntilTheUserEnds) {
    auto b = makeBreak(QStringLiteral("Normal"), 60);
    b->controls()->setShowEndWhenDone(true);
    b->controls()->setBeginningSeconds(0);
    const auto session = make(b);
    time.advance(60.15);
    // The minute is full, so the break may be ended. The elapsed text stops at the full length,
    // and the remaining text changes from a minus to a plus and counts the overtime.
    EXPECT_TRUE(session->readyToEndBreak());
    EXPECT_EQ(session->elapsedText(), "1 minute");
    EXPECT_EQ(session->remainingText(), "+0 seconds");
    EXPECT_EQ(session->endButtonTitle(), QStringLiteral("End Break"));
    time.advance(5);
    EXPECT_EQ(session->remainingText(), "+5 seconds");
    time.advance(600);
    // More than ten minutes over, and still no ending report: with this control the end is left to
    // the user.
    EXPECT_FALSE(session->isEnding());
    EXPECT_EQ(delegate->reports, (QStringList{"starting Normal", "beginning Normal"}));
}

TEST_F(SessionCycleTest, EndEarlyAndTheDeferDelayUnlockTheControlsInTime) {
    auto b = makeBreak();
    auto& c = *b->controls();
    c.setShowEndEarly(true);
    c.setEndEarlyInterval(std::make_shared<Interval>(30, Interval::Units::second));
    c.setDeferDelay(true);
    c.setDeferDelaySeconds(10);
    const auto session = make(b);
    EXPECT_FALSE(session->controlsEnabled());
    time.advance(9.9);
    EXPECT_FALSE(session->controlsEnabled());
    // At 10.1 seconds. Counted from the beginning at 3 seconds, the delay would last until 13 and
    // the controls would still be locked.
    time.advance(0.2);
    EXPECT_TRUE(session->controlsEnabled());  // counted from the start of the fade-in
    EXPECT_FALSE(session->readyToEndBreak());
    // At 33.1 seconds. The end-early interval of 30 seconds is counted from the beginning, so it
    // is over at 33.
    time.advance(23);
    EXPECT_TRUE(session->readyToEndBreak());  // 30 seconds into the break proper
}

TEST_F(SessionCycleTest, TheDeferDelayKeepsControlsLockedWhenTheBreakIsAlreadyReadyToEnd) {
    auto b = makeBreak();
    auto& c = *b->controls();
    c.setBeginningSeconds(0);
    c.setShowEndEarly(true);
    // With this interval the break counts as ready to end without a wait.
    c.setEndEarlyInterval(std::make_shared<Interval>(0, Interval::Units::never));
    c.setDeferDelay(true);
    c.setDeferDelaySeconds(10);
    const auto session = make(b);
    time.advance(11);
    EXPECT_TRUE(session->readyToEndBreak());
    // The ten seconds of the delay are over, yet the controls stay locked. In the test before this
    // one the break was not ready to end when the delay ran out, and there they unlocked.
    EXPECT_FALSE(session->controlsEnabled());
}

TEST_F(SessionCycleTest, ADetachedSessionReportsNothingMore) {
    const auto session = make(makeBreak());
    time.advance(10);
    session->detach();
    session->end(5);
    // Goes well past 303 and 305 seconds, where the ending and ended reports would have come.
    time.advance(600);
    EXPECT_EQ(delegate->reports, (QStringList{"starting Normal", "beginning Normal"}));
}

TEST_F(SessionCycleTest, LengthsWithoutLimitNeverEndOrStartByThemselves) {
    {
        SCOPED_TRACE("a break of no finite length");
        auto b = makeBreak();
        b->schedule()->setDurationInterval(std::make_shared<Interval>(1, Interval::Units::forever));
        const auto session = make(b);
        EXPECT_EQ(session->remainingText(), BreakSession::noTimeLimitText);
        time.advance(4000.05);
        EXPECT_FALSE(session->isEnding());
        // A part of an endless length has no useful value, so the progress stays at exactly 0.
        EXPECT_EQ(session->progress(), 0.0);
        // 4000 seconds less the 3 of the beginning are 3997, which is 66 minutes and 37 seconds.
        // The text has no hours.
        EXPECT_EQ(session->elapsedText(), "66 minutes, 37 seconds");
        EXPECT_EQ(session->remainingText(), BreakSession::noTimeLimitText);
    }
    {
        SCOPED_TRACE("an ask interval of no finite length");
        delegate->reports.clear();
        auto b = makeBreak(QStringLiteral("Micro"), 20);
        b->schedule()->setDue(Break::Schedule::Due::ask);
        b->schedule()->setDueAskInterval(std::make_shared<Interval>(1, Interval::Units::forever));
        const auto session = make(b);
        // Far beyond the usual 60.5 seconds. The session still waits, and shows no countdown since
        // there is nothing to count down to.
        time.advance(4000);
        EXPECT_EQ(session->mode(), BreakSession::Mode::waitingToStart);
        EXPECT_EQ(session->elapsedText(), "");
        EXPECT_TRUE(delegate->reports.isEmpty());
    }
}

TEST_F(SessionCycleTest, WithoutWindowsABreakStillBeginsAndEnds) {
    // Has to be set before make(), which then leaves the delegate without a coordinator.
    withWindows = false;
    const auto session = make(makeBreak(QStringLiteral("Normal"), 10));
    time.advance(3.05);
    EXPECT_EQ(delegate->reports, (QStringList{"starting Normal", "beginning Normal"}));
    // At 13.05 seconds: 3 of beginning and 10 of break have passed.
    time.advance(10);
    EXPECT_EQ(delegate->reports.last(), "ending Normal yes");
    // The ending seconds pass without a fade to wait for.
    time.advance(2.1);
    EXPECT_EQ(delegate->reports.mid(3), (QStringList{"ended Normal 0", "termination"}));
}

TEST_F(SessionCycleTest, TeaserClicksAndDismissesAreReportedOnce) {
    const BreakMessageTeaser teaser{QStringLiteral("m1"), QStringLiteral("tips"), QStringLiteral("star"), std::nullopt,
                                    std::nullopt, QStringLiteral("Title"), QStringLiteral("Sub")};
    const auto session = make(makeBreak(), false, teaser);
    // Drops the starting report, so the list holds just what the teaser causes.
    delegate->reports.clear();
    session->acknowledgeMessage();
    session->acknowledgeMessage();
    EXPECT_EQ(delegate->reports, (QStringList{"clicked m1", "announce Ready to read after your break"}));
    session->dismissMessage();
    session->dismissMessage();
    EXPECT_EQ(delegate->reports.last(), "dismissed m1");
    // Two clicks and two dismissals give three reports: the click, its announcement and the
    // dismissal. A message that was clicked can still be dismissed.
    EXPECT_EQ(delegate->reports.size(), 3);
    EXPECT_DOUBLE_EQ(session->messageAreaHeight(), 70.0);  // the acknowledgement line stays
    // The dismissed message stays for a short while, which is why its height is checked before
    // this and its absence after.
    time.advance(0.25);
    EXPECT_FALSE(session->message());
    EXPECT_FALSE(session->messageDismissing());

    // A preview drops the teaser it was given. hadMessage() is false as well, so it was not shown
    // and then removed; there was none from the start.
    const auto preview = make(makeBreak(), true, teaser);
    EXPECT_FALSE(preview->message());
    EXPECT_FALSE(preview->hadMessage());
}

TEST_F(SessionCycleTest, ManualActionsAreAnsweredByTheirLatestRequestOnly) {
    auto b = makeBreak();
    auto action = Break::Action::make(Break::Action::Kind::script, QStringLiteral("a1"),
                                      std::make_shared<Interval>(0, Interval::Units::second),
                                      Break::Action::Stage::whenButtonClicked);
    auto other = Break::Action::make(Break::Action::Kind::script, QStringLiteral("a2"),
                                     std::make_shared<Interval>(0, Interval::Units::second),
                                     Break::Action::Stage::afterStart);
    b->setActions({action, other});
    const auto session = make(b);
    delegate->reports.clear();
    // Its stage is after the start and not a button click, so the session does not ask for it.
    session->performManualAction(*other);  // not a button action
    session->performManualAction(*action);
    session->performManualAction(*action);  // running already
    EXPECT_EQ(delegate->reports, QStringList{"action a1"});
    EXPECT_EQ(session->runningActions(), std::set<QString>{"a1"});
    // An error takes the action off the running ones and is kept under the action's identifier.
    delegate->completions[0](QStringLiteral("It failed."));
    EXPECT_EQ(session->actionErrors().at("a1"), "It failed.");
    EXPECT_TRUE(session->runningActions().empty());
    // A retry clears the error; a stale answer to the first request changes nothing.
    session->performManualAction(*action);
    EXPECT_TRUE(session->actionErrors().empty());
    // Answers the first request a second time while the retry is running. Were it accepted, the
    // action would count as completed before its real answer came.
    delegate->completions[0](std::nullopt);
    EXPECT_EQ(session->runningActions(), std::set<QString>{"a1"});
    delegate->completions[1](std::nullopt);
    EXPECT_EQ(session->completedActions(), std::set<QString>{"a1"});
    // After the end, replies are ignored.
    session->performManualAction(*action);
    // The action was completed and is running once more at this point, so a completed action can
    // be asked for again. Its answer now arrives after the end, and it stays among the running
    // ones.
    session->end(5);
    delegate->completions[2](std::nullopt);
    EXPECT_EQ(session->runningActions(), std::set<QString>{"a1"});
}

TEST_F(SessionCycleTest, ContentHeightChangesOfHalfAPointOrLessAreIgnored) {
    const auto session = make(makeBreak());
    // Starting has already called the windows; those calls would hide how often the panels are
    // resized.
    delegate->coordinator->calls.clear();
    // The height starts at 34, so 34.2 is a change of 0.2 and is dropped. 35 is a change of 1 and
    // is taken, which makes exactly one resize.
    session->updateManualActionsContentHeight(34.2);
    EXPECT_DOUBLE_EQ(session->manualActionsContentHeight(), 34.0);
    session->updateManualActionsContentHeight(35.0);
    EXPECT_DOUBLE_EQ(session->manualActionsContentHeight(), 35.0);
    EXPECT_EQ(delegate->coordinator->calls, QStringList{"resize"});
}

// The wall clock set back or forward during a break (the network, the user): the break still
// counts the time that really passes, shows sane texts and ends on time.
TEST_F(SessionCycleTest, AWallClockSetBackOrForwardNeitherStretchesNorCutsTheBreak) {
    const auto& clock = time.queue->clock();
    struct Case {
        const char* name;
        bool waits;     // asks its user first, and starts by itself after 60 seconds
        double jump;    // seconds, at 30 seconds into the wait or the break
    };
    const Case cases[] = {
        {"set back an hour while counting", false, -3600},
        {"set forward two hours while counting", false, 7200},
        {"set back an hour while waiting for the user", true, -3600},
        {"set forward two hours while waiting for the user", true, 7200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->reports.clear();
        auto b = makeBreak(QStringLiteral("Normal"), 120);
        b->controls()->setBeginningSeconds(0);
        if (c.waits) {
            b->schedule()->setDue(Break::Schedule::Due::ask);
            b->schedule()->setDueAskInterval(std::make_shared<Interval>(60, Interval::Units::second));
        }
        const auto session = make(b);
        // Measured on the continuous clock, which setting the wall clock does not move.
        const double startedAt = clock->continuousTime();
        // Gets a waiting session past its half second of fading in, so that the 30 seconds below
        // count in full for both kinds.
        time.advance(c.waits ? 0.55 : 0.05);
        time.advance(30);
        clock->setNow(clock->now().addingTimeInterval(c.jump));
        // Gives the session a few ticks in which to see the new wall time before its texts are
        // checked.
        time.advance(0.2);
        if (c.waits) {
            // 30.75 seconds have passed of 60.5, and the 29.75 left are shown rounded up.
            EXPECT_EQ(session->elapsedText(), "30 seconds left");
            EXPECT_EQ(session->mode(), BreakSession::Mode::waitingToStart);
            ASSERT_TRUE(time.advanceUntil([&] { return session->mode() == BreakSession::Mode::normal; }, 60));
            // The wait took its 60 seconds and the fade-in. A session that went by the wall clock
            // would be off by an hour or two.
            EXPECT_NEAR(clock->continuousTime() - startedAt, 60.5, 0.2);
        } else {
            EXPECT_EQ(session->elapsedText(), "30 seconds");
            EXPECT_EQ(session->remainingText(), "-1 minute, 30 seconds");
        }
        const double beganAt = clock->continuousTime();
        ASSERT_TRUE(time.advanceUntil([&] { return session->isEnding(); }, 200)) << session->remainingText().toStdString();
        // A break that waited has just begun and has its full 120 seconds ahead. The other had
        // used up about 30 of them before beganAt was taken, which leaves 90.
        EXPECT_NEAR(clock->continuousTime() - beganAt, c.waits ? 120 : 90, 0.3);
        EXPECT_TRUE(delegate->reports.contains("ending Normal yes")) << delegate->reports.join(", ").toStdString();
    }
}
