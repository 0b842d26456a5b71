/*
 * Keeps colours as hue, saturation, brightness and alpha, and carries them between JSON, RGB
 * values and QColor. An incoming QColor goes through RGB into fromRGB, while color() builds the
 * outgoing one directly from HSV. Range limits apply in readOr and in color(), so an object built
 * another way can hold values outside 0-1. The bridge's factories hand out shared objects and put
 * fallback() in place of an invalid QColor.
 */
#include "core/ColorComponents.h"

#include "core/Interval.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace lumivex {

// Stores the four numbers without limiting them, unlike readOr.
ColorComponents::ColorComponents(const JsonReader& reader)
    : hue_(reader.number(QStringLiteral("hue"))),
      saturation_(reader.number(QStringLiteral("saturation"))),
      brightness_(reader.number(QStringLiteral("brightness"))),
      alpha_(reader.number(QStringLiteral("alpha"))) {}

// Without an object under the key the fallback is returned whole and unclamped. Otherwise each
// component falls back separately, so an object holding only a hue of 0.3 takes the other three
// from the fallback; a brightness of 1.4 is read as 1.
ColorComponents ColorComponents::readOr(const JsonReader& parent, const QString& key,
                                        const ColorComponents& fallback) {
    const auto reader = parent.objectOr(key);
    if (!reader) return fallback;
    const auto component = [&](const char* name, double value) {
        return std::clamp(reader->numberOr(QLatin1String(name), value), 0.0, 1.0);
    };
    return ColorComponents(component("hue", fallback.hue()), component("saturation", fallback.saturation()),
                           component("brightness", fallback.brightness()), component("alpha", fallback.alpha()));
}

// These key names must stay the same as those in the decoding constructor and readOr, or saved
// colours will not be found again.
void ColorComponents::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("hue"), hue_);
    object.insert(QStringLiteral("saturation"), saturation_);
    object.insert(QStringLiteral("brightness"), brightness_);
    object.insert(QStringLiteral("alpha"), alpha_);
}

// Expects components in 0-1. For red 0.2, green 0.4, blue 0.8 the chroma is 0.6, so brightness is
// 0.8, saturation 0.75 and hue (4 - 0.333) / 6, about 0.611.
ColorComponents ColorComponents::fromRGB(double red, double green, double blue, double alpha) {
    const double maximum = std::max({red, green, blue});
    const double minimum = std::min({red, green, blue});
    const double chroma = maximum - minimum;
    const double brightness = maximum;
    // Black has a maximum of 0 and would divide by zero.
    const double saturation = maximum > 0 ? chroma / maximum : 0.0;
    double hue = 0.0;
    // Greys have no chroma to divide by and keep hue 0.
    if (chroma > 0) {
        // Exact comparison works because maximum is a copy of one of the three.
        if (maximum == red) hue = (green - blue) / chroma;
        else if (maximum == green) hue = 2.0 + (blue - red) / chroma;
        else hue = 4.0 + (red - green) / chroma;
        hue /= 6.0;
        // Reds leaning to blue come out negative: red 1, green 0, blue 0.5 gives -0.083, which
        // wraps to 0.917.
        if (hue < 0) hue += 1.0;
    }
    return ColorComponents(hue, saturation, brightness, alpha);
}

QString ColorComponents::description() const {
    return QStringLiteral("ColorComponents: hue: ") + shortestDecimalText(hue_) + QStringLiteral(", saturation: ") +
           shortestDecimalText(saturation_) + QStringLiteral(", brightness: ") + shortestDecimalText(brightness_) +
           QStringLiteral(", alpha: ") + shortestDecimalText(alpha_);
}

ColorComponentsBridge::ColorComponentsBridge(const ColorComponentsBridge& other, double alpha)
    : components_(other.hue(), other.saturation(), other.brightness(), alpha) {}

namespace {

std::optional<ColorComponents> componentsOf(const QColor& color) {
    if (!color.isValid()) return std::nullopt;
    // Colours held in another model, such as HSV or CMYK, are converted before their RGB parts are
    // read.
    const QColor rgb = color.toRgb();
    if (!rgb.isValid()) return std::nullopt;
    float red = 0, green = 0, blue = 0, alpha = 0;
    rgb.getRgbF(&red, &green, &blue, &alpha);
    return ColorComponents::fromRGB(red, green, blue, alpha);
}

// QColor refuses components outside 0-1; the stored values are not clamped, only this conversion.
float unit(double value) { return std::isfinite(value) ? static_cast<float>(std::clamp(value, 0.0, 1.0)) : 0.0f; }

}  // namespace

std::shared_ptr<ColorComponentsBridge> ColorComponentsBridge::colorWithColor(const QColor& color) {
    return std::make_shared<ColorComponentsBridge>(componentsOf(color).value_or(fallback()));
}

// The given alpha applies only to a valid colour; the fallback keeps its own.
std::shared_ptr<ColorComponentsBridge> ColorComponentsBridge::colorWithColor(const QColor& color, double alpha) {
    auto components = componentsOf(color);
    if (!components) return std::make_shared<ColorComponentsBridge>(fallback());
    components->setAlpha(alpha);
    return std::make_shared<ColorComponentsBridge>(*components);
}

std::shared_ptr<ColorComponentsBridge> ColorComponentsBridge::colorComponentsWith(const ColorComponentsBridge& other,
                                                                                  double alpha) {
    return std::make_shared<ColorComponentsBridge>(other, alpha);
}

// A saturation of 1.2 is passed on as 1 while the object keeps 1.2. NaN and infinities become 0,
// even positive infinity.
QColor ColorComponentsBridge::color() const {
    return QColor::fromHsvF(unit(hue()), unit(saturation()), unit(brightness()), unit(alpha()));
}

}  // namespace lumivex
