#pragma once

#include <QString>

#include <stdexcept>

namespace lumivex {

// The one error type thrown while decoding documents; the message names the key path.
class DecodingError : public std::runtime_error {
public:
    DecodingError(const QString& keyPath, const QString& reason)
        : std::runtime_error((keyPath.isEmpty() ? reason : keyPath + QStringLiteral(": ") + reason).toStdString()),
          keyPath_(keyPath), reason_(reason) {}

    const QString& keyPath() const { return keyPath_; }
    const QString& reason() const { return reason_; }
    QString message() const { return QString::fromStdString(what()); }

private:
    QString keyPath_;
    QString reason_;
};

}  // namespace lumivex
