#pragma once
// A small reader and writer of RTF over Qt rich text. What travels is what a QTextDocument holds:
// paragraphs and their alignment; font family, size, bold, italic, underline, strike-through,
// super- and subscript; foreground and background colours; links (HYPERLINK fields); list markers
// as plain text; images. Everything else in RTF written by other programs is skipped.
//
// Images are attachments as AttributedString.h has them: an object-replacement character with a
// QTextImageFormat. One read from RTF carries its bytes in its name, as a "data:" URL, so the text
// needs no files beside it; Qt draws such images on its own.
//
// RTFD here is RTF whose images are embedded as \pict groups (PNG or JPEG), which other RTF readers
// understand too; an ".rtfd" folder (the RTF in "TXT.rtf" beside its attached files) is read as well.

#include <QByteArray>
#include <QString>
#include <QTextDocument>

#include <memory>

namespace lumivex::rtf {

struct ReadLimits {
    qsizetype maxBytes = 64 * 1024 * 1024;  // larger data is refused, not read in part
    int maxDepth = 256;                     // groups nested deeper end the reading there
};

// Null when the data is empty, too large or does not begin as RTF. Broken or hostile RTF (unbalanced
// braces, nesting past the limit, truncated binary data) gives the text read up to the fault.
// `attachmentFolder`, when set, is where file attachments named by the RTF are looked up; a name
// that leads outside it is ignored.
std::unique_ptr<QTextDocument> read(const QByteArray& data, const QString& attachmentFolder = {},
                                    const ReadLimits& limits = {});

// An ".rtfd" folder: null when it has no readable "TXT.rtf".
std::unique_ptr<QTextDocument> readFolder(const QString& path, const ReadLimits& limits = {});

// RTF of the whole document, 7-bit clean (characters past ASCII as \uN with a fallback). With
// `embedImages`, attachments that are images are written as PNG or JPEG \pict groups; without,
// attachments are left out.
QByteArray write(const QTextDocument& document, bool embedImages);

}  // namespace lumivex::rtf
