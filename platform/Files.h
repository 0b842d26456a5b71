#pragma once

#include "platform/Date.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Whole-file reads and the names of files kept aside, shared by every store this program keeps.
namespace lumivex::Files {

// Far above any file this program keeps; a larger one is damaged or not a file of ours.
inline constexpr qint64 maximumSize = 64 * 1024 * 1024;

// The file's bytes; none when it could not be read, with `error` set to
// "FileReadError: <path>: <reason>". Every file this program reads back goes through here: what is
// not a regular file (a FIFO, a device, a folder) is refused without blocking, and so is a file
// larger than `maximumSize`. Qt resources (":/...") are read as they are.
std::optional<QByteArray> readAll(const QString& path, QString* error);
// The same checks and read on a file the caller opened (non-blocking); none with the reason.
std::optional<QByteArray> readOpenFile(int fd, QString* reason);

// "<folder>/<base>-<label>-<UTC stamp>.<extension>" (then "-2", "-3", ... before the extension),
// with nothing at it yet, a dangling link included: where a file is kept when it cannot be used
// and must not be written over.
QString asidePath(const QString& path, const QString& label, Date now);

}  // namespace lumivex::Files
