/*
 * Builds a folder path one level at a time, so that each missing level gets the private mode;
 * levels that exist keep theirs.
 */
#include "analytics/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace lumivex {

std::optional<QString> makePrivateFolder(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        if (QFileInfo(current).isDir()) continue;
        // EEXIST is let through because another process may have just created the folder; the
        // check after the loop catches a plain file of that name.
        if (::mkdir(QFile::encodeName(current).constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("%1: %2").arg(current, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!QFileInfo(clean).isDir()) return QStringLiteral("%1: not a folder").arg(clean);
    return std::nullopt;
}

}  // namespace lumivex
