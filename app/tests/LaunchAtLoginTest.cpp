/*
 * Checks the autostart entry that LaunchAtLogin writes and the values Stats derives from bundle
 * info. The entry tests work on real files in a temporary folder: one call writes the entry, the
 * test reads or alters it on disk, and isEnabled() is asked again. The failure test starts this
 * same program as a child process, because its subject is printed output.
 */
#include "app/LaunchAtLogin.h"
#include "app/Stats.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LaunchAtLoginTest, EntryRoundTrip) {
    QTemporaryDir dir;
    LaunchAtLogin login(dir.filePath("autostart"), "/opt/Lumivex Apps/lumivex");
    EXPECT_FALSE(login.isEnabled());
    login.setIsEnabled(true);
    EXPECT_TRUE(login.isEnabled());
    const QByteArray entry = read(login.entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/Lumivex Apps/lumivex\" --autolaunched\n")) << entry.toStdString();
    // Enabling again re-registers and stays enabled.
    login.setIsEnabled(true);
    EXPECT_TRUE(login.isEnabled());
    login.setIsEnabled(false);
    EXPECT_FALSE(login.isEnabled());
    EXPECT_FALSE(QFile::exists(login.entryPath()));
}

TEST(LaunchAtLoginTest, AnEntrySwitchedOffByTheDesktopCountsAsOff) {
    QTemporaryDir dir;
    LaunchAtLogin login(dir.filePath("autostart"), "/usr/bin/lumivex");
    login.setIsEnabled(true);
    QFile file(login.entryPath());
    // Appending keeps what setIsEnabled() wrote, so the file still exists and only the added key
    // can turn the answer to off.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("Hidden=true\n");
    file.close();
    EXPECT_FALSE(login.isEnabled());
}

TEST(LaunchAtLoginTest, ExecLineQuotesWhatTheFormatReserves) {
    EXPECT_EQ(LaunchAtLogin({}, "/usr/bin/lumivex").execLine(), "\"/usr/bin/lumivex\" --autolaunched");
    // Inside quotes: \" \` \$ \\ escaped, then every backslash doubled for the string value; % doubled.
    EXPECT_EQ(LaunchAtLogin({}, "/a\"b$c`d\\e%f").execLine(),
              "\"/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f\" --autolaunched");
}

TEST(LaunchAtLoginTest, FailuresArePrintedNotReported) {
    // The variable marks the child run, which makes the failing call and returns. Without this
    // branch each child would start another one.
    if (qEnvironmentVariableIsSet("LUMIVEX_LOGIN_CHILD")) {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("autostart"));  // a file where the folder should be
        blocker.open(QIODevice::WriteOnly);
        LaunchAtLogin(dir.filePath("autostart"), "/usr/bin/lumivex").setIsEnabled(true);
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMIVEX_LOGIN_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=LaunchAtLoginTest.FailuresArePrintedNotReported"});
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_TRUE(child.readAllStandardOutput().contains("Failed to enable launch at login: "));
}

TEST(StatsTest, EditionVersionAndBuild) {
    struct Case {
        QJsonValue edition;
        Stats::Edition expected;
    };
    // The match is case-sensitive: "Direct" falls back to appStore, as do a number and an absent
    // key.
    for (const Case& c : {Case{"direct", Stats::direct}, Case{"Direct", Stats::appStore}, Case{"setapp", Stats::setapp},
                          Case{"ipad", Stats::iPad}, Case{2, Stats::appStore}, Case{QJsonValue(), Stats::appStore}}) {
        QJsonObject info{{"CFBundleShortVersionString", "1.2.3"}, {"CFBundleVersion", "1234"}};
        // A null edition leaves the key out altogether, which makes the last case the one for a
        // missing entry.
        if (!c.edition.isNull()) info.insert("Edition", c.edition);
        EXPECT_EQ(Stats(BundleInfo(info)).edition(), c.expected);
    }
    EXPECT_EQ(Stats(BundleInfo(QJsonObject{{"CFBundleVersion", "1234"}})).version(), "?");
    // A number does not count as a build, only a string does.
    EXPECT_EQ(Stats(BundleInfo(QJsonObject{{"CFBundleVersion", 12}})).build(), "?");
    EXPECT_EQ(Stats(BundleInfo(QJsonObject{{"CFBundleVersion", "1234"}})).build(), "1234");
}

}  // namespace
}  // namespace lumivex
