#pragma once
// Attributed strings are rich text: an immutable one is a QTextDocumentFragment, a mutable one a
// QTextDocument (handed out as std::unique_ptr), attributes are a QTextCharFormat. The makers are
// templates on the kind wanted, so zarvo_attributedStringWithString<QTextDocument>(text) gives a
// mutable string where the default gives an immutable one; a result that may be nil is a
// std::optional fragment or a null document pointer.
//
// Positions and ranges count the document's characters (a paragraph break counts one), which is
// the plain text's length in UTF-16 code units. Ranges reaching past the end are cut at the end.
//
// An attachment is one object-replacement character carrying a QTextImageFormat whose name is the
// file's URL; documents load local files named that way on their own when they draw it.

#include "core/StringHelpers.h"

#include <QByteArray>
#include <QString>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include <memory>
#include <optional>

namespace lumivex {

using MutableAttributedString = std::unique_ptr<QTextDocument>;

namespace attributed {
MutableAttributedString empty();
MutableAttributedString withString(const QString& text, const QTextCharFormat& attributes);
MutableAttributedString withImageFromURL(const QUrl& url);
MutableAttributedString withSymbolicLinkToURL(const QUrl& url);
MutableAttributedString copyOf(const QTextDocumentFragment& string);
MutableAttributedString copyOf(const QTextDocument& string);
MutableAttributedString withRTF(const QByteArray& data);
MutableAttributedString withRTFDFolder(const QString& path);
}  // namespace attributed

template <class T>
struct AttributedStringKind;

template <>
struct AttributedStringKind<QTextDocumentFragment> {
    using Value = QTextDocumentFragment;
    using Optional = std::optional<QTextDocumentFragment>;
    static Value make(const MutableAttributedString& document) { return QTextDocumentFragment(document.get()); }
    static Optional makeOptional(const MutableAttributedString& document) {
        if (!document) return std::nullopt;
        return make(document);
    }
};

template <>
struct AttributedStringKind<QTextDocument> {
    using Value = MutableAttributedString;
    using Optional = MutableAttributedString;
    static Value make(MutableAttributedString document) { return document; }
    static Optional makeOptional(MutableAttributedString document) { return document; }
};

template <class T = QTextDocumentFragment>
typename AttributedStringKind<T>::Value zarvo_attributedString() {
    return AttributedStringKind<T>::make(attributed::empty());
}

template <class T = QTextDocumentFragment>
typename AttributedStringKind<T>::Value zarvo_attributedStringWithString(const QString& string) {
    return AttributedStringKind<T>::make(attributed::withString(string, QTextCharFormat()));
}

template <class T = QTextDocumentFragment>
typename AttributedStringKind<T>::Value zarvo_attributedStringWithString(const QString& string,
                                                                         const QTextCharFormat& attributes) {
    return AttributedStringKind<T>::make(attributed::withString(string, attributes));
}

// Nil for an empty URL or a file (or folder) that cannot be read; else a one-character string
// holding the file as an attachment. Besides local files, "qrc:" URLs of resources are read.
template <class T = QTextDocumentFragment>
typename AttributedStringKind<T>::Optional zarvo_attributedStringWithImageFromURL(const QUrl& url) {
    return AttributedStringKind<T>::makeOptional(attributed::withImageFromURL(url));
}

// The program's resources are its Qt resources: "name.extension" is ":/name.extension".
template <class T = QTextDocumentFragment>
typename AttributedStringKind<T>::Optional zarvo_attributedStringWithBundleResource(const QString& name,
                                                                                    const QString& extension) {
    const QString file = extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
    return zarvo_attributedStringWithImageFromURL<T>(QUrl(QStringLiteral("qrc:/") + file));
}

// Nil for an empty or non-local URL, or one without a file name. Otherwise a symbolic link to the
// target is made, under the target's file name, in a new folder (named by a new UUID) inside the
// temporary folder (a failure to make it is ignored), and the one-character string holds it.
template <class T = QTextDocumentFragment>
typename AttributedStringKind<T>::Optional zarvo_attributedStringWithSymbolicLinkToURL(const QUrl& url) {
    return AttributedStringKind<T>::makeOptional(attributed::withSymbolicLinkToURL(url));
}

// RTF and RTFD are those of RTF.h. Data that is not RTF gives nil; broken RTF gives the text read
// up to the fault. RTFD data is RTF with embedded images, so both readers read both.
template <class T = QTextDocumentFragment>
typename AttributedStringKind<T>::Optional zarvo_attributedStringWithRTF(const QByteArray& data) {
    return AttributedStringKind<T>::makeOptional(attributed::withRTF(data));
}

template <class T = QTextDocumentFragment>
typename AttributedStringKind<T>::Optional zarvo_attributedStringWithRTFD(const QByteArray& data) {
    return AttributedStringKind<T>::makeOptional(attributed::withRTF(data));
}

template <class T = QTextDocumentFragment>
typename AttributedStringKind<T>::Optional zarvo_attributedStringWithRTFData(const QByteArray& data) {
    return AttributedStringKind<T>::makeOptional(attributed::withRTF(data));
}

// The text's UTF-8 bytes read as RTF: characters past ASCII belong in \uN or \'hh escapes, as RTF has them.
template <class T = QTextDocumentFragment>
typename AttributedStringKind<T>::Optional zarvo_attributedStringWithRTFString(const QString& string) {
    return zarvo_attributedStringWithRTFData<T>(string.toUtf8());
}

// An ".rtfd" folder: its "TXT.rtf" with the files it attaches (images among them embedded).
template <class T = QTextDocumentFragment>
typename AttributedStringKind<T>::Optional zarvo_attributedStringWithRTFDFolder(const QString& path) {
    return AttributedStringKind<T>::makeOptional(attributed::withRTFDFolder(path));
}

qsizetype attributedLength(const QTextDocumentFragment& string);
qsizetype attributedLength(const QTextDocument& string);

TextRange zarvo_allRange(const QTextDocumentFragment& string);
TextRange zarvo_allRange(const QTextDocument& string);

// A mutable copy in which every run of the range that has a font (a point size or a family of its
// own) gets the same font with its point size plus the offset; other runs are left alone. A run
// with a family but no size of its own starts from the document's default size.
MutableAttributedString zarvo_attributedStringWithFontSizeAdjustmentOffset(const QTextDocumentFragment& string,
                                                                          double offset, TextRange inRange);
MutableAttributedString zarvo_attributedStringWithFontSizeAdjustmentOffset(const QTextDocument& string,
                                                                          double offset, TextRange inRange);
// The same with the point size doubled (true) or halved (false).
MutableAttributedString zarvo_attributedStringWithFontSizeIncrease(const QTextDocumentFragment& string,
                                                                  bool increase, TextRange inRange);
MutableAttributedString zarvo_attributedStringWithFontSizeIncrease(const QTextDocument& string, bool increase,
                                                                  TextRange inRange);

// RTF of the whole text: RTFValue leaves attachments out, RTFDValue embeds the images among them.
QByteArray zarvo_RTFValue(const QTextDocumentFragment& string);
QByteArray zarvo_RTFValue(const QTextDocument& string);
QByteArray zarvo_RTFDValue(const QTextDocumentFragment& string);
QByteArray zarvo_RTFDValue(const QTextDocument& string);
// Writing RTF cannot fail here, so these are never nil.
QByteArray zarvo_rtfData(const QTextDocumentFragment& string);
QByteArray zarvo_rtfData(const QTextDocument& string);
QString zarvo_rtfString(const QTextDocumentFragment& string);
QString zarvo_rtfString(const QTextDocument& string);
// The RTFD data as the root object of a binary keyed archive (the form a text view's value binding
// stores); nil when the archive cannot be made.
std::optional<QByteArray> zarvo_textViewBindingsValue(const QTextDocumentFragment& string);
std::optional<QByteArray> zarvo_textViewBindingsValue(const QTextDocument& string);

void zarvo_appendString(QTextDocument& receiver, const QString& string, const QTextCharFormat& withAttributes);
// An index past the end inserts at the end.
void zarvo_insertString(QTextDocument& receiver, const QString& string, const QTextCharFormat& withAttributes,
                        qsizetype atIndex);

}  // namespace lumivex
