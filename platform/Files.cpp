#include "platform/Files.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex::Files {

namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

}  // namespace

std::optional<QByteArray> readOpenFile(int fd, QString* reason) {
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        *reason = why;
        return std::nullopt;
    };
    const QString tooLarge =
        QStringLiteral("larger than %1 MiB, far more than any file of ours").arg(maximumSize / (1024 * 1024));
    struct stat status {};
    if (::fstat(fd, &status) != 0) return fail(systemError(errno));
    if (!S_ISREG(status.st_mode)) return fail(QStringLiteral("not a regular file"));
    if (status.st_size > maximumSize) return fail(tooLarge);
    // The file may grow while it is read: reading stops one byte past the limit.
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char buffer[65536];
    while (bytes.size() <= maximumSize) {
        const qint64 room = maximumSize + 1 - bytes.size();
        const ssize_t n = ::read(fd, buffer, size_t(std::min<qint64>(qint64(sizeof buffer), room)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(systemError(errno));
        if (n == 0) return bytes;
        bytes.append(buffer, n);
    }
    return fail(tooLarge);
}

std::optional<QByteArray> readAll(const QString& path, QString* error) {
    const auto fail = [&](const QString& reason) -> std::optional<QByteArray> {
        *error = QStringLiteral("FileReadError: %1: %2").arg(path, reason);
        return std::nullopt;
    };
    // A resource is compiled into the program: nothing else can be there.
    if (path.startsWith(QLatin1Char(':'))) {
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly)) return fail(resource.errorString());
        return resource.readAll();
    }
    const QByteArray name = QFile::encodeName(path);
    // Only a regular file is opened at all: a FIFO blocks the open or the first read for ever, a
    // device (a link to /dev/zero) never ends, and opening some devices acts on them.
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) return fail(systemError(errno));
    if (!S_ISREG(status.st_mode)) return fail(QStringLiteral("not a regular file"));
    // Non-blocking all the same, should the entry be replaced by a FIFO in between.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(systemError(errno));
    QString reason;
    auto bytes = readOpenFile(fd, &reason);
    ::close(fd);
    if (!bytes) return fail(reason);
    return bytes;
}

QString asidePath(const QString& path, const QString& label, Date now) {
    const QFileInfo info(path);
    const QString stamp = now.toQDateTime().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = info.dir().filePath(info.completeBaseName() + QLatin1Char('-') + label + QLatin1Char('-') + stamp);
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = base + extension;
    for (int n = 2; AtomicFile::entryExists(candidate); ++n) candidate = base + QLatin1Char('-') + QString::number(n) + extension;
    return candidate;
}

}  // namespace lumivex::Files
