/*
 * Moves an item into a freedesktop Trash folder and records where it came from. trashItem refuses
 * an item that holds the Trash, makes the folders, claims a free name by creating its info file,
 * writes the record and only then renames the item into place. A failure after the claim unlinks
 * the info file again, so that no record is left without its item. The helpers report failure
 * through errno, which has to be read before another call can change it.
 */
#include "platform/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex {

namespace {

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

bool entryExists(const QString& path) {
    struct stat st {};
    // lstat looks at the entry itself, so a link that leads nowhere still counts as existing and
    // its name as taken.
    return ::lstat(encoded(path).constData(), &st) == 0;
}

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Creates the folder (and missing parents) private to the user, as the layout asks.
bool makePrivateFolder(const QString& path) {
    if (QFileInfo(path).isDir()) return true;
    const QString parent = QFileInfo(path).absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent)) return false;
    // Another program may make the folder between the check above and this call; EEXIST is then a
    // success, provided that what is there is a folder.
    return ::mkdir(encoded(path).constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(path).isDir());
}

// "name", "name 2", ... with the number before the extension of a file name.
QString candidateName(const QString& name, int n) {
    if (n < 2) return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the start or the end marks no extension: ".profile" becomes ".profile 2", while
    // "a.tar.gz" becomes "a.tar 2.gz", as only the last dot counts.
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    return QStringLiteral("%1 %2%3").arg(base).arg(n).arg(extension);
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    // write may take only part of the bytes, so the loop goes on from where it stopped; an
    // interrupted call is simply made again.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += n;
    }
    return true;
}

// rename(2) that fails rather than replace an item that appeared at the target meanwhile.
bool moveWithoutReplacing(const QString& source, const QString& target) {
    const QByteArray from = encoded(source), to = encoded(target);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return true;
    // Only these two codes mean that the no-replace flag is not supported. Others, such as EEXIST
    // or EXDEV, go back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // The file system cannot promise that; check first.
    if (entryExists(target)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

}  // namespace

std::shared_ptr<Trash> Trash::standard() {
    static const std::shared_ptr<Trash> trash = std::make_shared<FreedesktopTrash>();
    return trash;
}

FreedesktopTrash::FreedesktopTrash(QString trashPath, std::shared_ptr<Clock> clock)
    : trashPath_(std::move(trashPath)), clock_(clock ? std::move(clock) : Clock::system()) {}

QString FreedesktopTrash::trashPath() const {
    if (!trashPath_.isEmpty()) return trashPath_;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

bool FreedesktopTrash::trashItem(const QString& path, QString* resultingPath, QString* error) {
    const auto fail = [&](const QString& text) {
        if (error) *error = QStringLiteral("Cannot move \"%1\" to the Trash: %2").arg(path, text);
        return false;
    };
    if (path.isEmpty() || !entryExists(path)) return fail(systemError(ENOENT));

    // The link itself is trashed, never what it points to.
    const QString source = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString trash = QDir::cleanPath(QFileInfo(trashPath()).absoluteFilePath());
    // The added slash keeps a mere common beginning from matching: "/data/Tr" does not hold
    // "/data/Trash", but "/data" does.
    if (source == QStringLiteral("/") || source == trash || trash.startsWith(source + QLatin1Char('/')))
        return fail(QStringLiteral("the item holds the Trash itself"));

    const QString filesFolder = trash + QStringLiteral("/files");
    const QString infoFolder = trash + QStringLiteral("/info");
    if (!makePrivateFolder(trash) || !makePrivateFolder(filesFolder) || !makePrivateFolder(infoFolder))
        return fail(QStringLiteral("cannot create the Trash folder \"%1\"").arg(trash));

    // The info file is created first and exclusively: that claims the name against other programs
    // trashing at the same moment.
    const QString name = QFileInfo(source).fileName();
    QString chosen, infoPath;
    int fd = -1;
    for (int n = 1; fd < 0; ++n) {
        if (n > 100000) return fail(QStringLiteral("no free name in the Trash"));
        chosen = candidateName(name, n);
        // An item may lie in files without an info file, so both folders have to be free of the
        // name.
        if (entryExists(filesFolder + QLatin1Char('/') + chosen)) continue;
        infoPath = infoFolder + QLatin1Char('/') + chosen + QStringLiteral(".trashinfo");
        fd = ::open(encoded(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // EEXIST means the name is claimed already, and the loop tries the next number. Any other
        // error would come back for each name, so it ends the search.
        if (fd < 0 && errno != EEXIST) return fail(systemError(errno));
    }

    const QString deletionDate =
        clock_->now().toQDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The path is percent-encoded with its slashes kept: "/home/a b" is recorded as "/home/a%20b".
    // A line break in a name cannot split the record either.
    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(encoded(source), "/") +
                            "\nDeletionDate=" + deletionDate.toLatin1() + "\n";
    const bool written = writeAll(fd, info);
    // Saved at once, since close and unlink may set errno themselves.
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(encoded(infoPath).constData());
        return fail(systemError(writeErrno));
    }

    const QString target = filesFolder + QLatin1Char('/') + chosen;
    if (!moveWithoutReplacing(source, target)) {
        const int code = errno;
        ::unlink(encoded(infoPath).constData());
        // A rename cannot cross file systems, and nothing is copied instead, so the item stays
        // where it was.
        if (code == EXDEV) return fail(QStringLiteral("the item is on another file system than the Trash"));
        return fail(systemError(code));
    }
    if (resultingPath) *resultingPath = target;
    return true;
}

}  // namespace lumivex
