/*
 * Moves real files into a freedesktop.org Trash and checks both halves of each entry: the item
 * under files and its record under info. The fixture empties the home Trash before each test and
 * makes source items in a temporary folder of its own. A virtual clock fixes the deletion date, so
 * a record can be compared byte for byte. Later tests cover taken names, links, refused items and
 * a second file system, where a failure must leave neither a moved item nor a stray record.
 */
#include "platform/Trash.h"
#include "platform/testing/Printers.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace lumivex {
namespace {

class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(work.isValid());
        trashFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
        // All tests of one process share the temporary home: start each with an empty Trash.
        QDir(trashFolder).removeRecursively();
    }
    QString write(const QString& relative, const QByteArray& content = "x") const {
        const QString path = work.filePath(relative);
        // Makes the parent folders, so a test can write "one/folder/inner.txt" in one call.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        // The marker keeps a file that cannot be opened apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList entries(const QString& sub) const {
        // Hidden is needed to list names such as ".hidden", and System to list links whose target
        // is gone.
        return QDir(trashFolder + sub).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Name);
    }

    QTemporaryDir work;
    QString trashFolder;
    std::shared_ptr<testkit::VirtualClock> clock = std::make_shared<testkit::VirtualClock>();
    // Takes the clock as it is built, so it must stay declared below it. The empty path selects
    // the home Trash.
    FreedesktopTrash trash{QString(), clock};
};

TEST_F(TrashTest, AFileGoesToFilesWithItsInfo) {
    // The name holds a space, a percent sign and a non-ASCII letter, which the record must escape
    // while the trashed file keeps them as they are.
    const QString source = write("My file%1 é.txt", "content");
    QString resulting, error;
    ASSERT_TRUE(trash.trashItem(source, &resulting, &error)) << error.toStdString();

    EXPECT_EQ(resulting, trashFolder + "/files/My file%1 é.txt");
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(read(resulting), QByteArray("content"));

    // The expected record uses the temporary path unescaped, which is right only if it has no
    // character that needs escaping.
    ASSERT_TRUE(QDir(work.path()).absolutePath().contains(QRegularExpression("^[A-Za-z0-9/_.-]+$")));
    // The space becomes %20, the percent sign %25 (so "%1" turns into "%251") and é its two UTF-8
    // bytes, %C3%A9. Slashes stay as they are.
    const QByteArray expected = "[Trash Info]\nPath=" + QFile::encodeName(work.path()) +
                                "/My%20file%251%20%C3%A9.txt\nDeletionDate=2025-01-06T09:00:00\n";
    EXPECT_EQ(read(trashFolder + "/info/My file%1 é.txt.trashinfo"), expected);

    for (const QString& folder : {trashFolder, trashFolder + "/files", trashFolder + "/info"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        // The mask removes the file type bits, leaving the permissions: access for the owner
        // alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
}

TEST_F(TrashTest, NamesAlreadyInTheTrashGetANumber) {
    // The order of the rows matters, since a number depends on what was trashed before: the second
    // "a.txt" becomes "a 2.txt", with the number ahead of the extension. The dot that starts
    // ".hidden" does not begin an extension, so there the number goes at the end. The row with
    // nullptr is only written, to fill a folder trashed later.
    const struct {
        const char* source;
        const char* trashedAs;
    } cases[] = {
        {"one/a.txt", "a.txt"},
        {"two/a.txt", "a 2.txt"},
        {"three/a.txt", "a 3.txt"},
        {"one/folder/inner.txt", nullptr},
        {"one/.hidden", ".hidden"},
        {"two/.hidden", ".hidden 2"},
    };
    for (const auto& c : cases) write(QString::fromLatin1(c.source));
    for (const char* folder : {"one/folder", "two/folder"}) QDir().mkpath(work.filePath(QString::fromLatin1(folder)));

    for (const auto& c : cases) {
        if (!c.trashedAs) continue;
        QString resulting;
        ASSERT_TRUE(trash.trashItem(work.filePath(QString::fromLatin1(c.source)), &resulting)) << c.source;
        EXPECT_EQ(resulting, trashFolder + "/files/" + c.trashedAs);
        const QByteArray info = read(trashFolder + "/info/" + c.trashedAs + ".trashinfo");
        // The newlines on both sides make the match cover the whole Path line, not just the start
        // of a longer path.
        EXPECT_TRUE(info.contains("\nPath=" + QFile::encodeName(work.filePath(QString::fromLatin1(c.source))) + "\n"))
            << info.toStdString();
    }

    QString first, second;
    ASSERT_TRUE(trash.trashItem(work.filePath("one/folder"), &first));
    ASSERT_TRUE(trash.trashItem(work.filePath("two/folder"), &second));
    EXPECT_EQ(first, trashFolder + "/files/folder");
    EXPECT_EQ(second, trashFolder + "/files/folder 2");
    EXPECT_EQ(read(first + "/inner.txt"), QByteArray("x"));  // a folder goes with its contents
    // Each trashed item has one record, so the two folders must hold equally many entries.
    EXPECT_EQ(entries("/files").size(), entries("/info").size());
}

TEST_F(TrashTest, AStaleInfoFileKeepsItsName) {
    // Only the record exists, with no file of that name under files, so a check of files alone
    // would find "b.txt" free.
    QDir().mkpath(trashFolder + "/info");
    QFile stale(trashFolder + "/info/b.txt.trashinfo");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("someone else's");
    // Closing writes out the buffered text, so it is on disk before the Trash looks and before it
    // is read back.
    stale.close();

    QString resulting;
    ASSERT_TRUE(trash.trashItem(write("b.txt"), &resulting));
    EXPECT_EQ(resulting, trashFolder + "/files/b 2.txt");
    EXPECT_EQ(read(trashFolder + "/info/b.txt.trashinfo"), QByteArray("someone else's"));
}

TEST_F(TrashTest, ALinkIsTrashedNotItsTarget) {
    const QString target = write("target.txt", "kept");
    const QString link = work.filePath("link");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    QString resulting;
    ASSERT_TRUE(trash.trashItem(link, &resulting));
    // isSymLink looks at the entry itself, so a copy of the target's content would fail here.
    EXPECT_TRUE(QFileInfo(resulting).isSymLink());
    EXPECT_EQ(read(target), QByteArray("kept"));
}

TEST_F(TrashTest, FailuresLeaveEverythingInPlace) {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Gives both folders one known entry, against which every refused call below is compared.
    ASSERT_TRUE(trash.trashItem(write("first.txt")));  // the Trash exists from here on
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"missing item", work.filePath("missing.txt")},
        {"empty path", QString()},
        {"the Trash itself", trashFolder},
        {"a folder holding the Trash", dataHome},
        {"the root", QStringLiteral("/")},
    };
    for (const auto& c : cases) {
        // The preset value shows that a failed call leaves the result alone and writes just the
        // error.
        QString resulting = QStringLiteral("untouched"), error;
        EXPECT_FALSE(trash.trashItem(c.path, &resulting, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(resulting, QStringLiteral("untouched")) << c.name;
        EXPECT_EQ(entries("/files"), QStringList{"first.txt"}) << c.name;
        EXPECT_EQ(entries("/info"), QStringList{"first.txt.trashinfo"}) << c.name;
    }
    EXPECT_TRUE(QFileInfo(dataHome).isDir());
}

TEST_F(TrashTest, AnItemOnAnotherFileSystemStaysWhereItIs) {
    // /dev/shm is a separate memory file system on most Linux systems.
    struct stat shm {}, data {};
    // SetUp removed the Trash, and stat needs an existing folder to tell which file system it is
    // on.
    QDir().mkpath(trashFolder);
    // Equal device numbers mean one file system, on which a plain rename would succeed and the
    // refusal could not be seen.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(trashFolder).constData(), &data) != 0 ||
        shm.st_dev == data.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system here";
    QTemporaryDir other(QStringLiteral("/dev/shm/lumivex-trash-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const QString source = other.filePath("far.txt");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QString error;
    // The result pointer may be null when the caller does not need the new path.
    EXPECT_FALSE(trash.trashItem(source, nullptr, &error));
    EXPECT_TRUE(error.contains("another file system")) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(source));
    // The record must not outlive a failed move, or the Trash would list an item it does not hold.
    EXPECT_TRUE(entries("/info").isEmpty());
}

TEST_F(TrashTest, TheStandardTrashIsTheHomeTrash) {
    QString resulting;
    // Uses the shared instance instead of the fixture's and must land in the same folder.
    ASSERT_TRUE(Trash::standard()->trashItem(write("s.txt"), &resulting));
    EXPECT_EQ(resulting, trashFolder + "/files/s.txt");

    // An explicit folder replaces the home Trash and is created on first use, as nothing here
    // makes it beforehand.
    FreedesktopTrash elsewhere(work.filePath("Other Trash"), clock);
    ASSERT_TRUE(elsewhere.trashItem(write("t.txt"), &resulting));
    EXPECT_EQ(resulting, work.filePath("Other Trash/files/t.txt"));
    EXPECT_TRUE(QFileInfo::exists(work.filePath("Other Trash/info/t.txt.trashinfo")));
}

}  // namespace
}  // namespace lumivex
