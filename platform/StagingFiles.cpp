/*
 * File operations for building a tree and moving it into place, written on system calls so that
 * existing entries are not silently overwritten. Each returns nothing on success, or a text with
 * the path and the system's reason. copyTree() builds on makeFoldersBelow() and writeExclusive(),
 * and stops at the first error, leaving what it has copied so far.
 */
#include "platform/StagingFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex::StagingFiles {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString failure(const QString& path, int number) {
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(number)));
}

}  // namespace

// Creates the folders one level at a time; base itself must exist already.
std::optional<QString> makeFoldersBelow(const QString& base, const QString& relative, mode_t mode) {
    QString path = base;
    for (const QString& component : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + component;
        if (::mkdir(native(path).constData(), mode) == 0) continue;
        if (errno != EEXIST) return failure(path, errno);
        struct stat info {};
        // An existing folder is accepted, but lstat() does not follow links, so a link to a folder
        // is refused like a file.
        if (::lstat(native(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return failure(path, ENOTDIR);
    }
    return std::nullopt;
}

std::optional<QString> writeExclusive(const QString& path, const QByteArray& bytes, mode_t mode) {
    // O_EXCL fails on any existing entry, even a dangling link. The file stays private to its
    // owner until fchmod() sets the final mode, which the umask does not reduce.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return failure(path, errno);
    qint64 written = 0;
    // write() may take only part of the bytes or be interrupted by a signal, so the loop goes on
    // from what was written.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved first, because close() may change errno.
            const int number = errno;
            ::close(fd);
            return failure(path, number);
        }
        written += n;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int number = errno;
        ::close(fd);
        return failure(path, number);
    }
    // Some file systems report a failed write only on close.
    if (::close(fd) != 0) return failure(path, errno);
    return std::nullopt;
}

std::optional<QString> moveNoReplace(const QString& from, const QString& to) {
    // The kernel checks and renames in one step, so nothing can appear at the target in between.
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) != 0)
        return failure(to, errno);
    return std::nullopt;
}

std::optional<QString> exchange(const QString& first, const QString& second, bool* unsupported) {
    if (unsupported) *unsupported = false;
    if (::renameat2(AT_FDCWD, native(first).constData(), AT_FDCWD, native(second).constData(), RENAME_EXCHANGE) == 0)
        return std::nullopt;
    const int number = errno;
    // Tells a kernel or file system that cannot exchange from an ordinary failure, so the caller
    // can choose another way.
    if (unsupported) *unsupported = number == EINVAL || number == ENOSYS || number == ENOTSUP;
    return failure(second, number);
}

std::optional<QString> copyTree(const QString& source, const QString& target) {
    if (::mkdir(native(target).constData(), 0755) != 0) return failure(target, errno);
    QDirIterator it(source, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Keeps its leading slash, provided source has none at its end: "/a/src/x/f" below
        // "/a/src" gives "/x/f", whose parent "/x" is made first.
        const QString relative = path.mid(source.size());
        const QString destination = target + relative;
        // Listings need not give a folder before its content.
        if (auto error = makeFoldersBelow(target, QFileInfo(relative).path())) return error;
        // Tested before isDir(), which follows links and would turn a link to a folder into a real
        // folder.
        if (info.isSymLink()) {
            char buffer[PATH_MAX];
            const ssize_t length = ::readlink(native(path).constData(), buffer, sizeof buffer);
            // readlink() adds no terminating zero and cuts silently, so a full buffer is treated
            // as too long.
            if (length < 0 || length == sizeof buffer) return failure(path, length < 0 ? errno : ENAMETOOLONG);
            if (::symlink(QByteArray(buffer, length).constData(), native(destination).constData()) != 0)
                return failure(destination, errno);
        } else if (info.isDir()) {
            // The folder may exist already if one of its entries was listed earlier.
            if (auto error = makeFoldersBelow(target, relative)) return error;
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("%1: %2").arg(path, file.errorString());
            if (auto error = writeExclusive(destination, file.readAll())) return error;
        }
    }
    return std::nullopt;
}

}  // namespace lumivex::StagingFiles
