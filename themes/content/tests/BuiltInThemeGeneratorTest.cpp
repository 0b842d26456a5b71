/*
 * Checks what BuiltInThemeGenerator makes of a theme's info: the configuration object first, then
 * the font family and starting index that go into it, and last the HTML page that carries it in
 * its script. The fixture lends the defaults, which hold the stored position, and a scripted
 * random source, so the starting index is known beforehand. The packages named here are paths
 * only; nothing is written to them.
 */
#include "themes/content/BuiltInThemeGenerator.h"
#include "themes/content/tests/ContentFixture.h"

#include <QJsonArray>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

using GeneratorTest = ThemeContentTest;

TEST_F(GeneratorTest, ConfigurationReadsEachKeyWithItsTypeElseTheDefault) {
    // With both an identifier and a name, the state key must end in the identifier, "photos-1";
    // the other info has only a name, so its key ends in "Sunset".
    const QJsonObject full{
        {"identifier", "photos-1"}, {"name", "Photos"}, {"scale", QJsonObject{{"mode", "percent"}, {"value", 50.5}}},
        {"order", "shuffle"}, {"cycleInterval", 10}, {"imageNames", QJsonArray{"a b.png", "c.jpg"}},
        {"texts", QJsonArray{"one"}}, {"fontName", "DejaVu Serif"}, {"foregroundColor", "#102030"},
        {"imageTransition", "zoom"}, {"textVerticalOffset", 0}};
    // Every value of the wrong type falls back, and so does a "scale" that is no object.
    const QJsonObject wrong{{"scale", "big"}, {"order", 3}, {"cycleInterval", "10"}, {"imageNames", QJsonArray{"a", 2}},
                            {"texts", "one"}, {"fontName", false}, {"foregroundColor", QJsonArray{}},
                            {"imageTransition", 1}, {"textVerticalOffset", "0"}, {"name", "Sunset"}};
    struct Case {
        QJsonObject info;
        QString kind;
        QJsonObject expected;
    };
    // Fully encoded, as the page's addresses are: the space in "a b.png" must come out as %20,
    // while imageNames keeps the name as written.
    const QString documents = QUrl::fromLocalFile(package("P") + "/Documents/").toString(QUrl::FullyEncoded);
    // The list ["a", 2] gives no names at all rather than just "a": one item that is no text drops
    // the whole list. Without images the initial index is -1.
    const Case cases[] = {
        {full, "image",
         {{"kind", "image"}, {"order", "shuffle"}, {"cycleInterval", 10}, {"scaleMode", "percent"}, {"scaleValue", 50.5},
          {"imageNames", QJsonArray{"a b.png", "c.jpg"}},
          {"imageURLs", QJsonArray{documents + "a%20b.png", documents + "c.jpg"}}, {"imageTransition", "zoom"},
          {"initialIndex", 1}, {"stateKey", "ThemeSequence.image.photos-1"}, {"texts", QJsonArray{"one"}},
          {"textVerticalOffset", 0}, {"fontName", "DejaVu Serif"}, {"foregroundColor", "#102030"}}},
        {wrong, "text",
         {{"kind", "text"}, {"order", "ordered"}, {"cycleInterval", 0}, {"scaleMode", "fit"}, {"scaleValue", 60},
          {"imageNames", QJsonArray{}}, {"imageURLs", QJsonArray{}}, {"imageTransition", "crossfade"},
          {"initialIndex", -1}, {"stateKey", "ThemeSequence.text.Sunset"}, {"texts", QJsonArray{}},
          {"textVerticalOffset", -18}, {"fontName", ""}, {"foregroundColor", "#FFFFFF"}}},
    };
    for (const Case& c : cases) {
        random->push(1.0);  // the last of two images
        const QJsonObject configuration = BuiltInThemeGenerator(c.info, c.kind, package("P")).configuration(*defaults, *random);
        EXPECT_EQ(configuration, c.expected) << QJsonDocument(configuration).toJson().toStdString();
        EXPECT_EQ(configuration.size(), 14);
    }
}

// The page is given the family as the web engine finds it: a foundry the font menu adds goes.
TEST_F(GeneratorTest, TheFontIsGivenAsTheFamilyWithoutItsFoundry) {
    // Only a bracketed part at the end counts as a foundry, in capitals or not, and the spaces
    // around the rest go with it. "[urw]" alone stays, since taking it away would leave no name.
    const struct {
        QString menu;
        QString page;
    } cases[] = {{"Z003 [urw]", "Z003"},         {"Nimbus Roman [urw]", "Nimbus Roman"}, {"DejaVu Serif", "DejaVu Serif"},
                 {" Nimbus Sans  [URW] ", "Nimbus Sans"}, {"[urw]", "[urw]"},             {"A [b] C", "A [b] C"}, {"", ""},
                 {"Sans Serif", "sans-serif"}, {"Monospace", "monospace"}, {"Serif", "serif"}};
    for (const auto& c : cases) {
        EXPECT_EQ(BuiltInThemeGenerator::webFontFamily(c.menu), c.page) << c.menu.toStdString();
        const BuiltInThemeGenerator generator({{"texts", QJsonArray{"one"}}, {"fontName", c.menu}}, "text", "/x");
        EXPECT_EQ(generator.configuration(*defaults, *random).value("fontName").toString(), c.page);
    }
}

TEST_F(GeneratorTest, InitialIndexFollowsTheStoredPositionOrTheRandomSource) {
    struct Case {
        qint64 count;
        QString order;
        qint64 stored;
        double draw;
        qint64 expected;
    };
    // An ordered theme takes the stored position modulo the count: 7 of 3 gives 1, and -4 gives
    // -1, since C++'s remainder keeps the sign. No items give -1 whatever is stored. The other
    // orders here follow the draw: with 4 items 1.0 gives 3, and 0 gives 0 although 2 is stored.
    const Case cases[] = {
        {3, "ordered", 7, 0, 1},   {3, "ordered", 0, 0, 0},  {3, "ordered", -4, 0, -1},
        {0, "ordered", 5, 0, -1},  {0, "random", 5, 0, -1},  {4, "random", 2, 1.0, 3},
        {4, "sequence", 2, 0, 0},  {1, "random", 9, 1.0, 0},
    };
    for (const Case& c : cases) {
        // A new source for each case, so a draw that an ordered case leaves unused cannot reach
        // the next one.
        ScriptedRandomSource draws;
        draws.push(c.draw);
        EXPECT_EQ(BuiltInThemeGenerator::initialIndex(c.count, c.order, c.stored, draws), c.expected)
            << c.count << " " << c.order.toStdString() << " " << c.stored;
    }
    // The stored position is read under the theme's own key.
    defaults->setInteger(7, "ThemeSequence.text.Sunset");
    // No order is given, so the default "ordered" applies: 7 stored for three texts gives 7 % 3 =
    // 1.
    const QJsonObject info{{"name", "Sunset"}, {"texts", QJsonArray{"a", "b", "c"}}};
    EXPECT_EQ(BuiltInThemeGenerator(info, "text", package("P")).configuration(*defaults, *random)["initialIndex"], 1);
}

// No sequence of characters in a theme's texts or names can end the page's script, open a comment
// in it or break its literal: the configuration holds none of "<", ">", "&" or the two line
// separators, and reads back as written.
TEST_F(GeneratorTest, NoThemeTextBreaksOutOfThePageScript) {
    // An HTML parser that meets "<!--" and then "<script>" inside a script no longer ends it at
    // the next "</script>", so an opening alone can swallow the rest of the page.
    const QStringList hostile{
        "</script><script>alert(1)</script>", "<!--<script> hello", "Tip: HTML comments start with <!-- and a <script> tag runs code",
        "]]>", "-->", "<\\/script>", "a\u2028b\u2029c", "\"quoted\" and 'single' and \\backslash\\",
        "&amp; &lt; &#x3C;", "line\nbreak\ttab", "\U0001F334 palm"};
    QJsonArray texts;
    for (const QString& text : hostile) texts.append(text);
    const QJsonObject info{{"name", "Quotes <!--"}, {"texts", texts}, {"fontName", "</style><!--"}};
    const auto html = BuiltInThemeGenerator(info, "text", package("Quotes")).html(*defaults, *random);
    ASSERT_TRUE(html);
    // "const config=" is 13 characters long, so the literal starts right after it.
    const qsizetype start = html->indexOf("const config=") + 13;
    // JSON writes a line break inside a text as a backslash and an n, so no theme text can hold
    // this end marker.
    const qsizetype end = html->indexOf(";\n(function", start);
    ASSERT_GT(end, start);
    const QString literal = html->mid(start, end - start);
    for (const QChar c : {QChar('<'), QChar('>'), QChar('&'), QChar(0x2028), QChar(0x2029)})
        EXPECT_FALSE(literal.contains(c)) << QString(c).toStdString() << " in " << literal.toStdString();
    // The page's only script ends where the page's tail ends it.
    EXPECT_EQ(html->count("</script>"), 1);
    EXPECT_EQ(html->count("<!--"), 0);
    // Read back as JSON, every text is as written.
    const QJsonObject back = QJsonDocument::fromJson(literal.toUtf8()).object();
    // Equality with the input shows that the characters searched for above were escaped, not
    // dropped.
    EXPECT_EQ(back["texts"].toArray(), texts);
    EXPECT_EQ(back["fontName"].toString(), "</style><!--");
    EXPECT_EQ(back["stateKey"].toString(), "ThemeSequence.text.Quotes <!--");
    EXPECT_TRUE(html->startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(html->contains("id=\"stage\""));
}

}  // namespace
