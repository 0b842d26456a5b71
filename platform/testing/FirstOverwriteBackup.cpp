/*
 * Takes a document through two saves and judges them only by what is on disk: the bytes of the
 * file and its backup, and the paths in their folders listed between the saves. An ASSERT that
 * fails returns at once, so laterSave runs only after firstSave has left a backup.
 */
#include "platform/testing/FirstOverwriteBackup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace lumivex::testkit {
namespace {

// A file that cannot be opened reads as empty, just like an empty one, so existence has to be
// checked separately.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry beside the document and beside its backup, by path.
QStringList entriesBeside(const QString& file, const QString& backup) {
    QStringList entries;
    for (const QString& folder : {QFileInfo(file).absolutePath(), QFileInfo(backup).absolutePath()}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
            entries.append(dir.filePath(name));
    }
    // A backup kept in the document's own folder makes the loop list that folder twice.
    entries.removeDuplicates();
    return entries;
}

}  // namespace

void expectBackupBeforeFirstOverwrite(const QString& file, const QByteArray& original, const QString& backup,
                                      const std::function<void()>& firstSave,
                                      const std::function<void()>& laterSave) {
    SCOPED_TRACE(file.toStdString());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        // The inner scope closes the file, so the buffered bytes are on disk before firstSave
        // reads them.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(original), original.size());
    }
    ASSERT_FALSE(QFileInfo::exists(backup)) << "a backup before anything was read";

    firstSave();
    ASSERT_TRUE(QFileInfo::exists(backup)) << "no backup at " << backup.toStdString();
    EXPECT_EQ(contents(backup), original) << "the backup is not the file as it was read";
    EXPECT_NE(contents(file), original) << "the document was not written over";

    const QStringList before = entriesBeside(file, backup);
    laterSave();
    EXPECT_EQ(entriesBeside(file, backup), before) << "a later save made or removed files";
    EXPECT_EQ(contents(backup), original) << "a later save changed the backup";
}

}  // namespace lumivex::testkit
