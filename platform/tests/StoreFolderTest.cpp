// Opening a store's folder clears what killed saves left, and nothing else.
#include "platform/AtomicFile.h"
#include "platform/StoreFolder.h"
#include "platform/testing/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using lumivex::AtomicFile;
using lumivex::StoreFolder;

namespace {

void plant(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("half a save");
}

}  // namespace

TEST(StoreFolder, ARecordFolderLosesOnlyLeftoversOfItsRecords) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        bool leftover;
    } cases[] = {
        {"A1B2.json.AbCdEf", true},
        {"A1B2.json", false},
        {"A1B2.json.backup", false},
        {".json.AbCdEf", false},        // no record has an empty name
        {"notes.txt.AbCdEf", false},    // not a record of this folder
        {"A1B2.json.Ab1dEf", false},
    };
    for (const auto& c : cases) plant(dir.filePath(c.name));
    const StoreFolder folder = StoreFolder::openRecords(dir.path(), ".json");
    for (const auto& c : cases) EXPECT_EQ(QFile::exists(dir.filePath(c.name)), !c.leftover) << c.name;
    EXPECT_EQ(folder.removed(), QStringList{"A1B2.json.AbCdEf"});
    // A folder that is not there yet opens with nothing to clear.
    EXPECT_TRUE(StoreFolder::openRecords(dir.filePath("missing"), ".json").removed().isEmpty());
}

TEST(StoreFolder, ASaveStillRunningKeepsItsTemporaryFile) {
    QTemporaryDir dir;
    const QString temporary = dir.filePath("State.json.AbCdEf");
    plant(temporary);
    // The lock a running save holds on its temporary file, here or in the other program.
    const int fd = ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(StoreFolder::openFile(dir.filePath("State.json")) == dir.filePath("State.json"));
    EXPECT_TRUE(QFile::exists(temporary));
    ::close(fd);
    EXPECT_EQ(StoreFolder::open(dir.path(), {"State.json"}).removed(), QStringList{"State.json.AbCdEf"});
    EXPECT_FALSE(QFile::exists(temporary));

    // A finished save leaves no lock and no temporary file behind.
    ASSERT_FALSE(AtomicFile::write(dir.filePath("State.json"), "{}"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"State.json"});
}
