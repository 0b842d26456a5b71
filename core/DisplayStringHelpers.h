#pragma once
// Markup, URL and display helpers over QString: character references and tags, percent escapes,
// completing a typed web address, measuring and truncating text in a font, and points and colours
// written as text. Counts are UTF-16 code units; a null QString stands for a missing text.

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QUrl>

#include <functional>

namespace lumivex {

// ---- Markup -------------------------------------------------------------------------------------

// The receiver with its named and numeric character references decoded (decodeHtmlEntities); the
// receiver itself when it holds no "&". Tags and white space are left as they are.
QString zarvo_stringByReplacingHTMLEntities(const QString& receiver);
// Drops every tag from "<" to ">"; an unclosed "<" drops the rest, and a leading tail of a tag
// (text up to a first ">") is dropped too.
QString zarvo_stringByStrippingHTML(const QString& receiver);

// ---- Percent escapes and URLs -------------------------------------------------------------------

// Every "%XX" escape replaced by its byte, the bytes read as UTF-8. A text whose escapes do not
// form UTF-8 is returned unchanged rather than with invented characters.
QString zarvo_stringByReplacingPercentEscapes(const QString& receiver);
// UTF-8 percent escapes for everything but ASCII letters, digits and - . _ ~ : meant for one
// value of a query, not for a whole URL ("/" and ":" are escaped too).
QString zarvo_stringByAddingPercentEscapes(const QString& receiver);
// Diacritics removed, then percent-escaped.
QString zarvo_stringByMakingURLSafe(const QString& receiver);
// A typed address completed to scheme, host and path: "example" -> "https://example.com/".
QString zarvo_stringByCleaningURL(const QString& receiver);
// As above; `scheme` (such as "http://", null for none) is used when the text has no "://".
QString zarvo_stringByCleaningURLWithDefaultScheme(const QString& receiver, const QString& scheme);
// The cleaned address as a URL; an empty QUrl for an empty text or an address that is not a URL.
QUrl zarvo_urlValue(const QString& receiver);

// ---- Measuring and truncating -------------------------------------------------------------------

// The width of the text on one line in the font; null means the system font. Needs a
// QGuiApplication, as every font does.
double zarvo_widthWithFont(const QString& receiver, const QFont* font);

// The width of a text in whatever font the caller draws with.
using TextWidthMeasure = std::function<double(const QString&)>;

// The text cut to about `width`, with the indicator ("..." when null) where the cut was made:
// behind the kept start, or in front of the kept end with `trimLeft`. A text that fits is returned
// unchanged. The search may end one step wide of the width, so the result can be slightly wider.
QString zarvo_truncatedStringWithIndicator(const QString& receiver, const QString& indicator, const QFont& forFont,
                                           uint withWidth, bool trimLeft = false);
QString zarvo_truncatedStringWithIndicator(const QString& receiver, const QString& indicator,
                                           const TextWidthMeasure& measure, uint withWidth, bool trimLeft = false);

// ---- Points and colours as text -----------------------------------------------------------------

// "%f, %f": "12.000000, 3.500000".
QString zarvo_stringWithPoint(QPointF point);
// The inverse of zarvo_stringWithPoint, in single precision; a missing part reads as 0.
QPointF zarvo_pointValue(const QString& receiver);
// "%g %g %g" of red, green and blue in sRGB, with the alpha as a fourth number unless it is 1.
QString zarvo_stringWithColor(const QColor& color);
// Three or four numbers separated by single spaces (alpha 1 when missing); 50% gray for fewer.
QColor zarvo_color(const QString& receiver);

}  // namespace lumivex
