#pragma once

#include <QString>

#include <optional>

// The ZIP of a theme package that goes with a contribution.
namespace lumivex::ThemeArchive {

// Makes the folder (and its missing parents) ours alone, mode 0700; refuses a link or a folder of
// another user. Nothing, or what went wrong.
std::optional<QString> preparePrivateFolder(const QString& folder);

// Writes the package folder as a ZIP at `zipPath`, the folder itself as the top entry; symbolic
// links are left out, never followed. An earlier file at the path is replaced, and the new one is
// created exclusively (never written through a link). Nothing, or what went wrong.
std::optional<QString> write(const QString& package, const QString& zipPath);

}  // namespace lumivex::ThemeArchive
