#include "breakhelper/BreakAppDelegate.h"
#include "breakhelper/RunningClock.h"
#include "breakhelper/tests/Fakes.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace lumivex;
using namespace lumivex::ipc;
using namespace lumivex::testkit;

namespace {

// The main program's end of one connection, recording what the helper sent.
struct MainEnd {
    std::unique_ptr<HelperConnection> connection;
    QStringList seen;
    // What the helper said as it quit.
    QStringList quitting;
    std::vector<PerformManualAction> actions;
    std::optional<double> shownSeconds;
    bool closed = false;

    void record(const Message& m) {
        if (const auto* s = std::get_if<StartingBreak>(&m)) seen << "starting " + s->breakIdentifier;
        if (const auto* b = std::get_if<BeginningBreak>(&m)) seen << "beginning " + b->breakIdentifier;
        if (const auto* e = std::get_if<EndingBreak>(&m))
            seen << QStringLiteral("ending %1 %2").arg(e->breakIdentifier, e->finished ? "yes" : "no");
        if (const auto* e = std::get_if<EndedBreak>(&m)) {
            seen << QStringLiteral("ended %1 %2").arg(e->breakIdentifier).arg(e->deferMinutes);
            shownSeconds = e->shownSeconds;
        }
        if (const auto* a = std::get_if<PerformManualAction>(&m)) actions.push_back(*a);
        if (const auto* q = std::get_if<Quitting>(&m)) quitting << q->reason;
        if (const auto* s = std::get_if<ServedBreak>(&m)) {
            seen << "served " + s->breakIdentifier;
            shownSeconds = s->shownSeconds;
        }
    }
};

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.terminate = [this] { ++terminated; };
        hooks.setQuitItemsHidden = [this](bool hidden) { quitHidden = hidden; };
        hooks.presentationOptions = [this] { return presentation; };
        hooks.setPresentationOptions = [this](quint32 value) { presentation = value; };
        hooks.stopListening = [this] { ++stoppedListening; };
        SetUpDelegateAgain();
    }

    // A delegate of its own for each row: one that has quit refuses everything after.
    void SetUpDelegateAgain() {
        coordinators.clear();
        delegate = std::make_shared<BreakAppDelegate>(
            time.services, hooks,
            [this](const std::shared_ptr<BreakSession>&) {
                coordinators.push_back(std::make_shared<RecordingCoordinator>(time.services));
                return coordinators.back();
            },
            flashes);
    }

    std::unique_ptr<MainEnd> connect() {
        auto end = std::make_unique<MainEnd>();
        auto [main, helper] = makeHelperConnectionPair(mainProgramName, helperProgramName);
        MainEnd* raw = end.get();
        QObject::connect(main.get(), &HelperConnection::messageReceived, [raw](const Message& m) { raw->record(m); });
        QObject::connect(main.get(), &HelperConnection::closed, [raw] { raw->closed = true; });
        end->connection = std::move(main);
        delegate->acceptConnection(helper.release());
        return end;
    }

    StartBreak request(const std::shared_ptr<Break>& b, bool preview = false) {
        StartBreak start;
        start.breakDocument = b->json();
        start.state = b->state()->json();
        start.duration = b->durationTimeInterval();
        start.isPreview = preview;
        start.settings = settings->json();
        return start;
    }

    // Lets queued deliveries through, both ways, however busy the machine (no wall-clock wait).
    void pump() {
        for (int round = 0; round < 20; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    VirtualTime time;
    BreakAppHooks hooks;
    int terminated = 0;
    int stoppedListening = 0;
    bool quitHidden = false;
    quint32 presentation = 0;
    std::vector<std::shared_ptr<RecordingCoordinator>> coordinators;
    std::shared_ptr<TimedFlashes> flashes = std::make_shared<TimedFlashes>(time.services);
    std::shared_ptr<BreakAppDelegate> delegate;
    std::shared_ptr<Settings> settings = std::make_shared<Settings>();
    LogCapture log;
};

}  // namespace

TEST_F(AppDelegateTest, ABreakReportsItsStagesToItsConnectionThenTheHelperQuits) {
    settings->changes()->setLogChanges(true);
    settings->advanced()->setHideQuit(true);
    settings->advanced()->setDisableTermination(true);
    presentation = 4;
    delegate->applicationDidFinishLaunching([] { return std::nullopt; });
    const auto main = connect();
    main->connection->send(request(makeBreak(QStringLiteral("Normal"), 10)));
    pump();
    EXPECT_EQ(main->seen, QStringList{"starting Normal-id"});
    EXPECT_TRUE(quitHidden);
    EXPECT_EQ(presentation, BreakAppDelegate::lockedPresentationOptions);
    EXPECT_EQ(coordinators.at(0)->calls.first(), "show");
    time.advance(3.05);
    pump();
    time.advance(10.5);
    pump();
    // Unlocked as soon as the break starts to end.
    EXPECT_EQ(presentation, 4u);
    time.advance(2);
    pump();
    EXPECT_EQ(main->seen, (QStringList{"starting Normal-id", "beginning Normal-id", "ending Normal-id yes",
                                       "ended Normal-id 0"}));
    EXPECT_TRUE(coordinators[0]->calls.contains("hideBreakWindows"));
    EXPECT_EQ(terminated, 0);
    time.advance(1.05);
    EXPECT_EQ(terminated, 1);
    const QStringList expected = {"Launched break helper version", "resetTimeoutForInterval: 30",
                                  "received startBreak: Break:", "resetTimeoutForInterval: 33", "Starting Normal break",
                                  "Beginning Normal break", "resetTimeoutForInterval: 42",
                                  "Ending Normal break; finished: yes", "notifying of completion; defer minutes: 0",
                                  "Ended Normal break; defer: 0", "resetTimeoutForInterval: 30",
                                  "cleanup; invalidating timer", "cleanup; quitting agent"};
    qsizetype at = 0;
    const QStringList lines = log.lines();
    for (const QString& line : expected) {
        while (at < lines.size() && !lines[at].contains(line)) ++at;
        EXPECT_LT(at, lines.size()) << "missing in order: " << line.toStdString() << "\n" << lines.join('\n').toStdString();
    }
    // The idle limit's lines are journal-only debug lines; the break's story stays plain.
    for (const QString& line : lines)
        EXPECT_EQ(log.debugs().contains(line), line.contains(QStringLiteral("resetTimeoutForInterval"))) << line.toStdString();
}

// Stopped (SIGSTOP) for three minutes and continued, the program goes on from where it stood: the
// countdown neither jumps to its end nor does the idle limit quit the program before it has reported
// the end (the main program would then give the same break again).
TEST_F(AppDelegateTest, StoppedInAnyStageTheBreakGoesOnFromWhereItStood) {
    struct Case {
        const char* stage;
        double stopAt;  // seconds after the request: fading in for 3, then 10 of break, then ending for 2
    };
    for (const Case& c : {Case{"fade-in", 1.0}, Case{"countdown", 7.0}, Case{"ending", 14.0}}) {
        SCOPED_TRACE(c.stage);
        unsigned continues = 0;
        HelperServices services = time.services;
        const auto clock = std::make_shared<RunningClock>(time.services.clock, time.services.timers,
                                                          [&continues] { return continues; });
        services.clock = clock;
        terminated = 0;
        coordinators.clear();
        delegate = std::make_shared<BreakAppDelegate>(
            services, hooks,
            [this, services](const std::shared_ptr<BreakSession>&) {
                coordinators.push_back(std::make_shared<RecordingCoordinator>(services));
                return coordinators.back();
            },
            flashes);
        delegate->applicationDidFinishLaunching([] { return std::nullopt; });
        const auto main = connect();
        main->connection->send(request(makeBreak(QStringLiteral("Normal"), 10)));
        pump();
        time.advance(c.stopAt);
        pump();
        const QStringList before = main->seen;

        // Stopped: the clocks run on, nothing of the program does.
        time.queue->clock()->advance(180);
        ++continues;
        time.advance(0.05);
        pump();
        EXPECT_EQ(main->seen, before) << "nothing happens at once on going on";
        EXPECT_EQ(terminated, 0);
        EXPECT_NEAR(clock->stoppedSeconds(), 180, RunningClock::heartbeatSeconds + 0.1);

        time.advance(15 - c.stopAt - 0.5);
        pump();
        EXPECT_FALSE(main->seen.contains("ended Normal-id 0")) << main->seen.join(", ").toStdString();
        time.advance(1);
        pump();
        EXPECT_EQ(main->seen, (QStringList{"starting Normal-id", "beginning Normal-id", "ending Normal-id yes",
                                           "ended Normal-id 0"}));
        // The main program hears the time it was shown (fades and length), without the stop.
        ASSERT_TRUE(main->shownSeconds);
        EXPECT_NEAR(*main->shownSeconds, 15, RunningClock::heartbeatSeconds + BreakSession::stepInterval + 0.1);
        EXPECT_EQ(terminated, 0);
        time.advance(1.05);
        EXPECT_EQ(terminated, 1);
    }
}

TEST_F(AppDelegateTest, WithoutChangeLoggingTheBreakLinesStayOut) {
    const auto main = connect();
    main->connection->send(request(makeBreak(QStringLiteral("Normal"), 1)));
    pump();
    time.advance(7);
    pump();
    EXPECT_EQ(main->seen.size(), 4);
    EXPECT_FALSE(log.contains(QStringLiteral("Starting Normal break")));
    EXPECT_FALSE(log.contains(QStringLiteral("cleanup")));
    EXPECT_TRUE(log.contains(QStringLiteral("resetTimeoutForInterval: 30")));
}

TEST_F(AppDelegateTest, OnlyTheConnectionThatStartedTheBreakCanStopIt) {
    for (const qint64 defer : {qint64(-1), qint64(5), qint64(0)}) {
        SCOPED_TRACE(defer);
        // Each in a program of its own: the one before has quit.
        SetUpDelegateAgain();
        const auto main = connect();
        const auto other = connect();
        main->connection->send(request(makeBreak()));
        pump();
        time.advance(5);
        other->connection->send(StopBreak{defer});
        pump();
        EXPECT_FALSE(delegate->session()->isEnding());
        main->connection->send(StopBreak{defer});
        pump();
        time.advance(3);
        pump();
        EXPECT_EQ(main->seen.mid(2), (QStringList{QStringLiteral("ending Normal-id %1").arg(defer == 0 ? "yes" : "no"),
                                                  QStringLiteral("ended Normal-id %1").arg(defer)}));
        // Shown until the stop, and through its fade-out when it finished.
        ASSERT_TRUE(main->shownSeconds);
        EXPECT_NEAR(*main->shownSeconds, defer == 0 ? 7 : 5, BreakSession::stepInterval);
        EXPECT_TRUE(other->seen.isEmpty());
    }
}

// A break that waited for the user and was skipped before it started was shown no time, whatever
// the break it replaced had shown.
TEST_F(AppDelegateTest, ABreakEndedBeforeItsStartTellsNoTimeShown) {
    const auto main = connect();
    main->connection->send(request(makeBreak(QStringLiteral("First"))));
    pump();
    time.advance(10);
    auto waiting = makeBreak(QStringLiteral("Waiting"));
    waiting->schedule()->setDue(Break::Schedule::Due::ask);
    main->connection->send(request(waiting));
    pump();
    time.advance(5);
    main->connection->send(StopBreak{-1});
    pump();
    ASSERT_TRUE(main->seen.contains("ended Waiting-id -1")) << main->seen.join(", ").toStdString();
    EXPECT_EQ(main->shownSeconds, std::nullopt);
}

TEST_F(AppDelegateTest, ANewBreakReplacesTheOldOneWithoutAWordForIt) {
    const auto main = connect();
    main->connection->send(request(makeBreak(QStringLiteral("First"))));
    pump();
    time.advance(10);
    const auto second = connect();
    second->connection->send(request(makeBreak(QStringLiteral("Second"), 5)));
    pump();
    EXPECT_EQ(coordinators.at(0)->calls.last(), "tearDown");
    time.advance(12);
    pump();
    EXPECT_EQ(main->seen, (QStringList{"starting First-id", "beginning First-id"}));
    EXPECT_EQ(second->seen, (QStringList{"starting Second-id", "beginning Second-id", "ending Second-id yes",
                                         "ended Second-id 0"}));
}

TEST_F(AppDelegateTest, ABreakThatCannotBeDecodedIsRefused) {
    {
        SCOPED_TRACE("with an identifier to report it under");
        const auto main = connect();
        StartBreak start = request(makeBreak());
        start.breakDocument = R"({"format":99,"version":1,"info":{"identifier":"Normal-id"}})";
        main->connection->send(start);
        pump();
        EXPECT_EQ(main->seen, (QStringList{"ending Normal-id no", "ended Normal-id -1"}));
        EXPECT_FALSE(delegate->session());
        EXPECT_TRUE(log.contains(QStringLiteral("Refused startBreak: break Normal-id cannot be decoded")));
    }
    for (const auto& bytes : {std::optional<QByteArray>("not json"), std::optional<QByteArray>()}) {
        SCOPED_TRACE("with nothing to report it under");
        const auto main = connect();
        StartBreak start = request(makeBreak());
        start.breakDocument = bytes;
        main->connection->send(start);
        ASSERT_TRUE(runEventLoopUntil([&] { return main->closed; }));
        EXPECT_TRUE(main->seen.isEmpty());
        EXPECT_FALSE(delegate->session());
    }
    {
        // Each value is read on its own: a name that cannot be read is read as the default one and
        // the break keeps its identifier, so it is the main program's break and is shown.
        SCOPED_TRACE("with a part that cannot be read, its identifier kept");
        const auto main = connect();
        StartBreak start = request(makeBreak());
        start.breakDocument = R"({"format":1,"version":1,"info":{"identifier":"Normal-id","name":7}})";
        main->connection->send(start);
        pump();
        EXPECT_EQ(main->seen, QStringList{"starting Normal-id"});
        ASSERT_TRUE(delegate->session());
        EXPECT_EQ(delegate->session()->breakItem()->info()->identifier(), QStringLiteral("Normal-id"));
        EXPECT_EQ(delegate->session()->breakItem()->info()->name(), QStringLiteral("Untitled"));
    }
}

TEST_F(AppDelegateTest, ADocumentOtherThanTheBreakFallsBackToItsDefaults) {
    const auto main = connect();
    StartBreak start = request(makeBreak(QStringLiteral("Normal"), 300));
    start.state = "nope";
    start.settings = "nope";
    start.message = R"({"id":"m"})";
    start.duration = 42;
    main->connection->send(start);
    pump();
    ASSERT_TRUE(delegate->session());
    EXPECT_FALSE(delegate->session()->message());
    // Kind every keeps the session length of its state, here none: the schedule's 300 seconds.
    EXPECT_DOUBLE_EQ(delegate->session()->breakItem()->durationTimeInterval(), 300);
    EXPECT_EQ(main->seen, QStringList{"starting Normal-id"});
}

TEST_F(AppDelegateTest, FlashesAreAnsweredWhenOverAndHoldOffTheQuit) {
    delegate->applicationDidFinishLaunching([] { return std::nullopt; });
    const auto main = connect();
    pump();
    std::vector<std::optional<QString>> replies;
    const QByteArray options = R"({"flash":{"hue":0,"saturation":1,"brightness":1,"alpha":1},"milliseconds":40000,"effect":"fixed"})";
    main->connection->request(FlashScreen{0, options}, [&](std::optional<QString> e) { replies.push_back(e); });
    main->connection->request(FlashScreen{0, QByteArray("{}")}, [&](std::optional<QString> e) { replies.push_back(e); });
    pump();
    // The bad one is answered at once; the idle limit is off while the good one shows.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(delegate->flashCount(), 1);
    EXPECT_FALSE(delegate->hasIdleLimit());
    time.advance(39);
    pump();
    EXPECT_EQ(replies.size(), 1u);
    time.advance(1.1);
    pump();
    EXPECT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1], std::nullopt);
    EXPECT_TRUE(delegate->hasIdleLimit());
    EXPECT_EQ(terminated, 0);
    time.advance(30.1);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Timed out")));
}

TEST_F(AppDelegateTest, TheIdleLimitWaitsForARunningFlash) {
    delegate->applicationDidFinishLaunching([] { return std::nullopt; });
    const auto main = connect();
    main->connection->send(request(makeBreak(QStringLiteral("Normal"), 1)));
    pump();
    std::optional<QString> reply = QStringLiteral("none yet");
    main->connection->request(
        FlashScreen{0, QByteArray(R"({"flash":{"hue":0,"saturation":1,"brightness":1,"alpha":1},"milliseconds":60000,"effect":"fixed"})")},
        [&](std::optional<QString> e) { reply = e; });
    pump();
    time.advance(10);  // the break has ended; its quit waits for the flash
    pump();
    EXPECT_EQ(terminated, 0);
    time.advance(51);
    pump();
    EXPECT_EQ(reply, std::nullopt);
    // Both the idle limit and the quit after the break were waiting for the flash.
    EXPECT_GE(terminated, 1);
}

TEST_F(AppDelegateTest, ManualActionsGoToTheMainProgramAndBack) {
    auto b = makeBreak();
    b->setActions({Break::Action::make(Break::Action::Kind::script, QStringLiteral("a1"),
                                       std::make_shared<Interval>(0, Interval::Units::second),
                                       Break::Action::Stage::whenButtonClicked)});
    const auto main = connect();
    main->connection->send(request(b));
    pump();
    const auto session = delegate->session();
    ASSERT_EQ(session->manualActions().size(), 1u);
    session->performManualAction(*session->manualActions()[0]);
    pump();
    ASSERT_EQ(main->actions.size(), 1u);
    EXPECT_EQ(main->actions[0].actionIdentifier, "a1");
    EXPECT_EQ(main->actions[0].breakIdentifier, "Normal-id");
    main->connection->reply(main->actions[0].id, QString());  // an empty text is success
    pump();
    EXPECT_EQ(session->completedActions(), std::set<QString>{"a1"});

    session->performManualAction(*session->manualActions()[0]);
    pump();
    ASSERT_EQ(main->actions.size(), 2u);
    main->connection->reply(main->actions[1].id, QStringLiteral("No such script."));
    pump();
    EXPECT_EQ(session->actionErrors().at("a1"), "No such script.");

    // The main program goes away: the pending action fails with the closing's reason (and the break
    // ends with it); an action asked for with nobody to run it fails at once.
    session->performManualAction(*session->manualActions()[0]);
    pump();
    main->connection.reset();
    pump();
    EXPECT_EQ(session->actionErrors().at("a1"), "The other program closed the connection.");
    std::optional<QString> error;
    delegate->requestManualAction(QStringLiteral("a1"), [&](std::optional<QString> e) { error = std::move(e); });
    EXPECT_EQ(error, BreakAppDelegate::unableToConnectText);
}

// Each kind of session ends when lumivex goes away (killed, crashed or quit), at whatever stage.
TEST_F(AppDelegateTest, ABreakEndsWhenTheConnectionThatStartedItCloses) {
    struct Case {
        const char* name;
        bool preview;
        double after;  // seconds into the break when lumivex goes
        std::function<void(Break&)> configure;
    };
    const std::vector<Case> cases = {
        {"while its panels fade in", false, 1, {}},
        {"while it counts", false, 20, {}},
        {"a preview", true, 20, {}},
        {"waiting for the user to start it", false, 20,
         [](Break& b) { b.schedule()->setDue(Break::Schedule::Due::ask); }},
        {"in overtime, with no idle limit", false, 320, [](Break& b) { b.controls()->setShowEndWhenDone(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminated = 0;
        log.clear();
        SetUpDelegateAgain();
        auto b = makeBreak();
        if (c.configure) c.configure(*b);
        auto main = connect();
        main->connection->send(request(b, c.preview));
        pump();
        time.advance(c.after);
        pump();
        ASSERT_TRUE(delegate->session());
        ASSERT_FALSE(delegate->session()->isEnding());
        const auto& windows = coordinators.back()->calls;

        if (b->controls()->showEndWhenDone()) {
            // Its length served (3 s of fade-in and 300 s), it said so with the time shown.
            EXPECT_TRUE(main->seen.contains("served Normal-id")) << main->seen.join(", ").toStdString();
            ASSERT_TRUE(main->shownSeconds);
            EXPECT_NEAR(*main->shownSeconds, 303, 0.5);
        }
        main->connection->close(QStringLiteral("killed"));
        pump();
        EXPECT_TRUE(delegate->session()->isEnding());
        EXPECT_TRUE(windows.contains("fadeOutBreakWindows"));
        EXPECT_TRUE(windows.contains("hideBreakWindows"));
        EXPECT_TRUE(windows.contains("closeControlPanels"));
        EXPECT_EQ(log.lines().filter(QStringLiteral("Ending the Normal break: its connection to lumivex is gone")).size(), 1)
            << log.lines().join('\n').toStdString();
        time.advance(1.05);
        EXPECT_EQ(terminated, 1) << "the program quits a second later";
    }
}

TEST_F(AppDelegateTest, OnlyTheConnectionOfTheBreakShownEndsItByClosing) {
    const auto first = connect();
    first->connection->send(request(makeBreak(QStringLiteral("First"))));
    pump();
    // A flash's own connection comes and goes.
    auto flash = connect();
    flash->connection->request(FlashScreen{0, QByteArray("{}")}, [](std::optional<QString>) {});
    pump();
    flash->connection->close();
    pump();
    EXPECT_FALSE(delegate->session()->isEnding());
    // The connection of a break that a newer one replaced closes a second after.
    const auto second = connect();
    second->connection->send(request(makeBreak(QStringLiteral("Second"))));
    pump();
    first->connection->close();
    pump();
    EXPECT_EQ(delegate->session()->breakItem()->info()->name(), "Second");
    EXPECT_FALSE(delegate->session()->isEnding());
    EXPECT_FALSE(log.contains(QStringLiteral("its connection to lumivex is gone")));
    // The shown break's own connection.
    second->connection->close();
    pump();
    EXPECT_TRUE(delegate->session()->isEnding());
    EXPECT_EQ(log.lines().filter(QStringLiteral("Ending the Second break: its connection to lumivex is gone")).size(), 1);
}

TEST_F(AppDelegateTest, ALumivexThatStartsEndsTheBreakItFindsAndIsAnswered) {
    const auto old = connect();
    old->connection->send(request(makeBreak()));
    pump();
    time.advance(10);
    const auto fresh = connect();
    std::optional<std::optional<QString>> answer;
    fresh->connection->request(EndStaleBreak{}, [&](std::optional<QString> e) { answer = std::move(e); });
    pump();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_TRUE(delegate->session()->isEnding());
    EXPECT_TRUE(coordinators[0]->calls.contains("hideBreakWindows"));
    // Were the break's own connection still open, it hears the end as a skip.
    EXPECT_EQ(old->seen.mid(2), (QStringList{"ending Normal-id no", "ended Normal-id -1"}));
    EXPECT_EQ(log.lines().filter(QStringLiteral("Ending the Normal break: lumivex has started again")).size(), 1);

    // With no break showing it is only answered.
    log.clear();
    answer.reset();
    fresh->connection->request(EndStaleBreak{}, [&](std::optional<QString> e) { answer = std::move(e); });
    pump();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_FALSE(log.contains(QStringLiteral("Ending the")));
}

TEST_F(AppDelegateTest, APreviewHasNoIdleLimitAndQuitsAfterItEnds) {
    const auto main = connect();
    main->connection->send(request(makeBreak(), true));
    pump();
    EXPECT_TRUE(log.contains(QStringLiteral("resetTimeoutForInterval not setting as is preview")));
    time.advance(3600);
    EXPECT_EQ(terminated, 0);
    main->connection->send(StopBreak{-2});
    pump();
    time.advance(1.05);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(main->seen, (QStringList{"starting Normal-id", "ending Normal-id no", "ended Normal-id -2"}));
}

TEST_F(AppDelegateTest, AListenerThatCannotStartEndsTheProgram) {
    delegate->applicationDidFinishLaunching([] { return std::optional<QString>(QStringLiteral("no socket")); });
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to start break helper listener: no socket")));
}

// A socket still held by another program (one quitting after its break) is tried again until that
// one has gone; one that never goes ends the program at the end of the wait.
TEST_F(AppDelegateTest, ASocketHeldByAnotherProgramIsWaitedForForAWhile) {
    struct Case {
        const char* name;
        double heldSeconds;
        bool listens;
    };
    for (const Case& c : {Case{"goes at once", 0.05, true}, Case{"goes after four seconds", 4, true},
                          Case{"never goes", 1e9, false}}) {
        SCOPED_TRACE(c.name);
        SetUpDelegateAgain();
        terminated = 0;
        const double freeAt = time.queue->clock()->continuousTime() + c.heldSeconds;
        int tries = 0;
        bool listening = false;
        delegate->applicationDidFinishLaunching([&]() -> std::optional<BreakAppDelegate::ListenError> {
            ++tries;
            if (time.queue->clock()->continuousTime() < freeAt)
                return BreakAppDelegate::ListenError(QStringLiteral("another program already listens"), true);
            listening = true;
            return std::nullopt;
        });
        EXPECT_EQ(tries, 1);
        time.advance(6);
        EXPECT_EQ(listening, c.listens);
        EXPECT_EQ(terminated, c.listens ? 0 : 1);
        EXPECT_EQ(log.contains(QStringLiteral("Unable to start break helper listener: another program already listens")),
                  !c.listens);
        log.clear();
    }
}

// Quitting, the program first stops listening and tells every open connection why, so that a break
// sent to it on its way out is known not taken (lumivex gives it to a fresh one) instead of being
// lost with it; nothing that comes later is carried out. Both ways to quit: the idle limit, and the
// quit after a break.
TEST_F(AppDelegateTest, QuittingItStopsListeningAndTellsEveryConnectionBeforeItGoes) {
    hooks.terminate = [this] {
        ++terminated;
        EXPECT_EQ(stoppedListening, 1) << "listening stopped before the end";
    };
    SetUpDelegateAgain();
    settings->changes()->setLogChanges(true);

    // The idle limit after launch, with a connection that has sent nothing yet.
    delegate->applicationDidFinishLaunching([] { return std::nullopt; });
    const auto idle = connect();
    pump();
    time.advance(30.05);
    pump();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(idle->seen.isEmpty());
    EXPECT_EQ(idle->quitting, QStringList{"its idle limit of 30 seconds is over; no break shown since launch"});
    EXPECT_TRUE(idle->closed);
    EXPECT_TRUE(log.contains("Quitting: its idle limit of 30 seconds is over; no break shown since launch; told 1 open connection"))
        << log.lines().join('\n').toStdString();
    // A connection taken after that is closed before its hello (whoever made it starts a fresh
    // program), and a break sent on it is not shown.
    const auto late = connect();
    late->connection->send(request(makeBreak()));
    pump();
    EXPECT_TRUE(coordinators.empty());
    EXPECT_TRUE(late->seen.isEmpty() && late->quitting.isEmpty()) << late->seen.join(", ").toStdString();
    EXPECT_TRUE(late->closed);

    // The quit a second after a break: the break's connection and one that has just come are told.
    terminated = 0;
    stoppedListening = 0;
    SetUpDelegateAgain();
    delegate->applicationDidFinishLaunching([] { return std::nullopt; });
    const auto main = connect();
    main->connection->send(request(makeBreak(QStringLiteral("Normal"), 10)));
    pump();
    time.advance(3.05);
    pump();
    time.advance(12.5);
    pump();
    ASSERT_TRUE(main->seen.contains("ended Normal-id 0")) << main->seen.join(", ").toStdString();
    const auto next = connect();
    pump();
    time.advance(1.05);
    pump();
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(next->quitting, QStringList{"its break has ended; the Normal break has ended"});
    EXPECT_EQ(main->quitting, QStringList{"its break has ended; the Normal break has ended"});
    EXPECT_TRUE(main->closed && next->closed);
    EXPECT_TRUE(log.contains("told 2 open connections"));
    // The start that arrives as it goes is not carried out.
    next->connection->send(request(makeBreak()));
    pump();
    EXPECT_EQ(coordinators.size(), 1u);
}
