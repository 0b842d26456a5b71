#include "foundation/Color.h"

#include "FoundationTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using zarvo::Color;

namespace {

constexpr double b(int byte) { return byte / 255.0; }

}  // namespace

TEST(Color, HexTextSetter) {
    const Color start(0.1, 0.2, 0.3, 0.4);
    struct Case {
        const char* text;
        Color expected;
    } cases[] = {
        {"#336699", Color(0.2, 0.4, 0.6, 0.4)},            // six digits keep alpha
        {"  336699CC\n", Color(0.2, 0.4, 0.6, 0.8)},       // trimmed, no "#", upper case
        {"#ff800080", Color(1.0, b(0x80), 0.0, b(0x80))},
        {"\t#00FF00\r\n", Color(0.0, 1.0, 0.0, 0.4)},
        {"#1234", start},                                   // wrong lengths change nothing
        {"123456789", start},
        {"", start},
        {"#", start},
        {"   ", start},
        {"##336699", start},                                // only one "#" goes: seven left
        {"zzzzzz", Color(0.0, 0.0, 0.0, 0.4)},              // nothing scanned reads as 0
        {"12345g", Color(b(0x01), b(0x23), b(0x45), 0.4)},  // scan stops at "g": 0x12345
        {"0x336699", Color(0.0, b(0x33), b(0x66), b(0x99))},  // eight characters, "0x" accepted
        {"0xzzzz", Color(0.0, 0.0, 0.0, 0.4)},
        {"33 669", Color(0.0, 0.0, b(0x33), 0.4)},          // inner space ends the scan
        {"12345e\u0301", Color(b(0x12), b(0x34), b(0x5e), 0.4)},  // e + accent is one character
    };
    for (const Case& c : cases) {
        Color color = start;
        color.setHexString(QString::fromUtf8(c.text));
        EXPECT_EQ(color, c.expected) << "text: " << c.text;
    }
}

TEST(Color, HexTextInitialiserStartsFromOpaqueBlack) {
    EXPECT_EQ(Color("#336699"), Color(0.2, 0.4, 0.6, 1.0));
    EXPECT_EQ(Color(QStringLiteral("  336699CC\n")), Color(0.2, 0.4, 0.6, 0.8));
    EXPECT_EQ(Color("#12"), Color(0.0, 0.0, 0.0, 1.0));
    EXPECT_EQ(Color("zzzzzz"), Color(0.0, 0.0, 0.0, 1.0));
}

TEST(Color, HexTextGetter) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Color color;
        const char* expected;
    } cases[] = {
        {Color(), "#000000ff"},
        {Color(1.0), "#ff0000ff"},
        {Color(0.2, 0.4, 0.6, 0.8), "#336699cc"},
        {Color(1.0, b(0x80), 0.0, b(0x80)), "#ff800080"},
        {Color(0.5, 0.5, 0.5, 0.5), "#7f7f7f7f"},      // 127.5 truncates to 127
        {Color(0.0, 2.0, 0.0, 1.0), "#01fe00ff"},      // 510 spills into red
        {Color(-0.5, 0.0, 0.0, 1.0), "#810000ff"},     // -127 as two's complement bits
        {Color(0.0, 0.0, 0.0, 1.5), "#0000017e"},      // 382 spills into blue
        {Color(nan, 0.0, 0.0, 1.0), "#000000ff"},
        {Color(inf, 0.0, 0.0, 1.0), "#ff0000ff"},      // saturates; only the low bits show
    };
    for (const Case& c : cases) EXPECT_EQ(c.color.hexString(), QString::fromLatin1(c.expected));
}

TEST(Color, EveryByteSurvivesHexAndPlatformColour) {
    for (int v = 0; v < 256; ++v) {
        const QString hex = QStringLiteral("#%1%2%3%4")
                                .arg(v, 2, 16, QLatin1Char('0'))
                                .arg(255 - v, 2, 16, QLatin1Char('0'))
                                .arg((v * 7) % 256, 2, 16, QLatin1Char('0'))
                                .arg((v * 13) % 256, 2, 16, QLatin1Char('0'));
        const Color color(hex);
        ASSERT_EQ(color.hexString(), hex);
        const QColor ns = color.ns();
        ASSERT_EQ(ns.rgba(), qRgba(v, 255 - v, (v * 7) % 256, (v * 13) % 256)) << hex.toStdString();
        ASSERT_EQ(Color(ns), color) << hex.toStdString();
        ASSERT_EQ(Color(ns).hexString(), hex);
    }
}

TEST(Color, PlatformColourConversion) {
    // Components beyond 0-1 stay (extended RGB), as the hex form allows them.
    const QColor extended = Color(1.5, -0.25, 0.5, 1.0).ns();
    ASSERT_TRUE(extended.isValid());
    EXPECT_EQ(extended.spec(), QColor::ExtendedRgb);
    EXPECT_NEAR(extended.redF(), 1.5, 1e-3);
    EXPECT_NEAR(extended.greenF(), -0.25, 1e-3);
    const Color back(extended);
    EXPECT_NEAR(back.red, 1.5, 1e-3);
    EXPECT_NEAR(back.green, -0.25, 1e-3);
    EXPECT_NEAR(back.blue, 0.5, 1e-3);
    EXPECT_EQ(back.alpha, 1.0);

    // QColor has no opacity beyond 0-1; it is clamped rather than giving an invalid colour.
    const QColor opaque = Color(0.2, 0.4, 0.6, 1.5).ns();
    ASSERT_TRUE(opaque.isValid());
    EXPECT_EQ(opaque.alpha(), 255);

    // Other colour models are read as RGB.
    EXPECT_EQ(Color(QColor::fromHsv(120, 255, 255)), Color(0.0, 1.0, 0.0, 1.0));
    // An invalid colour reports nothing: every component stays 0.
    EXPECT_EQ(Color(QColor()), Color(0.0, 0.0, 0.0, 0.0));

    Color color(0.1, 0.2, 0.3, 0.4);
    color.setNs(QColor(255, 0, 0, 51));
    EXPECT_EQ(color, Color(1.0, 0.0, 0.0, 0.2));
    color.setNs(QColor());
    EXPECT_EQ(color, Color(0.0, 0.0, 0.0, 0.0));
}

TEST(Color, EqualityComparesAllFourComponents) {
    const Color base(0.2, 0.4, 0.6, 0.8);
    EXPECT_EQ(base, Color(0.2, 0.4, 0.6, 0.8));
    EXPECT_NE(base, Color(0.2, 0.4, 0.6, 1.0));
    EXPECT_NE(base, Color(0.3, 0.4, 0.6, 0.8));
    EXPECT_NE(base, Color(0.2, 0.5, 0.6, 0.8));
    EXPECT_NE(base, Color(0.2, 0.4, 0.7, 0.8));
}
