// Breaks started by the scheduler in the real break window program, which it starts itself.
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/ipc/HelperConnection.h"
#include "platform/ipc/HelperSocket.h"
#include "scheduler/LocalHelperConnector.h"
#include "scheduler/SchedulerHelperSession.h"
#include "scheduler/SchedulerLifecycle.h"
#include "scheduler/SchedulerSessions.h"
#include "scheduler/testing/SchedulerHarness.h"

#include "platform/testing/ManualQueue.h"
#include "platform/testing/Printers.h"
#include "platform/testing/VirtualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using namespace lumivex;
using lumivex::testkit::SchedulerHarness;
using Phase = Break::State::Phase;

namespace {

class HelperProcessSession : public ::testing::Test {
protected:
    void SetUp() override {
        // The program we start trusts only this test, and leaves soon when nothing asks for it.
        qputenv("LUMIVEX_BREAK_PEER", QCoreApplication::applicationFilePath().toLocal8Bit());
        qputenv("LUMIVEX_BREAK_IDLE_LIMIT", "20");
        // A socket folder of this test's own, for us and the program we start.
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        sessions->attach(*h.scheduler);
        if (prepareAtSetUp) {
            ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        }
    }
    void TearDown() override {
        for (const qint64 pid : helpers) ::kill(static_cast<pid_t>(pid), SIGKILL);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    LocalHelperConnector::Options options() {
        LocalHelperConnector::Options o;
        o.helperExecutable = QStringLiteral(LUMIVEX_BREAK_TESTING_PATH);
        // Virtual seconds: the test moves the clock a tenth of a second per turn of the event loop.
        o.deadlineSeconds = 60;
        return o;
    }
    // Real time passes for the other process while virtual time creeps on, a tenth of a second a
    // turn; or, while the other program starts and shows its break (`asShown`), as fast as real time,
    // so that a busy machine's slow start is never taken for a program that stopped answering.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 15000, bool asShown = false) {
        QElapsedTimer timer;
        timer.start();
        qint64 last = 0;
        while (!condition()) {
            if (timer.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
            const qint64 now = timer.elapsed();
            h.advance(asShown ? std::max(0.001, double(now - last) / 1000.0) : 0.1);
            last = now;
        }
        return true;
    }
    bool waitUntilShown(const std::shared_ptr<Break>& b, int timeoutMs = 30000) {
        return waitUntil([&] { return b->state()->currentPhase() == Phase::started; }, timeoutMs, true);
    }
    std::shared_ptr<Break> dueBreak(qint64 lengthSeconds) {
        return h.addBreak("Walk", [&](Break& b) {
            b.schedule()->setDurationInterval(std::make_shared<Interval>(lengthSeconds, Interval::Units::second));
            b.state()->dates()->nextDue = h.now();
        });
    }
    void noteHelper() {
        if (const auto& session = sessions->breakSession())
            if (const qint64 pid = session->helperProcessIdentifier()) helpers.push_back(pid);
    }

    SchedulerLifecycle& lifecycle() { return h.scheduler->lifecycle(); }

    bool prepareAtSetUp = true;
    std::shared_ptr<SchedulerSessions> sessions = std::make_shared<SchedulerSessions>(nullptr);
    SchedulerHarness h{sessions};
    std::vector<qint64> helpers;
    QTemporaryDir runtime;
    QByteArray savedRuntime;
};

TEST_F(HelperProcessSession, TheProgramIsStartedAndItsBreakRunsToTheEnd) {
    auto connector = std::make_shared<LocalHelperConnector>(h.clock, h.queue, options());
    sessions->setConnector(connector);

    auto b = dueBreak(2);
    ASSERT_TRUE(waitUntilShown(b))
        << b->state()->statusString().toStdString();
    noteHelper();
    EXPECT_EQ(connector->launches(), 1);
    ASSERT_TRUE(waitUntil([&] { return b->state()->lastPhase() == Phase::done; }));
    EXPECT_EQ(b->state()->counts()->todayDone, 1);
    EXPECT_EQ(lifecycle().currentBreak(), nullptr);
}

TEST_F(HelperProcessSession, AHelperKilledInTheMiddleOfABreakLosesNothing) {
    auto connector = std::make_shared<LocalHelperConnector>(h.clock, h.queue, options());
    sessions->setConnector(connector);

    auto b = dueBreak(600);
    // The due date it had before its start, which it gets back to be given again.
    const Date nextDue = b->state()->dates()->nextDue;
    ASSERT_TRUE(waitUntilShown(b));
    noteHelper();
    ASSERT_FALSE(helpers.empty());
    ::kill(static_cast<pid_t>(helpers.back()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !lifecycle().currentBreak(); }));
    EXPECT_EQ(b->state()->currentPhase(), Phase::pending);
    EXPECT_EQ(b->state()->statusString(), "break helper unavailable");
    EXPECT_EQ(b->state()->dates()->nextDue, nextDue);
    EXPECT_EQ(b->state()->counts()->todayStart, 1);
    EXPECT_FALSE(sessions->hasSession());
}

// The break window program stops answering (here it is stopped, as a program that spins): the
// kernel still takes the connection, nothing says hello. At the deadline it is stopped for good and,
// after the wait, a new one is started and shows the break.
TEST_F(HelperProcessSession, AHelperThatTakesTheConnectionAndNeverAnswersIsReplaced) {
    auto connector = std::make_shared<LocalHelperConnector>(h.clock, h.queue, options());
    sessions->setConnector(connector);
    auto b = dueBreak(1);
    ASSERT_TRUE(waitUntil([&] { return b->state()->lastPhase() == Phase::done; }));
    noteHelper();
    ASSERT_EQ(helpers.size(), 1u);
    const auto stuck = static_cast<pid_t>(helpers.front());
    ASSERT_EQ(::kill(stuck, SIGSTOP), 0);

    b->state()->dates()->nextDue = h.now();
    const auto gone = [stuck] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(stuck));
        // Gone, or a zombie nobody reaped.
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    };
    ASSERT_TRUE(waitUntil(gone, 30000));
    EXPECT_TRUE(waitUntil([&] { return h.logs.contains("did not answer in time and was stopped"); }));
    // The wait before the next program passes at the quick pace; its start and show at the real one.
    ASSERT_TRUE(waitUntil([&] { return connector->launches() == 2; }, 30000));
    ASSERT_TRUE(waitUntilShown(b))
        << b->state()->statusString().toStdString();
    noteHelper();
    EXPECT_EQ(connector->launches(), 2);
    EXPECT_NE(helpers.back(), helpers.front());
}

// A break due while the last break window program still holds the socket on its way out: the program
// started for it finds the socket taken. Either it waits for the other to go, or, when it gives up at
// once, it is started again; the break shows either way.
class HelperProcessSocketHeld : public HelperProcessSession {
protected:
    void TearDown() override {
        qunsetenv("LUMIVEX_BREAK_HELD_SOCKET_WAIT");
        HelperProcessSession::TearDown();
    }
    void breakDueWhileTheSocketIsHeld(const char* heldSocketWait) {
        qputenv("LUMIVEX_BREAK_HELD_SOCKET_WAIT", heldSocketWait);
        QString error;
        const auto path = HelperSocket::path(&error);
        ASSERT_TRUE(path) << error.toStdString();
        // The one on its way out: it still listens, and lets every comer go, until it quits.
        QLocalServer quitting;
        QObject::connect(&quitting, &QLocalServer::newConnection, [&quitting] {
            while (QLocalSocket* socket = quitting.nextPendingConnection()) {
                socket->abort();
                socket->deleteLater();
            }
        });
        ASSERT_TRUE(quitting.listen(*path)) << quitting.errorString().toStdString();
        auto connector = std::make_shared<LocalHelperConnector>(h.clock, h.queue, options());
        sessions->setConnector(connector);
        auto b = dueBreak(1);
        QElapsedTimer held;
        held.start();
        ASSERT_TRUE(waitUntil([&] { return connector->launches() >= 1; }, 15000, true));
        ASSERT_TRUE(waitUntil([&] { return held.elapsed() >= 1500; }, 15000, true));
        quitting.close();
        ASSERT_TRUE(waitUntilShown(b)) << b->state()->statusString().toStdString();
        noteHelper();
        ASSERT_TRUE(waitUntil([&] { return b->state()->lastPhase() == Phase::done; }));
    }
};

TEST_F(HelperProcessSocketHeld, TheProgramStartedWaitsForTheSocket) { breakDueWhileTheSocketIsHeld("5"); }

TEST_F(HelperProcessSocketHeld, TheProgramStartedThatGivesUpAtOnceIsStartedAgain) {
    breakDueWhileTheSocketIsHeld("0");
}

// lumivex starts while the break window program still shows a break of an earlier lumivex.
class HelperProcessLeftFromBefore : public HelperProcessSession {
protected:
    HelperProcessLeftFromBefore() { prepareAtSetUp = false; }
};

TEST_F(HelperProcessLeftFromBefore, ItsBreakIsEndedAtLaunchAndOursRunsInTheSameProgram) {
    auto connector = std::make_shared<LocalHelperConnector>(h.clock, h.queue, options());
    // The earlier lumivex's break, on its own connection (kept open here: closed, it would end the
    // break by itself).
    std::unique_ptr<HelperConnection> earlier;
    QStringList heard;
    connector->open([&](std::unique_ptr<HelperConnection> connection, const QString&) { earlier = std::move(connection); });
    ASSERT_TRUE(waitUntil([&] { return earlier != nullptr; }));
    helpers.push_back(earlier->peerProcessIdentifier());
    QObject::connect(earlier.get(), &HelperConnection::messageReceived, [&](const ipc::Message& m) {
        heard << ipc::typeOf(m);
        if (const auto* ended = std::get_if<ipc::EndedBreak>(&m)) heard << QString::number(ended->deferMinutes);
    });
    auto old = std::make_shared<Break>();
    old->info()->setIdentifier(QStringLiteral("Old"));
    old->info()->setName(QStringLiteral("Old"));
    old->schedule()->setDue(Break::Schedule::Due::startImmediately);
    old->schedule()->setDurationInterval(std::make_shared<Interval>(600, Interval::Units::second));
    ipc::StartBreak start;
    start.breakDocument = old->json();
    start.state = old->state()->json();
    start.duration = 600;
    earlier->send(start);
    ASSERT_TRUE(waitUntil([&] { return heard.contains("startingBreak"); }));

    sessions->setConnector(connector);
    ASSERT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
    ASSERT_TRUE(waitUntil([&] { return heard.contains("endedBreak"); }));
    EXPECT_EQ(heard.mid(heard.indexOf("endingBreak")), (QStringList{"endingBreak", "endedBreak", "-1"}));

    auto b = dueBreak(2);
    ASSERT_TRUE(waitUntilShown(b));
    // The program quits a second after its last break: on a machine too busy for ours to reach it
    // by then, it says so and ours goes to a fresh one.
    if (heard.contains(ipc::Quitting::type)) {
        EXPECT_EQ(connector->launches(), 2);
        return;
    }
    EXPECT_EQ(connector->launches(), 1) << "ours runs in the program that was already there";
    EXPECT_EQ(sessions->breakSession()->helperProcessIdentifier(), helpers.front());
}

}  // namespace

namespace {

// The connector alone, against sockets that do not behave.
class ConnectorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    // Opens and waits for the answer, moving virtual time on.
    QString openAndWait(LocalHelperConnector& connector, bool onlyRunning = false) {
        std::optional<QString> error;
        bool connected = false;
        const auto done = [&](std::unique_ptr<HelperConnection> connection, const QString& why) {
            connected = connection != nullptr;
            error = why;
        };
        if (onlyRunning)
            connector.openRunning(done);
        else
            connector.open(done);
        QElapsedTimer timer;
        timer.start();
        while (!error && timer.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            queue->advance(0.1);
        }
        EXPECT_FALSE(connected);
        return error.value_or(QStringLiteral("(no answer)"));
    }

    QTemporaryDir folder;
    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>();
    std::shared_ptr<testkit::ManualQueue> queue = std::make_shared<testkit::ManualQueue>(clock);
};

TEST_F(ConnectorTest, AMissingHelperProgramFailsAtOnce) {
    LocalHelperConnector::Options options;
    options.socketPath = folder.filePath(QStringLiteral("break.sock"));
    options.helperExecutable = folder.filePath(QStringLiteral("lumivex-break"));
    LocalHelperConnector connector(clock, queue, options);
    EXPECT_TRUE(openAndWait(connector).contains("is missing"));
    EXPECT_EQ(connector.launches(), 0);
}

TEST_F(ConnectorTest, AskingOnlyARunningHelperStartsNone) {
    LocalHelperConnector::Options options;
    options.socketPath = folder.filePath(QStringLiteral("break.sock"));
    options.helperExecutable = QStringLiteral(LUMIVEX_BREAK_TESTING_PATH);
    LocalHelperConnector connector(clock, queue, options);
    EXPECT_EQ(openAndWait(connector, true), QString());
    EXPECT_EQ(connector.launches(), 0);
    EXPECT_FALSE(QFileInfo::exists(options.socketPath));
}

TEST_F(ConnectorTest, AServerThatNeverSaysHelloIsGivenUpAtTheDeadline) {
    // Trusted (it is this very program), but silent.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(folder.filePath(QStringLiteral("break.sock"))));
    LocalHelperConnector::Options options;
    options.socketPath = silent.fullServerName();
    options.helperExecutable = QCoreApplication::applicationFilePath();
    options.deadlineSeconds = 2;
    LocalHelperConnector connector(clock, queue, options);
    EXPECT_TRUE(openAndWait(connector).contains("did not answer in time"));
    EXPECT_EQ(connector.launches(), 0);
}

}  // namespace
