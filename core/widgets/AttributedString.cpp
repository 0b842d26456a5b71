/*
 * Builds rich-text documents from text, files, links or RTF, and turns them back into RTF bytes or
 * a keyed archive. Each maker returns a newly owned QTextDocument, or null when its input is
 * refused, which the header's templates convert to the kind wanted. Overloads taking a fragment
 * first copy it into a document, since positions, formats and the RTF writer work on documents.
 * Font size changes work on a copy and leave their input alone, while appending and inserting edit
 * the receiver in place.
 */
#include "core/widgets/AttributedString.h"

#include "core/PathHelpers.h"
#include "core/widgets/RTF.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUuid>

#include <plist/plist.h>

#include <algorithm>
#include <functional>

namespace lumivex {

namespace {

// The file a URL names: local files and the program's resources.
std::optional<QString> filePathOf(const QUrl& url) {
    if (url.isEmpty() || !url.isValid()) return std::nullopt;
    if (url.isLocalFile()) return url.toLocalFile();
    // QFile opens resources by a colon path, so "qrc:/icons/a.png" becomes ":/icons/a.png".
    if (url.scheme() == QLatin1String("qrc")) return QLatin1Char(':') + url.path();
    return std::nullopt;
}

// A folder cannot be opened through QFile, so its permission is asked for instead. A file is
// really opened, which also rules out a missing one; the handle closes when the function returns.
bool isReadable(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return info.isReadable();
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

// Stores only the name in the image format and does not touch the file, so the name may point to
// something missing. The result has length 1.
MutableAttributedString withAttachment(const QString& name) {
    auto document = attributed::empty();
    QTextImageFormat attachment;
    attachment.setName(name);
    QTextCursor(document.get()).insertImage(attachment);
    return document;
}

bool hasFont(const QTextCharFormat& format) {
    return format.hasProperty(QTextFormat::FontPointSize) || format.hasProperty(QTextFormat::FontFamilies) ||
           format.hasProperty(QTextFormat::FontFamily);
}

// Takes over the document, changes it and hands the same one back. It works in two passes: runs
// are collected first and reformatted afterwards, because setting a format can split or merge the
// fragments being iterated.
MutableAttributedString withFontSizes(MutableAttributedString document, TextRange range,
                                      const std::function<double(double)>& newSize) {
    const qsizetype length = attributedLength(*document);
    // The length counts from the clamped start. With 10 characters, location 8 and length 5 give 8
    // to 10, while location -3 and length 5 give 0 to 5. A negative length gives an empty range.
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
    const qsizetype end = std::clamp<qsizetype>(start + std::max<qsizetype>(range.length, 0), start, length);
    struct Run {
        qsizetype from, to;
        QTextCharFormat format;
    };
    QList<Run> runs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            // Cuts the fragment to the range: one covering 4 to 10 against a range of 5 to 8
            // yields 5 to 8. Without overlap, from is not below to and the fragment is skipped.
            const qsizetype from = std::max<qsizetype>(fragment.position(), start);
            const qsizetype to = std::min<qsizetype>(fragment.position() + fragment.length(), end);
            QTextCharFormat format = fragment.charFormat();
            if (from >= to || !hasFont(format)) continue;
            const double size = format.hasProperty(QTextFormat::FontPointSize)
                                    ? format.fontPointSize()
                                    : document->defaultFont().pointSizeF();
            // The format is a full copy of the fragment's own, so applying it later keeps colour,
            // weight and the other attributes.
            format.setFontPointSize(newSize(size));
            runs.append({from, to, format});
        }
    }
    QTextCursor cursor(document.get());
    // The edit block makes all the changes one undo step. Only formats change, never characters,
    // so the positions collected above stay valid throughout the loop.
    cursor.beginEditBlock();
    for (const Run& run : runs) {
        cursor.setPosition(int(run.from));
        cursor.setPosition(int(run.to), QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
    }
    cursor.endEditBlock();
    return document;
}

// A keyed archive whose root object is the data: the archive's objects are the null marker and the
// data itself, which archives as a plain property-list data value.
std::optional<QByteArray> keyedArchiveOfData(const QByteArray& data) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "$version", plist_new_uint(100000));
    plist_dict_set_item(root, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t top = plist_new_dict();
    // The UID is an index into the objects array below: 0 is the "$null" marker and 1 the data.
    // The two appends must keep that order.
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(root, "$top", top);
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_array_append_item(objects, plist_new_data(data.constData(), static_cast<uint64_t>(data.size())));
    plist_dict_set_item(root, "$objects", objects);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // Setting or appending a node hands it to its container, so freeing the root frees the whole
    // tree and no child may be freed separately.
    plist_free(root);
    if (!bytes) return std::nullopt;
    // The constructor copies the bytes, so the library's buffer can be released right after.
    QByteArray archive(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return archive;
}

}  // namespace

namespace attributed {

MutableAttributedString empty() {
    return std::make_unique<QTextDocument>();
}

MutableAttributedString withString(const QString& text, const QTextCharFormat& attributes) {
    auto document = empty();
    QTextCursor(document.get()).insertText(text, attributes);
    return document;
}

MutableAttributedString withImageFromURL(const QUrl& url) {
    const auto path = filePathOf(url);
    if (!path || !isReadable(*path)) return nullptr;
    // The attachment keeps the URL as given, not the converted path, so a resource is still named
    // by its "qrc:" form.
    return withAttachment(url.toString());
}

MutableAttributedString withSymbolicLinkToURL(const QUrl& url) {
    if (url.isEmpty() || !url.isLocalFile()) return nullptr;
    const QString name = url.fileName();
    if (name.isEmpty()) return nullptr;
    // The UUID gives each call its own folder, so the link can carry the target's exact name
    // without clashing with an earlier link to a file of the same name.
    const QString folder = zarvo_validatedDirectoryPath(
        QDir::tempPath() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QString link = folder + QLatin1Char('/') + name;
    QFile::link(url.toLocalFile(), link);  // a failure leaves an attachment to a missing file, as documented
    return withAttachment(QUrl::fromLocalFile(link).toString());
}

MutableAttributedString copyOf(const QTextDocumentFragment& string) {
    auto document = empty();
    if (!string.isEmpty()) QTextCursor(document.get()).insertFragment(string);
    return document;
}

MutableAttributedString copyOf(const QTextDocument& string) {
    // clone() returns a document without a parent, so the unique pointer becomes its sole owner.
    return MutableAttributedString(string.clone());
}

MutableAttributedString withRTF(const QByteArray& data) {
    return rtf::read(data);
}

MutableAttributedString withRTFDFolder(const QString& path) {
    return rtf::readFolder(path);
}

}  // namespace attributed

// Qt counts the final paragraph separator that even an empty document has: "abc" counts 4 and
// gives 3, and an empty document gives 0.
qsizetype attributedLength(const QTextDocument& string) {
    return string.characterCount() - 1;
}

// Builds a whole temporary document just to count, so the cost grows with the text; keep the
// result rather than calling this in a loop.
qsizetype attributedLength(const QTextDocumentFragment& string) {
    return attributedLength(*attributed::copyOf(string));
}

TextRange zarvo_allRange(const QTextDocumentFragment& string) {
    return TextRange{0, attributedLength(string)};
}

TextRange zarvo_allRange(const QTextDocument& string) {
    return TextRange{0, attributedLength(string)};
}

MutableAttributedString zarvo_attributedStringWithFontSizeAdjustmentOffset(const QTextDocumentFragment& string,
                                                                          double offset, TextRange inRange) {
    // The offset may be negative: 12 points with -2 become 10.
    return withFontSizes(attributed::copyOf(string), inRange, [offset](double size) { return size + offset; });
}

MutableAttributedString zarvo_attributedStringWithFontSizeAdjustmentOffset(const QTextDocument& string,
                                                                          double offset, TextRange inRange) {
    return withFontSizes(attributed::copyOf(string), inRange, [offset](double size) { return size + offset; });
}

MutableAttributedString zarvo_attributedStringWithFontSizeIncrease(const QTextDocumentFragment& string,
                                                                  bool increase, TextRange inRange) {
    // The two directions undo each other: 12 points become 24, and halving brings them back to 12.
    return withFontSizes(attributed::copyOf(string), inRange,
                         [increase](double size) { return increase ? size * 2.0 : size / 2.0; });
}

MutableAttributedString zarvo_attributedStringWithFontSizeIncrease(const QTextDocument& string, bool increase,
                                                                  TextRange inRange) {
    return withFontSizes(attributed::copyOf(string), inRange,
                         [increase](double size) { return increase ? size * 2.0 : size / 2.0; });
}

QByteArray zarvo_RTFValue(const QTextDocumentFragment& string) {
    return rtf::write(*attributed::copyOf(string), false);
}

QByteArray zarvo_RTFValue(const QTextDocument& string) {
    return rtf::write(string, false);
}

QByteArray zarvo_RTFDValue(const QTextDocumentFragment& string) {
    return rtf::write(*attributed::copyOf(string), true);
}

QByteArray zarvo_RTFDValue(const QTextDocument& string) {
    return rtf::write(string, true);
}

QByteArray zarvo_rtfData(const QTextDocumentFragment& string) {
    return zarvo_RTFValue(string);
}

QByteArray zarvo_rtfData(const QTextDocument& string) {
    return zarvo_RTFValue(string);
}

QString zarvo_rtfString(const QTextDocumentFragment& string) {
    // Mirrors the toUtf8() with which the header's RTF string maker reads such a string back.
    return QString::fromUtf8(zarvo_rtfData(string));
}

QString zarvo_rtfString(const QTextDocument& string) {
    return QString::fromUtf8(zarvo_rtfData(string));
}

std::optional<QByteArray> zarvo_textViewBindingsValue(const QTextDocumentFragment& string) {
    // Archives the RTFD form rather than plain RTF, so embedded images are kept.
    return keyedArchiveOfData(zarvo_RTFDValue(string));
}

std::optional<QByteArray> zarvo_textViewBindingsValue(const QTextDocument& string) {
    return keyedArchiveOfData(zarvo_RTFDValue(string));
}

void zarvo_appendString(QTextDocument& receiver, const QString& string, const QTextCharFormat& withAttributes) {
    QTextCursor cursor(&receiver);
    cursor.movePosition(QTextCursor::End);
    // Passing the format explicitly keeps the new text from taking on that of the text before it.
    cursor.insertText(string, withAttributes);
}

void zarvo_insertString(QTextDocument& receiver, const QString& string, const QTextCharFormat& withAttributes,
                        qsizetype atIndex) {
    QTextCursor cursor(&receiver);
    // QTextCursor ignores a position out of range and would stay at 0, so an index past the end
    // would insert at the start without the clamp. In a text of 5 characters, 9 becomes 5 and -1
    // becomes 0.
    cursor.setPosition(int(std::clamp<qsizetype>(atIndex, 0, attributedLength(receiver))));
    cursor.insertText(string, withAttributes);
}

}  // namespace lumivex
