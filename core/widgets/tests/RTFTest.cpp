/*
 * Checks reading and writing of RTF, of RTFD with its images and attachments, and the text view
 * functions built on both. Documents are built with QTextCursor or given as literal RTF, passed
 * through the helpers, and compared by raw text, character formats and image names. Tables hold
 * most of the cases, and each failure message carries the name of its row. The small functions at
 * the top do the reading of formats, alignments, images and files that the tests share.
 */
#include "core/widgets/AttributedString.h"
#include "core/widgets/RTF.h"
#include "core/widgets/TextViewHelpers.h"
#include "WidgetPrinters.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <functional>
#include <optional>

using namespace lumivex;

namespace {

// U+FFFC, the character a QTextDocument holds in its raw text where an image or other inline
// object stands.
const QString kObject(QChar::ObjectReplacementCharacter);

// Starts from an empty format, so only the properties set by the lambda are present. The round
// trip test relies on this when it asks whether a property is absent.
QTextCharFormat style(const std::function<void(QTextCharFormat&)>& set) {
    QTextCharFormat format;
    set(format);
    return format;
}

// The format of the first character of `text` in the document.
QTextCharFormat formatOf(const QTextDocument& document, const QString& text) {
    // find() gives the first match and ignores case, so a search text has to occur first in the
    // run that is meant.
    const QTextCursor found = document.find(text);
    // Text that is missing gives an empty format, so a check for a set property fails with its own
    // message.
    if (found.isNull()) return QTextCharFormat();
    // QTextCursor takes only a non-const document. The cast is for that alone, since the cursor
    // just reads here.
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // start of the match to read its first character.
    cursor.setPosition(found.selectionStart() + 1);
    return cursor.charFormat();
}

// One entry for each paragraph. The mask drops the vertical bits, so an entry compares equal to a
// plain horizontal flag.
QList<Qt::Alignment> alignments(const QTextDocument& document) {
    QList<Qt::Alignment> result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        result << (block.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
    return result;
}

// Goes through paragraphs and their fragments in text order, so the first entry is the image that
// comes first in the text.
QList<QTextImageFormat> images(const QTextDocument& document) {
    QList<QTextImageFormat> result;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) result << it.fragment().charFormat().toImageFormat();
    return result;
}

// A file that can't be opened reads as empty; the sample test checks for that before it parses
// anything.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the function it stands in, which is why this one returns void. A
// failure ends only this function and not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass as
// smaller than 0x80.
bool isSevenBit(const QByteArray& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Paragraphs: a centred bold title; styled runs and a link; Unicode on the right; RTF's own
// special characters, justified.
MutableAttributedString styledDocument() {
    auto document = zarvo_attributedString<QTextDocument>();
    QTextCursor cursor(document.get());
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    // A new document already has one empty paragraph, so the first format is set on it; the later
    // paragraphs bring theirs through insertBlock().
    cursor.setBlockFormat(centred);
    cursor.insertText("Title", style([](auto& f) {
        f.setFontWeight(QFont::Bold);
        f.setFontPointSize(18);
        f.setFontFamilies({"DejaVu Serif"});
    }));
    // The explicit default format ends the centring. insertBlock() without an argument would copy
    // the format of the title's paragraph.
    cursor.insertBlock(QTextBlockFormat());
    // Passing an empty format keeps the title's bold 18 point style from carrying over into this
    // run.
    cursor.insertText("plain ", QTextCharFormat());
    cursor.insertText("italic", style([](auto& f) { f.setFontItalic(true); }));
    cursor.insertText(" under", style([](auto& f) { f.setFontUnderline(true); }));
    cursor.insertText(" wavy", style([](auto& f) { f.setUnderlineStyle(QTextCharFormat::WaveUnderline); }));
    cursor.insertText(" struck", style([](auto& f) { f.setFontStrikeOut(true); }));
    cursor.insertText(" red on yellow", style([](auto& f) {
        f.setForeground(QColor(200, 10, 20));
        f.setBackground(QColor(255, 240, 0));
    }));
    cursor.insertText(" link", style([](auto& f) {
        f.setAnchor(true);
        // The escaped space and the "&" have to come back exactly as they are, neither decoded nor
        // escaped a second time.
        f.setAnchorHref("https://example.org/a%20b?x=1&y=2");
    }));
    cursor.insertText(" x", QTextCharFormat());
    cursor.insertText("2", style([](auto& f) { f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right);
    // The emoji takes two UTF-16 units, so it has to be written as a surrogate pair. The no-break
    // space and the line separator would turn into a plain space and a newline in toPlainText(),
    // which is why the round trip compares raw text.
    cursor.insertText(QString::fromUtf8("Ünïcødé € 😀 日本 a") + QChar(QChar::Nbsp) + "b\tc" +
                      QChar(QChar::LineSeparator) + QString::fromUtf8("Ωmega"),
                      QTextCharFormat());
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    cursor.insertBlock(justified);
    // Braces and backslashes are RTF syntax. Written without escapes, "\par" would start a new
    // paragraph and the braces would open and close a group.
    cursor.insertText("{braces} \\par back\\slash", style([](auto& f) { f.setFontFamilies({"DejaVu Sans Mono"}); }));
    return document;
}

}  // namespace

TEST(RTF, StyledTextRoundTrips) {
    const auto original = styledDocument();
    const QByteArray rtf = zarvo_RTFValue(*original);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(isSevenBit(rtf)) << "other readers get Unicode through \\u escapes";

    const auto back = zarvo_attributedStringWithRTF<QTextDocument>(rtf);
    ASSERT_NE(back, nullptr);
    // Raw text keeps paragraph separators, line separators and no-break spaces distinct, so a
    // mix-up between them shows.
    EXPECT_EQ(back->toRawText(), original->toRawText());
    EXPECT_EQ(alignments(*back), (QList<Qt::Alignment>{Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignRight, Qt::AlignJustify}));

    // Each row looks at the first character of its text. The "plain" row asks for what must be
    // absent: size, colour, link, italics and underline, so that neither the title before it nor
    // the runs after it leak into it.
    const struct {
        const char* text;
        std::function<bool(const QTextCharFormat&)> holds;
    } checks[] = {
        {"Title", [](auto& f) { return f.fontWeight() == QFont::Bold && f.fontPointSize() == 18 &&
                                       f.fontFamilies().toStringList() == QStringList{"DejaVu Serif"}; }},
        {"plain", [](auto& f) { return f.fontWeight() == QFont::Normal && !f.fontItalic() && !f.fontUnderline() &&
                                       !f.hasProperty(QTextFormat::FontPointSize) && !f.isAnchor() &&
                                       !f.hasProperty(QTextFormat::ForegroundBrush); }},
        {"italic", [](auto& f) { return f.fontItalic() && f.fontWeight() == QFont::Normal; }},
        {"under", [](auto& f) { return f.underlineStyle() == QTextCharFormat::SingleUnderline; }},
        {"wavy", [](auto& f) { return f.underlineStyle() == QTextCharFormat::WaveUnderline; }},
        {"struck", [](auto& f) { return f.fontStrikeOut() && !f.fontUnderline(); }},
        {"red on yellow", [](auto& f) { return f.foreground().color() == QColor(200, 10, 20) &&
                                               f.background().color() == QColor(255, 240, 0); }},
        {"link", [](auto& f) { return f.isAnchor() && f.anchorHref() == "https://example.org/a%20b?x=1&y=2"; }},
        {"2", [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
        {"{braces}", [](auto& f) { return f.fontFamilies().toStringList() == QStringList{"DejaVu Sans Mono"}; }},
    };
    for (const auto& check : checks) EXPECT_TRUE(check.holds(formatOf(*back, check.text))) << check.text;

    // The text forms and the immutable kind read the same.
    EXPECT_EQ(zarvo_rtfData(*original), rtf);
    // The RTF is pure ASCII, so going through Latin-1 changes no byte, and the string form can be
    // compared with the byte form directly.
    EXPECT_EQ(zarvo_rtfString(QTextDocumentFragment(original.get())), QString::fromLatin1(rtf));
    // Without a template argument the reader gives an optional value, so failure shows as no
    // value; with QTextDocument it gives a pointer that is null on failure.
    const auto viaString = zarvo_attributedStringWithRTFString(zarvo_rtfString(*original));
    ASSERT_TRUE(viaString.has_value());
    EXPECT_EQ(viaString->toRawText(), original->toRawText());
    // Written again, the text read back gives the same bytes.
    EXPECT_EQ(zarvo_RTFValue(*back), rtf);
}

TEST(RTF, RTFDEmbedsImagesAndRTFLeavesThemOut) {
    QTemporaryDir dir;
    // The sides differ, so a swapped width and height would show, and the single colour lets any
    // pixel stand for the whole picture.
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(QColor(10, 120, 230));
    const struct {
        const char* file;
        const char* format;
        const char* blip;
        bool sameBytes;  // PNG and JPEG travel as they are; other formats as PNG
    } cases[] = {
        {"a.png", "PNG", "\\pngblip", true},
        {"b.jpg", "JPEG", "\\jpegblip", true},
        {"c.bmp", "BMP", "\\pngblip", false},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.file);
        ASSERT_TRUE(picture.save(path, c.format)) << c.file;
        auto document = zarvo_attributedStringWithString<QTextDocument>("before ");
        QTextCursor end(document.get());
        // A new cursor stands at position 0, so without this move the image would land in front of
        // "before ".
        end.movePosition(QTextCursor::End);
        end.insertFragment(*zarvo_attributedStringWithImageFromURL(QUrl::fromLocalFile(path)));
        end.insertText(" after");

        const QByteArray rtfd = zarvo_RTFDValue(*document);
        // The control word in front of the picture data names its format, so it shows whether the
        // image kept its format or was converted to PNG.
        EXPECT_TRUE(rtfd.contains(c.blip)) << c.file;
        const auto back = zarvo_attributedStringWithRTFD<QTextDocument>(rtfd);
        ASSERT_NE(back, nullptr) << c.file;
        EXPECT_EQ(back->toRawText(), "before " + kObject + " after") << c.file;
        const auto found = images(*back);
        ASSERT_EQ(found.size(), 1) << c.file;
        // An embedded image has no file to point to. Its name is a data URL that holds the media
        // type and the bytes in Base64.
        const QString name = found.first().name();
        EXPECT_TRUE(name.startsWith(c.sameBytes && QByteArray(c.format) == "JPEG" ? "data:image/jpeg;base64,"
                                                                                 : "data:image/png;base64,"))
            << c.file;
        if (c.sameBytes) {
            // Everything after the first comma of the data URL is the Base64 text. The BMP is left
            // out because it is encoded anew as PNG, so its bytes can't match the file.
            EXPECT_EQ(QByteArray::fromBase64(name.section(',', 1).toLatin1()), readFile(path)) << c.file;
        }
        // The document must also yield the picture under that name, not just carry the URL.
        const QImage shown = back->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        EXPECT_EQ(shown.size(), QSize(6, 4)) << c.file;
        // JPEG is lossy and may shift the colour a little, so an exact pixel is compared for the
        // other two formats only.
        if (QByteArray(c.format) != "JPEG") {
            EXPECT_EQ(shown.pixelColor(2, 2), QColor(10, 120, 230)) << c.file;
        }
        EXPECT_EQ(zarvo_RTFDValue(*back), rtfd) << c.file << ": the embedded form writes itself again unchanged";

        const QByteArray rtf = zarvo_RTFValue(*document);
        EXPECT_FALSE(rtf.contains("\\pict")) << c.file;
        // The image goes but the spaces on both sides of it stay, which gives two spaces in a row.
        EXPECT_EQ(zarvo_attributedStringWithRTF(rtf)->toPlainText(), "before  after") << c.file;
    }
}

TEST(RTF, ReadsWhatOtherProgramsWrite) {
    // Each row names a sample, the whole text expected from it and a check of its formats. The
    // check takes the document by reference, so it can look at paragraphs as well as at single
    // runs.
    const struct {
        const char* file;
        QString text;
        std::function<void(const QTextDocument&)> check;
    } samples[] = {
        {"wordpad.rtf", QString::fromUtf8("Break reminder\nPlain, bold, italic, underlined, struck, red and Arial.\n"
                                          "Café € 5 – done\n"),
         [](const QTextDocument& d) {
             EXPECT_EQ(alignments(d).first(), Qt::AlignHCenter);
             EXPECT_EQ(formatOf(d, "Break").fontWeight(), QFont::Bold);
             // RTF counts font sizes in half points and Qt in points, so a size of 16 here stands
             // for \fs32.
             EXPECT_EQ(formatOf(d, "Break").fontPointSize(), 16);
             EXPECT_EQ(formatOf(d, "Break").fontFamilies().toStringList(), QStringList{"Calibri"});
             EXPECT_EQ(formatOf(d, "Plain").fontPointSize(), 11);
             EXPECT_EQ(formatOf(d, "Plain").fontWeight(), QFont::Normal);
             EXPECT_EQ(formatOf(d, "bold").fontWeight(), QFont::Bold);
             EXPECT_TRUE(formatOf(d, "italic").fontItalic());
             EXPECT_TRUE(formatOf(d, "underlined").fontUnderline());
             // The search text starts with the comma, the first character after the underlined
             // word, so this shows where the underline ends. " and" and " 2" below test the end of
             // the colour and of the link in the same way.
             EXPECT_FALSE(formatOf(d, ", struck").fontUnderline());
             EXPECT_TRUE(formatOf(d, "struck").fontStrikeOut());
             EXPECT_EQ(formatOf(d, "red").foreground().color(), QColor(255, 0, 0));
             // Going back to the default colour must leave the property unset; an explicit black
             // would fail here.
             EXPECT_FALSE(formatOf(d, " and").hasProperty(QTextFormat::ForegroundBrush));
             EXPECT_EQ(formatOf(d, "Arial").fontFamilies().toStringList(), QStringList{"Arial"});
         }},
        {"writer.rtf", QString::fromUtf8("Stretch your legs and look at something far.\nRight\n•\tBlink\nRead more 2\n"),
         [](const QTextDocument& d) {
             EXPECT_EQ(alignments(d)[1], Qt::AlignRight);
             EXPECT_EQ(formatOf(d, "legs").fontWeight(), QFont::Bold);
             EXPECT_EQ(formatOf(d, "legs").fontFamilies().toStringList(), QStringList{"Liberation Serif"});
             EXPECT_EQ(formatOf(d, "something").background().color(), QColor(255, 255, 0));
             EXPECT_EQ(formatOf(d, "something").foreground().color(), QColor(0, 0, 128));
             EXPECT_TRUE(formatOf(d, "Read more").isAnchor());
             EXPECT_EQ(formatOf(d, "Read more").anchorHref(), "https://example.org/breaks");
             EXPECT_TRUE(formatOf(d, "Read more").fontUnderline());
             EXPECT_FALSE(formatOf(d, " 2").isAnchor());
             EXPECT_EQ(formatOf(d, "2").verticalAlignment(), QTextCharFormat::AlignSuperScript);
         }},
        {"enscript.rtf", "# a comment line\nfor i in 1 2 3; do\n  echo {$i} \\ done\n",
         [](const QTextDocument& d) {
             // toPlainText() writes a newline for a line break and for a paragraph break alike, so
             // the text comparison can't tell them apart and the number of blocks has to.
             EXPECT_EQ(d.blockCount(), 1) << "\\line breaks lines inside one paragraph";
             EXPECT_EQ(formatOf(d, "# a").foreground().color(), QColor(178, 34, 34));
             EXPECT_EQ(formatOf(d, "for").fontWeight(), QFont::Bold);
             EXPECT_EQ(formatOf(d, "echo").fontFamilies().toStringList(), QStringList{"Courier New"});
             EXPECT_EQ(formatOf(d, "echo").fontPointSize(), 10);
         }},
        {"latex2rtf.rtf", QString::fromUtf8("1  Posture\nSit up straight and relax your shoulders—it helps. "
                                            "See man sleep.\n"),
         [](const QTextDocument& d) {
             // Only the title and the paragraph after it are compared; mid() leaves out whatever
             // follows them.
             EXPECT_EQ(alignments(d).mid(0, 2), (QList<Qt::Alignment>{Qt::AlignLeft, Qt::AlignJustify}));
             EXPECT_EQ(formatOf(d, "Posture").fontPointSize(), 16);
             EXPECT_TRUE(formatOf(d, "straight").fontItalic());
             EXPECT_EQ(formatOf(d, "relax").fontWeight(), QFont::Bold);
             EXPECT_EQ(formatOf(d, "man").fontFamilies().toStringList(), QStringList{"Courier New"});
         }},
        {"codepages.rtf", QString::fromUtf8("こんにちは Привет\n"), [](const QTextDocument&) {}},
    };
    for (const auto& sample : samples) {
        // Adds the file name to each failure below, including those inside the check functions,
        // which know nothing of the sample they look at.
        SCOPED_TRACE(sample.file);
        const QByteArray data = readFile(QStringLiteral(LUMIVEX_RTF_SAMPLES "/") + sample.file);
        // Tells a sample that is absent or unreadable from one that the reader rejects.
        ASSERT_FALSE(data.isEmpty());
        const auto document = zarvo_attributedStringWithRTFData<QTextDocument>(data);
        ASSERT_NE(document, nullptr);
        // Paragraph and line breaks both count as "\n" here, so a text that ends in one has an
        // empty last line.
        EXPECT_EQ(document->toPlainText(), sample.text);
        sample.check(*document);
    }
}

TEST(RTF, UnicodeFallbacksAreSkippedByTheirCount) {
    const struct {
        const char* rtf;
        QString text;
    } cases[] = {
        {"{\\rtf1 a\\u233\\'e9b}", QString::fromUtf8("aéb")},
        {"{\\rtf1\\uc2 a\\u8364 EUb}", QString::fromUtf8("a€b")},
        {"{\\rtf1\\uc0 a\\u8364 b}", QString::fromUtf8("a€b")},
        {"{\\rtf1 {\\uc3 \\u960 p}c}", QString::fromUtf8("πc")},  // a group's end ends the fallback
        {"{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUtf8("😀")},  // a surrogate pair
        {"{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", QString::fromUtf8("Аб")},
        {"{\\rtf1\\mac caf\\'8e}", QString::fromUtf8("café")},
    };
    for (const auto& c : cases) {
        const auto document = zarvo_attributedStringWithRTF(QByteArray(c.rtf));
        ASSERT_TRUE(document.has_value()) << c.rtf;
        EXPECT_EQ(document->toPlainText(), c.text) << c.rtf;
    }
}

TEST(RTF, BrokenAndHostileInputNeverCrashesOrHangs) {
    // A hundred thousand nested groups would exhaust the stack of a reader that recursed without a
    // limit. The text before the limit is kept, and the "x" at the bottom is dropped.
    const QByteArray deep = "{\\rtf1 start" + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}";
    // One control word of 1,048,576 letters. It is unknown and so ignored, and the space that ends
    // it belongs to it, which leaves "ab".
    const QByteArray longWord = "{\\rtf1 a\\" + QByteArray(1 << 20, 'x') + " b}";
    const struct {
        const char* name;
        QByteArray rtf;
        std::optional<QString> text;  // nullopt: nil
    } cases[] = {
        {"empty", "", std::nullopt},
        {"not RTF", "hello {\\rtf1 x}", std::nullopt},
        {"unclosed groups", "{\\rtf1 abc{\\b def", "abcdef"},
        {"extra closing braces", "{\\rtf1 abc}} def}", "abc"},
        {"nesting past the limit", deep, "start"},
        {"huge numbers", "{\\rtf1 \\fs99999999999999999999 big\\cf99999999999 col\\f-99999999999 x\\li999999999999999}",
         "bigcolx"},
        {"huge fallback count", "{\\rtf1 {\\uc99999999\\u65 skipped} kept}", "A kept"},
        {"truncated binary data", "{\\rtf1 before{\\pict\\pngblip\\bin999999999999 \x89PNG", "before"},
        {"binary data in text", "{\\rtf1 a\\bin3 xyzb}", "ab"},
        {"negative binary length", "{\\rtf1 a\\bin-5 b}", "ab"},
        {"truncated hex escape", "{\\rtf1 ab\\'4", "ab"},
        {"bad hex escape", "{\\rtf1 a\\'zzb}", "azzb"},
        {"backslash at the end", "{\\rtf1 ab\\", "ab"},
        {"endless control word", longWord, "ab"},
        {"unknown destinations", "{\\rtf1 a{\\*\\unknowndest secret{nested}}{\\info{\\title t}}b}", "ab"},
        {"field without a result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}}c}", "c"},
        {"attachment without a folder", "{\\rtf1 a{{\\NeXTGraphic /etc/passwd}\\'ac}b}", "ab"},
        {"image data that is no image", "{\\rtf1 a{\\pict\\pngblip 89504e470d0a1a0a0000}b}", "ab"},
        {"unsupported image kind", "{\\rtf1 a{\\pict\\wmetafile8 0102}b}", "ab"},
    };
    for (const auto& c : cases) {
        const auto document = zarvo_attributedStringWithRTF<QTextDocument>(c.rtf);
        // Rows without a text expect a null document, so the loop moves on before anything is
        // dereferenced.
        if (!c.text) {
            EXPECT_EQ(document, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(document, nullptr) << c.name;
        EXPECT_EQ(document->toPlainText(), *c.text) << c.name;
        // Applies to each readable row, so the broken and unsupported pictures must not leave even
        // an empty image behind.
        EXPECT_TRUE(images(*document).isEmpty()) << c.name;
    }

    rtf::ReadLimits small;
    // The limit is on the whole input and not on its text. "{\rtf1 short}" has 13 bytes and
    // passes; the next one has 29 and gives null, not a text cut short.
    small.maxBytes = 16;
    EXPECT_EQ(rtf::read("{\\rtf1 short}", {}, small)->toPlainText(), "short");
    EXPECT_EQ(rtf::read("{\\rtf1 longer than the limit}", {}, small), nullptr);
}

TEST(RTF, RTFDFolderAttachesOnlyItsOwnFiles) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Stretch.rtfd");
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(folder + "/eyes.png"));
    // This file exists and is a valid picture, so if it is left out, the reason is its place
    // outside the folder.
    ASSERT_TRUE(picture.save(dir.filePath("outside.png")));
    // The link lies inside the folder but leads out of it. A check of the name alone would accept
    // it, so the target has to be resolved.
    ASSERT_TRUE(QFile::link(dir.filePath("outside.png"), folder + "/escape.png"));
    writeFile(folder + "/notes.txt", "stretch");
    // Names five attachments: two real files of the folder, and three that lead out of it by "..",
    // by the link and by an absolute path. Each is followed by \'ac, the character that stands in
    // for it in the text; that has to go too, whether the attachment is accepted or not.
    writeFile(folder + "/TXT.rtf",
              "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
              "\\pard\\f0\\fs24 Look: {{\\NeXTGraphic eyes.png \\width60 \\height40\n}\\'ac}, "
              "{{\\NeXTGraphic ../outside.png \\width60 \\height40\n}\\'ac}"
              "{{\\NeXTGraphic escape.png\n}\\'ac}"
              "{{\\NeXTGraphic /etc/hostname\n}\\'ac} and {{\\NeXTGraphic notes.txt\n}\\'ac}.}");

    const auto document = zarvo_attributedStringWithRTFDFolder<QTextDocument>(folder);
    ASSERT_NE(document, nullptr);
    // The three refused attachments stood between ", " and " and ", so nothing is left of them but
    // the two spaces that now meet.
    EXPECT_EQ(document->toRawText(), "Look: " + kObject + ",  and " + kObject + ".");
    const auto found = images(*document);
    // notes.txt counts as well: a file that is no picture is also held by an image format, with
    // its file URL as the name.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(found[0].name().section(',', 1).toLatin1()), readFile(folder + "/eyes.png"));
    // The name is built from the canonical path, so the test resolves the folder too; the
    // temporary directory may itself be reached through a link.
    EXPECT_EQ(found[1].name(), QUrl::fromLocalFile(QDir(folder).canonicalPath() + "/notes.txt").toString());
    // The folder's image survives the folder: written as RTFD it is embedded.
    EXPECT_TRUE(zarvo_RTFDValue(*document).contains("\\pngblip"));

    // A missing folder gives no value, just like data that is not RTF.
    EXPECT_FALSE(zarvo_attributedStringWithRTFDFolder(dir.filePath("missing.rtfd")).has_value());
    EXPECT_FALSE(zarvo_attributedStringWithRTFDFolder(dir.path()).has_value());  // no TXT.rtf
}

TEST(RTF, TextViewBindingsValueIsAKeyedArchiveOfTheRTFD) {
    const auto document = styledDocument();
    const auto archive = zarvo_textViewBindingsValue(*document);
    ASSERT_TRUE(archive.has_value());
    // The signature of a binary property list; an XML one would start differently.
    EXPECT_TRUE(archive->startsWith("bplist00"));

    plist_t root = nullptr;
    plist_from_memory(archive->constData(), uint32_t(archive->size()), &root);
    ASSERT_NE(root, nullptr);
    // Gives an empty string for a null node or one of another type, so a missing entry shows as a
    // failed comparison and not as a crash. The characters belong to the node, so they are copied
    // into a QString and not freed here.
    const auto text = [](plist_t node) {
        uint64_t length = 0;
        const char* bytes = node && plist_get_node_type(node) == PLIST_STRING ? plist_get_string_ptr(node, &length)
                                                                               : nullptr;
        return bytes ? QString::fromUtf8(bytes, qsizetype(length)) : QString();
    };
    EXPECT_EQ(text(plist_dict_get_item(root, "$archiver")), "NSKeyedArchiver");
    // A keyed archive keeps its objects in the flat array "$objects". "$top" holds no object
    // itself, only a UID whose number is an index into that array.
    plist_t rootReference = plist_dict_get_item(plist_dict_get_item(root, "$top"), "root");
    ASSERT_EQ(plist_get_node_type(rootReference), PLIST_UID);
    uint64_t index = 0;
    plist_get_uid_val(rootReference, &index);
    plist_t objects = plist_dict_get_item(root, "$objects");
    // Just two entries: "$null", which sits at index 0, and the data itself. There is no wrapping
    // object around the data.
    ASSERT_EQ(plist_array_get_size(objects), 2u);
    EXPECT_EQ(text(plist_array_get_item(objects, 0)), "$null");
    plist_t data = plist_array_get_item(objects, uint32_t(index));
    ASSERT_EQ(plist_get_node_type(data), PLIST_DATA);
    uint64_t length = 0;
    // Points into the tree, so the bytes have to be compared before plist_free() below.
    const char* bytes = plist_get_data_ptr(data, &length);
    EXPECT_EQ(QByteArray(bytes, qsizetype(length)), zarvo_RTFDValue(*document));
    plist_free(root);
}

TEST(RTF, TextViewSetsAndGivesRTF) {
    const QByteArray rtfd = zarvo_RTFDValue(*zarvo_attributedStringWithString<QTextDocument>(
        "from rtfd", style([](auto& f) { f.setFontWeight(QFont::Bold); })));
    const QByteArray rtf = "{\\rtf1 from {\\i rtf}}";
    const auto attributed = zarvo_attributedStringWithString("from attributed");
    // Each row leaves out one more source from the front, which shows the order of choice: RTFD,
    // RTF, attributed string, string. The first one that is not empty wins, and the choice is made
    // before it is read: "not rtf" is picked over valid RTF, fails to parse, and the view keeps
    // "old".
    const struct {
        const char* name;
        QByteArray rtfd, rtf;
        std::optional<QTextDocumentFragment> attributed;
        QString string;
        QString text;
    } cases[] = {
        {"RTFD first", rtfd, rtf, attributed, "from string", "from rtfd"},
        {"then RTF", {}, rtf, attributed, "from string", "from rtf"},
        {"then the attributed string", {}, {}, attributed, "from string", "from attributed"},
        {"an empty attributed string counts as none", {}, {}, QTextDocumentFragment(), "from string", "from string"},
        {"then the string", {}, {}, std::nullopt, "from string", "from string"},
        {"all empty or nil", {}, {}, std::nullopt, QString(), ""},
        {"unreadable RTFD is still the choice", "not rtf", rtf, attributed, "from string", "old"},
    };
    for (const auto& c : cases) {
        QTextEdit view;
        // Text put in beforehand tells "left alone" from "cleared": with all sources empty the
        // view ends up empty, not at "old".
        zarvo_setStringValue(&view, "old");
        zarvo_setRTFDValue(&view, c.rtfd, c.rtf, c.attributed, c.string);
        EXPECT_EQ(zarvo_stringValue(&view), c.text) << c.name;
    }

    QTextEdit view;
    zarvo_setRTFDValue(&view, rtfd);
    EXPECT_EQ(formatOf(*view.document(), "rtfd").fontWeight(), QFont::Bold);
    zarvo_setRTFValue(&view, rtf);
    // The earlier bold text has been replaced, so the first match for "rtf" is in the new one.
    EXPECT_TRUE(formatOf(*view.document(), "rtf").fontItalic());
    EXPECT_EQ(zarvo_attributedStringWithRTF(zarvo_RTFValue(&view))->toPlainText(), "from rtf");
    EXPECT_EQ(zarvo_RTFDValue(&view), zarvo_RTFValue(&view)) << "no attachments: the two forms agree";
    zarvo_setRTFValue(&view, "plain text");
    EXPECT_EQ(zarvo_stringValue(&view), "from rtf") << "data that is not RTF changes nothing";
}
