#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

// Building downloaded or copied items in a private staging folder and moving them into place.
// Nothing here writes through a symbolic link or replaces what it did not expect to find. Each
// failure answers "<path>: <reason>".
namespace lumivex::StagingFiles {

// mkdir for each missing component of `relative` below `base`, refusing anything that is not a
// real folder (a link to one included).
std::optional<QString> makeFoldersBelow(const QString& base, const QString& relative, mode_t mode = 0755);

// Creates the file (never opening one that exists, nor a link), writes it whole, syncs it and sets
// its mode whatever the umask.
std::optional<QString> writeExclusive(const QString& path, const QByteArray& bytes, mode_t mode = 0644);

// Renames `from` to `to`, failing when anything (a dangling link included) is at `to`.
std::optional<QString> moveNoReplace(const QString& from, const QString& to);

// Swaps two existing entries in one step. `unsupported` is set (and an error answered) when the
// file system cannot exchange, so the caller can fall back to two moves.
std::optional<QString> exchange(const QString& first, const QString& second, bool* unsupported = nullptr);

// Copies the folder tree at `source` (a plain folder or a Qt resource folder) to the new folder
// `target`: folders made fresh, files written with writeExclusive, symbolic links made again as
// links (never followed).
std::optional<QString> copyTree(const QString& source, const QString& target);

}  // namespace lumivex::StagingFiles
