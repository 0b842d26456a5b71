/*
 * Reads a whole file, replaces one through an atomic write, or renames one out of the way.
 * Failures come back as return values, so the caller decides what happens next.
 */
#include "activity/ActivityStoreFiles.h"

#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumivex::ActivityStoreFiles {

ReadResult read(const QString& path) {
    ReadResult result;
    result.bytes = Files::readAll(path, &result.error);
    // Checked only after a failed read, so a file that exists but cannot be read leaves this
    // false.
    if (!result.bytes) result.missing = !QFileInfo::exists(path);
    return result;
}

std::optional<QString> write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return AtomicFile::write(path, bytes);
}

bool keepAside(const QString& path, const QString& label, const QString& why, Date now) {
    // With no file there is nothing to preserve, which counts as success.
    if (!QFileInfo::exists(path)) return true;
    const QString aside = Files::asidePath(path, label, now);
    if (QFile::rename(path, aside)) {
        log::line(QStringLiteral("%1 %2; kept it as %3").arg(path, why, aside));
        return true;
    }
    log::error(QStringLiteral("%1 %2 and could not be moved aside; nothing is saved over it").arg(path, why));
    return false;
}

}  // namespace lumivex::ActivityStoreFiles
