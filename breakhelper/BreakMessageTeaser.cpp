/*
 * Turns the JSON bytes of a message into the texts, colour and image address of a card, all or
 * nothing. Decoding reads each key against one shared success flag and tests it at the end. The
 * colour stays raw text until a caller asks for it, so a malformed one costs the icon its tint and
 * not the whole card.
 */
#include "breakhelper/BreakMessageTeaser.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>

namespace lumivex {

std::optional<BreakMessageTeaser> BreakMessageTeaser::decode(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    bool ok = true;
    // A missing key gives an undefined value, which is no string, so absence and a wrong type fail
    // alike.
    const auto required = [&](const char* key) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isString()) ok = false;
        return value.toString();
    };
    const auto optional = [&](const char* key) -> std::optional<QString> {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isNull() || value.isUndefined()) return std::nullopt;
        if (!value.isString()) ok = false;
        return value.toString();
    };
    BreakMessageTeaser teaser;
    teaser.id = required("id");
    teaser.category = required("category");
    teaser.symbolName = required("symbolName");
    teaser.title = required("title");
    teaser.subtitle = required("subtitle");
    teaser.iconColor = optional("iconColor");
    if (const auto url = optional("imageURL")) {
        const QUrl parsed(*url, QUrl::StrictMode);
        if (!parsed.isValid()) ok = false;
        teaser.imageURL = parsed;
    }
    if (!ok) return std::nullopt;
    return teaser;
}

std::optional<QColor> BreakMessageTeaser::parsedIconColor() const {
    if (!iconColor) return std::nullopt;
    return parseColor(*iconColor);
}

std::optional<QColor> BreakMessageTeaser::parseColor(const QString& text) {
    if (text.size() != 7 || text.front() != QLatin1Char('#')) return std::nullopt;
    const QStringView digits = QStringView(text).mid(1);
    // toUInt alone would also take a sign or a 0x prefix. Characters outside ASCII become 'x',
    // which fails the test and keeps isxdigit within its valid range.
    for (const QChar c : digits)
        if (!std::isxdigit(c.unicode() < 128 ? static_cast<unsigned char>(c.unicode()) : 'x')) return std::nullopt;
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    // "#FF8000" splits into 255, 128 and 0, giving 1.0, about 0.502 and 0.0.
    return QColor::fromRgbF(static_cast<float>(((value >> 16) & 0xff) / 255.0),
                            static_cast<float>(((value >> 8) & 0xff) / 255.0),
                            static_cast<float>((value & 0xff) / 255.0), 1.0f);
}

}  // namespace lumivex
