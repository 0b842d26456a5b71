#include "platform/DesktopEntries.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using lumivex::DesktopEntries;

namespace {

// Points the data folders at a temporary tree for the test's lifetime.
class DesktopEntriesFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");

    void SetUp() override {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/home"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.path() + "/local:" + dir.path() + "/system"));
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", savedHome);
        qputenv("XDG_DATA_DIRS", savedDirs);
    }
    void write(const QString& relative, const QByteArray& content) {
        const QString path = dir.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

TEST_F(DesktopEntriesFixture, FindsTheEntryThatStartsAnExecutable) {
    write("system/applications/player.desktop",
          "[Desktop Entry]\nType=Application\nName=Player\nName[de]=Spieler\nIcon=player\nExec=/usr/bin/player %U\n"
          "[Desktop Action New]\nName=New Window\nExec=/usr/bin/other\n");
    write("system/applications/editor.desktop",
          "[Desktop Entry]\nType=Application\nName=Editor\nIcon=/opt/editor/icon.png\nExec=\"/opt/my editor/edit\" --new\n");
    write("system/applications/shell.desktop", "[Desktop Entry]\nType=Application\nName=Shell\nExec=shell -l\n");
    write("system/applications/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nExec=/usr/bin/gone\nHidden=true\n");
    write("system/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nExec=/usr/bin/link\n");

    const auto player = DesktopEntries::entryForExecutable("/usr/bin/player");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->name, "Player");
    EXPECT_EQ(player->icon, "player");
    EXPECT_EQ(DesktopEntries::entryForExecutable("/opt/my editor/edit")->name, "Editor");
    EXPECT_EQ(DesktopEntries::entryForExecutable("/usr/bin/shell")->name, "Shell");
    EXPECT_EQ(DesktopEntries::entryForExecutable("player")->name, "Player");
    EXPECT_FALSE(DesktopEntries::entryForExecutable("/usr/bin/other"));
    EXPECT_FALSE(DesktopEntries::entryForExecutable("/usr/bin/gone"));
    EXPECT_FALSE(DesktopEntries::entryForExecutable("/usr/bin/link"));
    EXPECT_FALSE(DesktopEntries::entryForExecutable(""));

    // The user's own entry of the same file name takes the place of the system's.
    write("home/applications/player.desktop", "[Desktop Entry]\nType=Application\nName=My Player\nExec=/usr/bin/player\n");
    EXPECT_EQ(DesktopEntries::entryForExecutable("/usr/bin/player")->name, "My Player");
}

TEST_F(DesktopEntriesFixture, IconsResolveToTheLargestBitmap) {
    write("system/icons/hicolor/48x48/apps/player.png", "png");
    write("local/icons/hicolor/48x48/apps/player.png", "png");
    write("system/icons/hicolor/256x256/apps/player.png", "png");
    EXPECT_EQ(DesktopEntries::iconPath("player"), dir.path() + "/local/icons/hicolor/48x48/apps/player.png");
    write("local/icons/hicolor/256x256/apps/player.png", "png");
    EXPECT_EQ(DesktopEntries::iconPath("player"), dir.path() + "/local/icons/hicolor/256x256/apps/player.png");
    EXPECT_EQ(DesktopEntries::iconPath(dir.path() + "/local/icons/hicolor/48x48/apps/player.png"),
              dir.path() + "/local/icons/hicolor/48x48/apps/player.png");
    EXPECT_EQ(DesktopEntries::iconPath(dir.path() + "/missing.png"), "");
    EXPECT_EQ(DesktopEntries::iconPath("lumivex-no-such-icon"), "");
}

}  // namespace
