#include "activity/ActivityStoreFiles.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumivex::ActivityStoreFiles {

ReadResult read(const QString& path) {
    ReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.missing = !QFileInfo::exists(path);
        result.error = QStringLiteral("FileReadError: %1: %2").arg(path, file.errorString());
        return result;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("FileReadError: %1: %2").arg(path, file.errorString());
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

std::optional<QString> write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return AtomicFile::write(path, bytes);
}

QString asidePath(const QString& path, const QString& label, Date now) {
    const QFileInfo info(path);
    const QString stamp = now.toQDateTime().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = info.dir().filePath(info.completeBaseName() + QLatin1Char('-') + label + QLatin1Char('-') + stamp);
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = base + extension;
    for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = base + QLatin1Char('-') + QString::number(n) + extension;
    return candidate;
}

bool keepAside(const QString& path, const QString& label, const QString& why, Date now) {
    if (!QFileInfo::exists(path)) return true;
    const QString aside = asidePath(path, label, now);
    if (QFile::rename(path, aside)) {
        log::line(QStringLiteral("%1 %2; kept it as %3").arg(path, why, aside));
        return true;
    }
    log::error(QStringLiteral("%1 %2 and could not be moved aside; nothing is saved over it").arg(path, why));
    return false;
}

}  // namespace lumivex::ActivityStoreFiles
