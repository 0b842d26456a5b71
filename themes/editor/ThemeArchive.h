#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The ZIP of a theme package that goes with a contribution.
namespace lumivex::ThemeArchive {

// Makes the folder (and its missing parents) ours alone, mode 0700; refuses a link or a folder of
// another user. Nothing, or what went wrong.
std::optional<QString> preparePrivateFolder(const QString& folder);

// The regular files below `folder`, as paths relative to it, sorted; symbolic links (and what lies
// behind them) are left out.
QStringList filesBelow(const QString& folder);

// Whether `relativePath` names a regular file inside `package` that no symbolic link leads to.
bool isPlainFile(const QString& package, const QString& relativePath);

// Writes the package folder as a ZIP at `zipPath`, the folder itself as the top entry, holding the
// files of `files` (paths relative to the package) and their folders, and nothing else. A file
// reached through a symbolic link is refused, never followed. An earlier file at the path is
// replaced, and the new one is created exclusively (never written through a link). Nothing, or
// what went wrong.
std::optional<QString> write(const QString& package, const QString& zipPath, const QStringList& files);

}  // namespace lumivex::ThemeArchive
