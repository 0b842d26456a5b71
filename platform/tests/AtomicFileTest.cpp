/*
 * Tests that a save replaces a file whole or leaves it as it was, on real files, links and full
 * disks. AtomicFile::write() and copy() return a failure, so a false result means success
 * throughout. Each case starts with a small file already saved by the fixture. Cases that need a
 * full disk run their steps through a helper and return a list of problems, which is checked
 * afterwards.
 */
#include "platform/AtomicFile.h"
#include "platform/StoreFolder.h"
#include "platform/testing/FullDisk.h"
#include "platform/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using lumivex::AtomicFile;
using lumivex::StoreFolder;
using lumivex::testkit::ChildRun;
using lumivex::testkit::LogCapture;

namespace {

// A file that cannot be opened reads as empty, so comparing with a text that is not empty also
// proves that the file exists.
QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists hidden entries and broken links too, so a stray temporary file cannot go unnoticed.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

struct AtomicFileTest : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath("Settings.lumivexsettings");
    const QByteArray old = "{\n    \"old\": true\n}\n";
    const QByteArray large = QByteArray(8192, 'n');

    // A failed assertion here keeps the test body from running without its old file.
    void SetUp() override { ASSERT_FALSE(AtomicFile::write(path, old)); }
};

}  // namespace

TEST_F(AtomicFileTest, ReplacesTheFileWholeAndKeepsItsPermissions) {
    // An unusual mode, so that a replacement made with default permissions would show.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    EXPECT_FALSE(AtomicFile::write(path, large));
    EXPECT_EQ(read(path), large);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and keeps only the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir.path()), QStringList{"Settings.lumivexsettings"}) << "no temporary file is left";

    EXPECT_TRUE(AtomicFile::write(dir.filePath("missing/folder/file.json"), old)) << "the writer makes no folders";
}

// A disk that fills up in the middle of a save: the write fails with EFBIG for real.
TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileAndIsLoggedThenTheNextSaveGoesThrough) {
    // The 8192 bytes of `large` do not fit under the limit of 100, so the write breaks off
    // partway.
    const ChildRun run = lumivex::testkit::runWithFileSizeLimit(100, [&] {
        QStringList problems;
        const auto failure = AtomicFile::write(path, large);
        if (!failure) problems << "the write reported success";
        else if (!failure->contains("File too large")) problems << "reason: " + *failure;
        if (read(path) != old) problems << "the old file changed";
        if (entries(dir.path()) != QStringList{"Settings.lumivexsettings"}) problems << "left: " + entries(dir.path()).join(' ');
        // The same call must succeed once there is room, which shows that the failure left nothing
        // in its way.
        lumivex::testkit::liftFileSizeLimit();
        if (AtomicFile::write(path, large)) problems << "the retry failed";
        return problems;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    // One error for the failed write and none for the retry.
    ASSERT_EQ(run.errors.size(), 1);
    EXPECT_TRUE(run.errors.first().contains("Unable to save " + path + " (File too large)")) << run.errors.first().toStdString();
    EXPECT_EQ(read(path), large);
}

TEST_F(AtomicFileTest, AFullTmpfsLeavesTheOldFile) {
    QTemporaryDir mounted;
    const QString folder = mounted.path();
    const ChildRun run = lumivex::testkit::runOnTinyTmpfs(folder, [&] {
        QStringList problems;
        const QString file = folder + "/State.json";
        // Without a first file there is no old content to protect, so the run ends here.
        if (AtomicFile::write(file, old)) return QStringList{"could not write the first file"};
        // Filled only after the first save, so that the second one runs out of space.
        if (!lumivex::testkit::fillFileSystem(folder)) return QStringList{"could not fill the tmpfs"};
        const auto failure = AtomicFile::write(file, large);
        if (!failure || !failure->contains("No space left on device")) problems << "failure: " + failure.value_or("none");
        if (read(file) != old) problems << "the old file changed";
        // The .filler entry comes from filling the disk; a temporary file of the failed save would
        // appear beside it.
        if (entries(folder) != QStringList({".filler", "State.json"})) problems << "left: " + entries(folder).join(' ');
        return problems;
    });
    // Skips where the tmpfs cannot be set up, instead of failing for a reason outside the code
    // under test.
    if (run.skipped) GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged("No space left on device"));
}

TEST_F(AtomicFileTest, ALinkIsKeptAsideAndNeverWrittenThrough) {
    QTemporaryDir outside;
    const QString victim = outside.filePath("important.txt");
    ASSERT_FALSE(AtomicFile::write(victim, "outside file\n"));
    const QString link = dir.filePath("State.json");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);

    LogCapture log;
    EXPECT_FALSE(AtomicFile::write(link, old));
    EXPECT_EQ(read(victim), "outside file\n");
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(read(link), old);
    // The link itself was renamed and still points at the outside file, while a plain file took
    // its old name.
    EXPECT_EQ(QFileInfo(link + ".link").symLinkTarget(), victim);
    EXPECT_TRUE(log.contains("was a symbolic link; kept the link as State.json.link"));

    // A copy never reads through a link either.
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(dir.filePath("Config.json")).constData()), 0);
    EXPECT_TRUE(AtomicFile::copy(dir.filePath("Config.json"), dir.filePath("Config.json.backup")));
    EXPECT_FALSE(QFile::exists(dir.filePath("Config.json.backup")));
    // The same call on a plain file works, so the refusal above was due to the link.
    EXPECT_FALSE(AtomicFile::copy(path, dir.filePath("copy")));
    EXPECT_EQ(read(dir.filePath("copy")), old);
}

TEST_F(AtomicFileTest, OnlyLeftoversOfOurOwnFileAreRemoved) {
    const struct {
        const char* name;
        bool leftover;
    } cases[] = {
        {"Settings.lumivexsettings.AbCdEf", true},   // the temporary file of a killed save
        {"Settings.lumivexsettings.qwerty", true},
        {"Settings.lumivexsettings.backup", false},  // our own backups
        {"Settings.lumivexsettings.Abc12x", false},  // not six letters
        {"Settings.lumivexsettings.AbCdEfG", false},
        {"Settings.lumivexsettings.AbCdE", false},
        {"Settings.lumivexsettings-AbCdEf", false},
        {"Other.json.AbCdEf", false},                // beside a file that is not ours
        {"Settings.lumivexsettings", false},
    };
    // Each name is first judged as text alone, then created on disk for the clean-up below. The
    // last one is the store's own file, which gets overwritten.
    for (const auto& c : cases) {
        EXPECT_EQ(AtomicFile::isLeftoverName(c.name, "Settings.lumivexsettings"), c.leftover) << c.name;
        ASSERT_FALSE(AtomicFile::write(dir.filePath(c.name), "x"));
    }
    // Only plain files count: a folder or a link of that name is somebody else's.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Settings.lumivexsettings.Folder"));
    // "Folder" and "Linked" are six letters each, so these names match the pattern and only their
    // type spares them.
    ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(dir.filePath("Settings.lumivexsettings.Linked")).constData()), 0);

    LogCapture log;
    // Opening the store does the clean-up and reports the removed names.
    EXPECT_EQ(StoreFolder::open(dir.path(), {"Settings.lumivexsettings"}).removed(),
              QStringList({"Settings.lumivexsettings.AbCdEf", "Settings.lumivexsettings.qwerty"}));
    // Exactly the names marked as leftovers must be gone.
    for (const auto& c : cases) EXPECT_EQ(QFile::exists(dir.filePath(c.name)), !c.leftover) << c.name;
    EXPECT_TRUE(QFileInfo(dir.filePath("Settings.lumivexsettings.Folder")).isDir());
    // Asks about the link itself, because QFile::exists() would follow it and depend on the
    // target.
    EXPECT_TRUE(AtomicFile::isSymLink(dir.filePath("Settings.lumivexsettings.Linked")));
    EXPECT_TRUE(log.contains("Settings.lumivexsettings.AbCdEf, left behind by a save that did not finish"));
}

// The clean-up of killed saves runs while saves are written (another thread, or the other program
// opening its store): it never takes a save that is still being written, which would fail it.
TEST_F(AtomicFileTest, ACleanUpBesideRunningSavesRemovesNoneOfThem) {
    // Both are atomic because the two threads share them.
    std::atomic<bool> saving = true;
    std::atomic<int> removed = 0;
    std::thread cleanUp([&] {
        while (saving)
            removed += int(AtomicFile::removeLeftovers(dir.path(), [](const QString& name) {
                               // Tells the clean-up which file is ours, so the temporary files of
                               // the running saves are candidates for removal.
                               return name == QLatin1String("Settings.lumivexsettings");
                           }).size());
    });
    int failed = 0;
    // Many short saves give the two threads many chances to meet; the first failure ends the loop.
    for (int n = 0; n < 3000 && failed == 0; ++n)
        if (AtomicFile::write(path, QByteArray::number(n))) ++failed;
    // The thread loops until this is cleared, so it must come before the join. No ASSERT may stand
    // between starting the thread and joining it: its early return would destroy a running
    // std::thread and end the program.
    saving = false;
    cleanUp.join();
    EXPECT_EQ(failed, 0);
    // No save was killed here, so anything removed would have belonged to a live one.
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(entries(dir.path()), QStringList{"Settings.lumivexsettings"});
}
