#include "platform/Files.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumivex::Files {

std::optional<QByteArray> readAll(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("FileReadError: %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("FileReadError: %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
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
