/*
 * Converts text for display and back: it strips markup, handles percent escapes, completes typed
 * URLs, shortens text to a width, and writes points and colours as text. The functions keep no
 * state between calls and build on each other, so zarvo_urlValue cleans before it parses, and the
 * font version of truncation only supplies a measure to the general one. Input that cannot be read
 * gives a fallback such as the unchanged text, an empty URL or grey, not an error.
 */
#include "core/DisplayStringHelpers.h"

#include "core/HtmlEntityText.h"
#include "core/NumberText.h"
#include "core/StringHelpers.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringDecoder>

#include <cmath>

namespace lumivex {

// ---- Markup -------------------------------------------------------------------------------------

QString zarvo_stringByReplacingHTMLEntities(const QString& receiver) {
    // Decoded by table rather than by rendering the text as a document: a document could fetch
    // images or style sheets named in it, and would rewrite the text's white space and tags.
    return decodeHtmlEntities(receiver);
}

// Copies the text between tags and skips from each "<" to the next ">", so "a <b>c</b>" becomes "a
// c". There is no HTML parsing: a "<" that is never closed drops the rest, and "1 < 2" becomes "1
// ".
QString zarvo_stringByStrippingHTML(const QString& receiver) {
    QString result;
    const qsizetype size = receiver.size();
    qsizetype i = 0;
    while (i < size) {
        const qsizetype open = receiver.indexOf(u'<', i);
        const qsizetype textEnd = open < 0 ? size : open;
        const QStringView kept = QStringView(receiver).mid(i, textEnd - i);
        i = textEnd;
        if (i < size) {
            ++i;  // the "<"
            // A tag needs some text before its ">"; "<>" keeps its ">" as text.
            if (i < size && receiver[i] != u'>') {
                const qsizetype close = receiver.indexOf(u'>', i);
                i = close < 0 ? size : close + 1;
            }
        }
        result += kept;
    }
    // What is left of a tag that began before this text.
    const qsizetype close = result.indexOf(u'>');
    // Cuts through the first ">" left in the result, so "b>text" gives "text". A plain ">" in the
    // text has the same effect.
    if (close >= 0) result.remove(0, close + 1);
    return result;
}

// ---- Percent escapes and URLs -------------------------------------------------------------------

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Works on UTF-8 bytes because one character may be spread over several escapes: "%C3%A9" is two
// bytes but one letter. A "%" without two hex digits after it is copied as it stands, so "50%"
// survives.
QString zarvo_stringByReplacingPercentEscapes(const QString& receiver) {
    if (!receiver.contains(u'%')) return receiver;
    const QByteArray utf8 = receiver.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        int high = -1, low = -1;
        if (utf8[i] == '%' && i + 2 < utf8.size() && (high = hexValue(utf8[i + 1])) >= 0
            && (low = hexValue(utf8[i + 2])) >= 0) {
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += utf8[i];
        }
    }
    // Stateless makes a sequence cut off at the end count as an error. The decoding itself runs
    // when the result is assigned to the QString, so hasError must be asked after that. Bytes that
    // are not UTF-8, as from "%FF", return the original text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? receiver : text;
}

// Escapes all but ASCII letters, digits and "-._~", including "/" and "%". It therefore suits a
// single URL part, not a whole URL, and applying it twice escapes the escapes.
QString zarvo_stringByAddingPercentEscapes(const QString& receiver) {
    return QString::fromLatin1(receiver.toUtf8().toPercentEncoding());
}

QString zarvo_stringByMakingURLSafe(const QString& receiver) {
    return zarvo_stringByAddingPercentEscapes(zarvo_stringByRemovingDiacriticalMarks(receiver));
}

QString zarvo_stringByCleaningURL(const QString& receiver) {
    return zarvo_stringByCleaningURLWithDefaultScheme(receiver, QString());
}

// Splits into scheme, host and path, then fills the gaps: "intranet/a" has host "intranet" and
// path "/a", and the host becomes "intranet.com". A scheme found in the text wins over the
// parameter. The parameter must bring its own "://", since the parts are simply joined.
QString zarvo_stringByCleaningURLWithDefaultScheme(const QString& receiver, const QString& scheme) {
    if (receiver.isEmpty()) return receiver;
    static const QString separator = QStringLiteral("://");
    QString usedScheme = scheme;
    QString rest = receiver;
    if (const qsizetype at = receiver.indexOf(separator); at >= 0) {
        usedScheme = receiver.left(at + separator.size());
        rest = receiver.mid(at + separator.size());
    }
    QString host = rest;
    QString path = QStringLiteral("/");
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
        host = rest.left(slash);
        path = rest.mid(slash);
    }
    if (!host.contains(u'.') && usedScheme != QLatin1String("file://") && !host.contains(QLatin1String("localhost")))
        host += QLatin1String(".com");
    // Only a null scheme selects the default; an empty, non-null one leaves the result without a
    // scheme.
    if (usedScheme.isNull()) usedScheme = QStringLiteral("https://");
    return usedScheme + host + path;
}

QUrl zarvo_urlValue(const QString& receiver) {
    if (receiver.isEmpty()) return {};
    // Strict parsing refuses malformed input where QUrl's tolerant mode would try to repair it.
    const QUrl url(zarvo_stringByCleaningURL(receiver), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

// ---- Measuring and truncating -------------------------------------------------------------------

double zarvo_widthWithFont(const QString& receiver, const QFont* font) {
    // Fonts and their metrics need a running QGuiApplication.
    const QFont used = font ? *font : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    return QFontMetricsF(used).horizontalAdvance(receiver);
}

QString zarvo_truncatedStringWithIndicator(const QString& receiver, const QString& indicator, const QFont& forFont,
                                           uint withWidth, bool trimLeft) {
    return zarvo_truncatedStringWithIndicator(
        receiver, indicator, [&forFont](const QString& text) { return zarvo_widthWithFont(text, &forFont); },
        withWidth, trimLeft);
}

QString zarvo_truncatedStringWithIndicator(const QString& receiver, const QString& indicator,
                                           const TextWidthMeasure& measure, uint withWidth, bool trimLeft) {
    const QString usedIndicator = indicator.isNull() ? QStringLiteral("...") : indicator;
    const double indicatorWidth = measure(usedIndicator);
    const double width = withWidth;
    // Text that fits is returned without the indicator.
    if (measure(receiver) <= width) return receiver;

    // Binary search on the number of characters kept.
    const qint64 length = receiver.size();
    // Starts at half the text and moves by half the step each round. With 8 characters of width
    // 10, an indicator of 30 and a width of 60, 4 characters measure 70, so n drops to 2; that
    // measures 50, so n rises to 3 and the search ends.
    qint64 n = length / 2;
    qint64 step = n;
    const auto keep = [&](qint64 count) { return trimLeft ? zarvo_right(receiver, count) : zarvo_left(receiver, count); };
    QString kept = keep(n);
    // Shorter texts skip the search and keep half, so three characters keep one.
    if (length >= 4) {
        for (;;) {
            const double total = std::trunc(measure(kept) + std::trunc(indicatorWidth));
            const qint64 half = step / 2;
            if (total < width) n += half;
            else if (total > width) n -= half;
            kept = keep(n);
            if (step <= 3 || total == width) break;
            step = half;
        }
    }
    return trimLeft ? usedIndicator + kept : kept + usedIndicator;
}

// ---- Points and colours as text -----------------------------------------------------------------

QString zarvo_stringWithPoint(QPointF point) {
    return formatFixed(point.x(), 6) + QLatin1String(", ") + formatFixed(point.y(), 6);
}

QPointF zarvo_pointValue(const QString& receiver) {
    // The separator must stay the one zarvo_stringWithPoint writes. A missing second part reads as
    // 0, and both values pass through single precision.
    const QStringList parts = receiver.split(QStringLiteral(", "));
    const float x = leadingFloatValue(parts.value(0));
    const float y = parts.size() > 1 ? leadingFloatValue(parts[1]) : 0.0f;
    return QPointF(x, y);
}

QString zarvo_stringWithColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    float red = 0, green = 0, blue = 0, alpha = 0;
    rgb.getRgbF(&red, &green, &blue, &alpha);
    QString text = formatGeneral(red) + u' ' + formatGeneral(green) + u' ' + formatGeneral(blue);
    // Alpha is written only when it is not 1; zarvo_color fills in 1 for a missing fourth part.
    if (alpha != 1.0f) text += u' ' + formatGeneral(alpha);
    return text;
}

QColor zarvo_color(const QString& receiver) {
    // Empty parts are kept, so the numbers must be divided by exactly one space; a doubled space
    // shifts the later ones.
    const QStringList parts = receiver.split(u' ');
    if (parts.size() < 3) return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
    const float alpha = parts.size() > 3 ? leadingFloatValue(parts[3]) : 1.0f;
    return QColor::fromRgbF(leadingFloatValue(parts[0]), leadingFloatValue(parts[1]), leadingFloatValue(parts[2]),
                            alpha);
}

}  // namespace lumivex
