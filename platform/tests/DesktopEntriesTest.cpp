/*
 * Checks how an executable is matched to its desktop entry and how an icon name becomes a file
 * path. The fixture sets up three data folders in a temporary tree: the user's home, then local,
 * then system, in falling precedence. Tests write entries, programs and icons there and query
 * DesktopEntries, so both lookups depend on the variables set in SetUp.
 */
#include "platform/DesktopEntries.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace DesktopEntries = lumivex::DesktopEntries;

namespace {

// Points the data folders at a temporary tree for the test's lifetime.
class DesktopEntriesFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Member initializers run before SetUp, so these hold the values from before the change.
    QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");

    void SetUp() override {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/home"));
        // The colon separates two folders, and their order matters: local is searched ahead of
        // system.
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
    // Programs must exist: entries are matched by the resolved path of what their Exec starts.
    write("bin/player", "#!/bin/sh\n");
    // The space in the folder name makes the quotes in the editor's Exec line necessary; without
    // them the path would end at "my".
    write("opt/my editor/edit", "#!/bin/sh\n");
    const QString player = dir.path() + "/bin/player";
    const QString editor = dir.path() + "/opt/my editor/edit";
    // Name and Exec appear again in the action group and must not replace those of the main group.
    // That is why /usr/bin/other finds nothing below.
    write("system/applications/player.desktop",
          "[Desktop Entry]\nType=Application\nName=Player\nName[de]=Spieler\nIcon=player\nExec=" + player.toUtf8() +
              " %U\n[Desktop Action New]\nName=New Window\nExec=/usr/bin/other\n");
    write("system/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=\"" +
                                                    editor.toUtf8() + "\" --new\n");
    // Hidden counts as deleted, so this second entry for the player must not be returned. The link
    // entry below is passed over for its Type, although it has an Exec line.
    write("system/applications/gone.desktop",
          "[Desktop Entry]\nType=Application\nName=Gone\nExec=" + player.toUtf8() + "\nHidden=true\n");
    write("system/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nExec=" + editor.toUtf8() + "\n");

    const auto found = DesktopEntries::forExecutable(player);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Player");
    EXPECT_EQ(found->icon, "player");
    EXPECT_EQ(DesktopEntries::forExecutable(editor)->name, "Editor");
    EXPECT_FALSE(DesktopEntries::forExecutable("/usr/bin/other"));
    EXPECT_FALSE(DesktopEntries::forExecutable(""));

    // The user's own entry of the same file name takes the place of the system's.
    write("home/applications/player.desktop", "[Desktop Entry]\nType=Application\nName=My Player\nExec=" + player.toUtf8() + "\n");
    // The entry was written after the first lookup, so an answer remembered from then would fail
    // here.
    EXPECT_EQ(DesktopEntries::forExecutable(player)->name, "My Player");
}

TEST_F(DesktopEntriesFixture, IconsResolveToTheLargestBitmap) {
    write("system/icons/hicolor/48x48/apps/player.png", "png");
    write("local/icons/hicolor/48x48/apps/player.png", "png");
    write("system/icons/hicolor/256x256/apps/player.png", "png");
    // Folder order comes before size: the 48x48 icon in local wins over the 256x256 one in system.
    // Size decides within a folder, as the next step shows once local has a 256x256 icon too.
    EXPECT_EQ(DesktopEntries::iconPath("player"), dir.path() + "/local/icons/hicolor/48x48/apps/player.png");
    write("local/icons/hicolor/256x256/apps/player.png", "png");
    EXPECT_EQ(DesktopEntries::iconPath("player"), dir.path() + "/local/icons/hicolor/256x256/apps/player.png");
    // An absolute path comes back unchanged when the file exists, and gives an empty string when
    // it does not.
    EXPECT_EQ(DesktopEntries::iconPath(dir.path() + "/local/icons/hicolor/48x48/apps/player.png"),
              dir.path() + "/local/icons/hicolor/48x48/apps/player.png");
    EXPECT_EQ(DesktopEntries::iconPath(dir.path() + "/missing.png"), "");
    EXPECT_EQ(DesktopEntries::iconPath("lumivex-no-such-icon"), "");
}

}  // namespace
