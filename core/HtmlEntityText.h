#pragma once
// Character references of HTML text, decoded by table: no markup engine is involved, so decoding
// never loads anything and never changes the text around the references.

#include <QString>
#include <QStringView>

#include <optional>

namespace lumivex {

// The character a named reference stands for ("amp" -> U+0026), case-sensitive, without "&" and ";".
std::optional<char32_t> htmlEntityCodePoint(QStringView name);

// Replaces "&name;" for the named references of HTML 4 (and "&apos;"), and the numeric forms "&#65;"
// and "&#x41;" (the ";" may be missing, as HTML allows). A code point that is not a character
// becomes U+FFFD; 0x80-0x9F are read as Windows-1252, as browsers do. Everything else, unknown
// names included, is kept as written.
QString decodeHtmlEntities(const QString& text);

}  // namespace lumivex
