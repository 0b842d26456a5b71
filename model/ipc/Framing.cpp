/*
 * Turns JSON objects into length-prefixed frames and cuts a received byte stream back into
 * objects. Bytes of an incomplete frame stay in the buffer between append calls. After the first
 * error the buffer is emptied and later bytes are dropped, yet the objects decoded before the bad
 * frame are still returned.
 */
#include "model/ipc/Framing.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QtEndian>

namespace lumivex::ipc {

// An empty object has the 2-byte body {}, so its frame is 00 00 00 02 7B 7D.
QByteArray encodeFrame(const QJsonObject& object) {
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(static_cast<quint32>(body.size()), frame.data());
    frame.append(body);
    return frame;
}

std::vector<QJsonObject> FrameReader::append(const QByteArray& bytes) {
    std::vector<QJsonObject> objects;
    if (failed()) return objects;
    buffer_.append(bytes);
    // Frames are walked by offset and cut from the buffer once, at the end. With 9 bytes held and
    // a first length of 2, offset becomes 6 and the 3 bytes left wait for more.
    qsizetype offset = 0;
    while (buffer_.size() - offset >= 4) {
        const quint32 length = qFromBigEndian<quint32>(buffer_.constData() + offset);
        // Refused before the body arrives, so a bad peer cannot make us hold gigabytes.
        if (length > maximumFrameSize) {
            error_ = QStringLiteral("a frame of %1 bytes is over the limit of %2 bytes").arg(length).arg(maximumFrameSize);
            buffer_.clear();
            return objects;
        }
        if (buffer_.size() - offset - 4 < static_cast<qsizetype>(length)) break;
        QJsonParseError parseError;
        const QJsonDocument document =
            QJsonDocument::fromJson(buffer_.mid(offset + 4, static_cast<qsizetype>(length)), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            error_ = parseError.error != QJsonParseError::NoError
                         ? QStringLiteral("a frame is not valid JSON: %1").arg(parseError.errorString())
                         : QStringLiteral("a frame is not a JSON object");
            buffer_.clear();
            return objects;
        }
        objects.push_back(document.object());
        offset += 4 + static_cast<qsizetype>(length);
    }
    buffer_.remove(0, offset);
    return objects;
}

}  // namespace lumivex::ipc
