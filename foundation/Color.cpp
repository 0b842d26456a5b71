#include "foundation/Color.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zarvo {

namespace {

// One component times 255, truncated toward zero, as the two's-complement bits that get shifted.
std::uint64_t componentBits(double value) {
    if (std::isnan(value)) return 0;
    const double scaled = value * 255.0;
    constexpr double limit = 9223372036854775808.0;  // 2^63
    std::int64_t whole;
    if (scaled >= limit) whole = std::numeric_limits<std::int64_t>::max();
    else if (scaled < -limit) whole = std::numeric_limits<std::int64_t>::min();
    else whole = static_cast<std::int64_t>(scaled);
    return static_cast<std::uint64_t>(whole);
}

// User-perceived characters, so "e" plus a combining accent counts once.
qsizetype characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Leading hex digits after an optional "0x"; nothing readable is 0, overflow saturates.
std::uint64_t scanHex(const QString& text) {
    qsizetype i = 0;
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) i = 2;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) break;
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) {
            value = std::numeric_limits<std::uint64_t>::max();
            continue;
        }
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

double byteAt(std::uint64_t value, int shift) {
    return static_cast<double>((value >> shift) & 0xff) / 255.0;
}

}  // namespace

Color::Color(const QString& hexString) {
    setHexString(hexString);
}

Color::Color(const QColor& ns) {
    setNs(ns);
}

QString Color::hexString() const {
    const std::uint64_t bits = (componentBits(red) << 24) | (componentBits(green) << 16) |
                               (componentBits(blue) << 8) | componentBits(alpha);
    return QLatin1Char('#') + QStringLiteral("%1").arg(bits & 0xffffffffu, 8, 16, QLatin1Char('0'));
}

void Color::setHexString(const QString& text) {
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#'))) digits.remove(0, 1);
    const qsizetype count = characterCount(digits);
    if (count != 6 && count != 8) return;
    const std::uint64_t value = scanHex(digits);
    if (count == 6) {
        red = byteAt(value, 16);
        green = byteAt(value, 8);
        blue = byteAt(value, 0);
    } else {
        red = byteAt(value, 24);
        green = byteAt(value, 16);
        blue = byteAt(value, 8);
        alpha = byteAt(value, 0);
    }
}

QColor Color::ns() const {
    // QColor rejects an alpha outside 0-1 (an invalid colour); the colour components may go
    // beyond that range (extended RGB), as the hex form allows.
    const double opacity = std::clamp(alpha, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
                            static_cast<float>(blue), static_cast<float>(opacity));
}

void Color::setNs(const QColor& ns) {
    red = green = blue = alpha = 0.0;
    if (!ns.isValid()) return;
    if (ns.spec() == QColor::ExtendedRgb) {
        float r = 0, g = 0, b = 0, a = 0;
        ns.getRgbF(&r, &g, &b, &a);
        red = r, green = g, blue = b, alpha = a;
        return;
    }
    // The 16-bit channels divided in double precision, so 8-bit values come back exactly as n/255.
    const QRgba64 c = ns.rgba64();
    red = c.red() / 65535.0;
    green = c.green() / 65535.0;
    blue = c.blue() / 65535.0;
    alpha = c.alpha() / 65535.0;
}

}  // namespace zarvo
