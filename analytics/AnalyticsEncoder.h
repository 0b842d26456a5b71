#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace lumivex {

// The one writer of everything the analytics send or keep: compact JSON, keys sorted, "/" written as
// it is, dates as "…Z" text without a fraction. A number that is not finite has no JSON form and
// fails the encoding. (Not the document writer, which pretty-prints and escapes "/".)
class AnalyticsEncoder {
public:
    // nullopt, with the reason in `error`, when the value holds a number that is not finite.
    std::optional<QByteArray> encode(const QJsonValue& value, QString* error = nullptr) const;
};

inline AnalyticsEncoder makeAnalyticsEncoder() { return {}; }

// Parses bytes the analytics wrote; throws DecodingError when they are not JSON.
QJsonValue parseAnalyticsJSON(const QByteArray& bytes);

}  // namespace lumivex
