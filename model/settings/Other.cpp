#include "model/settings/Other.h"

#include "core/Version2Import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

namespace lumivex {

Settings::Other::Other(const JsonReader& reader) {
    const QString key = QStringLiteral("scriptsBookmark");
    if (const auto text = reader.optionalStringOr(key, std::nullopt)) {
        // Strict like the document's data decoding: padded Base64 alphabet only (a character
        // outside Latin-1 becomes '?', which is refused too).
        const QByteArray ascii = text->toLatin1();
        const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && ascii.size() % 4 == 0)
            setScriptsBookmark(*decoded);
        else
            reader.noteReadAsDefault(key);
    }
}

void Settings::Other::encode(QJsonObject& object) const {
    if (scriptsBookmark_) object.insert(QStringLiteral("scriptsBookmark"), QString::fromLatin1(scriptsBookmark_->toBase64()));
}

QString Settings::Other::description() const {
    return QStringLiteral("Other has scripts bookmark:") + (scriptsBookmark_ ? QStringLiteral("yes") : QStringLiteral("no"));
}

void Settings::Other::importVersion2(const QJsonValue& value) {
    const QJsonValue bookmark = value.toObject().value(QStringLiteral("scriptsBookmark"));
    const QJsonValue text = bookmark.toObject().value(QStringLiteral("string"));
    if (!bookmark.isObject() || !text.isString()) return;
    if (const auto bytes = Version2Import::decodeBase64IgnoringUnknown(text.toString())) setScriptsBookmark(*bytes);
}

std::optional<QUrl> Settings::Other::scriptsURL() const {
    if (!scriptsBookmark_) return std::nullopt;
    const QString path = QFile::decodeName(*scriptsBookmark_);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || !info.isDir()) return std::nullopt;
    return QUrl::fromLocalFile(path);
}

void Settings::Other::setScriptsURL(const std::optional<QUrl>& url) {
    setScriptsBookmark(url ? bookmarkData(*url) : std::nullopt);
}

std::optional<QByteArray> Settings::Other::bookmarkData(const QUrl& url) {
    if (!url.isLocalFile()) return std::nullopt;
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isAbsolute() || !info.isDir()) return std::nullopt;
    return QFile::encodeName(QDir::cleanPath(info.absoluteFilePath()));
}

}  // namespace lumivex
