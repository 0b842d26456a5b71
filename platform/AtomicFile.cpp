#include "platform/AtomicFile.h"

#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex {
namespace {

// The files whose last save failed: a store that keeps failing (a read-only or full disk) is
// logged once, not at every retry, and once more when it saves again.
std::mutex failingMutex;
QSet<QString> failingPaths;

// Whether this failure is news (the file's previous save did not fail).
bool noteFailure(const QString& path) {
    std::lock_guard lock(failingMutex);
    if (failingPaths.contains(path)) return false;
    failingPaths.insert(path);
    return true;
}

thread_local bool repeatedFailure = false;

bool noteSuccess(const QString& path) {
    std::lock_guard lock(failingMutex);
    return failingPaths.remove(path);
}

const QString linkSuffix = QStringLiteral(".link");
// Our break backups are "Config.json.backup": six letters, but never a leftover.
const QString backupSuffix = QStringLiteral("backup");
constexpr int temporaryLetters = 6;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString randomLetters() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QString text;
    for (int i = 0; i < temporaryLetters; ++i) text.append(QLatin1Char(letters[QRandomGenerator::global()->bounded(52)]));
    return text;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += n;
    }
    return true;
}

// A name beside `path` that nothing uses yet: "<path>.link", "<path>.link-2", ...
QString freeLinkName(const QString& path) {
    QString candidate = path + linkSuffix;
    for (int n = 2; AtomicFile::entryExists(candidate); ++n) candidate = path + linkSuffix + QStringLiteral("-%1").arg(n);
    return candidate;
}

bool syncFolder(const QString& folder) {
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// Whether the regular file at `path` holds exactly `bytes`.
bool holdsBytes(const QString& path, const QByteArray& bytes) {
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    QString reason;
    const auto held = Files::readOpenFile(fd, &reason);
    ::close(fd);
    return held && *held == bytes;
}

}  // namespace

bool AtomicFile::isSymLink(const QString& path) {
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool AtomicFile::entryExists(const QString& path) {
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0;
}

bool AtomicFile::lastFailureRepeated() { return repeatedFailure; }

std::optional<QString> AtomicFile::write(const QString& path, const QByteArray& bytes) {
    repeatedFailure = false;
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QString temporary;
    int fd = -1;
    // Holds the temporary file's lock until the save is over, past the checked close of `fd`.
    int lockFd = -1;
    const auto release = [&] {
        if (lockFd >= 0) ::close(lockFd);
        lockFd = -1;
    };
    const auto fail = [&](const QString& reason) -> std::optional<QString> {
        if (fd >= 0) ::close(fd);
        if (!temporary.isEmpty()) ::unlink(encoded(temporary).constData());
        release();
        const QString text = QStringLiteral("Unable to save %1 (%2); the file on disk was left as it was").arg(path, reason);
        repeatedFailure = !noteFailure(path);
        if (repeatedFailure) log::debug(text);
        else log::error(text);
        return QStringLiteral("FileWriteError: %1: %2").arg(path, reason);
    };

    struct stat old {};
    const bool existed = ::lstat(encoded(path).constData(), &old) == 0;
    const bool link = existed && S_ISLNK(old.st_mode);
    // A file that already holds these very bytes is left alone: an unchanged store costs no write,
    // and a folder that cannot be written fails only for what really changed.
    if (existed && S_ISREG(old.st_mode) && old.st_size == bytes.size() && holdsBytes(path, bytes)) {
        if (noteSuccess(path)) log::line(QStringLiteral("Saved %1 again").arg(path));
        return std::nullopt;
    }

    // The temporary file is locked before it has a name: a clean-up of killed saves (here or in
    // the other program) never finds it unlocked. It is made nameless in the folder, locked, then
    // linked under its name; a folder that cannot hold a nameless file gets it named and then
    // locked.
    fd = ::open(encoded(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; temporary.isEmpty(); ++attempt) {
            if (attempt == 100) return fail(QStringLiteral("no free temporary name"));
            const QString candidate = path + QLatin1Char('.') + randomLetters();
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(candidate).constData(), AT_SYMLINK_FOLLOW) == 0)
                temporary = candidate;
            else if (errno != EEXIST) return fail(systemError(errno));
        }
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return fail(systemError(errno));
    }
    for (int attempt = 0; fd < 0; ++attempt) {
        if (attempt == 100) return fail(QStringLiteral("no free temporary name"));
        const QString candidate = path + QLatin1Char('.') + randomLetters();
        fd = ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) temporary = candidate;
        else if (errno != EEXIST) return fail(systemError(errno));
        // A save still running is told from a killed one's leftover by this lock: the system drops
        // it with the process.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }
    // The new file keeps who may read the old one.
    if (existed && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0) return fail(systemError(errno));
    if (!writeAll(fd, bytes)) return fail(systemError(errno));
    struct stat written {};
    if (::fstat(fd, &written) != 0) return fail(systemError(errno));
    if (written.st_size != bytes.size())
        return fail(QStringLiteral("only %1 of %2 bytes were written").arg(written.st_size).arg(bytes.size()));
    if (::fsync(fd) != 0) return fail(systemError(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(systemError(errno));

    // A link may lead anywhere, so the link itself is what gets replaced, after a copy of it is
    // kept aside: the file it points to is never touched.
    QString keptLink;
    if (link) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(encoded(path).constData(), target.data(), size_t(target.size()));
        if (length < 0) return fail(systemError(errno));
        target.truncate(length);
        keptLink = freeLinkName(path);
        if (::symlink(target.constData(), encoded(keptLink).constData()) != 0) return fail(systemError(errno));
    }
    if (::rename(encoded(temporary).constData(), encoded(path).constData()) != 0) {
        const int error = errno;
        if (!keptLink.isEmpty()) ::unlink(encoded(keptLink).constData());
        return fail(systemError(error));
    }
    temporary.clear();
    if (!keptLink.isEmpty())
        log::line(QStringLiteral("%1 was a symbolic link; kept the link as %2 and saved a regular file in its place")
                      .arg(path, QFileInfo(keptLink).fileName()));
    release();
    // The new name is only safe from a power cut once the folder holding it is on the disk.
    if (!syncFolder(folder)) return fail(QStringLiteral("the folder could not be synced: ") + systemError(errno));
    if (noteSuccess(path)) log::line(QStringLiteral("Saved %1 again").arg(path));
    return std::nullopt;
}

std::optional<QString> AtomicFile::copy(const QString& source, const QString& target) {
    const int fd = ::open(encoded(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const auto fail = [&](const QString& reason) -> std::optional<QString> {
        log::error(QStringLiteral("Unable to copy %1 to %2 (%3)").arg(source, target, reason));
        return QStringLiteral("FileWriteError: %1: %2").arg(target, reason);
    };
    if (fd < 0) return fail(errno == ELOOP ? QStringLiteral("the original is a symbolic link") : systemError(errno));
    QString reason;
    const auto bytes = Files::readOpenFile(fd, &reason);
    ::close(fd);
    if (!bytes) return fail(QStringLiteral("the original: ") + reason);
    return write(target, *bytes);
}

std::optional<QString> AtomicFile::leftoverOwnName(const QString& fileName) {
    const qsizetype dot = fileName.size() - temporaryLetters - 1;
    if (dot < 1 || fileName.at(dot) != QLatin1Char('.')) return std::nullopt;
    const QString suffix = fileName.right(temporaryLetters);
    if (suffix == backupSuffix) return std::nullopt;
    for (const QChar c : suffix)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return std::nullopt;
    return fileName.left(dot);
}

bool AtomicFile::isLeftoverName(const QString& fileName, const QString& ownName) {
    return !ownName.isEmpty() && leftoverOwnName(fileName) == ownName;
}

QStringList AtomicFile::removeLeftovers(const QString& folder, const std::function<bool(const QString&)>& isOwnName) {
    QStringList removed;
    DIR* dir = ::opendir(encoded(folder).constData());
    if (!dir) return removed;
    QStringList candidates;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (const auto own = leftoverOwnName(name); own && isOwnName(*own)) candidates.append(name);
    }
    ::closedir(dir);
    candidates.sort();
    for (const QString& name : candidates) {
        const QString leftover = QDir(folder).filePath(name);
        // Only plain files: a link or folder of that name is not something a save leaves.
        const int fd = ::open(encoded(leftover).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        // A save that still holds its lock is running, here or in the other program.
        const bool removable = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                               ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(encoded(leftover).constData(), &named) == 0 &&
                               named.st_ino == opened.st_ino && named.st_dev == opened.st_dev &&
                               ::unlink(encoded(leftover).constData()) == 0;
        ::close(fd);
        if (!removable) continue;
        log::line(QStringLiteral("Removed %1, left behind by a save that did not finish").arg(leftover));
        removed.append(name);
    }
    return removed;
}

}  // namespace lumivex
