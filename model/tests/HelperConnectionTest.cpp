/*
 * Checks the two-way message connection between two programs, first over a ready-made pair and
 * then over a local socket. Recorders store the signals of a connection, and the tests turn the
 * event loop until a recorder shows the expected state, since delivery is asynchronous. The socket
 * tests run both ends inside this one process, so whether a peer is accepted depends on the
 * executable path an end was told to expect. Raw sockets are used where a peer has to break the
 * protocol.
 */
#include "model/ipc/HelperConnection.h"
#include "model/ipc/HelperServer.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtEndian>

using namespace lumivex;
using namespace lumivex::ipc;
using lumivex::testkit::runEventLoopUntil;

namespace {

// What one end saw.
struct Seen {
    // The lambdas keep this object's address, so a recorder must not be copied or moved once
    // built. The fixture holds its recorders through unique_ptr, which keeps them in place when
    // the vector grows.
    explicit Seen(HelperConnection* connection) {
        QObject::connect(connection, &HelperConnection::opened, [this] { opened = true; });
        QObject::connect(connection, &HelperConnection::messageReceived,
                         [this](const Message& m) { messages.push_back(m); });
        QObject::connect(connection, &HelperConnection::closed, [this](const QString& reason) { closed.push_back(reason); });
    }
    bool opened = false;
    std::vector<Message> messages;
    QStringList closed;
};

}  // namespace

TEST(HelperConnectionTest, HellosThenMessagesInOrderAndOneAnswerPerRequest) {
    auto [main, helper] = makeHelperConnectionPair(mainProgramName, helperProgramName);
    Seen mainSeen(main.get()), helperSeen(helper.get());
    // Sent before anything is up: waits, then follows the hello in order.
    main->send(StartBreak{});
    main->send(StopBreak{5});
    std::vector<std::optional<QString>> answers;
    main->request(FlashScreen{0, QByteArray("{}")}, [&](std::optional<QString> error) { answers.push_back(error); });
    // The hello is not counted among the messages: exactly three arrive, in the order they were
    // sent.
    ASSERT_TRUE(runEventLoopUntil([&] { return helperSeen.messages.size() == 3 && mainSeen.opened; }));
    EXPECT_TRUE(helperSeen.opened);
    EXPECT_EQ(typeOf(helperSeen.messages[0]), StartBreak::type);
    EXPECT_EQ(std::get<StopBreak>(helperSeen.messages[1]).deferMinutes, 5);
    // The request was written with id 0, so the id to answer is taken from the message that
    // arrived.
    const qint64 id = std::get<FlashScreen>(helperSeen.messages[2]).id;
    helper->reply(id);
    helper->reply(id, QStringLiteral("twice"));  // ignored: answered already
    helper->reply(id + 100);                     // ignored: never asked
    // Serves as a marker: messages arrive in order, so once this one is in, the three replies
    // before it have been handled and the number of answers is final.
    helper->send(StartingBreak{QStringLiteral("Normal")});
    ASSERT_TRUE(runEventLoopUntil([&] { return mainSeen.messages.size() == 1; }));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::nullopt);

    // A request still waiting when the connection goes is answered with the reason, once.
    main->request(PerformManualAction{0, QStringLiteral("a"), QStringLiteral("b")},
                  [&](std::optional<QString> error) { answers.push_back(error); });
    helper->close(QStringLiteral("bye"));
    ASSERT_TRUE(runEventLoopUntil([&] { return !mainSeen.closed.isEmpty(); }));
    ASSERT_EQ(answers.size(), 2u);
    // The text given to close stays on the closing side; the other end passes a fixed reason to
    // its waiting request.
    EXPECT_EQ(answers[1], QStringLiteral("The other program closed the connection."));
    EXPECT_EQ(helperSeen.closed, QStringList{QStringLiteral("bye")});
    // After closing, a request is answered at once.
    main->request(FlashScreen{}, [&](std::optional<QString> error) { answers.push_back(error); });
    // No event loop runs in between, so the callback must have been called inside request itself.
    EXPECT_EQ(answers.size(), 3u);
}

// ---- Over the real socket ----

class HelperSocketConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("break.sock"));
    }

    // A server that trusts `peer`, whose connections are kept here.
    std::unique_ptr<HelperServer> serve(const QString& peer) {
        auto server = std::make_unique<HelperServer>(helperProgramName, mainProgramName, peer);
        QObject::connect(server.get(), &HelperServer::newConnection, [this](HelperConnection* c) {
            // The fixture takes ownership of the raw pointer. Connection and recorder are added
            // together, so one index in both vectors belongs to one peer.
            accepted.emplace_back(c);
            acceptedSeen.push_back(std::make_unique<Seen>(c));
        });
        QString error;
        // ASSERT macros return without a value and cannot be used in a function that has a result,
        // hence EXPECT.
        EXPECT_TRUE(server->listen(path, &error)) << error.toStdString();
        return server;
    }

    // Writes raw frames from a plain socket, as a program that does not follow the protocol would.
    void sendRaw(QLocalSocket& socket, const QByteArray& body, std::optional<quint32> length = std::nullopt) {
        // A frame is a four-byte big-endian length followed by the body. Passing length lets the
        // header disagree with the body, as when a huge size is announced and nothing follows.
        QByteArray bytes(4, Qt::Uninitialized);
        qToBigEndian(length.value_or(static_cast<quint32>(body.size())), bytes.data());
        socket.write(bytes + body);
        socket.flush();
    }

    QTemporaryDir dir;
    QString path;
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<std::unique_ptr<HelperConnection>> accepted;
    std::vector<std::unique_ptr<Seen>> acceptedSeen;
    testkit::LogCapture log;
};

TEST_F(HelperSocketConnectionTest, TrustedPeersTalk) {
    const auto server = serve(self);
    auto client = LocalHelperConnection::connectToServer(path, mainProgramName, helperProgramName, self);
    Seen seen(client.get());
    client->send(StopBreak{-1});
    // The server may have our message before we have read its hello.
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return seen.opened && !acceptedSeen.empty() && acceptedSeen[0]->messages.size() == 1; }));
    EXPECT_EQ(std::get<StopBreak>(acceptedSeen[0]->messages[0]).deferMinutes, -1);
    client.reset();
    ASSERT_TRUE(runEventLoopUntil([&] { return !acceptedSeen[0]->closed.isEmpty(); }));
}

TEST_F(HelperSocketConnectionTest, EachSideRefusesAPeerRunningAnotherProgram) {
    {
        // The block ends this server's life before the next one listens on the same path; while it
        // lived, that path would be taken.
        const auto server = serve(QStringLiteral("/bin/sh"));
        auto client = LocalHelperConnection::connectToServer(path, mainProgramName, helperProgramName, self);
        Seen seen(client.get());
        ASSERT_TRUE(runEventLoopUntil([&] { return !seen.closed.isEmpty(); }));
        EXPECT_TRUE(accepted.empty());
        EXPECT_TRUE(log.contains(QStringLiteral("Refused a connection: process")));
    }
    const auto server = serve(self);
    auto client = LocalHelperConnection::connectToServer(path, mainProgramName, helperProgramName,
                                                         QStringLiteral("/bin/sh"));
    Seen seen(client.get());
    ASSERT_TRUE(runEventLoopUntil([&] { return !seen.closed.isEmpty(); }));
    EXPECT_TRUE(seen.closed[0].startsWith(QStringLiteral("Refused the connection: process")));
    EXPECT_FALSE(seen.opened);
}

TEST_F(HelperSocketConnectionTest, ABadStartClosesTheConnection) {
    const auto server = serve(self);
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<quint32> length;
        const char* line;
    };
    // The third row is a valid message in the wrong place. The fourth announces 16777217 bytes,
    // one more than 16 MiB, and sends no body.
    const Case cases[] = {
        {"another protocol", R"({"type":"hello","protocol":2,"program":"lumivex"})", {}, "protocol 2 is not 1"},
        {"another program", R"({"type":"hello","protocol":1,"program":"lumivex-break"})", {}, "the peer is"},
        {"no hello first", R"({"type":"stopBreak","deferMinutes":0})", {}, "did not begin with a hello"},
        {"a frame too long", {}, 16 * 1024 * 1024 + 1, "over the limit"},
        {"no JSON", "not json", {}, "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one server and one log, so without this a line from an earlier case
        // could satisfy a later check.
        log.clear();
        QLocalSocket socket;
        socket.connectToServer(path);
        ASSERT_TRUE(socket.waitForConnected(2000));
        sendRaw(socket, c.body, c.length);
        ASSERT_TRUE(runEventLoopUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
        EXPECT_TRUE(log.contains(QLatin1String(c.line))) << log.lines().join('\n').toStdString();
    }
}

TEST_F(HelperSocketConnectionTest, ANewServerNeverPushesALiveOneAside) {
    const auto first = serve(self);
    // Built directly because serve expects listening to succeed. The first server has to stay
    // alive until the end, or the path would be free.
    HelperServer second(helperProgramName, mainProgramName, self);
    QString error;
    EXPECT_FALSE(second.listen(path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("already listens")));
}
