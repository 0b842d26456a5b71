/*
 * Checks the decision whether a peer is accepted, and the lookup of a process's program that it
 * builds on. The first test passes made-up credentials and paths of temporary files to
 * isTrustedPeer, case by case, with the reason expected for a refusal. The second asks about this
 * very process, whose program is known.
 */
#include "platform/PeerCredentials.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace lumivex;

TEST(PeerCredentialsTest, OnlyOurUidRunningTheExpectedProgramIsTrusted) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("lumivex"));
    const QString other = dir.filePath(QStringLiteral("other"));
    // Empty files will do, as they are not run; they have to exist so that the link has a target
    // and a missing program can be told from a present one.
    for (const QString& path : {program, other}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(program, dir.filePath(QStringLiteral("link"))));
    struct Case {
        const char* name;
        std::optional<PeerCredentials> peer;
        QString peerExecutable;
        QString expected;
        bool trusted;
        const char* why;
    };
    // The own uid is passed in as 1000, so the results do not depend on who runs the tests. The
    // link case passes only if the link is resolved to the program before comparing.
    const Case cases[] = {
        {"ours", PeerCredentials{42, 1000}, program, program, true, ""},
        {"expected through a link", PeerCredentials{42, 1000}, program, dir.filePath(QStringLiteral("link")), true, ""},
        {"another uid", PeerCredentials{42, 65534}, program, program, false, "runs as uid 65534, not 1000"},
        {"another program", PeerCredentials{42, 1000}, other, program, false, "runs " },
        {"program unknown", PeerCredentials{42, 1000}, QString(), program, false, "is unknown"},
        {"no credentials", std::nullopt, program, program, false, "credentials are unknown"},
        {"expected program missing", PeerCredentials{42, 1000}, program, dir.filePath(QStringLiteral("gone")), false,
         "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_EQ(isTrustedPeer(c.peer, 1000, c.peerExecutable, c.expected, &why), c.trusted);
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
    }
}

TEST(PeerCredentialsTest, ReadsTheProgramOfARunningProcess) {
    EXPECT_EQ(executableOfProcess(QCoreApplication::applicationPid()), QCoreApplication::applicationFilePath());
    // Arguments that name no process or connection give an empty path and no credentials.
    EXPECT_EQ(executableOfProcess(0), QString());
    EXPECT_FALSE(peerCredentials(-1));
}
