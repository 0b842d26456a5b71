#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <optional>

namespace zarvo {

// A text identifier tagged by T, so identifiers of different kinds cannot be mixed up.
// Nothing of T is stored. Its JSON form is the bare string.
template <typename T>
class GenericIdentifier {
public:
    explicit GenericIdentifier(QString rawValue) : rawValue_(std::move(rawValue)) {}

    // An identifier only when the value is present and holds text (a number 5 gives none).
    static std::optional<GenericIdentifier> fromValue(const QVariant& value) {
        if (value.metaType().id() != QMetaType::QString) return std::nullopt;
        return GenericIdentifier(value.toString());
    }

    const QString& rawValue() const { return rawValue_; }
    QString description() const { return rawValue_; }

    QJsonValue encode() const { return QJsonValue(rawValue_); }
    // Only a JSON string decodes; an object such as {"rawValue": "abc"} does not.
    static std::optional<GenericIdentifier> decode(const QJsonValue& json) {
        if (!json.isString()) return std::nullopt;
        return GenericIdentifier(json.toString());
    }

    friend bool operator==(const GenericIdentifier&, const GenericIdentifier&) = default;
    friend size_t qHash(const GenericIdentifier& id, size_t seed = 0) noexcept {
        return qHash(id.rawValue_, seed);
    }

private:
    QString rawValue_;
};

}  // namespace zarvo

template <typename T>
struct std::hash<zarvo::GenericIdentifier<T>> {
    std::size_t operator()(const zarvo::GenericIdentifier<T>& id) const noexcept { return qHash(id); }
};
