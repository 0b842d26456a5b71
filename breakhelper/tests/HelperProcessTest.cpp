// lumivex-break as a real process over the real socket, driven the way lumivex drives it.
#include "breakhelper/tests/Fakes.h"
#include "model/ipc/HelperConnection.h"
#include "model/ipc/Messages.h"
#include "platform/testing/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

using namespace lumivex;
using namespace lumivex::ipc;
using lumivex::testkit::runEventLoopUntil;

namespace {

// Used twice: as the program to start, and as the program the connection expects at the other end
// of the socket.
const QString helperProgram = QStringLiteral(LUMIVEX_BREAK_TESTING_PATH);

class HelperProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        // A runtime directory has to be closed to everyone but its owner, so the mode is set
        // explicitly instead of relying on the default.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The test makes the outer folder only. The lumivex subfolder and the socket appear once
        // the helper is listening, which is what launch() waits for.
        socket = runtime.filePath(QStringLiteral("lumivex/break.sock"));
    }

    void TearDown() override {
        // A failed ASSERT leaves a test early with the helper still running. Killing it here keeps
        // it from outliving the test and its runtime folder.
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished(5000);
        }
    }

    // Starts the helper; it trusts `peer` (this test by default) and quits after `idleLimit` idle seconds.
    void launch(const QString& peer = QCoreApplication::applicationFilePath(), double idleLimit = 30,
                const QStringList& wrapper = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("LUMIVEX_BREAK_PEER"), peer);
        // Fractions are kept: 0.3 is passed on as "0.3". The default of 30 seconds is longer than
        // the waits in these tests, so a helper that stops earlier did so for another reason.
        env.insert(QStringLiteral("LUMIVEX_BREAK_IDLE_LIMIT"), QString::number(idleLimit));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Read at launch, so a test has to set twoScreens before it calls launch(). The insert
        // below replaces the plain offscreen platform set above.
        if (twoScreens) {
            // Two screens of different sizes, and its panels within the test's reach.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=" LUMIVEX_TEST_SCREENS));
            env.insert(QStringLiteral("LUMIVEX_BREAK_PANEL_DRIVER"), QStringLiteral("1"));
        }
        helper.setProcessEnvironment(env);
        // Standard output carries the panel driver's answers and standard error the log. Merged, a
        // log line could be taken for the answer to a command.
        helper.setProcessChannelMode(QProcess::SeparateChannels);
        if (wrapper.isEmpty()) {
            helper.start(helperProgram, {});
        } else {
            // The wrapper's first entry is the program to run and the rest are its arguments, with
            // the helper's path added last, as in "setpriv --reuid=65534 ... helper".
            helper.start(wrapper.first(), wrapper.mid(1) + QStringList{helperProgram});
        }
        ASSERT_TRUE(helper.waitForStarted(5000));
        // An exit also ends the wait, so a helper that fails at once does not cost ten seconds.
        // The socket may therefore be absent when this returns, and a test that expects such a
        // failure checks for it. An ASSERT in here leaves launch() but not the calling test.
        ASSERT_TRUE(runEventLoopUntil([&] { return QFileInfo::exists(socket) || helper.state() == QProcess::NotRunning; }, 10000));
    }

    std::unique_ptr<HelperConnection> connectToHelper() {
        // The connection checks its peer too: it is told which program should be answering.
        auto connection = LocalHelperConnection::connectToServer(socket, mainProgramName, helperProgramName, helperProgram);
        // Messages become short texts, so a test can compare a whole sequence at once: an
        // EndingBreak that did not finish reads "ending Long-id no", an EndedBreak postponed by
        // five minutes "ended Long-id 5". Connections opened in the same test append to the same
        // lists.
        QObject::connect(connection.get(), &HelperConnection::messageReceived, [this](const Message& m) {
            if (const auto* s = std::get_if<StartingBreak>(&m)) seen << "starting " + s->breakIdentifier;
            if (const auto* b = std::get_if<BeginningBreak>(&m)) seen << "beginning " + b->breakIdentifier;
            if (const auto* e = std::get_if<EndingBreak>(&m))
                seen << QStringLiteral("ending %1 %2").arg(e->breakIdentifier, e->finished ? "yes" : "no");
            if (const auto* e = std::get_if<EndedBreak>(&m))
                seen << QStringLiteral("ended %1 %2").arg(e->breakIdentifier).arg(e->deferMinutes);
            // Kept whole and not as text, because the test needs the id to reply to the request.
            if (const auto* a = std::get_if<PerformManualAction>(&m)) actions.push_back(*a);
        });
        QObject::connect(connection.get(), &HelperConnection::closed, [this](const QString& why) { closedReason = why; });
        return connection;
    }

    StartBreak request(const QString& name, qint64 seconds, qint64 beginning = 0, qint64 ending = 0) {
        // The name is also the root of the identifier: "Long" gives "Long-id", which is what the
        // reports carry.
        auto b = testkit::makeBreak(name, seconds);
        // With zero beginning seconds the starting and beginning reports come together, so tests
        // can wait for two messages right after sending this.
        b->controls()->setBeginningSeconds(beginning);
        b->controls()->setEndingSeconds(ending);
        b->setActions({Break::Action::make(Break::Action::Kind::script, QStringLiteral("stretch"),
                                           std::make_shared<Interval>(0, Interval::Units::second),
                                           Break::Action::Stage::whenButtonClicked)});
        StartBreak start;
        // The break travels in two parts, its document and its state. A test that swaps in another
        // break has to replace both.
        start.breakDocument = b->json();
        start.state = b->state()->json();
        start.duration = static_cast<double>(seconds);
        start.settings = Settings().json();
        return start;
    }

    bool waitForSeen(qsizetype count, int ms = 10000) {
        // Counts from the last seen.clear(), and is satisfied by more messages than asked for. The
        // exact list comparison that follows in the tests is what catches an extra one.
        return runEventLoopUntil([&] { return seen.size() >= count; }, ms);
    }
    // Reading empties the buffer, so a second call returns just what was written since. Keep the
    // result when more than one check needs it.
    QString helperOutput() { return QString::fromUtf8(helper.readAllStandardError()); }

    // One command to the helper's panel driver, and its one line of answer.
    QByteArray ask(const QByteArray& command) {
        helper.write(command + '\n');
        // No answer within five seconds, or a helper that has exited without one, both give an
        // empty result. Callers compare with "clicked", so either counts as a refusal.
        if (!runEventLoopUntil([&] { return helper.canReadLine() || helper.state() == QProcess::NotRunning; }, 5000))
            return {};
        return helper.readLine().trimmed();
    }
    // An empty or unreadable answer parses to an empty array, which callers see as no panels yet
    // and can ask again.
    QJsonArray panels() { return QJsonDocument::fromJson(ask("panels")).array(); }

    // Declared before the helper, so the folder is removed after the process object is gone.
    QTemporaryDir runtime;
    QString socket;
    QProcess helper;
    bool twoScreens = false;
    QStringList seen;
    std::vector<PerformManualAction> actions;
    // Stays empty while the connection is open. Being set is what tells of the closing, even if
    // the reason is an empty text.
    std::optional<QString> closedReason;
};

}  // namespace

TEST_F(HelperProcessTest, BreaksFlashesAndStopsOverTheSocket) {
    launch();
    const auto main = connectToHelper();

    // A long break: starting, at once, then the requests it takes while it runs.
    main->send(request(QStringLiteral("Long"), 300));
    ASSERT_TRUE(waitForSeen(2));
    EXPECT_EQ(seen, (QStringList{"starting Long-id", "beginning Long-id"}));

    // Two levels: the outer one is set when the reply arrives, the inner one holds an error text.
    // A reply without error is therefore a set outer value around an empty inner one.
    std::optional<std::optional<QString>> flashReply;
    main->request(FlashScreen{0, QByteArray(R"({"flash":{"hue":0,"saturation":1,"brightness":1,"alpha":1},"milliseconds":50,"effect":"fixed"})")},
                  [&](std::optional<QString> error) { flashReply = error; });
    ASSERT_TRUE(runEventLoopUntil([&] { return flashReply.has_value(); }));
    EXPECT_EQ(*flashReply, std::nullopt);

    // Each stop value comes back unchanged; a new break follows within the second before the quit.
    for (const qint64 defer : {qint64(-1), qint64(5), qint64(-2)}) {
        SCOPED_TRACE(defer);
        // Cleared before the send, not after it, or a quick report could be thrown away and the
        // wait below would time out.
        seen.clear();
        main->send(StopBreak{defer});
        ASSERT_TRUE(waitForSeen(2));
        // Any of these three values counts as not finished, hence "no". The stop with 0 after the
        // loop is the one reported as "yes".
        EXPECT_EQ(seen, (QStringList{"ending Long-id no", QStringLiteral("ended Long-id %1").arg(defer)}));
        seen.clear();
        main->send(request(QStringLiteral("Long"), 300));
        ASSERT_TRUE(waitForSeen(2));
    }
    seen.clear();
    main->send(StopBreak{0});
    ASSERT_TRUE(waitForSeen(2));
    EXPECT_EQ(seen, (QStringList{"ending Long-id yes", "ended Long-id 0"}));

    // A break that runs to its end.
    seen.clear();
    main->send(request(QStringLiteral("Short"), 2));
    ASSERT_TRUE(waitForSeen(4));
    EXPECT_EQ(seen, (QStringList{"starting Short-id", "beginning Short-id", "ending Short-id yes", "ended Short-id 0"}));

    // One second after the end the helper quits by itself.
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_EQ(helper.exitCode(), 0);
    // waitForFinished() does not run the event loop, so the closed connection is noticed only once
    // the loop turns again here.
    ASSERT_TRUE(runEventLoopUntil([&] { return closedReason.has_value(); }));
    EXPECT_FALSE(QFileInfo::exists(socket));
}

TEST_F(HelperProcessTest, AnUndecodableBreakIsRefused) {
    launch();
    const auto main = connectToHelper();
    StartBreak start = request(QStringLiteral("Normal"), 300);
    // Too little to be a break, but the identifier can still be read. That lets the helper answer
    // with an ending and an ended report under the right name.
    start.breakDocument = R"({"format":"one","info":{"identifier":"Normal-id"}})";
    main->send(start);
    ASSERT_TRUE(waitForSeen(2));
    EXPECT_EQ(seen, (QStringList{"ending Normal-id no", "ended Normal-id -1"}));

    // Here there is not even an identifier to answer under, so the helper closes the connection.
    // The count of two below shows that no report was added for it.
    start.breakDocument = "garbage";
    main->send(start);
    ASSERT_TRUE(runEventLoopUntil([&] { return closedReason.has_value(); }));
    EXPECT_EQ(seen.size(), 2);
    // The helper would otherwise idle for up to 30 seconds, longer than the wait below. Its output
    // is read after the exit, when the log is complete.
    helper.terminate();
    ASSERT_TRUE(helper.waitForFinished(5000));
    EXPECT_TRUE(helperOutput().contains(QStringLiteral("🌴 Refused startBreak: the break cannot be decoded")));
}

TEST_F(HelperProcessTest, APeerRunningAnotherProgramIsRefused) {
    // The helper now expects its peer to be a shell, which makes this test program the stranger.
    launch(QStringLiteral("/bin/sh"));
    const auto main = connectToHelper();
    main->send(request(QStringLiteral("Normal"), 300));
    // The request may be sent before the refusal arrives, so the test waits for the closing and
    // then checks that no report came back.
    ASSERT_TRUE(runEventLoopUntil([&] { return closedReason.has_value(); }));
    EXPECT_TRUE(seen.isEmpty());
    helper.terminate();
    ASSERT_TRUE(helper.waitForFinished(5000));
    EXPECT_TRUE(helperOutput().contains(QStringLiteral("🌴 Refused a connection: process")));
}

TEST_F(HelperProcessTest, APeerOfAnotherUserIsRefused) {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    // Only root may switch the helper to another user, so elsewhere the test is skipped instead of
    // failing.
    if (::getuid() != 0 || setpriv.isEmpty()) GTEST_SKIP() << "needs root and setpriv";
    // The helper runs as nobody in a runtime folder of its own; we, root, are the foreign peer.
    ASSERT_EQ(::chown(QFile::encodeName(runtime.path()).constData(), 65534, 65534), 0);
    // The folder now belongs to uid 65534 and has owner-only access, so the helper can make its
    // socket there. Clearing the groups drops those inherited from root.
    launch(QCoreApplication::applicationFilePath(), 30,
           {setpriv, QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")});
    // launch() succeeds as soon as setpriv has started. If that user may not execute the helper,
    // the missing socket is the sign of it.
    if (!QFileInfo::exists(socket)) GTEST_SKIP() << "the helper cannot run as nobody here: " << helperOutput().toStdString();
    const auto main = connectToHelper();
    ASSERT_TRUE(runEventLoopUntil([&] { return closedReason.has_value(); }));
    // We refuse it as well (it runs as nobody); its own refusal may come a moment later.
    EXPECT_TRUE(closedReason->contains(QStringLiteral("runs as uid 65534")));
    QString output;
    EXPECT_TRUE(runEventLoopUntil([&] {
        // The output is collected piece by piece, because a read takes away what it returns and
        // the line may arrive in two reads.
        output += helperOutput();
        return output.contains(QStringLiteral("runs as uid 0, not 65534"));
    }, 10000)) << output.toStdString();
}

TEST_F(HelperProcessTest, WithoutRequestsItQuitsAtItsIdleLimit) {
    // No connection is made, so nothing restarts the limit and the helper should leave after about
    // 0.3 seconds.
    launch(QCoreApplication::applicationFilePath(), 0.3);
    ASSERT_TRUE(helper.waitForFinished(10000));
    EXPECT_EQ(helper.exitCode(), 0);
    const QString output = helperOutput();
    EXPECT_TRUE(output.contains(QStringLiteral("🌴 Timed out"))) << output.toStdString();
    // Arming the limit is journal-only bookkeeping: the terminal does not see it.
    EXPECT_FALSE(output.contains(QStringLiteral("resetTimeoutForInterval"))) << output.toStdString();
}

// lumivex killed in the middle of a break, or a lumivex that starts while an earlier one's break still
// shows: either way the break ends and the program quits soon after.
TEST_F(HelperProcessTest, ABreakWithoutItsMainProgramEndsAndTheProgramQuits) {
    {
        SCOPED_TRACE("the connection that started it closes");
        launch();
        auto main = connectToHelper();
        main->send(request(QStringLiteral("Long"), 300));
        ASSERT_TRUE(waitForSeen(2));
        // Destroying the connection closes the socket, which looks to the helper as if lumivex had
        // been killed.
        main.reset();
        ASSERT_TRUE(helper.waitForFinished(5000)) << "a 300-second break still runs";
        EXPECT_EQ(helper.exitCode(), 0);
        EXPECT_TRUE(helperOutput().contains(QStringLiteral("🌴 Ending the Long break: its connection to lumivex is gone")));
    }
    {
        SCOPED_TRACE("a new lumivex asks");
        // The list still holds the first part's reports, which would satisfy the wait below before
        // the new break has started.
        seen.clear();
        // Reuses the same QProcess. That works because the first part waited for its helper to
        // exit.
        launch();
        // Stays open to the end of the block, so the break ends because of the new connection's
        // request and not because this one closed.
        const auto old = connectToHelper();
        old->send(request(QStringLiteral("Long"), 300));
        ASSERT_TRUE(waitForSeen(2));
        const auto fresh = connectToHelper();
        std::optional<std::optional<QString>> answer;
        fresh->request(EndStaleBreak{}, [&](std::optional<QString> error) { answer = std::move(error); });
        ASSERT_TRUE(runEventLoopUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, std::nullopt);
        ASSERT_TRUE(waitForSeen(4));
        // Both connections write to the same list, so an exact match also shows that the two
        // reports came once and not once per connection.
        EXPECT_EQ(seen.mid(2), (QStringList{"ending Long-id no", "ended Long-id -1"}));
        ASSERT_TRUE(helper.waitForFinished(5000));
        EXPECT_TRUE(helperOutput().contains(QStringLiteral("🌴 Ending the Long break: lumivex has started again")));
    }
}

// Breaks of every shape through the real program on two screens: their panels show on both, every
// button on either panel works, and the break ends the way its buttons say. Each break comes within
// the second the program waits after the one before; after the last it quits.
TEST_F(HelperProcessTest, EveryBreakShowsItsPanelsRunsItsButtonsAndEnds) {
    // Has to come before launch(), which turns it into the screens and the panel driver in the
    // helper's environment.
    twoScreens = true;
    enum class Buttons { none, all, postpone, endEarly };
    struct Row {
        int actions;
        Buttons buttons;
    };
    // The action counts cover no action, one, two and five, with and without the other buttons.
    // The last two rows give postponing and ending early a break of their own, since a break can
    // be ended by one button only.
    const Row rows[] = {{0, Buttons::none},     {1, Buttons::none}, {2, Buttons::none}, {5, Buttons::none},
                        {0, Buttons::all},      {1, Buttons::all},  {2, Buttons::all},  {5, Buttons::all},
                        {2, Buttons::postpone}, {2, Buttons::endEarly}};
    launch();
    const auto main = connectToHelper();
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 actions, buttons %2").arg(row.actions).arg(int(row.buttons)).toStdString());
        seen.clear();
        actions.clear();
        // Supplies the duration and the settings. The document and state are replaced further down
        // by those of the break built here.
        StartBreak start = request(QStringLiteral("Long"), 300);
        auto b = testkit::makeBreak(QStringLiteral("Long"), 300);
        b->controls()->setBeginningSeconds(0);
        b->controls()->setEndingSeconds(0);
        Break::ActionList list;
        for (int i = 1; i <= row.actions; ++i) {
            auto action = Break::Action::make(Break::Action::Kind::script, QStringLiteral("action-%1").arg(i),
                                              std::make_shared<Interval>(0, Interval::Units::second),
                                              Break::Action::Stage::whenButtonClicked);
            action->setButtonTitle(QStringLiteral("Action %1").arg(i));
            list.push_back(action);
        }
        b->setActions(list);
        auto& controls = *b->controls();
        controls.setPostponeMinutes1(5);
        controls.setPostponeMinutes2(10);
        controls.setShowPostpone1(row.buttons == Buttons::all || row.buttons == Buttons::postpone);
        controls.setShowPostpone2(row.buttons == Buttons::all);
        controls.setShowSkip(row.buttons == Buttons::all);
        controls.setShowDeferCounters(row.buttons == Buttons::all);
        controls.setShowEndEarly(row.buttons == Buttons::all || row.buttons == Buttons::endEarly);
        // One second lets the end-early row use its button within the test. In the other rows 600
        // seconds is more than the break's 300, so ending early does not become possible.
        controls.setEndEarlyInterval(
            std::make_shared<Interval>(row.buttons == Buttons::endEarly ? 1 : 600, Interval::Units::second));
        start.breakDocument = b->json();
        start.state = b->state()->json();
        main->send(start);
        ASSERT_TRUE(waitForSeen(2)) << helperOutput().toStdString();

        QStringList expected;
        if (row.buttons == Buttons::all) expected << "Postpone 5 Minutes" << "Postpone 10 Minutes" << "Skip Break";
        if (row.buttons == Buttons::postpone) expected << "Postpone 5 Minutes";
        if (row.buttons == Buttons::endEarly) expected << "End Break Early";
        for (int i = 1; i <= row.actions; ++i) expected << QStringLiteral("Action %1").arg(i);
        // Both panels show, the same size, each with every button.
        QJsonArray shown;
        // Takes a fresh snapshot at each try and wants the whole picture to hold in one: two
        // panels, the expected buttons on both, visible, fully faded in and equally high. Buttons
        // beyond the expected ones are accepted. The last snapshot stays in shown for the failure
        // message.
        const auto complete = [&] {
            shown = panels();
            if (shown.size() != 2) return false;
            for (const QJsonValue& value : shown) {
                const QJsonObject panel = value.toObject();
                QStringList texts;
                for (const QJsonValue& button : panel.value(QStringLiteral("buttons")).toArray())
                    texts << button.toObject().value(QStringLiteral("text")).toString();
                for (const QString& text : expected)
                    if (!texts.contains(text)) return false;
                if (!panel.value(QStringLiteral("visible")).toBool() || panel.value(QStringLiteral("alpha")).toDouble() < 1)
                    return false;
            }
            return shown.at(0).toObject().value(QStringLiteral("height")) == shown.at(1).toObject().value(QStringLiteral("height"));
        };
        ASSERT_TRUE(runEventLoopUntil(complete, 10000))
            << QJsonDocument(shown).toJson().toStdString() << helperOutput().toStdString();

        // Each action button, on one screen or the other, asks the main side to run its action.
        for (int i = 1; i <= row.actions; ++i) {
            // The remainder picks the screen: actions 1, 3 and 5 are clicked on panel 1, actions 2
            // and 4 on panel 0.
            ASSERT_EQ(ask(QStringLiteral("click %1 Action %2").arg(i % 2).arg(i).toUtf8()), "clicked");
            // Waiting for exactly i requests ties a click to its own request before the next click
            // is made.
            ASSERT_TRUE(runEventLoopUntil([&] { return actions.size() == size_t(i); }, 5000));
            EXPECT_EQ(actions.back().actionIdentifier, QStringLiteral("action-%1").arg(i));
            EXPECT_EQ(actions.back().breakIdentifier, QStringLiteral("Long-id"));
            main->reply(actions.back().id);
        }

        QString ended;
        // Without buttons the main side has to stop the break over the socket. In the other rows a
        // click in the panel ends it, and the defer value shows which button was taken.
        switch (row.buttons) {
        case Buttons::none:
            main->send(StopBreak{-1});
            ended = QStringLiteral("ended Long-id -1");
            break;
        case Buttons::all:
            EXPECT_EQ(ask("click 1 Skip Break"), "clicked");
            ended = QStringLiteral("ended Long-id -1");
            break;
        case Buttons::postpone:
            EXPECT_EQ(ask("click 0 Postpone 5 Minutes"), "clicked");
            ended = QStringLiteral("ended Long-id 5");
            break;
        case Buttons::endEarly:
            // Usable once the break's first second (the shortest end-early there is) has passed.
            EXPECT_TRUE(runEventLoopUntil([&] { return ask("click 0 End Break Early") == "clicked"; }, 5000));
            ended = QStringLiteral("ended Long-id 0");
            break;
        }
        // The next row must not send its break before this one has ended, and it clears the list
        // first.
        ASSERT_TRUE(runEventLoopUntil([&] { return seen.contains(ended); }, 5000)) << seen.join(", ").toStdString();
    }
    ASSERT_TRUE(helper.waitForFinished(5000)) << "the program still runs after its break";
    EXPECT_EQ(helper.exitCode(), 0);
}
