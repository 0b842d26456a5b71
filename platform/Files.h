#pragma once

#include "platform/Date.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Whole-file reads and the names of files kept aside, shared by every store this program keeps.
namespace lumivex::Files {

// The file's bytes; none when it could not be read, with `error` set to
// "FileReadError: <path>: <reason>".
std::optional<QByteArray> readAll(const QString& path, QString* error);

// "<folder>/<base>-<label>-<UTC stamp>.<extension>" (then "-2", "-3", ... before the extension),
// with nothing at it yet, a dangling link included: where a file is kept when it cannot be used
// and must not be written over.
QString asidePath(const QString& path, const QString& label, Date now);

}  // namespace lumivex::Files
