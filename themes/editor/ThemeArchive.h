#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The ZIP of a theme package that goes with a contribution.
namespace lumivex::ThemeArchive {

// Makes the folder (and its missing parents) ours alone, mode 0700; refuses a link or a folder of
// another user. Nothing, or what went wrong.
std::optional<QString> preparePrivateFolder(const QString& folder);

// Writes the package folder as a ZIP at `zipPath`, the folder itself as the top entry; symbolic
// links are left out, never followed. An earlier file at the path is replaced, and the new one is
// created exclusively (never written through a link). Entries of the package's top folder named in
// `leftOut` stay out. Nothing, or what went wrong.
std::optional<QString> write(const QString& package, const QString& zipPath, const QStringList& leftOut = {});

}  // namespace lumivex::ThemeArchive
