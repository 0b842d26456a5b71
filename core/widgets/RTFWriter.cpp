/*
 * Builds RTF in two passes over the document's blocks. The first collects the font families and
 * colours in use; the second writes text that refers to them by index, so both have to derive a
 * format's family and colours in the same way. The header with the finished tables is then put
 * before the body. Each text fragment becomes a group of its own, so its formatting ends with it
 * and needs no turning off. Images are reduced to PNG or JPEG bytes and written as hex, and text
 * is escaped to plain ASCII.
 */
#include "core/widgets/RTF.h"

#include "core/widgets/ImageHelpers.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QPixmap>
#include <QTextBlock>
#include <QTextImageFormat>
#include <QTextList>
#include <QUrl>
#include <QVariant>

#include <cmath>
#include <optional>

namespace lumivex::rtf {

namespace {

constexpr qsizetype kMaxImageBytes = 64 * 1024 * 1024;

struct EmbeddedImage {
    QByteArray bytes;
    const char* blip;  // "pngblip" or "jpegblip"
    QSize pixels;
};

// Splits at the first comma. A header ending in ";base64", the form the reader gives its images,
// is decoded as base64, another one as percent-encoded.
std::optional<QByteArray> bytesOfDataUrl(const QString& name) {
    const qsizetype comma = name.indexOf(QLatin1Char(','));
    if (comma < 0) return std::nullopt;
    const QString header = name.left(comma);
    const QByteArray payload = name.mid(comma + 1).toLatin1();
    if (header.endsWith(QLatin1String(";base64"))) {
        auto decoded = QByteArray::fromBase64Encoding(payload);
        if (!decoded) return std::nullopt;
        return *decoded;
    }
    return QByteArray::fromPercentEncoding(payload);
}

std::optional<QByteArray> bytesOfFile(const QString& path) {
    QFile file(path);
    if (file.size() > kMaxImageBytes || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// The attachment's image as PNG or JPEG bytes: those formats are kept as they are, others converted.
std::optional<EmbeddedImage> embeddedImage(const QTextDocument& document, const QTextImageFormat& format) {
    const QString name = format.name();
    const QUrl url(name);
    std::optional<QByteArray> bytes;
    // The name itself is tried first: as data, as a local file, or as a Qt resource, where
    // "qrc:/a.png" becomes ":/a.png". Only when that gives no bytes is the document asked for a
    // resource under the name.
    if (url.scheme() == QLatin1String("data")) bytes = bytesOfDataUrl(name);
    else if (url.isLocalFile()) bytes = bytesOfFile(url.toLocalFile());
    else if (url.scheme() == QLatin1String("qrc")) bytes = bytesOfFile(QLatin1Char(':') + url.path());
    if (!bytes) {
        const QVariant resource = document.resource(QTextDocument::ImageResource, url);
        if (resource.canConvert<QByteArray>() && resource.typeId() == QMetaType::QByteArray)
            bytes = resource.toByteArray();
        else if (resource.typeId() == QMetaType::QImage)
            bytes = zarvo_PNGRepresentation(resource.value<QImage>());
        else if (resource.typeId() == QMetaType::QPixmap)
            bytes = zarvo_PNGRepresentation(resource.value<QPixmap>().toImage());
    }
    if (!bytes || bytes->isEmpty()) return std::nullopt;

    // The buffer reads from `bytes` without owning it, so that must stay unchanged while the
    // reader is in use. The contents decide the type, not the name's extension.
    QBuffer buffer(&*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray type = reader.format();
    const QSize pixels = reader.size();
    if ((type == "png" || type == "jpeg") && pixels.isValid())
        return EmbeddedImage{*bytes, type == "png" ? "pngblip" : "jpegblip", pixels};
    // Other formats are decoded in full and encoded anew as PNG.
    const QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return EmbeddedImage{zarvo_PNGRepresentation(image), "pngblip", image.size()};
}

// At 96 pixels and 1440 twips to the inch a pixel is 15 twips, so 200 pixels become 3000. The
// reader divides by the same 15.
QByteArray twips(double pixels) {
    return QByteArray::number(qint64(std::lround(pixels * 15.0)));
}

// Keeps a reference to the document, which has to outlive it. run() appends to the tables, so a
// Writer serves for one run.
class Writer {
public:
    Writer(const QTextDocument& document, bool embedImages) : document_(document), embedImages_(embedImages) {}

    QByteArray run() {
        collectTables();
        QByteArray body;
        bool first = true;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            // \par separates blocks and does not end them: three blocks get two, so reading the
            // result back adds no empty paragraph.
            if (!first) body += "\\par\n";
            first = false;
            writeBlock(body, block);
        }
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (qsizetype i = 0; i < fonts_.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " +
                   escaped(QString(fonts_[i]).remove(QLatin1Char(';'))) + ";}";  // ";" ends a name
        // The empty entry before the first ";" is number 0, the default colour, so colors_[0]
        // becomes entry 1.
        out += "}\n{\\colortbl;";
        for (const QColor& color : colors_)
            out += "\\red" + QByteArray::number(color.red()) + "\\green" + QByteArray::number(color.green()) +
                   "\\blue" + QByteArray::number(color.blue()) + ";";
        out += "}\n";
        out += body;
        out += "}\n";
        return out;
    }

private:
    static QString familyOf(const QTextCharFormat& format) {
        const QStringList families = format.fontFamilies().toStringList();
        if (!families.isEmpty()) return families.first();
        return format.hasProperty(QTextFormat::FontFamily) ? format.stringProperty(QTextFormat::FontFamily) : QString();
    }

    // toRgb() brings colours given in other models to one form, so that equal ones match in the
    // list lookups.
    static std::optional<QColor> colorOf(const QTextCharFormat& format, QTextFormat::Property property) {
        if (!format.hasProperty(property)) return std::nullopt;
        const QBrush brush = format.brushProperty(property);
        if (brush.style() == Qt::NoBrush || !brush.color().isValid()) return std::nullopt;
        return brush.color().toRgb();
    }

    // Font 0 is the document's default family, so readers that want a font for every run get one.
    void collectTables() {
        fonts_.append(document_.defaultFont().family());
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                // These are the fragments writeBlock() visits later, so formatWords() finds each
                // family and colour it looks up.
                const QTextCharFormat format = it.fragment().charFormat();
                const QString family = familyOf(format);
                if (!family.isEmpty() && !fonts_.contains(family)) fonts_.append(family);
                for (auto property : {QTextFormat::ForegroundBrush, QTextFormat::BackgroundBrush}) {
                    const auto color = colorOf(format, property);
                    if (color && !colors_.contains(*color)) colors_.append(*color);
                }
            }
        }
    }

    void writeBlock(QByteArray& out, const QTextBlock& block) {
        // Paragraph settings carry over in RTF, so each block starts by resetting them.
        out += "\\pard";
        const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (alignment & Qt::AlignHCenter) out += "\\qc";
        else if (alignment & Qt::AlignJustify) out += "\\qj";
        else if (alignment & Qt::AlignRight) out += "\\qr";
        else out += "\\ql";
        // Ends the control word; without it a list marker "1." would be read as the number of \ql.
        out += ' ';
        // The marker is kept as text with a tab; the list itself is not written.
        if (QTextList* list = block.textList()) out += escaped(list->itemText(block)) + "\\tab ";
        for (auto it = block.begin(); !it.atEnd(); ++it) writeFragment(out, it.fragment());
    }

    void writeFragment(QByteArray& out, const QTextFragment& fragment) {
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat()) {
            if (embedImages_) {
                // One attachment character per image; the fragment may hold several alike.
                for (qsizetype i = 0; i < fragment.length(); ++i) writeImage(out, format.toImageFormat());
            }
            return;
        }
        // Each linked fragment gets its own field, so a link with one bold word in the middle
        // becomes three fields with the same target.
        const bool link = format.isAnchor() && !format.anchorHref().isEmpty();
        if (link) {
            // A quote would end the field's argument early; in a URL it is written escaped anyway.
            out += "{\\field{\\*\\fldinst{HYPERLINK \"" +
                   escaped(QString(format.anchorHref()).replace(QLatin1Char('"'), QLatin1String("%22"))) +
                   "\"}}{\\fldrslt";
        }
        const QByteArray words = formatWords(format);
        // The space delimits the last word: \b directly before "old" would read as \bold. Without
        // any words it would count as text, so it is left out.
        out += '{' + words + (words.isEmpty() ? "" : " ") + escaped(fragment.text()) + '}';
        if (link) out += "}}";
    }

    QByteArray formatWords(const QTextCharFormat& format) const {
        QByteArray words;
        const QString family = familyOf(format);
        if (!family.isEmpty()) words += "\\f" + QByteArray::number(fonts_.indexOf(family));
        // Written in half-points: 10.5 pt becomes \fs21.
        if (format.hasProperty(QTextFormat::FontPointSize))
            words += "\\fs" + QByteArray::number(qint64(std::lround(format.fontPointSize() * 2)));
        // \b knows no degrees, so weights from DemiBold up are written alike and read back as
        // QFont::Bold.
        if (format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::DemiBold) words += "\\b";
        if (format.fontItalic()) words += "\\i";
        switch (format.underlineStyle()) {
        case QTextCharFormat::NoUnderline: break;
        case QTextCharFormat::DashUnderline: words += "\\uldash"; break;
        case QTextCharFormat::DotLine: words += "\\uld"; break;
        case QTextCharFormat::DashDotLine: words += "\\uldashd"; break;
        case QTextCharFormat::DashDotDotLine: words += "\\uldashdd"; break;
        // A spell-check underline reads back as an ordinary wave.
        case QTextCharFormat::WaveUnderline:
        case QTextCharFormat::SpellCheckUnderline: words += "\\ulwave"; break;
        default: words += "\\ul"; break;
        }
        if (format.fontStrikeOut()) words += "\\strike";
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript) words += "\\super";
        if (format.verticalAlignment() == QTextCharFormat::AlignSubScript) words += "\\sub";
        if (const auto color = colorOf(format, QTextFormat::ForegroundBrush))
            words += "\\cf" + QByteArray::number(colors_.indexOf(*color) + 1);
        if (const auto color = colorOf(format, QTextFormat::BackgroundBrush)) {
            // Both words get the same number, and RTFReader.cpp takes either as the background.
            const QByteArray index = QByteArray::number(colors_.indexOf(*color) + 1);
            words += "\\cb" + index + "\\highlight" + index;
        }
        return words;
    }

    void writeImage(QByteArray& out, const QTextImageFormat& format) {
        const auto image = embeddedImage(document_, format);
        if (!image) return;
        // Each side is decided alone: one the format does not set takes the image's own pixel
        // size.
        const double width = format.width() > 0 ? format.width() : image->pixels.width();
        const double height = format.height() > 0 ? format.height() : image->pixels.height();
        // The line break at the end is needed: it keeps the first hex digits from being read as
        // part of the \pichgoal number.
        out += "{\\pict\\" + QByteArray(image->blip) + "\\picw" + QByteArray::number(image->pixels.width()) +
               "\\pich" + QByteArray::number(image->pixels.height()) + "\\picwgoal" + twips(width) + "\\pichgoal" +
               twips(height) + '\n';
        const QByteArray hex = image->bytes.toHex();
        // 128 digits put 64 bytes on a line. The reader passes over the line breaks.
        for (qsizetype i = 0; i < hex.size(); i += 128) out += hex.mid(i, 128) + '\n';
        out += '}';
    }

    // Text as 7-bit RTF: characters past ASCII as \uN with a Windows-1252 or "?" fallback.
    static QByteArray escaped(const QString& text) {
        QByteArray out;
        out.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += char(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u == QChar::LineSeparator || u == '\n' || u == QChar::ParagraphSeparator) {
                out += "\\line ";
            } else if (u == QChar::Nbsp) {
                out += "\\~";
            } else if (u == 0x00ad) {
                out += "\\-";
            } else if (u == 0x2011) {
                out += "\\_";
            } else if (u < 0x20 || u == QChar::ObjectReplacementCharacter) {
                // Other control characters are left out, as is the character that stands for an
                // embedded object.
                continue;
            } else if (u < 0x80) {
                out += char(u);
            } else {
                out += "\\u" + QByteArray::number(qint16(u));
                if (u >= 0xa0 && u <= 0xff) out += "\\'" + QByteArray::number(int(u), 16);
                else out += '?';
            }
        }
        return out;
    }

    const QTextDocument& document_;
    const bool embedImages_;
    QList<QString> fonts_;
    QList<QColor> colors_;
};

}  // namespace

QByteArray write(const QTextDocument& document, bool embedImages) {
    return Writer(document, embedImages).run();
}

}  // namespace lumivex::rtf
