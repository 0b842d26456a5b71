#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace lumivex::ipc {

// A frame is a 4-byte big-endian length, then that many bytes of one UTF-8 JSON object.
inline constexpr qint64 maximumFrameSize = 16 * 1024 * 1024;

// The frame of one message object.
QByteArray encodeFrame(const QJsonObject& object);

// Cuts a byte stream into message objects. A length over the limit or a frame that is no JSON object
// is fatal: the reader stops for good and says why (the connection must be closed).
class FrameReader {
public:
    // Adds received bytes and returns the objects of every frame now complete, in order.
    std::vector<QJsonObject> append(const QByteArray& bytes);

    bool failed() const { return !error_.isEmpty(); }
    const QString& error() const { return error_; }
    // Bytes held for an incomplete frame.
    qsizetype buffered() const { return buffer_.size(); }

private:
    QByteArray buffer_;
    QString error_;
};

}  // namespace lumivex::ipc
