#pragma once

#include "core/JsonReader.h"

#include <QColor>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace lumivex {

// A colour as hue, saturation, brightness and alpha, each nominally 0.0-1.0 (nothing clamps them).
class ColorComponents {
public:
    ColorComponents(double hue, double saturation, double brightness, double alpha)
        : hue_(hue), saturation_(saturation), brightness_(brightness), alpha_(alpha) {}
    // All four numbers are required.
    explicit ColorComponents(const JsonReader& reader);
    // The colour under `key`, read leniently: each component that cannot be read is the fallback's
    // (noted), and each is kept within 0-1, the range every colour control and QColor take.
    static ColorComponents readOr(const JsonReader& parent, const QString& key, const ColorComponents& fallback);
    void encode(QJsonObject& object) const;

    // Hue, saturation and brightness of an RGB colour, computed in double precision (grey has hue 0).
    static ColorComponents fromRGB(double red, double green, double blue, double alpha);

    double hue() const { return hue_; }
    double saturation() const { return saturation_; }
    double brightness() const { return brightness_; }
    double alpha() const { return alpha_; }
    void setHue(double value) { hue_ = value; }
    void setSaturation(double value) { saturation_ = value; }
    void setBrightness(double value) { brightness_ = value; }
    void setAlpha(double value) { alpha_ = value; }

    // "ColorComponents: hue: 0.0, saturation: 0.5, brightness: 1.0, alpha: 1.0"
    QString description() const;

    bool operator==(const ColorComponents&) const = default;

private:
    double hue_ = 0;
    double saturation_ = 0;
    double brightness_ = 0;
    double alpha_ = 0;
};

// The selector-based face of ColorComponents: an immutable copy, with conversions to and from QColor.
class ColorComponentsBridge {
public:
    ColorComponentsBridge(double hue, double saturation, double brightness, double alpha)
        : components_(hue, saturation, brightness, alpha) {}
    explicit ColorComponentsBridge(const ColorComponents& components) : components_(components) {}
    // Hue, saturation and brightness of `other`, unchanged, with the given alpha.
    ColorComponentsBridge(const ColorComponentsBridge& other, double alpha);
    ColorComponentsBridge(const ColorComponentsBridge&) = default;
    ColorComponentsBridge& operator=(const ColorComponentsBridge&) = default;

    // The colour's components in RGB; a colour with no RGB form gives the fallback 0.0, 0.5, 1.0, 1.0.
    static std::shared_ptr<ColorComponentsBridge> colorWithColor(const QColor& color);
    // As colorWithColor with the alpha replaced; the fallback keeps its own alpha of 1.0.
    static std::shared_ptr<ColorComponentsBridge> colorWithColor(const QColor& color, double alpha);
    static std::shared_ptr<ColorComponentsBridge> colorComponentsWith(const ColorComponentsBridge& other,
                                                                      double alpha);

    const ColorComponents& components() const { return components_; }
    double hue() const { return components_.hue(); }
    double saturation() const { return components_.saturation(); }
    double brightness() const { return components_.brightness(); }
    double alpha() const { return components_.alpha(); }

    // The colour from these components as HSV.
    QColor color() const;

    static ColorComponents fallback() { return ColorComponents(0.0, 0.5, 1.0, 1.0); }

private:
    ColorComponents components_;
};

}  // namespace lumivex
