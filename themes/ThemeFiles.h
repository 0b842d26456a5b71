#pragma once

#include "themes/ThemeInfo.h"
#include "themes/ThemesError.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

// The file work of the theme library: listings, package metadata, staging folders and the swap
// that puts a finished package in place. Paths may be Qt resource paths where only read.
namespace lumivex::ThemeFiles {

inline const QString infoFileName = QStringLiteral("Info.json");
inline const QString thumbnailFileName = QStringLiteral("Thumbnail.png");
inline const QString documentsFolderName = QStringLiteral("Documents");
// Working folders of the library; both are cleared up when the library is opened.
inline const QString stagingPrefix = QStringLiteral(".download-");
inline const QString previousPrefix = QStringLiteral(".previous-");

// The 36-character upper-case form.
QString uuidText(const QUuid& uuid);

// Whether two names are canonically equivalent (the same text once both are in NFC).
bool sameText(const QString& a, const QString& b);

// Whether anything (a dangling link included) is at the path; a Qt resource path is asked of Qt.
bool exists(const QString& path);
bool isFolder(const QString& path);

// The entry names of a folder, sorted by name; with or without the names beginning with ".".
ThemesResult<QStringList> list(const QString& folder, bool includeHidden);
// Names of the folder's entries with the extension "lvtheme" (the part before it).
QStringList packageNames(const QStringList& entries);

ThemesResult<QByteArray> read(const QString& path);
// A picture of a package (its thumbnail, an image of its Documents folder), read through the capped
// reader and decoded by its content whatever its name; a null image when either fails.
QImage readImage(const QString& path);
ThemesStatus write(const QString& path, const QByteArray& bytes);
// The package's metadata; a read or decoding failure as an error.
ThemesResult<ThemeInfo> readInfo(const QString& package);
std::optional<ThemeInfo> infoIfReadable(const QString& package);

// Removes a tree, never following links out of it; true when nothing is left.
bool remove(const QString& path);
ThemesStatus makeFolder(const QString& path);
ThemesStatus move(const QString& from, const QString& to);
ThemesStatus copy(const QString& from, const QString& to);

// Puts the finished package `staging` at `target`: a plain move when nothing is there, else one
// exchange (so some package of that name exists at every moment) and the old one removed. Where the
// file system cannot exchange, the old package is set aside as ".previous-<UUID>-<name>" while the
// new one moves in, so the next opening can put it back after a crash.
ThemesStatus swapIntoPlace(const QString& staging, const QString& target, const QString& uuid);

// An empty file in a package the editor made that has not been saved yet (not even quietly, by a
// preview); the next opening of the library removes such a package, left by a quit, a signal or a
// crash while the editor was open.
inline const QString neverSavedMarker = QStringLiteral(".NeverSaved");

// Clears what an interrupted operation left in the library folder: staging folders go, and a
// set-aside package whose name is free again is put back; a new theme never saved goes.
void recoverInterrupted(const QString& root, const QString& extension);

}  // namespace lumivex::ThemeFiles
