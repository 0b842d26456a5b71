#include "app/SingleInstance.h"
#include "platform/PeerCredentials.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumivex {
namespace {

TEST(PeerCredentialsTest, KnowsThePeerAndChecksItsExecutable) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const auto peer = peerCredentials(fds[0]);
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->pid, qint64(::getpid()));
    EXPECT_EQ(peer->uid, uint(::getuid()));
    EXPECT_EQ(executableOfProcess(peer->pid), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());

    QString whyNot;
    EXPECT_TRUE(isTrustedPeer(fds[0], QCoreApplication::applicationFilePath(), &whyNot)) << whyNot.toStdString();
    EXPECT_FALSE(isTrustedPeer(fds[0], QStringLiteral(LUMIVEX_EXECUTABLE), &whyNot));
    EXPECT_TRUE(whyNot.contains(" runs ")) << whyNot.toStdString();
    EXPECT_FALSE(isTrustedPeer(fds[0], "/no/such/program", &whyNot));
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_FALSE(peerCredentials(-1));
    EXPECT_FALSE(isTrustedPeer(-1, QCoreApplication::applicationFilePath(), &whyNot));
    EXPECT_EQ(whyNot, "the peer's credentials are unknown");
}

class RuntimeFolderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    void SetUp() override { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path())); }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved); }
};

TEST_F(RuntimeFolderTest, IsMadePrivateAndRefusedWhenItIsNot) {
    QString error;
    const auto folder = SingleInstance::runtimeFolder(&error);
    ASSERT_TRUE(folder) << error.toStdString();
    EXPECT_EQ(*folder, dir.filePath("lumivex"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(*folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(QFile::encodeName(*folder).constData(), 0755);
    EXPECT_FALSE(SingleInstance::runtimeFolder(&error));
    EXPECT_TRUE(error.contains("not a private folder")) << error.toStdString();

    // A link planted where the folder belongs is not followed.
    QDir(*folder).removeRecursively();
    ASSERT_TRUE(QDir().mkdir(dir.filePath("elsewhere")));
    ::chmod(QFile::encodeName(dir.filePath("elsewhere")).constData(), 0700);
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), *folder));
    EXPECT_FALSE(SingleInstance::runtimeFolder(&error));
}

// The real program, twice: the second launch hands its URL to the first and exits.
// A data folder in which no lock can be made is named with the system's reason: a file where the
// folder should be, a file in the way of a folder above it.
TEST(DataFolderLockTest, NamesTheSystemsReason) {
    QTemporaryDir dir;
    QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
    const struct {
        const char* lock;
        const char* reason;
    } cases[] = {
        {"file/app.lock", "Not a directory"},
        {"file/com.zarvo.lumivex/app.lock", "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        const QString lock = dir.filePath(c.lock);
        SingleInstance instance(dir.filePath("session.lock"), lock, dir.filePath("app.sock"),
                                QCoreApplication::applicationFilePath());
        QString error;
        ASSERT_EQ(instance.start({}, &error), SingleInstance::Role::primary) << error.toStdString();
        EXPECT_EQ(instance.dataFolderProblem(), QStringLiteral("%1 (%2)").arg(QFileInfo(lock).absolutePath(), c.reason));
    }
}

QByteArray openFrame(const char* url) {
    return SingleInstance::frame(QJsonDocument(QJsonObject{{"type", "open"}, {"url", url}}).toJson(QJsonDocument::Compact));
}

// The running copy carries out what a later copy sent only once that copy says "go" after reading
// every answer, and says "taken"; a copy that closes without "go", or with it (it gave up before
// "taken"), has its commands dropped, each said. Once the quit is asked for, new commands are
// refused in their answers; those answered before are carried out until the program quits, and
// dropped with a line each after.
TEST(SingleInstanceProtocolTest, CommandsAreCarriedOutOnlyWhenTheSenderIsToldTheyWereTaken) {
    enum class Then { close, goAndClose, goAndRead, quitBeforeOpen, quitBeforeGo, closedBeforeGo };
    const struct {
        const char* name;
        Then then;
        QStringList carriedOut;
        QByteArray answer;  // the last answer the copy read
        QStringList said;
    } cases[] = {
        {"no go", Then::close, {}, "reply",
         {"Dropped URL command lumivex://pause/5m from another copy that gave up waiting for an answer",
          "Dropped URL command lumivex://resume from another copy that gave up waiting for an answer"}},
        {"go, closed before taken", Then::goAndClose, {}, "reply",
         {"Dropped URL command lumivex://pause/5m from another copy that gave up waiting for an answer",
          "Dropped URL command lumivex://resume from another copy that gave up waiting for an answer"}},
        {"go, taken read", Then::goAndRead, {"lumivex://pause/5m", "lumivex://resume"}, "taken", {}},
        {"quitting", Then::quitBeforeOpen, {}, R"("error":"Lumivex is quitting")",
         {"Refused URL command lumivex://pause/5m from another copy: Lumivex is quitting",
          "Refused URL command lumivex://resume from another copy: Lumivex is quitting"}},
        {"quit after the answers", Then::quitBeforeGo, {}, R"({"error":"Lumivex is quitting","type":"dropped"})",
         {"Dropped URL command lumivex://pause/5m from another copy that Lumivex quit before carrying out",
          "Dropped URL command lumivex://resume from another copy that Lumivex quit before carrying out"}},
        {"quit before go", Then::closedBeforeGo, {}, "reply",
         {"Dropped URL command lumivex://pause/5m from another copy that Lumivex quit before it was told to go",
          "Dropped URL command lumivex://resume from another copy that Lumivex quit before it was told to go"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        SingleInstance running(dir.filePath("session.lock"), dir.filePath("data/Lumivex.lock"), dir.filePath("app.sock"),
                               QCoreApplication::applicationFilePath());
        QString error;
        ASSERT_EQ(running.start({}, &error), SingleInstance::Role::primary) << error.toStdString();
        QStringList carriedOut;
        bool quitAsked = c.then == Then::quitBeforeOpen;
        bool quitting = false;
        running.onMessage = [&](const QString& url) { carriedOut << url; };
        running.takesCommands = [&] { return !quitAsked; };
        running.carriesOutCommands = [&] { return !quitting; };
        testkit::LogCapture log;

        QLocalSocket client;
        client.connectToServer(dir.filePath("app.sock"));
        ASSERT_TRUE(client.waitForConnected(5000));
        client.write(openFrame("lumivex://pause/5m") + openFrame("lumivex://resume"));
        client.flush();
        QByteArray answers;
        const auto readUntil = [&](auto done) {
            return testkit::runEventLoopUntil([&] {
                answers += client.readAll();
                return done();
            });
        };
        EXPECT_TRUE(readUntil([&] { return answers.count("reply") == 2; }));
        if (c.then == Then::quitBeforeGo) quitAsked = quitting = true;
        if (c.then == Then::closedBeforeGo) running.close();
        if (c.then != Then::close && c.then != Then::quitBeforeOpen && c.then != Then::closedBeforeGo) {
            client.write(SingleInstance::frame(R"({"type":"go"})"));
            client.flush();
        }
        if (c.then == Then::goAndRead) {
            EXPECT_TRUE(readUntil([&] { return answers.contains("taken"); }));
        }
        if (c.then == Then::quitBeforeGo) {
            EXPECT_TRUE(readUntil([&] { return answers.contains("dropped"); }));
        }
        client.disconnectFromServer();
        testkit::runEventLoopUntil([&] { return log.lines().size() >= c.said.size() && !answers.isEmpty(); }, 2000);
        testkit::runEventLoopUntil([] { return false; }, 100);
        EXPECT_EQ(carriedOut, c.carriedOut);
        EXPECT_TRUE(answers.contains(c.answer)) << answers.toStdString();
        EXPECT_EQ(log.lines(), c.said);
    }
}

// A copy started while the running copy quits (its socket closed, its lock still held) says that it
// was quitting, at once; once a copy listens again, commands reach it.
TEST(SingleInstanceProtocolTest, ACopyGivenACommandWhileTheRunningCopyQuitsSaysSo) {
    QTemporaryDir dir;
    const auto copy = [&] {
        return std::make_unique<SingleInstance>(dir.filePath("session.lock"), dir.filePath("data/Lumivex.lock"),
                                                dir.filePath("app.sock"), QCoreApplication::applicationFilePath());
    };
    auto running = copy();
    QString error;
    ASSERT_EQ(running->start({}, &error), SingleInstance::Role::primary) << error.toStdString();
    running->close();
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(copy()->start({"lumivex://pause/5m"}, &error), SingleInstance::Role::failed);
    EXPECT_EQ(error, "the running copy did not take the command: Lumivex is quitting");
    EXPECT_LT(took.elapsed(), SingleInstance::connectTimeoutMs);

    // Quit; the next copy listens, and a command reaches it.
    running.reset();
    auto next = copy();
    ASSERT_EQ(next->start({}, &error), SingleInstance::Role::primary) << error.toStdString();
    next->takesCommands = [] { return true; };
    next->carriesOutCommands = [] { return true; };
    QLocalSocket client;
    client.connectToServer(dir.filePath("app.sock"));
    EXPECT_TRUE(client.waitForConnected(5000)) << client.errorString().toStdString();
}

// A later copy's side: the answers already in its socket count when its time is up (it may have been
// held up itself), and each way the exchange can end is said as what happened.
TEST(SingleInstanceProtocolTest, ALaterCopyReadsWhatItHasAndSaysWhatHappened) {
    const QByteArray reply = SingleInstance::frame(R"({"type":"reply"})");
    const struct {
        const char* name;
        QByteArray answers;
        bool closed;
        int deadlineMs;
        QString said;
    } cases[] = {
        {"answered and taken before the time was up", reply + reply + SingleInstance::frame(R"({"type":"taken"})"), false, 0,
         ""},
        {"no answer in time", {}, false, 0, "the running copy did not answer within 3 seconds"},
        {"one answer of two in time", reply, false, 0, "the running copy did not answer within 3 seconds"},
        {"closed before answering", {}, true, 3000,
         "the running copy closed the connection before it answered (it quit or ended)"},
        {"quitting", SingleInstance::frame(R"({"type":"reply","error":"Lumivex is quitting"})") + reply, false, 3000,
         "the running copy did not take the command: Lumivex is quitting"},
        {"quit after answering", reply + reply + SingleInstance::frame(R"({"type":"dropped","error":"Lumivex is quitting"})"),
         false, 3000, "the running copy did not take the command: Lumivex is quitting"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QLocalServer server;
        ASSERT_TRUE(server.listen(dir.filePath("app.sock")));
        QLocalSocket client;
        client.connectToServer(dir.filePath("app.sock"));
        ASSERT_TRUE(client.waitForConnected(5000));
        ASSERT_TRUE(server.waitForNewConnection(5000));
        QLocalSocket* running = server.nextPendingConnection();
        running->write(c.answers);
        running->flush();
        if (c.closed) running->abort();
        const QList<QJsonObject> messages{QJsonObject{{"type", "open"}, {"url", "lumivex://pause/5m"}},
                                          QJsonObject{{"type", "open"}, {"url", "lumivex://resume"}}};
        EXPECT_EQ(SingleInstance::exchange(client, messages, QDeadlineTimer(c.deadlineMs)), c.said);
        if (c.said.isEmpty()) {
            QByteArray sent;
            testkit::runEventLoopUntil([&] {
                running->waitForReadyRead(10);
                sent += running->readAll();
                return sent.contains("go");
            }, 5000);
            EXPECT_TRUE(sent.contains(R"({"type":"go"})")) << sent.toStdString();
        }
    }
}

// A copy that gave up and ended before the running copy looked at it (the running copy was stopped)
// can no longer be checked: its commands are dropped and said as a given-up copy's, one line each,
// while a process that sent none of our commands is still refused as a stranger.
TEST(SingleInstanceProtocolTest, ACopyThatEndedBeforeItWasCheckedHasItsCommandsDropped) {
    const struct {
        const char* name;
        QByteArray sent;
        QStringList said;
    } cases[] = {
        {"a copy that gave up", openFrame("lumivex://pause/5m") + openFrame("lumivex://resume"),
         {"Dropped URL command lumivex://pause/5m from another copy that gave up waiting for an answer and ended before "
          "it was read",
          "Dropped URL command lumivex://resume from another copy that gave up waiting for an answer and ended before it "
          "was read"}},
        {"a copy that gave up after go",
         openFrame("lumivex://pause/5m") + SingleInstance::frame(R"({"type":"go"})"),
         {"Dropped URL command lumivex://pause/5m from another copy that gave up waiting for an answer and ended before "
          "it was read"}},
        {"a stranger", "hello", {"Refused a connection to the running copy: the program of process "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        SingleInstance running(dir.filePath("session.lock"), dir.filePath("data/Lumivex.lock"), dir.filePath("app.sock"),
                               QCoreApplication::applicationFilePath());
        QString error;
        ASSERT_EQ(running.start({}, &error), SingleInstance::Role::primary) << error.toStdString();
        QStringList carriedOut;
        running.onMessage = [&](const QString& url) { carriedOut << url; };
        testkit::LogCapture log;
        // The copy connects, sends and ends while the running copy does not look (no event loop runs).
        const QByteArray path = QFile::encodeName(dir.filePath("app.sock"));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
            const bool written = ::write(fd, c.sent.constData(), size_t(c.sent.size())) == c.sent.size();
            ::_exit(written ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(testkit::runEventLoopUntil([&] { return log.lines().size() >= c.said.size(); }, 5000));
        testkit::runEventLoopUntil([] { return false; }, 100);
        EXPECT_EQ(carriedOut, QStringList{});
        ASSERT_EQ(log.lines().size(), c.said.size()) << log.lines().join('\n').toStdString();
        for (qsizetype i = 0; i < c.said.size(); ++i) EXPECT_TRUE(log.lines().at(i).startsWith(c.said.at(i)));
    }
}

class TwoProcessTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess first;
    QByteArray firstOutput;

    void SetUp() override {
        const QString base = home.path();
        for (const auto& [name, sub] : {std::pair{"HOME", ""}, {"XDG_CONFIG_HOME", "/.config"},
                                        {"XDG_DATA_HOME", "/.local/share"}, {"XDG_CACHE_HOME", "/.cache"},
                                        {"XDG_RUNTIME_DIR", "/run"}}) {
            QDir().mkpath(base + sub);
            env.insert(name, base + sub);
        }
        ::chmod(QFile::encodeName(base + "/run").constData(), 0700);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DISPLAY");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&first, &QProcess::readyRead, [this] { firstOutput += first.readAll(); });
    }
    void TearDown() override {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(5000);
        }
    }
    QString socketPath() const { return home.filePath("run/lumivex/app.sock"); }
    bool firstSays(const QByteArray& text, int timeoutMs = 20000) {
        return testkit::runEventLoopUntil([&] { return firstOutput.contains(text); }, timeoutMs);
    }
    int runSecond(const QStringList& arguments, QByteArray* output = nullptr,
                  const std::optional<QProcessEnvironment>& environment = std::nullopt) {
        QProcess second;
        second.setProcessEnvironment(environment.value_or(env));
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QStringLiteral(LUMIVEX_EXECUTABLE), arguments);
        if (!second.waitForFinished(20000)) return -1;
        if (output) *output = second.readAll();
        return second.exitCode();
    }
};

TEST_F(TwoProcessTest, SecondLaunchForwardsItsURLToTheFirst) {
    first.start(QStringLiteral(LUMIVEX_EXECUTABLE), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The scheduler prepared the statistics with the breaks.
    ASSERT_TRUE(firstSays("Loading statistics: no file yet")) << firstOutput.toStdString();
    EXPECT_FALSE(firstOutput.contains("not available in this build"));
    ASSERT_TRUE(QFile::exists(socketPath()));

    QByteArray secondOutput;
    EXPECT_EQ(runSecond({"lumivex://scheduler/logging/on"}, &secondOutput), 0) << secondOutput.toStdString();
    EXPECT_TRUE(firstSays("Scheduler logging turned on via URL")) << firstOutput.toStdString();
    // The one-second passes run and, with logging on, say so.
    EXPECT_TRUE(firstSays("\tcycle (last ")) << firstOutput.toStdString();
    // The second copy started nothing of its own.
    EXPECT_FALSE(secondOutput.contains("Started Lumivex")) << secondOutput.toStdString();
    EXPECT_EQ(runSecond({}), 0);

    // A client that is not our program is refused.
    QLocalSocket stranger;
    stranger.connectToServer(socketPath());
    ASSERT_TRUE(stranger.waitForConnected(5000));
    stranger.write(SingleInstance::frame(R"({"type":"open","url":"lumivex://scheduler/logging/off"})"));
    stranger.flush();
    EXPECT_TRUE(firstSays("Refused a connection to the running copy: process "));

    // SIGTERM quits through the quit steps: the settings reach the disk.
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    QFile settings(home.filePath(".local/share/com.zarvo.lumivex/Library/Settings.lumivexsettings"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(settings.readAll()).object()["changes"].toObject()["logChanges"].toBool());
}

// Help and a wrong option are answered by the copy asked, at once: no display, no running copy
// reached, no data folder made, whether or not a copy runs.
TEST_F(TwoProcessTest, HelpAndUnknownOptionsAreAnsweredWithoutStartingAnything) {
    const QString data = home.filePath(".local/share/com.zarvo.lumivex");
    // No display at all: not even the offscreen one.
    QProcessEnvironment noDisplay = env;
    noDisplay.remove("QT_QPA_PLATFORM");
    const auto ask = [&](const QStringList& arguments, int status, const QByteArray& said) {
        QByteArray output;
        EXPECT_EQ(runSecond(arguments, &output, noDisplay), status) << arguments.join(' ').toStdString() << ": " << output.toStdString();
        EXPECT_TRUE(output.contains(said)) << arguments.join(' ').toStdString() << ": " << output.toStdString();
        return output;
    };
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "a copy running" : "no copy running");
        if (running) {
            first.start(QStringLiteral(LUMIVEX_EXECUTABLE), {});
            ASSERT_TRUE(first.waitForStarted(10000));
            ASSERT_TRUE(firstSays("Loading statistics: no file yet")) << firstOutput.toStdString();
        }
        for (const QStringList& arguments :
             {QStringList{"--help"}, QStringList{"-h"}, QStringList{"lumivex://pause/1m", "--help"}}) {
            const QByteArray output = ask(arguments, 0, "Usage: lumivex [--autolaunched] [URL...]");
            EXPECT_TRUE(output.contains("--version")) << output.toStdString();
        }
        ask({"--bogus"}, 2, "lumivex: unknown option --bogus");
        ask({"-x", "lumivex://pause/1m"}, 2, "lumivex: unknown option -x");
        EXPECT_EQ(QDir(data).exists(), running) << "the data folder is the running copy's alone";
    }
    // Nothing was handed over.
    EXPECT_FALSE(firstOutput.contains("pause")) << firstOutput.toStdString();
}

// The copy given the command answers it itself where the running copy cannot: without a display it
// hands its URLs (or the request to show the windows) over, and with no copy to take them says in one
// line that it needs a display; a URL too long for one message is refused in one line, status 2,
// and the URLs beside it still reach the running copy.
TEST_F(TwoProcessTest, TheCopyGivenACommandAnswersWhatTheRunningCopyCannot) {
    QProcessEnvironment noDisplay = env;
    noDisplay.remove("QT_QPA_PLATFORM");
    noDisplay.remove("WAYLAND_DISPLAY");
    const QByteArray needs = "Lumivex needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set), and no copy of "
                             "Lumivex runs that could take the command\n";
    QByteArray output;
    for (const QStringList& arguments : {QStringList{"lumivex://scheduler/logging/on"}, QStringList{}}) {
        EXPECT_EQ(runSecond(arguments, &output, noDisplay), 1) << output.toStdString();
        EXPECT_EQ(output, needs);
    }
    EXPECT_FALSE(QDir(home.filePath(".local/share/com.zarvo.lumivex")).exists()) << "no data folder made";

    first.start(QStringLiteral(LUMIVEX_EXECUTABLE), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(firstSays("Loading statistics: no file yet")) << firstOutput.toStdString();
    EXPECT_EQ(runSecond({"lumivex://scheduler/logging/on"}, &output, noDisplay), 0) << output.toStdString();
    EXPECT_TRUE(firstSays("Scheduler logging turned on via URL")) << firstOutput.toStdString();
    EXPECT_EQ(runSecond({}, &output, noDisplay), 0) << output.toStdString();

    const QString tooLong = "lumivex://pause/" + QString(70000, 'a');
    const QByteArray refused = "Ignoring URL command lumivex://pause/" + QByteArray(44, 'a') +
                               "\u2026: it is too long to hand to the running copy (70040 bytes; a message to it "
                               "holds at most 65536)\n";
    for (const auto& [environment, state] : {std::pair{env, "off"}, std::pair{noDisplay, "on"}}) {
        EXPECT_EQ(runSecond({tooLong, QStringLiteral("lumivex://scheduler/logging/%1").arg(state)}, &output, environment), 2);
        EXPECT_EQ(output, refused);
        EXPECT_TRUE(firstSays(QByteArray("Scheduler logging turned ") + state + " via URL")) << firstOutput.toStdString();
        EXPECT_FALSE(firstOutput.contains("frame too long")) << firstOutput.toStdString();
        firstOutput.clear();
    }
    EXPECT_EQ(first.state(), QProcess::Running);
}

// Several URLs on one command line: each reaches the running copy, in the order given, and each
// refused one is said once.
TEST_F(TwoProcessTest, SeveralURLsAreCarriedOutInOrder) {
    first.start(QStringLiteral(LUMIVEX_EXECUTABLE), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(firstSays("Loading statistics: no file yet")) << firstOutput.toStdString();
    QByteArray output;
    EXPECT_EQ(runSecond({"lumivex://scheduler/logging/on", "lumivex://break/nope/start", "lumivex://scheduler/logging/off"},
                        &output),
              0)
        << output.toStdString();
    ASSERT_TRUE(firstSays("Scheduler logging turned off via URL")) << firstOutput.toStdString();
    const qsizetype on = firstOutput.indexOf("Scheduler logging turned on via URL");
    const qsizetype nope = firstOutput.indexOf("Ignoring URL command lumivex://break/nope/start: no break is named \"nope\"");
    const qsizetype off = firstOutput.indexOf("Scheduler logging turned off via URL");
    EXPECT_TRUE(on >= 0 && nope > on && off > nope) << firstOutput.toStdString();
    EXPECT_EQ(firstOutput.count("lumivex://break/nope/start: "), 1) << firstOutput.toStdString();
}

// A running copy that does not answer (stopped here) is given nothing: the second copy, with the
// offscreen display and without any, says so in one line and exits 1, and once the running copy goes
// on it carries out only what a later copy hands it.
TEST_F(TwoProcessTest, ASecondCopyGivesUpOnAStoppedCopyForGood) {
    first.start(QStringLiteral(LUMIVEX_EXECUTABLE), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(firstSays("Loading statistics: no file yet")) << firstOutput.toStdString();
    QProcessEnvironment noDisplay = env;
    noDisplay.remove("QT_QPA_PLATFORM");
    noDisplay.remove("WAYLAND_DISPLAY");
    const struct {
        const char* name;
        QProcessEnvironment environment;
        QByteArray line;
    } cases[] = {
        {"display", env,
         "Another copy of Lumivex is already running, and the command was not given to it: the running copy did not "
         "answer within 3 seconds\n"},
        {"no display", noDisplay,
         "Lumivex needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set), and the running copy cannot take the "
         "command: the running copy did not answer within 3 seconds\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);
        QByteArray output;
        const int status = runSecond({"lumivex://break/givenup/start"}, &output, c.environment);
        ASSERT_EQ(::kill(pid_t(first.processId()), SIGCONT), 0);
        EXPECT_EQ(status, 1) << output.toStdString();
        EXPECT_EQ(output, c.line);
        // A later command is carried out; the given-up one never is, and it is said as dropped.
        EXPECT_EQ(runSecond({"lumivex://break/later/start"}, &output), 0) << output.toStdString();
        ASSERT_TRUE(firstSays("no break is named \"later\"")) << firstOutput.toStdString();
        EXPECT_FALSE(firstOutput.contains("no break is named \"givenup\"")) << firstOutput.toStdString();
        EXPECT_EQ(firstOutput.count("Dropped URL command lumivex://break/givenup/start from another copy that gave up"), 1)
            << firstOutput.toStdString();
        EXPECT_FALSE(firstOutput.contains("Refused a connection")) << firstOutput.toStdString();
        firstOutput.clear();
    }
}

TEST_F(TwoProcessTest, ASecondCopyWithAnotherDataFolderHandsOverToTheFirst) {
    first.start(QStringLiteral(LUMIVEX_EXECUTABLE), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(firstSays("Loading statistics: no file yet")) << firstOutput.toStdString();

    // The same session (runtime folder), another data folder: still the first copy's session.
    QProcessEnvironment other = env;
    other.insert("XDG_DATA_HOME", home.filePath("other-data"));
    QByteArray secondOutput;
    EXPECT_EQ(runSecond({"lumivex://scheduler/logging/on"}, &secondOutput, other), 0) << secondOutput.toStdString();
    EXPECT_TRUE(firstSays("Scheduler logging turned on via URL")) << firstOutput.toStdString();
    // It read and wrote nothing of its own: no scheduler, no break window program of its own.
    EXPECT_FALSE(QDir(home.filePath("other-data/com.zarvo.lumivex/Items")).exists());
    EXPECT_FALSE(secondOutput.contains("Loading statistics")) << secondOutput.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

// Another session (its own runtime folder) on the data folder the first copy holds: nothing of that
// session listens, so the copy says the folder is in use there, rather than a socket's error.
TEST_F(TwoProcessTest, ACopyOfAnotherSessionOnTheSameDataFolderSaysTheFolderIsInUse) {
    first.start(QStringLiteral(LUMIVEX_EXECUTABLE), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(firstSays("Loading statistics: no file yet")) << firstOutput.toStdString();

    QProcessEnvironment otherSession = env;
    QDir().mkpath(home.filePath("run2"));
    ::chmod(QFile::encodeName(home.filePath("run2")).constData(), 0700);
    otherSession.insert("XDG_RUNTIME_DIR", home.filePath("run2"));
    const QByteArray said = "the data folder " +
                            QFile::encodeName(home.filePath(".local/share/com.zarvo.lumivex")) +
                            " is in use by Lumivex in another session (process " + QByteArray::number(first.processId());
    for (const QStringList& arguments : {QStringList{}, QStringList{"lumivex://scheduler/logging/on"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QByteArray secondOutput;
        EXPECT_EQ(runSecond(arguments, &secondOutput, otherSession), 1) << secondOutput.toStdString();
        EXPECT_TRUE(secondOutput.contains(said)) << secondOutput.toStdString();
        EXPECT_FALSE(secondOutput.contains("cannot be reached")) << secondOutput.toStdString();
    }
    EXPECT_FALSE(firstOutput.contains("Scheduler logging turned on")) << firstOutput.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

// A data folder on a read-only file system (a tmpfs of the child's own mount namespace): the
// program says why and where, and runs.
TEST_F(TwoProcessTest, AReadOnlyDataFolderIsNamedWithItsReasonAndTheProgramRuns) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty() || QProcess::execute(unshare, {"-m", "true"}) != 0)
        GTEST_SKIP() << "needs unshare and the right to mount";
    const QString data = env.value("XDG_DATA_HOME");
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=1m tmpfs \"$XDG_DATA_HOME\" && mkdir \"$XDG_DATA_HOME/com.zarvo.lumivex\" && "
        "mount -o remount,ro \"$XDG_DATA_HOME\" && exec \"$0\"");
    first.start(unshare, {"-m", "sh", "-c", script, QStringLiteral(LUMIVEX_EXECUTABLE)});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QByteArray said = ("Lumivex cannot write to its data folder " + data + "/com.zarvo.lumivex (Read-only file system)")
                                .toUtf8();
    ASSERT_TRUE(firstSays(said)) << firstOutput.toStdString();
    EXPECT_FALSE(firstOutput.contains("Another copy")) << firstOutput.toStdString();
    // The launch goes on and the copy answers a later one.
    ASSERT_TRUE(firstSays("Loading statistics")) << firstOutput.toStdString();
    EXPECT_EQ(runSecond({"lumivex://scheduler/logging/on"}), 0);
    EXPECT_TRUE(firstSays("Scheduler logging turned on via URL")) << firstOutput.toStdString();
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << firstOutput.toStdString();
    EXPECT_EQ(first.exitCode(), 0) << firstOutput.toStdString();
}

}  // namespace
}  // namespace lumivex
