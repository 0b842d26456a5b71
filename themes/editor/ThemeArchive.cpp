/*
 * Packs a theme package into a ZIP with libarchive, from an explicit list of files, into a folder
 * that belongs to this user alone. A caller makes the folder ready with preparePrivateFolder,
 * gathers relative paths with filesBelow or isPlainFile, and hands them to write, which tests each
 * path again just before adding it. Failures travel up as optional texts, where nothing means
 * success, and the first one ends the work and removes the unfinished ZIP. Symbolic links are left
 * out while collecting and refused while writing.
 */
#include "themes/editor/ThemeArchive.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex::ThemeArchive {
namespace {

// Reads errno, so it has to be called straight after the system call that failed, before another
// call can change the value.
QString systemError(const QString& path) {
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// The library's own text goes to the log and the caller gets a plain sentence. The return type is
// that of addEntry and write, so a failed step can return or store this result directly.
std::optional<QString> archiveError(archive* a) {
    const char* text = archive_error_string(a);
    log::line(QStringLiteral("Unable to create the theme archive: %1").arg(QString::fromUtf8(text ? text : "unknown error")));
    return QStringLiteral("Unable to create the theme archive.");
}

// A folder becomes a header alone, while a file is read whole into memory first, so that its
// header states the size of exactly the bytes that follow. The modes are fixed at 0755 and 0644
// and do not carry over those on disk.
std::optional<QString> addEntry(archive* a, const QString& name, const QFileInfo& info) {
    std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    const QByteArray encoded = name.toUtf8();
    archive_entry_set_pathname_utf8(entry.get(), encoded.constData());
    archive_entry_set_mtime(entry.get(), info.lastModified().toSecsSinceEpoch(), 0);
    if (info.isDir()) {
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        archive_entry_set_perm(entry.get(), 0755);
        if (archive_write_header(a, entry.get()) != ARCHIVE_OK) return archiveError(a);
        return std::nullopt;
    }
    // Through the capped reader: a huge file in a package fails the archive, never the program.
    QString readError;
    const std::optional<QByteArray> read = Files::readAll(info.filePath(), &readError);
    if (!read) return readError;
    const QByteArray& bytes = *read;
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), bytes.size());
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) return archiveError(a);
    if (!bytes.isEmpty() && archive_write_data(a, bytes.constData(), static_cast<size_t>(bytes.size())) < 0)
        return archiveError(a);
    return std::nullopt;
}

// Goes down folder by folder and passes the path so far as `prefix`: "a.png" inside "img" is added
// as "img/a.png". Folders are not listed themselves, so an empty one leaves no trace; write
// derives the folders from the file paths.
void collectFiles(const QString& folder, const QString& prefix, QStringList& into) {
    const auto entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                    QDir::Name);
    for (const QFileInfo& info : entries) {
        // Links stay out: they may point anywhere on this computer.
        if (info.isSymLink()) continue;
        const QString name = prefix.isEmpty() ? info.fileName() : prefix + QLatin1Char('/') + info.fileName();
        if (info.isDir()) collectFiles(info.filePath(), name, into);
        else if (info.isFile()) into.append(name);
    }
}

}  // namespace

QStringList filesBelow(const QString& folder) {
    QStringList files;
    if (!QFileInfo(folder).isSymLink()) collectFiles(folder, QString(), files);
    return files;
}

// Checks each step of the path with lstat, which does not follow links: for "Documents/img/a.png"
// the first two parts must be real folders and the last a regular file. Empty, "." and ".." parts
// are refused beforehand, which also rules out a leading or doubled slash.
bool isPlainFile(const QString& package, const QString& relativePath) {
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    if (relativePath.isEmpty() || parts.contains(QString()) || parts.contains(QStringLiteral(".")) ||
        parts.contains(QStringLiteral("..")))
        return false;
    QString path = package;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
        const bool last = i + 1 == parts.size();
        if (last ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) return false;
    }
    return true;
}

std::optional<QString> preparePrivateFolder(const QString& folder) {
    const QFileInfo parent(QFileInfo(folder).absolutePath());
    if (!QDir().mkpath(parent.absoluteFilePath())) return QStringLiteral("%1: the folder cannot be created").arg(parent.absoluteFilePath());
    const QByteArray path = QFile::encodeName(folder);
    // An existing entry is no error yet; the lstat below decides whether it is a real folder of
    // this user. The missing parents above were made with the usual mode, and just this last
    // folder is held to 0700.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return systemError(folder);
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return systemError(folder);
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QStringLiteral("%1: the folder is not a private folder of this user").arg(folder);
    // A folder that was there before may have wider rights, for example 0755, and is narrowed
    // here.
    if ((st.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0) return systemError(folder);
    return std::nullopt;
}

std::optional<QString> write(const QString& package, const QString& zipPath, const QStringList& files) {
    const QFileInfo root(package);
    if (root.isSymLink() || !root.isDir()) return QStringLiteral("%1: the theme package is missing").arg(package);
    const QByteArray path = QFile::encodeName(zipPath);
    if (::unlink(path.constData()) != 0 && errno != ENOENT) return systemError(zipPath);
    // The old file was unlinked above, so O_EXCL succeeds only if nothing has taken the name
    // since, and the new file starts with mode 0600.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return systemError(zipPath);

    std::optional<QString> error;
    {
        // The inner scope frees the archive before the descriptor is closed below, because the
        // library writes through `fd` until then.
        std::unique_ptr<archive, ArchiveDeleter> a(archive_write_new());
        if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK || archive_write_open_fd(a.get(), fd) != ARCHIVE_OK) {
            error = archiveError(a.get());
        } else {
            const QString top = root.fileName();
            error = addEntry(a.get(), top + QLatin1Char('/'), root);
            QStringList folders;
            for (const QString& file : files) {
                if (error) break;
                if (!isPlainFile(root.filePath(), file)) {
                    error = QStringLiteral("%1/%2: not a file of the theme").arg(root.filePath(), file);
                    break;
                }
                // Each folder once, before what it holds.
                const QStringList parts = file.split(QLatin1Char('/'));
                // Grows one part at a time: "Documents/img/a.png" gives "Documents", then
                // "Documents/img". `folders` remembers those written, so a second picture in the
                // same folder adds no second entry.
                QString folder;
                for (qsizetype i = 0; i + 1 < parts.size() && !error; ++i) {
                    folder += (folder.isEmpty() ? QString() : QStringLiteral("/")) + parts.at(i);
                    if (folders.contains(folder)) continue;
                    folders.append(folder);
                    error = addEntry(a.get(), top + QLatin1Char('/') + folder + QLatin1Char('/'),
                                     QFileInfo(root.filePath() + QLatin1Char('/') + folder));
                }
                if (!error) error = addEntry(a.get(), top + QLatin1Char('/') + file, QFileInfo(root.filePath() + QLatin1Char('/') + file));
            }
            // Closing writes the directory at the end of the ZIP, without which it cannot be
            // opened, so a failure here counts like a failed entry. An earlier error is kept,
            // since it names the cause.
            if (archive_write_close(a.get()) != ARCHIVE_OK && !error) error = archiveError(a.get());
        }
    }
    if (::close(fd) != 0 && !error) error = systemError(zipPath);
    if (error) ::unlink(path.constData());
    return error;
}

}  // namespace lumivex::ThemeArchive
