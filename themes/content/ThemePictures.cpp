#include "themes/content/ThemePictures.h"

#include <QFile>
#include <QImageReader>
#include <QSize>

namespace lumivex::ThemePictures {
namespace {

// Pictures larger than this are not shown: the engine would decode one for many seconds, with
// the break window showing nothing meanwhile.
constexpr qint64 mostPicturePixels = 50'000'000;
constexpr int mostPictureSide = 16384;

// A format the web engine draws, told by its first bytes.
bool drawnByTheWebEngine(const QByteArray& head) {
    const bool webp = head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
    const bool avif = head.mid(4, 4) == "ftyp" && (head.mid(8, 4) == "avif" || head.mid(8, 4) == "avis");
    return webp || avif;
}

}  // namespace

std::optional<QString> problem(QIODevice* device) {
    if (!device) return QStringLiteral("cannot be decoded");
    const QByteArray head = device->peek(12);
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        // Left to the web engine, which draws these without any reader of ours.
        if (drawnByTheWebEngine(head)) return std::nullopt;
        return QStringLiteral("cannot be decoded");
    }
    const QSize size = reader.size();
    if (!size.isValid()) return QStringLiteral("cannot be decoded");
    if (size.width() > mostPictureSide || size.height() > mostPictureSide ||
        qint64(size.width()) * size.height() > mostPicturePixels)
        return QStringLiteral("is too large to show (%1×%2 pixels)").arg(size.width()).arg(size.height());
    return std::nullopt;
}

std::optional<QString> problem(const QString& file) {
    QFile picture(file);
    if (!picture.open(QIODevice::ReadOnly)) return QStringLiteral("cannot be decoded");
    return problem(&picture);
}

bool isPicture(QIODevice* device) {
    if (!device) return false;
    const QByteArray head = device->peek(12);
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    return reader.canRead() || drawnByTheWebEngine(head);
}

QStringList fileNamePatterns() {
    QStringList patterns;
    for (const QByteArray& suffix : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(suffix));
    for (const char* suffix : {"webp", "avif"})
        if (!patterns.contains(QStringLiteral("*.") + QLatin1String(suffix))) patterns.append(QStringLiteral("*.") + QLatin1String(suffix));
    return patterns;
}

}  // namespace lumivex::ThemePictures
