/*
 * Checks which log lines reach the terminal, and how raw network error texts turn into wording for
 * users. The output test points file descriptor 2 at a temporary file while it logs, and a
 * LogCapture created beforehand records the same lines sorted by kind. The wording test runs a
 * table of error texts through two functions that must agree on what counts as offline.
 */
#include "platform/Log.h"
#include "platform/LogWording.h"
#include "platform/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

using namespace lumivex;

namespace {

// What the program wrote to stderr while `write` ran.
QByteArray stderrOf(const std::function<void()>& write) {
    // The swap is made on descriptor 2 itself, not on the stderr object, so text written straight
    // to the descriptor is caught as well.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stderr"));
    // Text buffered earlier must go to the old target, or it would turn up in the file.
    std::fflush(stderr);
    const int saved = ::dup(2);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "w");
    ::dup2(::fileno(file), 2);
    write();
    // Whatever is still buffered has to be flushed before descriptor 2 is restored; later it would
    // reach the real terminal and be absent from the result.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(file);
    QFile read(path);
    read.open(QIODevice::ReadOnly);
    return read.readAll();
}

}  // namespace

TEST(Log, DebugLinesReachTheJournalButNotTheTerminal) {
    testkit::LogCapture capture;
    const QByteArray terminal = stderrOf([] {
        log::line(QStringLiteral("plain step"));
        log::debug(QStringLiteral("routine step"));
        log::error(QStringLiteral("broken step"));
    });
    EXPECT_TRUE(terminal.contains("plain step"));
    EXPECT_TRUE(terminal.contains("broken step"));
    EXPECT_FALSE(terminal.contains("routine step")) << terminal.constData();
    // The journal (and a test's capture) still has it, in order, and apart from the others.
    EXPECT_EQ(capture.lines(), (QStringList{"plain step", "routine step", "broken step"}));
    EXPECT_EQ(capture.debugs(), QStringList{"routine step"});
    EXPECT_EQ(capture.errors(), QStringList{"broken step"});
}

TEST(Log, DebugLinesCarryTheProgramsPrefix) {
    testkit::LogCapture capture;
    log::setPrefix(QStringLiteral("🌴 "));
    log::debug(QStringLiteral("armed"));
    // The prefix is shared by the whole process, so it is cleared again or it would show up in the
    // lines of later tests.
    log::setPrefix(QString());
    EXPECT_EQ(capture.debugs(), QStringList{QStringLiteral("🌴 armed")});
}

TEST(Log, NetworkFailuresAreSaidInAUsersWords) {
    struct Case {
        const char* error;
        const char* reason;
        bool offline;
    };
    const Case cases[] = {
        {"Host catalog.lumivex.example not found", "the computer is offline", true},
        {"net::ERR_NAME_NOT_RESOLVED", "the computer is offline", true},
        {"net::ERR_INTERNET_DISCONNECTED", "the computer is offline", true},
        {"Network unreachable", "the computer is offline", true},
        {"Connection refused", "the server cannot be reached", false},
        {"net::ERR_CONNECTION_REFUSED", "the server cannot be reached", false},
        {"Operation canceled", "the server did not answer in time", false},
        {"net::ERR_CONNECTION_TIMED_OUT", "the server did not answer in time", false},
        {"net::ERR_CERT_AUTHORITY_INVALID", "the secure connection to the server failed", false},
        {"SSL handshake failed: The issuer certificate could not be found", "the secure connection to the server failed", false},
        // What it does not know is passed on, never hidden.
        {"The server returned a bad response.", "the server returned a bad response", false},
        {"HTTP status 500", "HTTP status 500", false},
        {"", "the reason is unknown", false},
        // A host whose name merely contains the words is no lookup failure.
        {"Error transferring https://host-not-found.example/ - server replied: Not Found",
         "error transferring https://host-not-found.example/ - server replied: Not Found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Unknown texts pass through with small changes: "The server returned a bad response."
        // loses its capital and its final full stop, while "HTTP status 500" keeps its capitals.
        EXPECT_EQ(log::networkFailureReason(QString::fromUtf8(c.error)), QString::fromUtf8(c.reason));
        EXPECT_EQ(log::isOfflineFailure(QString::fromUtf8(c.error)), c.offline);
    }
}
