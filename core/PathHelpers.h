#pragma once
// Paths as slash-separated text and the file operations built on them: cleaned file names, backup
// and unique paths, missing folders created on demand, the "<APP>" shorthand for the program's
// own folder, renames that survive a change of letter case, replacing a file by its working copy,
// copies with a suffix, and folder listings in the order a file manager shows them.
//
// File operations report failure only through their result and, where they take one, an error
// text. Nothing here logs. "An item exists" counts any directory entry, a dangling symbolic link
// included, so nothing is ever written through a stale link.

#include "platform/Clock.h"
#include "platform/Date.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace lumivex {

// ---- The program's own folder -------------------------------------------------------------------

// What "<APP>" stands for: the folder of the running program unless set (tests, or a program
// installed with its data elsewhere). Setting an empty text returns to the default.
QString mainBundlePath();
void setMainBundlePath(const QString& path);

// ---- Path text ----------------------------------------------------------------------------------

// Spaces trimmed at both ends, "/" and ":" replaced by "-", leading full stops dropped; the default
// when nothing is left.
QString zarvo_stringByCleaningFilenameWithDefault(const QString& receiver, const QString& defaultName);
QString zarvo_stringByAppendingPathComponent(const QString& receiver, const QString& component,
                                             const QString& cleanWithDefault);
QString zarvo_lastPathComponentWithoutExtension(const QString& receiver);
// a/b.txt -> a/b~.txt, a/b -> a/b~
QString zarvo_backupFilePath(const QString& receiver);
// The path itself when nothing exists there, else the first free one of "a/b 2.txt", "a/b 3.txt", ...
QString zarvo_uniquePath(const QString& receiver);
// With a prefix such as "copy": "a/b copy.txt", "a/b copy 2.txt", ...
QString zarvo_uniquePathWithPrefix(const QString& receiver, const QString& prefix);
// The expanded path, with every missing folder along it created; "" for "".
QString zarvo_validatedDirectoryPath(const QString& receiver);
// The expanded path, with every missing folder above the file created.
QString zarvo_validatedFilePath(const QString& receiver);
// "<APP>..." with the marker replaced by mainBundlePath(); any other path standardized: a leading
// "~" expanded, empty and "." components dropped, ".." resolved in absolute paths.
QString zarvo_expandedPath(const QString& receiver);
// The reverse: the program's folder written as "<APP>", else the home folder as "~".
QString zarvo_abbreviatedPath(const QString& receiver);

// ---- Files --------------------------------------------------------------------------------------

// The item's size in bytes; 0 when it cannot be read.
qint64 zarvo_fileSizeAtPath(const QString& path);
// None when the file system does not record it or the item is missing.
std::optional<Date> zarvo_fileCreationDateAtPath(const QString& path);
std::optional<Date> zarvo_fileModificationDateAtPath(const QString& path);

bool zarvo_isDirectoryAtPath(const QString& path);
bool zarvo_isDirectoryAtURL(const QUrl& url);
// butNotPackage: a folder that is one of the program's document packages (a break ".lumivexbreak"
// or a theme ".lvtheme") does not count.
bool zarvo_isDirectoryAtPath(const QString& path, bool butNotPackage);

// Renames the item within its folder. A change of letter case only goes through a temporary name.
// With deleteExisting, an item already at the new name is removed first; without it, the rename
// fails when the name is taken. On failure the item keeps its old name.
bool zarvo_renameItemAtPath(const QString& path, const QString& toFilename, bool deleteExisting,
                            QString* error = nullptr, const Clock& clock = *Clock::system());
bool zarvo_renameItemAtURL(const QUrl& url, const QString& toFilename, bool deleteExisting,
                           QString* error = nullptr, const Clock& clock = *Clock::system());

// A working file is named like its final file with one extra character at the end of its base name
// (a/notes_.txt for a/notes.txt). On success it replaces the final file, and the previous final file
// is kept under the working file's name; without success the working file is removed. When the
// working file cannot be moved into place, the final file is left alone and the answer is false.
bool zarvo_renameWorkingFile(const QString& workingPath, bool forSuccess, QString* error = nullptr);

// True when nothing is at the path or the item there was removed (folders with their contents).
bool zarvo_removeFileIfExistsAtPath(const QString& path);
// Copies the item to "a/b backup.txt", replacing an older backup.
bool zarvo_backupPath(const QString& path);
// Copies the item to the path with the suffix added to its base name (a/b.txt -> a/b<suffix>.txt).
// False when nothing is at the path or the suffix is empty.
bool zarvo_copyPath(const QString& path, const QString& withSuffix, bool replaceExisting, QString* error = nullptr);

// Folder listings. The folder is expanded first; none when it is not an existing folder. The
// entries (one level, or every sub-path with deepScan) are sorted in file-manager order and each
// is answered as the folder joined with the entry. With fragments, an entry is kept only when its
// extension (isExtension) or its name without extension equals one of them, ignoring letter case.
std::optional<QStringList> zarvo_pathsWithFragments(const std::optional<QStringList>& fragments, bool isExtension,
                                                    const QString& atPath, bool deepScan);
std::optional<QStringList> zarvo_pathsAtPath(const QString& atPath, bool deepScan);
std::optional<QStringList> zarvo_pathsWithExtensions(const QStringList& extensions, const QString& atPath,
                                                     bool deepScan);
// An empty extension lists everything.
std::optional<QStringList> zarvo_pathsWithExtension(const QString& extension, const QString& atPath, bool deepScan);
std::optional<QStringList> zarvo_pathsWithFilenames(const QStringList& filenames, const QString& atPath,
                                                    bool deepScan);
// An empty name lists everything.
std::optional<QStringList> zarvo_pathsWithFilename(const QString& filename, const QString& atPath, bool deepScan);

}  // namespace lumivex
