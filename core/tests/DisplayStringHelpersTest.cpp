#include "core/DisplayStringHelpers.h"
#include "core/HtmlEntityText.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPointF>
#include <QUrl>

using namespace lumivex;
using lumivex::testkit::none;
using lumivex::testkit::S;

namespace {

// ---- Markup -------------------------------------------------------------------------------------

TEST(DisplayStringHelpers, DecodesCharacterReferencesByTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"no references here", "no references here"},
        {"Fish &amp; Chips", "Fish & Chips"},
        {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
        {"&quot;a&quot; &apos;b&apos;", "\"a\" 'b'"},
        {"&nbsp;|&copy;|&euro;|&hellip;|&rarr;|&Omega;|&omega;", "\u00a0|©|€|…|→|Ω|ω"},
        {"&AElig;&zwnj;&yuml;&Yuml;", "Æ\u200cÿŸ"},  // both ends of the table, case kept apart
        {"&lang;x&rang;", "\u27e8x\u27e9"},
        {"&#65;&#x42;&#X43;&#0068;", "ABCD"},
        {"&#65 and &#x42x", "A and Bx"},  // a numeric reference may lack its ";"
        {"&#x1F600;", "😀"},
        {"&#128;&#x99;", "€™"},  // read as Windows-1252, as browsers do
        {"&#x81;", "\u0081"},   // a gap of that code page stays as it is
        {"&#0;|&#xD800;|&#x110000;|&#99999999999999999999;", "\ufffd|\ufffd|\ufffd|\ufffd"},
        {"&amp;lt;", "&lt;"},  // one pass: a decoded "&" starts no new reference
        {"&unknown; &AMP; &amp &; &#; &#x; & alone", "&unknown; &AMP; &amp &; &#; &#x; & alone"},
        {"a&b&amp;c", "a&b&c"},
        {"<img src=\"http://example.org/a.png\">&amp;", "<img src=\"http://example.org/a.png\">&"},
        {"  two   spaces\nline  &amp;", "  two   spaces\nline  &"},  // text around references is left alone
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(zarvo_stringByReplacingHTMLEntities(S(text)), S(expected)) << text;

    EXPECT_EQ(htmlEntityCodePoint(u"amp"), std::optional<char32_t>(U'&'));
    EXPECT_EQ(htmlEntityCodePoint(u"zwj"), std::optional<char32_t>(0x200D));
    EXPECT_EQ(htmlEntityCodePoint(u"Amp"), std::nullopt);
    EXPECT_EQ(htmlEntityCodePoint(u""), std::nullopt);
    EXPECT_EQ(htmlEntityCodePoint(u"am p"), std::nullopt);
}

TEST(DisplayStringHelpers, StripsTags) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"<b>bold</b> text", "bold text"},
        {"<p>one</p><p>two</p>", "onetwo"},
        {"a <br/> b", "a  b"},
        {"unclosed <tag and the rest", "unclosed "},
        {"ends with <", "ends with "},
        {"tail of a tag\">text <i>more</i>", "text more"},  // began before this text
        {"x<>y", "y"},  // "<>" leaves its ">", which then counts as a tag's tail
        {"<a href=\"x\">link</a>", "link"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(zarvo_stringByStrippingHTML(S(text)), S(expected)) << text;
}

// ---- Percent escapes and URLs -------------------------------------------------------------------

TEST(DisplayStringHelpers, PercentEscapes) {
    const std::pair<const char*, const char*> escaped[] = {
        {"a b&c=d/e?f", "a%20b%26c%3Dd%2Fe%3Ff"},
        {"-._~AZaz09", "-._~AZaz09"},
        {"!*'\"();:@&=+$,/?%#[] ", "%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20"},
        {"<>\\^`{|}", "%3C%3E%5C%5E%60%7B%7C%7D"},
        {"é€", "%C3%A9%E2%82%AC"},
        {"https://example.org/", "https%3A%2F%2Fexample.org%2F"},  // a whole URL is no longer a URL
    };
    for (const auto& [text, expected] : escaped) {
        EXPECT_EQ(zarvo_stringByAddingPercentEscapes(S(text)), S(expected)) << text;
        EXPECT_EQ(zarvo_stringByReplacingPercentEscapes(S(expected)), S(text)) << expected;
    }

    const std::pair<const char*, const char*> replaced[] = {
        {"a%20b", "a b"},
        {"%e2%82%ac", "€"},
        {"100%", "100%"},
        {"%zz %4", "%zz %4"},  // not escapes
        {"%2541", "%41"},       // one pass
        {"é%21", "é!"},
        {"%FF%20", "%FF%20"},   // bytes that are not UTF-8: nothing is replaced
        {"", ""},
    };
    for (const auto& [text, expected] : replaced) EXPECT_EQ(zarvo_stringByReplacingPercentEscapes(S(text)), S(expected)) << text;

    EXPECT_EQ(zarvo_stringByMakingURLSafe(S("Crème brûlée & co")), S("Creme%20brulee%20%26%20co"));
}

TEST(DisplayStringHelpers, CompletesTypedAddresses) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // text, default scheme, result
        {"", nullptr, ""},
        {"example", nullptr, "https://example.com/"},
        {"example.org", nullptr, "https://example.org/"},
        {"example.org/path?q=1", nullptr, "https://example.org/path?q=1"},
        {"http://example.org", nullptr, "http://example.org/"},
        {"http://intranet/page", nullptr, "http://intranet.com/page"},
        {"localhost:8080/x", nullptr, "https://localhost:8080/x"},
        {"http://my-localhost-box", nullptr, "http://my-localhost-box/"},
        {"file:///home/user/a.txt", nullptr, "file:///home/user/a.txt"},
        {"a://b://c", nullptr, "a://b:.com//c"},  // only the first "://" names the scheme
        {"example", "http://", "http://example.com/"},
        {"ftp://files.example.org", "http://", "ftp://files.example.org/"},
        {"example.org", "", "example.org/"},  // an empty default is still a given scheme
    };
    for (const auto& [text, scheme, expected] : cases) {
        const QString cleaned = scheme ? zarvo_stringByCleaningURLWithDefaultScheme(S(text), S(scheme))
                                       : zarvo_stringByCleaningURL(S(text));
        EXPECT_EQ(cleaned, S(expected)) << text;
    }

    EXPECT_TRUE(zarvo_urlValue(S("")).isEmpty());
    EXPECT_EQ(zarvo_urlValue(S("example")), QUrl(S("https://example.com/")));
    EXPECT_EQ(zarvo_urlValue(S("example.org/a?b=c")).query(), S("b=c"));
    for (const char* invalid : {"exa mple", "http://[::1", "http://a b.org/"})
        EXPECT_TRUE(zarvo_urlValue(S(invalid)).isEmpty()) << invalid;
}

// ---- Truncating ---------------------------------------------------------------------------------

TEST(DisplayStringHelpers, TruncatesToAWidth) {
    // Every character is 10 wide, so the search can be followed by hand.
    const TextWidthMeasure tenEach = [](const QString& text) { return 10.0 * double(text.size()); };
    const QString text = S("abcdefghijklmnopqrst");  // 200 wide
    const std::tuple<const char*, uint, bool, const char*> cases[] = {
        // indicator, width, trim left, result
        {nullptr, 200, false, "abcdefghijklmnopqrst"},  // fits: unchanged, no indicator
        {nullptr, 199, false, "abcdefghijklmnop..."},
        {nullptr, 100, false, "abcdefg..."},             // the search hits the width exactly
        {nullptr, 95, false, "abcdef..."},
        {nullptr, 85, false, "abcdef..."},               // one step wide: 90 for 85
        {nullptr, 95, true, "...opqrst"},
        {"…", 95, false, "abcdefgh…"},
        {"", 95, false, "abcdefgh"},
    };
    for (const auto& [indicator, width, trimLeft, expected] : cases) {
        EXPECT_EQ(zarvo_truncatedStringWithIndicator(text, indicator ? S(indicator) : none, tenEach, width, trimLeft),
                  S(expected))
            << width << (trimLeft ? " left" : " right");
    }
    // Short texts are halved once, without a search.
    EXPECT_EQ(zarvo_truncatedStringWithIndicator(S("abc"), none, tenEach, 10), S("a..."));
    EXPECT_EQ(zarvo_truncatedStringWithIndicator(S("abc"), none, tenEach, 10, true), S("...c"));
    EXPECT_EQ(zarvo_truncatedStringWithIndicator(S(""), none, tenEach, 0), S(""));
}

// ---- Points and colours as text -----------------------------------------------------------------

TEST(DisplayStringHelpers, PointsAsText) {
    EXPECT_EQ(zarvo_stringWithPoint(QPointF(12, 3.5)), S("12.000000, 3.500000"));
    EXPECT_EQ(zarvo_stringWithPoint(QPointF(-0.25, 1e6)), S("-0.250000, 1000000.000000"));

    const std::tuple<const char*, double, double> cases[] = {
        {"12.000000, 3.500000", 12, 3.5},
        {"-7, 8", -7, 8},
        {"0.1, 0.2", double(0.1f), double(0.2f)},  // single precision
        {"1.5", 1.5, 0},                           // a missing part reads as 0
        {"", 0, 0},
        {"1,2", 1, 0},                             // the separator is ", "
        {"x, y", 0, 0},
    };
    for (const auto& [text, x, y] : cases) EXPECT_EQ(zarvo_pointValue(S(text)), QPointF(x, y)) << text;

    const QPointF point(-120.5, 48.25);
    EXPECT_EQ(zarvo_pointValue(zarvo_stringWithPoint(point)), point);
}

TEST(DisplayStringHelpers, ColoursAsText) {
    const std::pair<QColor, const char*> written[] = {
        {QColor(255, 0, 0), "1 0 0"},
        {QColor(51, 102, 153), "0.2 0.4 0.6"},
        {QColor(0, 0, 0, 51), "0 0 0 0.2"},
        {QColor(85, 170, 255), "0.333333 0.666667 1"},
        {QColor::fromHsvF(0.0f, 1.0f, 1.0f), "1 0 0"},  // converted to RGB first
        {QColor::fromCmykF(0.0f, 0.0f, 0.0f, 1.0f), "0 0 0"},
    };
    for (const auto& [color, expected] : written) EXPECT_EQ(zarvo_stringWithColor(color), S(expected)) << expected;

    const std::pair<const char*, QColor> read[] = {
        {"1 0 0", QColor(255, 0, 0)},
        {"0.2 0.4 0.6 0.2", QColor(51, 102, 153, 51)},
        {"0 0 1 1 9", QColor(0, 0, 255)},                 // parts after the fourth are ignored
        {"0.5 0.5", QColor::fromRgbF(0.5f, 0.5f, 0.5f)},  // fewer than three parts: gray
        {"", QColor::fromRgbF(0.5f, 0.5f, 0.5f)},
        {"1  0 0", QColor(255, 0, 0, 0)},                 // single spaces only: the empty part is green
    };
    for (const auto& [text, expected] : read) EXPECT_EQ(zarvo_color(S(text)), expected) << text;

    // An opaque colour comes back opaque and equal.
    for (int level = 0; level <= 255; ++level) {
        const QColor color(level, 255 - level, level / 2);
        ASSERT_EQ(zarvo_color(zarvo_stringWithColor(color)), color) << level;
    }
    const QColor translucent(10, 20, 30, 128);
    EXPECT_EQ(zarvo_color(zarvo_stringWithColor(translucent)), translucent);
}

}  // namespace
