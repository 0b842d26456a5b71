/*
 * Checks a colour held as hue, saturation, brightness and alpha: its text, its JSON form, its
 * computation from RGB, and its exchange with QColor. Components are doubles, with hue as a
 * fraction of the full circle. Values that stay in this form must keep their exact digits, while
 * those that pass through QColor are compared with a tolerance.
 */
#include "core/ColorComponents.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace lumivex;

namespace {
using lumivex::testkit::parse;

// QColor keeps 16 bits per component.
void expectComponents(const ColorComponentsBridge& bridge, double h, double s, double b, double a) {
    // One step of a 16-bit component is about 0.000015, so this tolerance leaves room for a few
    // steps of rounding.
    EXPECT_NEAR(bridge.hue(), h, 1e-4);
    EXPECT_NEAR(bridge.saturation(), s, 1e-4);
    EXPECT_NEAR(bridge.brightness(), b, 1e-4);
    EXPECT_NEAR(bridge.alpha(), a, 1e-4);
}
}  // namespace

TEST(ColorComponents, Description) {
    EXPECT_EQ(ColorComponentsBridge::fallback().description(),
              QStringLiteral("ColorComponents: hue: 0.0, saturation: 0.5, brightness: 1.0, alpha: 1.0"));
    // The whole number 1 is written as 1.0, while fractions keep the digits they have.
    EXPECT_EQ(ColorComponents(0.1, 0.25, 1, 0.3333).description(),
              QStringLiteral("ColorComponents: hue: 0.1, saturation: 0.25, brightness: 1.0, alpha: 0.3333"));
}

TEST(ColorComponents, JsonRoundTripAndRequiredKeys) {
    const ColorComponents color(0.1, 0.2, 0.3, 0.4);
    QJsonObject object;
    color.encode(object);
    EXPECT_EQ(object, parse(R"({"hue": 0.1, "saturation": 0.2, "brightness": 0.3, "alpha": 0.4})"));
    EXPECT_EQ(ColorComponents{JsonReader(object)}, color);

    // Hue and then alpha are left out, then hue is given as text and as a boolean. Neither a
    // default nor a conversion may step in.
    for (const char* json : {R"({"saturation": 0.2, "brightness": 0.3, "alpha": 0.4})",
                             R"({"hue": 0.1, "saturation": 0.2, "brightness": 0.3})",
                             R"({"hue": "0.1", "saturation": 0.2, "brightness": 0.3, "alpha": 0.4})",
                             R"({"hue": true, "saturation": 0.2, "brightness": 0.3, "alpha": 0.4})"}) {
        EXPECT_THROW(ColorComponents{JsonReader(parse(json))}, DecodingError) << json;
    }
}

TEST(ColorComponents, FromRGB) {
    // For 1, 0.5, 0 the largest part is red and the spread is 1, so hue is (0.5 - 0) / 6 = 1/12.
    // Grey and black have no spread and must give hue 0, and black also saturation 0, where a
    // plain formula would divide by zero.
    const struct {
        double r, g, b;
        double h, s, v;
    } cases[] = {
        {1, 0, 0, 0, 1, 1},
        {0, 1, 0, 1.0 / 3, 1, 1},
        {0, 0, 1, 2.0 / 3, 1, 1},
        {1, 0, 1, 5.0 / 6, 1, 1},
        {1, 0.5, 0, 1.0 / 12, 1, 1},
        {0.5, 0.5, 0.5, 0, 0, 0.5},
        {0, 0, 0, 0, 0, 0},
        {0.2, 0.4, 0.4, 0.5, 0.5, 0.4},
    };
    for (const auto& c : cases) {
        const ColorComponents color = ColorComponents::fromRGB(c.r, c.g, c.b, 0.7);
        // No QColor takes part in this path, so the tolerance only has to cover rounding of
        // doubles. Alpha is passed on and must be exactly equal.
        EXPECT_NEAR(color.hue(), c.h, 1e-12) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(color.saturation(), c.s, 1e-12);
        EXPECT_NEAR(color.brightness(), c.v, 1e-12);
        EXPECT_EQ(color.alpha(), 0.7);
    }
}

TEST(ColorComponentsBridge, FromPlatformColours) {
    EXPECT_EQ(ColorComponentsBridge::colorWithColor(QColor(Qt::red))->components(), ColorComponents(0, 1, 1, 1));
    // The second argument replaces the alpha of the colour, which is 1 for plain red.
    expectComponents(*ColorComponentsBridge::colorWithColor(QColor(Qt::red), 0.25), 0, 1, 1, 0.25);
    expectComponents(*ColorComponentsBridge::colorWithColor(QColor::fromHsvF(0.5f, 0.5f, 0.5f, 0.5f)), 0.5, 0.5, 0.5,
                     0.5);
    // Colours with no RGB form give the whole fallback, its alpha included.
    expectComponents(*ColorComponentsBridge::colorWithColor(QColor()), 0, 0.5, 1, 1);
    expectComponents(*ColorComponentsBridge::colorWithColor(QColor(), 0.25), 0, 0.5, 1, 1);
}

TEST(ColorComponentsBridge, AlphaVariantKeepsComponentsExactly) {
    // These values have more digits than a 16-bit component can hold. Exact equality below
    // therefore shows that the variant copies the stored doubles and does not go through QColor.
    const ColorComponentsBridge base(0.123456789012345, 0.987654321098765, 0.5555555555555555, 1.0);
    const auto variant = ColorComponentsBridge::colorComponentsWith(base, 0.3);
    EXPECT_EQ(variant->hue(), base.hue());
    EXPECT_EQ(variant->saturation(), base.saturation());
    EXPECT_EQ(variant->brightness(), base.brightness());
    EXPECT_EQ(variant->alpha(), 0.3);
    EXPECT_EQ(ColorComponentsBridge(base, 0.6).hue(), base.hue());
}

TEST(ColorComponentsBridge, ToPlatformColour) {
    // Hue 2/3 at full saturation and brightness is pure blue, which gives whole RGB parts that can
    // be compared exactly.
    const QColor color = ColorComponentsBridge(2.0 / 3, 1, 1, 0.5).color();
    ASSERT_TRUE(color.isValid());
    EXPECT_EQ(color.toRgb().blue(), 255);
    EXPECT_EQ(color.toRgb().red(), 0);
    EXPECT_NEAR(color.alphaF(), 0.5, 1e-4);
    // Components outside 0-1 are kept as stored but still give a usable colour.
    const ColorComponentsBridge wild(1.5, -0.2, 2, 1);
    EXPECT_EQ(wild.hue(), 1.5);
    EXPECT_TRUE(wild.color().isValid());
}
