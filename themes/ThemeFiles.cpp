/*
 * Does the theme library's file work and reports failures as values instead of exceptions. A
 * finished package goes from its staging folder to its final name through swapIntoPlace, which
 * exchanges the two folders or, where that is unsupported, sets the old one aside first.
 * recoverInterrupted later reads the names left on disk to finish or undo what was cut short, so
 * both functions must agree on the form of the set-aside name. The functions keep no state in
 * memory between calls.
 */
#include "themes/ThemeFiles.h"

#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/StagingFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <sys/stat.h>

namespace lumivex::ThemeFiles {

QString uuidText(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

bool exists(const QString& path) {
    // The shipped packages may be Qt resources, which only Qt's file classes see.
    if (path.startsWith(QLatin1Char(':'))) return QFileInfo::exists(path);
    return AtomicFile::entryExists(path);
}

bool sameText(const QString& a, const QString& b) {
    // An accented letter stored as one character equals the same letter stored with a combining
    // accent. Case still counts.
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool isFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir();
}

ThemesResult<QStringList> list(const QString& folder, bool includeHidden) {
    const QFileInfo info(folder);
    // Tested first because entryList gives an empty list for a folder it cannot read, which would
    // look like a library without themes.
    if (!info.isDir() || !info.isReadable())
        return ThemesError::file(QStringLiteral("The folder \u201c%1\u201d cannot be read.").arg(folder));
    // System adds dangling links and special files, which QDir otherwise leaves out.
    QDir::Filters filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    if (includeHidden) filters |= QDir::Hidden;
    return QDir(folder).entryList(filters, QDir::Name);
}

QStringList packageNames(const QStringList& entries) {
    QStringList names;
    const QString suffix = QStringLiteral(".lvtheme");
    for (const QString& entry : entries)
        if (entry.endsWith(suffix) && entry.size() > suffix.size()) names.append(entry.chopped(suffix.size()));
    return names;
}

ThemesResult<QByteArray> read(const QString& path) {
    QString error;
    if (auto bytes = Files::readAll(path, &error)) return *bytes;
    return ThemesError::file(error);
}

QImage readImage(const QString& path) {
    QString error;
    const auto bytes = Files::readAll(path, &error);
    if (!bytes) {
        log::line(QStringLiteral("Unable to read the picture: %1").arg(error));
        return {};
    }
    QBuffer buffer;
    buffer.setData(*bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Bytes that do not decode give a null image without a log line; only a failed read is logged.
    return reader.read();
}

ThemesStatus write(const QString& path, const QByteArray& bytes) {
    // The call returns an error text on failure, so a true condition means it failed. An empty
    // ThemesStatus stands for success throughout.
    if (auto error = AtomicFile::write(path, bytes)) return ThemesError::file(*error);
    return std::nullopt;
}

ThemesResult<ThemeInfo> readInfo(const QString& package) {
    auto bytes = read(package + QLatin1Char('/') + infoFileName);
    if (auto* error = std::get_if<ThemesError>(&bytes)) return *error;
    try {
        return ThemeInfo::decode(std::get<QByteArray>(bytes));
    } catch (const DecodingError& error) {
        return ThemesError::decoding(error.message());
    }
}

std::optional<ThemeInfo> infoIfReadable(const QString& package) {
    auto info = readInfo(package);
    if (auto* value = std::get_if<ThemeInfo>(&info)) return *value;
    return std::nullopt;
}

bool remove(const QString& path) {
    const QFileInfo info(path);
    // isDir follows links, so the link test must come first: a link to a folder is removed itself
    // and the folder's contents stay. A path where nothing exists counts as removed.
    if (info.isSymLink() || !info.isDir()) return QFile::remove(path) || !exists(path);
    // removeRecursively removes links inside as links; it never descends through them.
    return QDir(path).removeRecursively();
}

ThemesStatus makeFolder(const QString& path) {
    // Creates missing parents too, and succeeds when the folder is already there.
    if (QDir().mkpath(path)) return std::nullopt;
    return ThemesError::file(QStringLiteral("%1: the folder cannot be created").arg(path));
}

ThemesStatus move(const QString& from, const QString& to) {
    if (auto error = StagingFiles::moveNoReplace(from, to)) return ThemesError::file(*error);
    return std::nullopt;
}

ThemesStatus copy(const QString& from, const QString& to) {
    if (auto error = StagingFiles::copyTree(from, to)) {
        // Clears a half-made copy. Whatever stands at `to` goes, so callers must pass a path whose
        // contents they can lose.
        remove(to);
        return ThemesError::file(*error);
    }
    return std::nullopt;
}

ThemesStatus swapIntoPlace(const QString& staging, const QString& target, const QString& uuid) {
    if (!exists(target)) return move(staging, target);
    bool unsupported = false;
    if (!StagingFiles::exchange(staging, target, &unsupported)) {
        // The staging folder now holds the earlier package.
        remove(staging);
        return std::nullopt;
    }
    // Another failure than a missing exchange ends here, and the staging folder is left in place
    // for the caller or the next recoverInterrupted.
    if (!unsupported) return ThemesError::file(QStringLiteral("%1: the package cannot be replaced").arg(target));
    const QFileInfo info(target);
    // "Ocean.lvtheme" becomes ".previous-<UUID>-Ocean.lvtheme" in the same folder, where
    // recoverInterrupted looks for it. The UUID must be in the 36-character form of uuidText,
    // since the name is later cut by length.
    const QString previous = info.path() + QLatin1Char('/') + previousPrefix + uuid + QLatin1Char('-') + info.fileName();
    if (auto error = move(target, previous)) return error;
    if (auto error = move(staging, target)) {
        // Puts the old package back. Its own result is dropped so that the first error is
        // reported; if it fails, the set-aside folder remains for recoverInterrupted.
        move(previous, target);
        return error;
    }
    remove(previous);
    return std::nullopt;
}

void recoverInterrupted(const QString& root, const QString& extension) {
    // Hidden entries are needed, as both working prefixes begin with a dot. The list is taken
    // once, so moves and removals in the loop do not disturb it.
    const auto entries = list(root, true);
    if (!std::holds_alternative<QStringList>(entries)) return;
    constexpr int uuidLength = 36;
    for (const QString& name : std::get<QStringList>(entries)) {
        const QString path = root + QLatin1Char('/') + name;
        if (name.startsWith(stagingPrefix)) {
            log::line(QStringLiteral("Removing the unfinished theme folder %1").arg(name));
            remove(path);
            continue;
        }
        // A set-aside package ends with the extension too, so one that holds the marker is removed
        // here and never reaches the restoring step.
        if (name.endsWith(QLatin1Char('.') + extension) && exists(path + QLatin1Char('/') + neverSavedMarker)) {
            log::line(QStringLiteral("Removing the new theme %1, which was never saved").arg(name));
            remove(path);
            continue;
        }
        if (!name.startsWith(previousPrefix)) continue;
        // The prefix has 10 characters, the UUID 36 and the hyphen 1, so the package name starts
        // at index 47. A shorter name gives an empty text and is left alone.
        const QString package = name.mid(previousPrefix.size() + uuidLength + 1);
        if (package.isEmpty() || !package.endsWith(QLatin1Char('.') + extension)) continue;
        const QString target = root + QLatin1Char('/') + package;
        // A taken name means the new package did arrive and only the clean-up was missed. Of two
        // set-aside copies of one package, the second is removed once the first is back.
        if (exists(target)) {
            remove(path);
        } else {
            log::line(QStringLiteral("Restoring the theme package %1 after an interrupted update").arg(package));
            move(path, target);
        }
    }
}

}  // namespace lumivex::ThemeFiles
