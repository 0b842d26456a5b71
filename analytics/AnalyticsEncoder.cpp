/*
 * Turns JSON values into the compact bytes of the analytics and parses such bytes back, refusing
 * numbers that JSON cannot express.
 */
#include "analytics/AnalyticsEncoder.h"

#include "core/DecodingError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace lumivex {

namespace {

// Searches nested arrays and objects to any depth. Other kinds of value count as finite.
bool allFinite(const QJsonValue& value) {
    if (value.isDouble()) return std::isfinite(value.toDouble());
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            if (!allFinite(element)) return false;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!allFinite(it.value())) return false;
    }
    return true;
}

}  // namespace

std::optional<QByteArray> AnalyticsEncoder::encode(const QJsonValue& value, QString* error) const {
    // Checked up front because Qt would write such a number as null without reporting an error.
    if (!allFinite(value)) {
        if (error) *error = QStringLiteral("The data couldn’t be written because a number is not finite.");
        return std::nullopt;
    }
    // QJsonObject keeps its keys sorted and Qt's writer leaves "/" alone.
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A bare scalar: wrap it and cut the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For the text a, the wrapped form is ["a"], 5 bytes long, and the 3 bytes from index 1 are
    // "a" with its quotes.
    return wrapped.mid(1, wrapped.size() - 2);
}

// Empty input is not valid JSON either and throws. The caller still has to check whether it got an
// object or an array.
QJsonValue parseAnalyticsJSON(const QByteArray& bytes) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw DecodingError({}, QStringLiteral("The data isn’t valid JSON: ") + parseError.errorString());
    if (document.isArray()) return document.array();
    return document.object();
}

}  // namespace lumivex
