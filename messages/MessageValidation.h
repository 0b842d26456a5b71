#pragma once

// The content rules a decoded catalog must pass before it is used. Validation stops at the first
// rule broken; the error's description is what is logged and kept as the engine's last error.

#include "messages/MessageCatalog.h"

#include <QString>

#include <optional>
#include <variant>

namespace lumivex {

struct MessageValidationError {
    enum class Kind { unsupportedSchema, duplicateIdentifier, invalidPublication };
    Kind kind = Kind::invalidPublication;
    qint64 schemaVersion = 0;
    // The repeated identifier, or the publication's ("catalog" for the catalog's own defaults).
    QString identifier;
    QString reason;

    static MessageValidationError unsupportedSchema(qint64 version) { return {Kind::unsupportedSchema, version, {}, {}}; }
    static MessageValidationError duplicateIdentifier(QString id) { return {Kind::duplicateIdentifier, 0, std::move(id), {}}; }
    static MessageValidationError invalidPublication(QString id, QString reason) {
        return {Kind::invalidPublication, 0, std::move(id), std::move(reason)};
    }

    QString description() const;
    bool operator==(const MessageValidationError&) const = default;
};

// The catalog unchanged, or the first rule it breaks.
std::variant<MessageCatalog, MessageValidationError> validated(const MessageCatalog& catalog);
std::optional<MessageValidationError> validatePublication(const MessagePublication& publication);
// Fails with "<label> must use HTTPS" unless the URL is there, its scheme is https in any case
// and it has a host.
std::optional<MessageValidationError> requireHTTPS(const std::optional<QUrl>& url, const QString& label,
                                                   const MessagePublication& publication);

// User-perceived characters (grapheme clusters), so an emoji counts as one.
qsizetype graphemeCount(const QString& text);

}  // namespace lumivex
