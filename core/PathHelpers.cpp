/*
 * Works on paths in two layers: text helpers that cut and join slash-separated strings without
 * touching the disk, and std::filesystem wrappers that report failure as a bool plus an optional
 * error text. The public functions combine them, taking a path apart, building a new name and
 * handing both to the move, copy or remove wrapper. Moves and copies refuse an occupied target, so
 * a caller that wants to replace something removes it first. Renames by path and by URL share one
 * routine, and the listing functions all end in zarvo_pathsWithFragments. The only shared state is
 * the override of the program's folder, guarded by a mutex.
 */
#include "core/PathHelpers.h"

#include "core/ArrayHelpers.h"
#include "core/ObjectHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace lumivex {

namespace {

namespace fs = std::filesystem;

const QString appMarker = QStringLiteral("<APP>");
const QChar slash = QLatin1Char('/');

// Guards bundlePathOverride, which can be set and read from different threads. An empty override
// means that the default folder applies.
std::mutex bundlePathMutex;
QString bundlePathOverride;

// ---- Path text, in the manner of slash-separated path strings ----

QString withoutTrailingSlashes(QString path) {
    while (path.size() > 1 && path.endsWith(slash)) path.chop(1);
    // At least one character is left, so "///" ends as "/" and the root is not turned into an
    // empty, relative path.
    return path;
}

QString lastPathComponent(const QString& path) {
    const QString p = withoutTrailingSlashes(path);
    // The root is its own last component; without this case the cut after the slash would give an
    // empty text.
    if (p == QStringLiteral("/")) return p;
    // Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text is the name.
    return p.mid(p.lastIndexOf(slash) + 1);
}

// "a/b/" gives "a", "/b" gives "/", and a bare name such as "b" gives an empty text, which
// appendingPathComponent later treats as "no folder".
QString deletingLastPathComponent(const QString& path) {
    const QString p = withoutTrailingSlashes(path);
    const qsizetype index = p.lastIndexOf(slash);
    if (index < 0) return {};
    if (index == 0) return QStringLiteral("/");
    return p.left(index);
}

// The text after the last full stop of the last component; a leading full stop (a hidden file)
// or a trailing one does not start an extension.
QString pathExtension(const QString& path) {
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The test dot <= 0 covers both no full stop (-1) and a leading one (0). So ".txt" and "a."
    // have no extension, while "a.tar.gz" has "gz".
    if (dot <= 0 || dot == name.size() - 1) return {};
    return name.mid(dot + 1);
}

QString deletingPathExtension(const QString& path) {
    const QString p = withoutTrailingSlashes(path);
    const QString extension = pathExtension(p);
    // The extra 1 is the full stop: "a/b.txt" loses four characters and becomes "a/b". Trailing
    // slashes have to be gone by now, or the count would cut in the wrong place.
    return extension.isEmpty() ? p : p.chopped(extension.size() + 1);
}

// Joins with exactly one slash between the parts. Leading slashes of the component are dropped, so
// "a" and "/b" give "a/b", and an empty base gives a relative path.
QString appendingPathComponent(const QString& base, const QString& component) {
    QString tail = component;
    while (tail.startsWith(slash)) tail.remove(0, 1);
    if (base.isEmpty()) return tail;
    if (tail.isEmpty()) return base;
    return base.endsWith(slash) ? base + tail : base + slash + tail;
}

QString appendingPathExtension(const QString& path, const QString& extension) {
    // No extension adds no full stop either, so a name that was split by pathExtension and
    // deletingPathExtension goes back together unchanged.
    return extension.isEmpty() ? path : path + QLatin1Char('.') + extension;
}

// Only "~" alone or before a slash is the home folder; a name that merely begins with a tilde,
// such as "~notes", stays as it is.
QString expandingTilde(const QString& path) {
    if (path == QStringLiteral("~")) return QDir::homePath();
    if (path.startsWith(QStringLiteral("~/"))) return appendingPathComponent(QDir::homePath(), path.mid(2));
    return path;
}

// Works on the text alone and does not resolve symbolic links. "/a/./b/../c" gives "/a/c".
QString standardized(const QString& path) {
    const QString expanded = expandingTilde(path);
    if (expanded.isEmpty()) return expanded;
    const bool absolute = expanded.startsWith(slash);
    QStringList components;
    for (const QString& component : expanded.split(slash, Qt::SkipEmptyParts)) {
        if (component == QStringLiteral(".")) continue;
        if (absolute && component == QStringLiteral("..")) {
            // ".." at the root has nothing to remove and is dropped, so "/../a" gives "/a". In a
            // relative path ".." is kept, because what lies above is not known from the text.
            if (!components.isEmpty()) components.removeLast();
            continue;
        }
        components.append(component);
    }
    const QString joined = components.join(slash);
    if (absolute) return slash + joined;
    // A relative path whose components were all "." still has to name the current folder, not
    // become empty.
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

// ---- The file system ----

fs::path fsPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

bool itemExists(const QString& path) {
    if (path.isEmpty()) return false;
    std::error_code ec;
    // symlink_status looks at the link itself and not at what it points to, which is why a
    // dangling link counts as an item.
    return fs::exists(fs::symlink_status(fsPath(path), ec));
}

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

QString errorText(const QString& what, const std::error_code& ec) {
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(ec.message().c_str()));
}

// Moves within one file system and never replaces what is at the target.
bool moveItem(const QString& source, const QString& target, QString* error) {
    // Both texts go in with one arg call, so a "%1" or "%2" inside a file name is not taken for a
    // placeholder.
    const QString what = QStringLiteral("Cannot move \"%1\" to \"%2\"").arg(source, target);
    if (!itemExists(source)) {
        setError(error, errorText(what, std::make_error_code(std::errc::no_such_file_or_directory)));
        return false;
    }
    // fs::rename can silently replace an existing file, so the target has to be checked before it.
    if (itemExists(target)) {
        setError(error, errorText(what, std::make_error_code(std::errc::file_exists)));
        return false;
    }
    std::error_code ec;
    fs::rename(fsPath(source), fsPath(target), ec);
    if (ec) {
        setError(error, errorText(what, ec));
        return false;
    }
    return true;
}

// A missing path counts as success, since remove_all then has nothing to do. After a failure part
// of a folder's contents may already be gone.
bool removeItem(const QString& path, QString* error) {
    std::error_code ec;
    fs::remove_all(fsPath(path), ec);
    if (ec) {
        setError(error, errorText(QStringLiteral("Cannot remove \"%1\"").arg(path), ec));
        return false;
    }
    return true;
}

bool copyItem(const QString& source, const QString& target, QString* error) {
    const QString what = QStringLiteral("Cannot copy \"%1\" to \"%2\"").arg(source, target);
    // Without this check a recursive copy onto an existing folder would merge into it.
    if (itemExists(target)) {
        setError(error, errorText(what, std::make_error_code(std::errc::file_exists)));
        return false;
    }
    std::error_code ec;
    // Symbolic links are copied as links, so their targets are not duplicated. A failure midway
    // leaves behind what was already copied.
    fs::copy(fsPath(source), fsPath(target), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        setError(error, errorText(what, ec));
        return false;
    }
    return true;
}

std::optional<Date> dateOf(const QDateTime& dateTime) {
    // An invalid time stands for one the file system does not record, such as a missing creation
    // time.
    if (!dateTime.isValid()) return std::nullopt;
    return Date::fromQDateTime(dateTime);
}

bool renameItem(const QString& path, const QString& filename, bool deleteExisting, bool askBeforeDeleting,
                QString* error, const Clock& clock) {
    if (path.isEmpty() || filename.isEmpty()) {
        setError(error, QStringLiteral("Cannot rename \"%1\" to \"%2\"").arg(path, filename));
        return false;
    }
    const QString target = appendingPathComponent(deletingLastPathComponent(path), filename);
    QString source = path;
    // The comparison ignores case, so an unchanged name also takes this way round; otherwise the
    // item itself would occupy the target and the move would be refused.
    if (zarvo_isEquivalentTo(lastPathComponent(path), filename)) {
        // Only the letter case changes: on a case-insensitive file system the old and new names are
        // the same entry, so step aside first.
        source = path + QString::asprintf("%.2f", clock.now().timeIntervalSinceReferenceDate());
        moveItem(path, source, nullptr);
    }
    // Has to come after the step aside: on a case-insensitive file system the target name would
    // otherwise still reach the item being renamed. A failed removal does not end the rename here,
    // but moveItem then refuses the occupied target.
    if (deleteExisting) {
        if (!askBeforeDeleting) removeItem(target, nullptr);
        else if (itemExists(target)) removeItem(target, error);
    }
    const bool moved = moveItem(source, target, error);
    // A failed rename must not leave the item under its temporary name.
    if (!moved && source != path && itemExists(source) && !itemExists(path)) moveItem(source, path, nullptr);
    // Moving the item back passes no error pointer, so the caller's error text still describes the
    // rename that failed.
    return moved;
}

bool isPackageExtension(const QString& extension) {
    return extension.compare(QStringLiteral("lumivexbreak"), Qt::CaseInsensitive) == 0 ||
           extension.compare(QStringLiteral("lvtheme"), Qt::CaseInsensitive) == 0;
}

// Entries are relative to the folder in both modes, for example "x.txt" or, in a deep scan,
// "sub/x.txt". They come unsorted; zarvo_pathsWithFragments sorts them.
QStringList folderEntries(const QString& folder, bool deepScan) {
    const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    if (!deepScan) return QDir(folder).entryList(filters, QDir::Unsorted);
    QStringList entries;
    const QDir base(folder);
    // Linked folders are listed but not entered, because following links is not asked for; that
    // also keeps a link to a parent folder from looping.
    QDirIterator it(folder, filters, QDirIterator::Subdirectories);
    while (it.hasNext()) entries.append(base.relativeFilePath(it.next()));
    return entries;
}

}  // namespace

// The override wins. The default needs a running QCoreApplication, so before one exists the answer
// is empty, and callers have to cope with that.
QString mainBundlePath() {
    {
        const std::scoped_lock lock(bundlePathMutex);
        if (!bundlePathOverride.isEmpty()) return bundlePathOverride;
    }
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

void setMainBundlePath(const QString& path) {
    const std::scoped_lock lock(bundlePathMutex);
    bundlePathOverride = path;
}

// The order matters: spaces go first, then separators become "-", then leading full stops are
// dropped. " ..a/b:c " becomes "a-b-c". Spaces that follow the dropped full stops stay, and the
// default name is returned without cleaning.
QString zarvo_stringByCleaningFilenameWithDefault(const QString& receiver, const QString& defaultName) {
    QString name = receiver;
    qsizetype start = 0, end = name.size();
    while (start < end && name[start] == QLatin1Char(' ')) ++start;
    while (end > start && name[end - 1] == QLatin1Char(' ')) --end;
    name = name.mid(start, end - start);
    name.replace(slash, QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    return name.isEmpty() ? defaultName : name;
}

// Since slashes in the component become "-", the result is one level below the receiver: "a" with
// "b/c" gives "a/b-c".
QString zarvo_stringByAppendingPathComponent(const QString& receiver, const QString& component,
                                             const QString& cleanWithDefault) {
    return appendingPathComponent(receiver, zarvo_stringByCleaningFilenameWithDefault(component, cleanWithDefault));
}

QString zarvo_lastPathComponentWithoutExtension(const QString& receiver) {
    return deletingPathExtension(lastPathComponent(receiver));
}

QString zarvo_backupFilePath(const QString& receiver) {
    const QString extension = pathExtension(receiver);
    return appendingPathExtension(deletingPathExtension(receiver) + QLatin1Char('~'), extension);
}

QString zarvo_uniquePath(const QString& receiver) { return zarvo_uniquePathWithPrefix(receiver, {}); }

// Nothing is created here, so repeated calls give the same path until the caller puts an item
// there.
QString zarvo_uniquePathWithPrefix(const QString& receiver, const QString& prefix) {
    if (!itemExists(receiver)) return receiver;
    const QString base = deletingPathExtension(receiver);
    const QString extension = pathExtension(receiver);
    const bool hasPrefix = !prefix.isEmpty();
    // With a prefix the first try has no number, as in "b copy.txt"; without one, counting starts
    // at 2 because the plain name is already known to be taken.
    for (qint64 n = hasPrefix ? 1 : 2;; ++n) {
        QString candidate = base;
        if (hasPrefix) candidate += QLatin1Char(' ') + prefix;
        if (n >= 2) candidate += QStringLiteral(" %1").arg(n);
        candidate = appendingPathExtension(candidate, extension);
        if (!itemExists(candidate)) return candidate;
    }
}

QString zarvo_validatedDirectoryPath(const QString& receiver) {
    const QString expanded = zarvo_expandedPath(receiver);
    if (expanded.isEmpty()) return {};
    // Starting with the slash keeps an absolute path absolute; a relative one grows from an empty
    // text.
    QString built = expanded.startsWith(slash) ? QString(slash) : QString();
    // mkdir creates a single level, so folders are made from the top down: for "/a/b" first "/a",
    // then "/a/b".
    for (const QString& component : expanded.split(slash, Qt::SkipEmptyParts)) {
        built = appendingPathComponent(built, component);
        if (!itemExists(built)) QDir().mkdir(built);  // a failure shows later, when the folder is used
    }
    return built;
}

// Only the folder part is expanded and created; the last component is appended as written and the
// file itself is not made.
QString zarvo_validatedFilePath(const QString& receiver) {
    return appendingPathComponent(zarvo_validatedDirectoryPath(deletingLastPathComponent(receiver)),
                                  lastPathComponent(receiver));
}

QString zarvo_expandedPath(const QString& receiver) {
    // A marked path is not standardized after the replacement, so any ".." in it remains.
    if (receiver.startsWith(appMarker)) {
        QString path = receiver;
        return path.replace(appMarker, mainBundlePath());
    }
    return standardized(receiver);
}

QString zarvo_abbreviatedPath(const QString& receiver) {
    const QString bundle = mainBundlePath();
    // The program's folder is tried before the home folder because it may lie inside it.
    if (!bundle.isEmpty() && receiver.startsWith(bundle)) {
        QString path = receiver;
        return path.replace(bundle, appMarker);
    }
    const QString home = QDir::homePath();
    if (receiver == home) return QStringLiteral("~");
    // The added slash stops "/home/user2" from matching the home "/home/user". With that home,
    // "/home/user/x" keeps its "/x" and becomes "~/x".
    if (home != QStringLiteral("/") && receiver.startsWith(home + slash))
        return QLatin1Char('~') + receiver.mid(home.size());
    return receiver;
}

// QFileInfo follows symbolic links, so this is the size of the link's target, and a dangling link
// gives 0 like a missing file.
qint64 zarvo_fileSizeAtPath(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

std::optional<Date> zarvo_fileCreationDateAtPath(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? dateOf(info.birthTime()) : std::nullopt;
}

std::optional<Date> zarvo_fileModificationDateAtPath(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? dateOf(info.lastModified()) : std::nullopt;
}

bool zarvo_isDirectoryAtPath(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool zarvo_isDirectoryAtURL(const QUrl& url) { return url.isLocalFile() && zarvo_isDirectoryAtPath(url.toLocalFile()); }

// The extension matters only once the path is known to be a folder; a plain file is false whatever
// its name.
bool zarvo_isDirectoryAtPath(const QString& path, bool butNotPackage) {
    if (!zarvo_isDirectoryAtPath(path)) return false;
    return !(butNotPackage && isPackageExtension(pathExtension(path)));
}

bool zarvo_renameItemAtPath(const QString& path, const QString& toFilename, bool deleteExisting, QString* error,
                            const Clock& clock) {
    return renameItem(path, toFilename, deleteExisting, true, error, clock);
}

bool zarvo_renameItemAtURL(const QUrl& url, const QString& toFilename, bool deleteExisting, QString* error,
                           const Clock& clock) {
    if (!url.isLocalFile()) {
        setError(error, QStringLiteral("Cannot rename \"%1\": not a local file").arg(url.toString()));
        return false;
    }
    // toLocalFile gives a usable path only for local URLs, which is why others are turned away
    // above.
    return renameItem(url.toLocalFile(), toFilename, deleteExisting, false, error, clock);
}

// For "a/notes_.txt" the final name is "notes.txt" and the swap name "notes_~.txt". Three renames
// exchange the two files: working to swap, final to working, swap to final. Each one frees the
// name that the next one needs.
bool zarvo_renameWorkingFile(const QString& workingPath, bool forSuccess, QString* error) {
    if (workingPath.isEmpty()) {
        setError(error, QStringLiteral("No working file"));
        return false;
    }
    if (!forSuccess) return removeItem(workingPath, error);

    const QString folder = deletingLastPathComponent(workingPath);
    const QString base = zarvo_lastPathComponentWithoutExtension(workingPath);
    const QString extension = pathExtension(workingPath);
    const QString workingName = lastPathComponent(workingPath);
    // Dropping one character turns the working base name into the final one, so the working file
    // has to be named with exactly one extra character.
    const QString finalName = appendingPathExtension(base.chopped(1), extension);
    const QString swapName = appendingPathExtension(base + QLatin1Char('~'), extension);
    const QString finalPath = appendingPathComponent(folder, finalName);
    const QString swapPath = appendingPathComponent(folder, swapName);

    // Without a working copy in the swap place there is nothing to put in; going on would only move
    // the final file aside under the working name.
    if (!zarvo_renameItemAtPath(workingPath, swapName, true, error)) return false;
    // A missing final file is normal on a first save and skips this step. The working name is free
    // by now, so nothing has to be deleted.
    if (itemExists(finalPath) && !zarvo_renameItemAtPath(finalPath, workingName, false, error)) return false;
    return zarvo_renameItemAtPath(swapPath, finalName, false, error);
}

bool zarvo_removeFileIfExistsAtPath(const QString& path) {
    if (!itemExists(path)) return true;
    return removeItem(path, nullptr);
}

bool zarvo_backupPath(const QString& path) { return zarvo_copyPath(path, QStringLiteral(" backup"), true, nullptr); }

bool zarvo_copyPath(const QString& path, const QString& withSuffix, bool replaceExisting, QString* error) {
    // An empty suffix would make the target the source itself, and replacing it would delete the
    // source before the copy. These refusals set no error text.
    if (!itemExists(path) || withSuffix.isEmpty()) return false;
    const QString target = appendingPathExtension(deletingPathExtension(path) + withSuffix, pathExtension(path));
    // The removal's result is not needed: if the old copy is still there, copyItem refuses the
    // target and reports it.
    if (replaceExisting && itemExists(target)) removeItem(target, nullptr);
    return copyItem(path, target, error);
}

// No fragments at all keeps every entry, while an empty list matches nothing and gives an empty
// result.
std::optional<QStringList> zarvo_pathsWithFragments(const std::optional<QStringList>& fragments, bool isExtension,
                                                    const QString& atPath, bool deepScan) {
    const QString folder = zarvo_expandedPath(atPath);
    if (!zarvo_isDirectoryAtPath(folder)) return std::nullopt;
    QStringList result;
    for (const QString& entry : zarvo_sortedArrayUsingFinderOrder(folderEntries(folder, deepScan))) {
        if (fragments) {
            // Both helpers look at the last component only, so in a deep scan "sub/x.txt" is
            // matched by "txt" or "x", not by its folder.
            const QString key = isExtension ? pathExtension(entry) : zarvo_lastPathComponentWithoutExtension(entry);
            const bool wanted = std::any_of(fragments->begin(), fragments->end(), [&](const QString& fragment) {
                return zarvo_isEquivalentTo(fragment, key);
            });
            if (!wanted) continue;
        }
        result.append(appendingPathComponent(folder, entry));
    }
    return result;
}

std::optional<QStringList> zarvo_pathsAtPath(const QString& atPath, bool deepScan) {
    return zarvo_pathsWithFragments(std::nullopt, false, atPath, deepScan);
}

std::optional<QStringList> zarvo_pathsWithExtensions(const QStringList& extensions, const QString& atPath,
                                                     bool deepScan) {
    return zarvo_pathsWithFragments(extensions, true, atPath, deepScan);
}

std::optional<QStringList> zarvo_pathsWithExtension(const QString& extension, const QString& atPath, bool deepScan) {
    // An empty extension has to become "no fragments" here; put in a list, it would be compared
    // with each entry's extension as a real filter.
    return zarvo_pathsWithFragments(extension.isEmpty() ? std::nullopt : std::optional(QStringList{extension}), true,
                                    atPath, deepScan);
}

std::optional<QStringList> zarvo_pathsWithFilenames(const QStringList& filenames, const QString& atPath,
                                                    bool deepScan) {
    return zarvo_pathsWithFragments(filenames, false, atPath, deepScan);
}

std::optional<QStringList> zarvo_pathsWithFilename(const QString& filename, const QString& atPath, bool deepScan) {
    return zarvo_pathsWithFragments(filename.isEmpty() ? std::nullopt : std::optional(QStringList{filename}), false,
                                    atPath, deepScan);
}

}  // namespace lumivex
