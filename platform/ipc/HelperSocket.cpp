/*
 * Finds the folder of the helper's socket, creating it if need be, and builds the socket's path in
 * it. path() asks directory(), which picks the place, and privateFolder() creates and then
 * examines it. A failure at any step passes up as an empty optional with the reason in `error`.
 */
#include "platform/ipc/HelperSocket.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex::HelperSocket {
namespace {

// Lets each check fail in one statement; `error` may be null.
std::optional<QString> refuse(QString* error, const QString& reason) {
    if (error) *error = reason;
    return std::nullopt;
}

std::optional<QString> privateFolder(const QString& folder, QString* error) {
    const QByteArray native = QFile::encodeName(folder);
    // A folder that exists already is no failure: it goes through the same checks as a new one.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return refuse(error, QStringLiteral("cannot create %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info{};
    // lstat does not follow a link, so a link to a folder fails the folder check below.
    if (::lstat(native.constData(), &info) != 0)
        return refuse(error, QStringLiteral("cannot examine %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(info.st_mode)) return refuse(error, QStringLiteral("%1 is not a folder").arg(folder));
    if (info.st_uid != ::getuid())
        return refuse(error, QStringLiteral("%1 belongs to uid %2, not to us").arg(folder).arg(info.st_uid));
    // The mask includes the setuid, setgid and sticky bits, so 01700 is refused too.
    if ((info.st_mode & 07777) != 0700)
        return refuse(error, QStringLiteral("%1 has mode %2, not 0700").arg(folder).arg(info.st_mode & 07777, 4, 8, QLatin1Char('0')));
    return folder;
}

}  // namespace

std::optional<QString> directory(QString* error) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return privateFolder(QDir::cleanPath(runtime) + QStringLiteral("/lumivex"), error);
    return privateFolder(QStringLiteral("/tmp/lumivex-%1").arg(::getuid()), error);
}

std::optional<QString> path(QString* error) {
    const auto folder = directory(error);
    if (!folder) return std::nullopt;
    return *folder + QStringLiteral("/break.sock");
}

}  // namespace lumivex::HelperSocket
