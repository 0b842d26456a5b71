#include "messages/pane/ZarvoMark.h"

#include "messages/MessageCatalog.h"

#include <QApplication>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Kind = MarkBlock::Kind;
using Style = MarkRun::Style;

TEST(ZarvoMarkBlocks, OneBlockPerLineByItsStart) {
    struct Case {
        QString source;
        QList<MarkBlock> blocks;
    };
    const QList<Case> cases = {
        {"", {{Kind::blankLine, "", 0}}},
        {"a\n", {{Kind::paragraph, "a", 0}, {Kind::blankLine, "", 1}}},
        {"* Title\n-  item\n \t\nplain", {{Kind::heading, "Title", 0}, {Kind::listItem, " item", 1}, {Kind::blankLine, "", 2},
                                          {Kind::paragraph, "plain", 3}}},
        // Not headings: no space after the asterisk, a space before it, a number sign.
        {"*bold\n * x\n# x", {{Kind::paragraph, "*bold", 0}, {Kind::paragraph, " * x", 1}, {Kind::paragraph, "# x", 2}}},
        {"* \n*   spaced", {{Kind::heading, "", 0}, {Kind::heading, "  spaced", 1}}},
        // A carriage return alone is text, not blank.
        {"\r", {{Kind::paragraph, "\r", 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseMarkBlocks(c.source), c.blocks) << c.source.toStdString();
}

TEST(ZarvoMarkInline, MarkersCodesAndLinks) {
    const QString heart = QString::fromUtf8(" \u2764\uFE0F");
    struct Case {
        QString text;
        QList<MarkRun> runs;
    };
    const QList<Case> cases = {
        {"plain", {{Style::plain, "plain", {}}}},
        {"a `code` [bold] _it_ z",
         {{Style::plain, "a ", {}}, {Style::code, "code", {}}, {Style::plain, " ", {}}, {Style::strong, "bold", {}},
          {Style::plain, " ", {}}, {Style::emphasis, "it", {}}, {Style::plain, " z", {}}}},
        // Short codes, also inside code; the heart needs its space, the triangle both.
        {"I |heart| it", {{Style::plain, "I" + heart + " it", {}}}},
        {"|heart|x|heart|", {{Style::plain, "|heart|x|heart|", {}}}},
        {"`a > b`", {{Style::code, QString::fromUtf8("a \u25B8 b"), {}}}},
        {"|smile||wink|", {{Style::plain, QString::fromUcs4(U"\U0001F642") + "|wink|", {}}}},
        // Underscores inside a word; doubled ones enclose nothing.
        {"snake_case_name", {{Style::plain, "snake", {}}, {Style::emphasis, "case", {}}, {Style::plain, "name", {}}}},
        {"__word__", {{Style::plain, "word", {}}}},
        // No nesting: the bracket stays inside the italic text.
        {"_a [b] c_", {{Style::emphasis, "a [b] c", {}}}},
        // An unmatched opener ends the mark-up of the line.
        {"x [open _it_", {{Style::plain, "x [open _it_", {}}}},
        {"x {open -> https://a.example", {{Style::plain, "x {open -> https://a.example", {}}}},
        // Links either way round; anything else loses its braces.
        {"see {Site -> https://a.example/p}!",
         {{Style::plain, "see ", {}}, {Style::link, "Site", QUrl("https://a.example/p")}, {Style::plain, "!", {}}}},
        {"{https://a.example -> Site}", {{Style::link, "Site", QUrl("https://a.example")}}},
        {"{Site -> http://a.example}", {{Style::plain, "Site -> http://a.example", {}}}},
        {"{no arrow}", {{Style::plain, "no arrow", {}}}},
        {"{a -> https://b.example -> c}", {{Style::plain, "a -> https://b.example -> c", {}}}},
        {"{Site -> HTTPS://a.example}", {{Style::link, "Site", QUrl("HTTPS://a.example")}}},
    };
    for (const Case& c : cases) EXPECT_EQ(renderMarkInline(c.text), c.runs) << c.text.toStdString();
}

TEST(ZarvoMarkDocument, TextThatLooksLikeHtmlStaysText) {
    QTextDocument document;
    buildMarkDocument(document, "* <b>Head</b>\n<img src=x.png> and [bold]\n- {Go -> https://a.example}\n", QApplication::font(),
                      QApplication::palette());
    ASSERT_EQ(document.blockCount(), 4);
    EXPECT_EQ(document.findBlockByNumber(0).text(), "<b>Head</b>");
    EXPECT_EQ(document.findBlockByNumber(1).text(), "<img src=x.png> and bold");
    EXPECT_EQ(document.findBlockByNumber(2).text(), QString::fromUtf8("\u2022\u2002Go"));
    EXPECT_EQ(document.findBlockByNumber(3).text(), " ");
    // Headings are bold, strong runs bold, the link an anchor to its address.
    EXPECT_TRUE(document.findBlockByNumber(0).begin().fragment().charFormat().font().bold());
    bool sawBold = false, sawLink = false;
    for (auto it = document.findBlockByNumber(1).begin(); !it.atEnd(); ++it)
        if (it.fragment().text() == "bold") sawBold = it.fragment().charFormat().fontWeight() == QFont::Bold;
    for (auto it = document.findBlockByNumber(2).begin(); !it.atEnd(); ++it)
        if (it.fragment().text() == "Go")
            sawLink = it.fragment().charFormat().isAnchor() && it.fragment().charFormat().anchorHref() == "https://a.example";
    EXPECT_TRUE(sawBold);
    EXPECT_TRUE(sawLink);
    EXPECT_TRUE(document.toPlainText().contains("<img src=x.png>"));
}

// The shipped messages are what every new user reads first: mark-up of another language (which this
// renderer would show as typed) must not reach the screen.
TEST(ZarvoMarkDocument, ShippedMessagesShowNoForeignMarkUp) {
    QFile file(QStringLiteral(LUMIVEX_RESOURCES "/MessagesCatalog.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const MessageCatalog shipped = MessageCatalog::decode(file.readAll());
    ASSERT_FALSE(shipped.messages.isEmpty());
    int rendered = 0;
    for (const MessagePublication& message : shipped.messages) {
        if (!message.content || !message.content->zarvoMark) continue;
        QTextDocument document;
        buildMarkDocument(document, *message.content->zarvoMark, QApplication::font(), QApplication::palette());
        const QString shown = document.toPlainText();
        ++rendered;
        for (const char* foreign : {"# ", "**", "__", "](", "[", "]", "`"})
            EXPECT_FALSE(shown.contains(QLatin1String(foreign))) << message.id.toStdString() << " shows " << foreign;
        for (const QString& line : shown.split(QLatin1Char('\n')))
            EXPECT_FALSE(line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("* ")))
                << message.id.toStdString() << ": " << line.toStdString();
    }
    EXPECT_GE(rendered, 1);
}

}  // namespace
}  // namespace lumivex
