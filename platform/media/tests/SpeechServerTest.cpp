// The speech server behind the speechd engine, told apart without one: a socket that listens, one
// left behind, one made again; and the language tags it gives its voices.
#include "platform/media/SpeechServer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <chrono>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// A unix socket bound at the path; listening, or as a killed server leaves it.
int speechServerTestSocket(const QString& path, bool listen) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    if (listen) ::listen(fd, 4);
    return fd;
}

// Answers one client as speech-dispatcher does, from lines of its real voice list (after `delay`,
// as a server busy with its modules on a loaded machine).
void answerAsSpeechServer(int listening, const QByteArray& voiceList, std::chrono::milliseconds delay) {
    const int client = ::accept(listening, nullptr, nullptr);
    if (client < 0) return;
    QByteArray pending;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        pending.append(chunk, n);
        qsizetype end;
        while ((end = pending.indexOf("\r\n")) >= 0) {
            const QByteArray command = pending.left(end);
            pending.remove(0, end + 2);
            QByteArray reply;
            if (command.startsWith("SET SELF CLIENT_NAME")) reply = "208 OK CLIENT NAME SET\r\n";
            else if (command == "LIST SYNTHESIS_VOICES") {
                std::this_thread::sleep_for(delay);
                reply = voiceList + "249 OK VOICE LIST SENT\r\n";
            }
            else if (command == "QUIT") reply = "231 HAPPY HACKING\r\n";
            else reply = "300 ERR UNKNOWN COMMAND\r\n";
            ::send(client, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            if (command == "QUIT") {
                ::close(client);
                return;
            }
        }
    }
    ::close(client);
}

}  // namespace

TEST(SpeechServer, TellsAServerThatListensFromOneThatWentAndFromOneStartedAgain) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/speechd.sock";
    EXPECT_FALSE(SpeechServer::listening(path)) << "no socket";

    int server = speechServerTestSocket(path, true);
    ASSERT_GE(server, 0);
    const auto first = SpeechServer::listening(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(SpeechServer::listening(path), first) << "the same server, asked again";

    // Killed: the file stays, nobody accepts.
    ::close(server);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(SpeechServer::listening(path));

    // Started again on the same path: another server than the engine's.
    QFile::remove(path);
    server = speechServerTestSocket(path, true);
    ASSERT_GE(server, 0);
    const auto second = SpeechServer::listening(path);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    ::close(server);

    // A socket that was bound but never listened, and a plain file, are no server either.
    QFile::remove(path);
    server = speechServerTestSocket(path, false);
    EXPECT_FALSE(SpeechServer::listening(path));
    ::close(server);
    QFile::remove(path);
    QFile plain(path);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(SpeechServer::listening(path));
}

TEST(SpeechServer, FindsTheSocketWhereLibspeechdDoes) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const struct {
        const char* address;  // nullptr: unset
        QString expected;
    } cases[] = {
        {nullptr, QString::fromLocal8Bit(runtime) + "/speech-dispatcher/speechd.sock"},
        {"unix_socket:/srv/speech/speechd.sock", "/srv/speech/speechd.sock"},
        {"unix_socket", QString::fromLocal8Bit(runtime) + "/speech-dispatcher/speechd.sock"},
        {"inet_socket:127.0.0.1:6560", QString()},
    };
    for (const auto& c : cases) {
        if (c.address) qputenv("SPEECHD_ADDRESS", c.address);
        else qunsetenv("SPEECHD_ADDRESS");
        EXPECT_EQ(SpeechServer::socketPath(), c.expected) << (c.address ? c.address : "unset");
    }
    qunsetenv("SPEECHD_ADDRESS");
}

TEST(SpeechServer, ReadsTheTagOfEachVoiceFromTheServer) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/speechd.sock";
    const int server = speechServerTestSocket(path, true);
    ASSERT_GE(server, 0);
    // As speech-dispatcher 0.11 with espeak-ng lists them.
    std::thread answer(answerAsSpeechServer, server,
                       QByteArray("249-Afrikaans\taf\tnone\r\n"
                                  "249-English (Caribbean)\ten-029\tnone\r\n"
                                  "249-English (America)\ten-US\tnone\r\n"
                                  "249-English (America)+Max\ten-US\tMax\r\n"
                                  "249-English (Scotland)\ten-GB-SCOTLAND\tnone\r\n"
                                  "249-Nameless\tnone\tnone\r\n"),
                       std::chrono::milliseconds(0));
    const auto tags = SpeechServer::voiceLanguages(path);
    answer.join();
    ::close(server);
    EXPECT_EQ(tags.value("English (Caribbean)"), "en-029");
    EXPECT_EQ(tags.value("English (America)"), "en-US");
    EXPECT_EQ(tags.value("English (America)+Max"), "en-US");
    EXPECT_EQ(tags.value("English (Scotland)"), "en-GB-SCOTLAND");
    EXPECT_EQ(tags.value("Afrikaans"), "af");
    EXPECT_FALSE(tags.contains("Nameless"));
    EXPECT_TRUE(SpeechServer::voiceLanguages(dir.path() + "/nobody.sock").isEmpty());
}

TEST(SpeechServer, ReadsTheTagsOfAServerSlowToListItsVoices) {
    // Without the tags every English voice reads as of no region, and the first one listed (the
    // Caribbean) is taken for an American desktop.
    QTemporaryDir dir;
    const QString path = dir.path() + "/speechd.sock";
    const int server = speechServerTestSocket(path, true);
    ASSERT_GE(server, 0);
    std::thread answer(answerAsSpeechServer, server, QByteArray("249-English (America)\ten-US\tnone\r\n"),
                       std::chrono::milliseconds(4000));
    const auto tags = SpeechServer::voiceLanguages(path);
    answer.join();
    ::close(server);
    EXPECT_EQ(tags.value("English (America)"), "en-US");
}
