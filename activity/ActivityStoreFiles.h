#pragma once

#include "platform/Date.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The file operations of the activity log and the statistics, kept in one place: the one atomic
// write, whole-file reads, and keeping a file aside under a time-stamped name.
namespace lumivex::ActivityStoreFiles {

struct ReadResult {
    std::optional<QByteArray> bytes;  // none when the file could not be read
    bool missing = false;             // ...because it does not exist
    QString error;                    // "FileReadError: <path>: <reason>"
};
ReadResult read(const QString& path);

// Atomic: a temporary file beside the target replaces it once complete. Creates the folder.
// Returns "FileWriteError: <path>: <reason>" on failure.
std::optional<QString> write(const QString& path, const QByteArray& bytes);

// Renames the file to its aside path (Files::asidePath) and logs it; false (logged as an error)
// when that failed.
bool keepAside(const QString& path, const QString& label, const QString& why, Date now);

}  // namespace lumivex::ActivityStoreFiles
