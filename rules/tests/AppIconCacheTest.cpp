/*
 * Checks how icons and desktop entries are found, by entry id or by the path of a program. The
 * fixture builds a small XDG data folder with an icon and an executable, and each test writes the
 * entries it needs. Both XDG variables point into that folder, so the entries installed on the
 * machine do not affect the result.
 */
#include "rules/AppIconCache.h"
#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

// A desktop entry with an icon file, in a temporary XDG data folder.
class AppIconCacheTest : public ::testing::Test {
protected:
    AppIconCacheTest() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        // This folder does not exist, which leaves the data home as the sole source of entries.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(data.path() + QStringLiteral("/none")));
        QDir().mkpath(data.path() + QStringLiteral("/applications"));
        QDir().mkpath(data.path() + QStringLiteral("/bin"));
        icon = data.path() + QStringLiteral("/viewer.png");
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(icon);
        program = data.path() + QStringLiteral("/bin/viewer");
        QFile file(program);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    ~AppIconCacheTest() override {
        qputenv("XDG_DATA_HOME", saved);
        qunsetenv("XDG_DATA_DIRS");
    }
    void writeEntry(const QString& id, const QString& body) {
        QFile file(data.path() + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
        file.open(QIODevice::WriteOnly);
        file.write(body.toUtf8());
    }

    // Read by its initialiser, before the constructor body replaces the variable, so the
    // destructor can put the value back.
    QByteArray saved = qgetenv("XDG_DATA_HOME");
    QTemporaryDir data;
    QString icon;
    QString program;
};

TEST_F(AppIconCacheTest, FindsIconsByEntryIdOrExecutableAndKeepsThem) {
    AppIconCache cache;
    EXPECT_FALSE(cache.icon(QStringLiteral("org.example.Viewer")));
    writeEntry(QStringLiteral("org.example.Viewer"),
               QStringLiteral("[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"%1\" %f\nIcon=%2\n").arg(program, icon));
    // Not found before is looked up again.
    const auto byId = cache.icon(QStringLiteral("org.example.Viewer"));
    ASSERT_TRUE(byId);
    EXPECT_FALSE(byId->pixmap(16, 16).isNull());
    // An equal cache key means that the same icon was handed out again and not loaded anew.
    EXPECT_EQ(cache.icon(QStringLiteral("org.example.Viewer"))->cacheKey(), byId->cacheKey());
    EXPECT_TRUE(cache.icon(QStringLiteral("org.example.Viewer.desktop")));
    // The path is found through the Exec line, although it is quoted there and followed by %f.
    EXPECT_TRUE(cache.icon(program));
    EXPECT_FALSE(cache.icon(QStringLiteral("/usr/bin/not-an-application")));
    EXPECT_EQ(AppIconCache::applicationPath(program),
              data.path() + QStringLiteral("/applications/org.example.Viewer.desktop"));
}

TEST_F(AppIconCacheTest, DesktopEntriesMatchExecutablesByExecOrWindowClass) {
    // The Exec line names another program, so this entry can match only through its window class,
    // which equals the program's file name, viewer. The next two entries name the program exactly
    // but are passed over, one as hidden and one for its type.
    writeEntry(QStringLiteral("a"), QStringLiteral("[Desktop Entry]\nType=Application\nName=By class\n"
                                                   "Exec=launcher --run\nStartupWMClass=viewer\n"));
    writeEntry(QStringLiteral("hidden"), QStringLiteral("[Desktop Entry]\nType=Application\nHidden=true\nExec=%1\n").arg(program));
    writeEntry(QStringLiteral("link"), QStringLiteral("[Desktop Entry]\nType=Link\nExec=%1\n").arg(program));
    auto entry = DesktopEntries::forExecutable(program);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("By class"));
    // A match on Exec now wins over the window class of entry a. The Name in the action group must
    // not replace the entry's own name.
    writeEntry(QStringLiteral("b"), QStringLiteral("[Desktop Entry]\nType=Application\nName=By exec\nExec=%1\n"
                                                   "[Desktop Action new]\nName=Other\n").arg(program));
    entry = DesktopEntries::forExecutable(program);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("By exec"));
    EXPECT_FALSE(DesktopEntries::withId(QStringLiteral("hidden")));
    // The path would lead back to the existing entry b, but an id must not step out of the folder.
    EXPECT_FALSE(DesktopEntries::withId(QStringLiteral("../applications/b")));
}

}  // namespace
}  // namespace lumivex
