/*
 * Checks the helpers that build styled text, change its font sizes, insert into it and attach
 * images or links. Most tests build a small document, apply one helper and read back the plain
 * text together with the format of single characters. The local helpers turn those formats into
 * plain lists and names, so a whole document can be compared in one expectation. Both result kinds
 * are exercised: the immutable fragment and the mutable document.
 */
#include "core/widgets/AttributedString.h"
#include "WidgetPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <type_traits>

using namespace lumivex;

namespace {

QTextCharFormat font(const QString& family, double size) {
    QTextCharFormat format;
    format.setFontFamilies({family});
    format.setFontPointSize(size);
    return format;
}

// "ab" in 12-point Serif, "cd" without a font, "ef" in 20-point Sans.
MutableAttributedString mixed() {
    auto document = zarvo_attributedStringWithString<QTextDocument>("ab", font("Serif", 12));
    // The empty format matters here: "cd" must not take over the 12-point font of the text before
    // it.
    zarvo_appendString(*document, "cd", QTextCharFormat());
    zarvo_appendString(*document, "ef", font("Sans", 20));
    return document;
}

QTextCharFormat formatAt(const QTextDocument& document, int position) {
    // QTextCursor wants a non-const document even for reading; nothing is changed through it.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position + 1);  // the format of the character before the cursor
    return cursor.charFormat();
}

// Size per character, -1 where a character has none of its own.
QList<double> sizes(const QTextDocument& document) {
    QList<double> result;
    for (int i = 0; i < attributedLength(document); ++i) {
        const QTextCharFormat format = formatAt(document, i);
        // A missing size property would read as 0, so its presence is tested first and absence is
        // shown as -1.
        result << (format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : -1.0);
    }
    return result;
}

// Name of the image at the first character, or an empty string when that character is not an
// image.
QString attachmentName(const QTextDocument& document) {
    const QTextCharFormat format = formatAt(document, 0);
    return format.isImageFormat() ? format.toImageFormat().name() : QString();
}

}  // namespace

TEST(AttributedString, MakersGiveTheKindAskedFor) {
    // These are settled at compile time, and decltype does not evaluate its operand, so none of
    // the three calls runs.
    static_assert(std::is_same_v<decltype(zarvo_attributedStringWithString("x")), QTextDocumentFragment>);
    static_assert(
        std::is_same_v<decltype(zarvo_attributedStringWithString<QTextDocument>("x")), MutableAttributedString>);
    static_assert(std::is_same_v<decltype(zarvo_attributedStringWithImageFromURL(QUrl())),
                                 std::optional<QTextDocumentFragment>>);

    EXPECT_TRUE(zarvo_attributedString().isEmpty());
    EXPECT_EQ(attributedLength(*zarvo_attributedString<QTextDocument>()), 0);

    const QTextDocumentFragment plain = zarvo_attributedStringWithString("Break time");
    EXPECT_EQ(plain.toPlainText(), "Break time");
    EXPECT_EQ(zarvo_allRange(plain), (TextRange{0, 10}));

    auto styled = zarvo_attributedStringWithString<QTextDocument>("Two\nlines", font("Serif", 14));
    EXPECT_EQ(styled->toPlainText(), "Two\nlines");
    // The line break counts as one character: 3 + 1 + 5 = 9.
    EXPECT_EQ(zarvo_allRange(*styled), (TextRange{0, 9}));
    // Positions 0 and 2 lie in the first line, 4 and 8 are the ends of the second, so the format
    // has to reach both paragraphs.
    for (int i : {0, 2, 4, 8}) EXPECT_EQ(formatAt(*styled, i).fontPointSize(), 14) << i;
}

TEST(AttributedString, FontSizeChangesOnlyRunsWithAFontInsideTheRange) {
    const auto original = mixed();
    struct Case {
        const char* name;
        // Each change is kept as a function, so it runs inside the loop and its result is reported
        // under the case's name.
        std::function<MutableAttributedString()> change;
        QList<double> sizes;
    };
    // Ranges are a start and a length. {1, 4} covers "bcde": b goes from 12 to 6, c and d have no
    // font to change, e goes from 20 to 10, and f stays at 20. {5, 50} reaches only f, which
    // becomes 21.5.
    const Case cases[] = {
        {"halved inside the range", [&] { return zarvo_attributedStringWithFontSizeIncrease(*original, false, {1, 4}); },
         {12, 6, -1, -1, 10, 20}},
        {"doubled everywhere", [&] { return zarvo_attributedStringWithFontSizeIncrease(*original, true, zarvo_allRange(*original)); },
         {24, 24, -1, -1, 40, 40}},
        {"minus two", [&] { return zarvo_attributedStringWithFontSizeAdjustmentOffset(*original, -2, {0, 6}); },
         {10, 10, -1, -1, 18, 18}},
        {"range past the end is cut", [&] { return zarvo_attributedStringWithFontSizeAdjustmentOffset(*original, 1.5, {5, 50}); },
         {12, 12, -1, -1, 20, 21.5}},
        {"empty range", [&] { return zarvo_attributedStringWithFontSizeAdjustmentOffset(*original, 3, {2, 0}); },
         {12, 12, -1, -1, 20, 20}},
        {"from an immutable string",
         [&] { return zarvo_attributedStringWithFontSizeAdjustmentOffset(QTextDocumentFragment(original.get()), 1, {0, 2}); },
         {13, 13, -1, -1, 20, 20}},
    };
    for (const Case& c : cases) {
        const auto changed = c.change();
        EXPECT_EQ(sizes(*changed), c.sizes) << c.name;
        EXPECT_EQ(changed->toPlainText(), "abcdef") << c.name;
        // The families at both ends are checked too, because a size change must not replace the
        // rest of the font.
        EXPECT_EQ(formatAt(*changed, 0).fontFamilies().toStringList(), QStringList{"Serif"}) << c.name;
        EXPECT_EQ(formatAt(*changed, 5).fontFamilies().toStringList(), QStringList{"Sans"}) << c.name;
    }
    EXPECT_EQ(sizes(*original), (QList<double>{12, 12, -1, -1, 20, 20}));  // the receiver is a copy source only
}

// Having a family is enough to count as having a font. With no size of its own, the character
// starts from the document's default of 10, which doubles to 20.
TEST(AttributedString, AFamilyWithoutASizeStartsFromTheDefaultSize) {
    QTextCharFormat familyOnly;
    familyOnly.setFontFamilies({"Mono"});
    auto document = zarvo_attributedStringWithString<QTextDocument>("x", familyOnly);
    QFont base = document->defaultFont();
    base.setPointSizeF(10);
    document->setDefaultFont(base);
    EXPECT_EQ(sizes(*zarvo_attributedStringWithFontSizeIncrease(*document, true, {0, 1})), QList<double>{20});
}

TEST(AttributedString, AppendAndInsertKeepTheirOwnAttributes) {
    auto document = zarvo_attributedStringWithString<QTextDocument>("ace");
    // Positions refer to the text as it stands at each call: "ace" becomes "abce", "abcde",
    // "abcde!", "<abcde!" and finally "<abcde!f".
    zarvo_insertString(*document, "b", font("Serif", 30), 1);
    zarvo_insertString(*document, "d", QTextCharFormat(), 3);
    zarvo_insertString(*document, "!", QTextCharFormat(), 99);  // past the end: at the end
    zarvo_insertString(*document, "<", QTextCharFormat(), -4);  // before the start: at the start
    zarvo_appendString(*document, "f", font("Sans", 8));
    EXPECT_EQ(document->toPlainText(), "<abcde!f");
    // Only b and f were given a size. The characters next to them stay at -1, so a sized neighbour
    // does not spread its font.
    EXPECT_EQ(sizes(*document), (QList<double>{-1, -1, 30, -1, -1, -1, -1, 8}));
}

TEST(AttributedString, ImageAttachments) {
    QTemporaryDir dir;
    const QString path = dir.filePath("badge.png");
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // The rest of the test needs a real image on disk, so a failed save ends it here.
    ASSERT_TRUE(image.save(path));
    const QUrl url = QUrl::fromLocalFile(path);

    // An empty address, a missing file, a web address and an unknown resource each give no result;
    // the mutable kind reports that as a null pointer instead of an empty optional.
    EXPECT_FALSE(zarvo_attributedStringWithImageFromURL(QUrl()).has_value());
    EXPECT_FALSE(zarvo_attributedStringWithImageFromURL(QUrl::fromLocalFile(dir.filePath("missing.png"))).has_value());
    EXPECT_EQ(zarvo_attributedStringWithImageFromURL<QTextDocument>(QUrl::fromLocalFile(dir.filePath("missing.png"))),
              nullptr);
    EXPECT_FALSE(zarvo_attributedStringWithImageFromURL(QUrl("https://example.invalid/x.png")).has_value());
    EXPECT_FALSE(zarvo_attributedStringWithBundleResource("no-such-resource", "png").has_value());

    const auto fragment = zarvo_attributedStringWithImageFromURL(url);
    ASSERT_TRUE(fragment.has_value());
    EXPECT_EQ(zarvo_allRange(*fragment), (TextRange{0, 1}));

    const auto document = zarvo_attributedStringWithImageFromURL<QTextDocument>(url);
    ASSERT_NE(document, nullptr);
    // An image takes up one character, the object replacement character, and toRawText leaves it
    // in place for this comparison.
    EXPECT_EQ(document->toRawText(), QString(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(attachmentName(*document), url.toString());
    // The document finds the file by that name when it draws it.
    const QImage loaded = document->resource(QTextDocument::ImageResource, url).value<QImage>();
    EXPECT_EQ(loaded.size(), QSize(4, 4));
}

TEST(AttributedString, SymbolicLinkAttachment) {
    QTemporaryDir dir;
    const QString target = dir.filePath("notes.txt");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();

    // Only a local file can be linked to, so an empty address and a web address are both refused.
    EXPECT_FALSE(zarvo_attributedStringWithSymbolicLinkToURL(QUrl()).has_value());
    EXPECT_FALSE(zarvo_attributedStringWithSymbolicLinkToURL(QUrl("https://example.invalid/notes.txt")).has_value());

    const auto document = zarvo_attributedStringWithSymbolicLinkToURL<QTextDocument>(QUrl::fromLocalFile(target));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(attributedLength(*document), 1);
    // The image's name is the address of the link itself, not of the target, so the link can be
    // found from the document.
    const QString link = QUrl(attachmentName(*document)).toLocalFile();
    const QFileInfo info(link);
    EXPECT_EQ(info.fileName(), "notes.txt");
    EXPECT_TRUE(info.isSymLink());
    EXPECT_EQ(info.symLinkTarget(), target);
    // 32 hexadecimal digits and 4 hyphens make 36. The link keeps the target's file name, so the
    // separate directory is what keeps links to equally named files apart.
    EXPECT_EQ(info.dir().dirName().size(), 36);  // a UUID
    EXPECT_TRUE(info.dir().absolutePath().startsWith(QDir::tempPath()));
    // The link's directory lies outside the test's own temporary directory, which would not remove
    // it.
    QDir(info.dir()).removeRecursively();
}
