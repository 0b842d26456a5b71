#pragma once

#include "foundation/Export.h"

#include <QColor>
#include <QString>

namespace zarvo {

// A plain RGBA colour. Callers store it as its hex text ("#rrggbbaa") and draw it as a QColor.
// Nothing clamps the components.
class ZARVO_FOUNDATION_EXPORT Color {
public:
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    constexpr Color() = default;
    constexpr explicit Color(double red, double green = 0.0, double blue = 0.0, double alpha = 1.0)
        : red(red), green(green), blue(blue), alpha(alpha) {}
    // Black, then the hex text applied as by setHexString (a text it cannot use leaves black).
    explicit Color(const QString& hexString);
    explicit Color(const char* hexString) : Color(QString::fromUtf8(hexString)) {}
    // The components of a platform colour; an invalid colour gives all four 0.
    explicit Color(const QColor& ns);

    // "#" and eight lowercase hex digits: red, green, blue, alpha. Each component is multiplied by
    // 255 and truncated; out-of-range components are not clamped, their bits spill into the
    // neighbouring fields. A NaN component counts as 0, an infinite or huge one saturates.
    QString hexString() const;
    // Accepts 6 digits (alpha kept) or 8 digits, with an optional leading "#" and surrounding
    // whitespace; any other length changes nothing. Digits are read up to the first non-hex
    // character, so "12345g" reads as 0x12345 and "zzzzzz" as 0.
    void setHexString(const QString& text);

    QColor ns() const;
    void setNs(const QColor& ns);

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace zarvo
