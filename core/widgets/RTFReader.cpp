/*
 * Turns RTF bytes into a QTextDocument in one forward pass. read() checks the size and the
 * opening, then hands the bytes to a Reader, which keeps a stack of State copies: an opening brace
 * pushes a copy of the current one, a closing brace pops it. Bytes and characters collect in
 * pendingBytes_ and pendingText_ until flushText() sends them where the current group's
 * destination says, so it has to run before the format, destination or group changes. Fonts,
 * colours, field instructions and pictures go into tables that a State refers to by index.
 * Pictures and attachments become images when their group closes.
 */
#include "core/widgets/RTF.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QList>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <vector>

namespace lumivex::rtf {

namespace {

// Letters past this are read but not kept. The words compared against below are all shorter, so a
// cut word matches none of them.
constexpr int kMaxWordLength = 32;
// Ten digits reach at most 9999999999, which fits a qint64. controlSequence() then clamps the
// number to the 32-bit range, so later casts to int lose nothing.
constexpr int kMaxDigits = 10;
constexpr qint64 kMaxParameter = 0x7fffffff;
// A larger attachment is not embedded but referred to by its file URL.
constexpr qsizetype kMaxAttachmentBytes = 64 * 1024 * 1024;

// Says what a group's content is used for. Groups opened inside inherit the value through the
// copied State.
enum class Destination { Text, Skip, FontTable, ColorTable, FieldInstruction, Picture, Attachment };
enum class PictureKind { Unknown, Png, Jpeg };

// Collects a \pict group. Hex digits come one at a time and may be split by line breaks, so the
// first of a pair waits in pendingNibble until the second completes the byte.
struct Picture {
    PictureKind kind = PictureKind::Unknown;
    QByteArray bytes;
    int pendingNibble = -1;
    qint64 widthGoal = 0, heightGoal = 0;  // twips
    qint64 scaleX = 100, scaleY = 100;     // percent
};

// What a group carries; a closing brace restores the enclosing group's copy.
struct State {
    Destination destination = Destination::Text;
    QTextCharFormat format;
    Qt::Alignment alignment = Qt::AlignLeft;
    int unicodeSkip = 1;
    int codePage = 0;  // 0: the document's
    // This and the next two are indexes into fields_, pictures_ and attachments_, -1 outside such
    // a group. Nested groups inherit them, which lets closeGroup() tell the group that began an
    // item from one inside it.
    int field = -1;
    int picture = -1;
    int attachment = -1;
    int fontEntry = -1;  // inside the font table: the entry being read
    bool dropPlaceholder = false;  // the character standing for an attachment follows
};

struct Font {
    QString name;
    int codePage = 0;
};

// Maps \fcharset numbers to code pages, such as 204 to 1251. A charset not listed gives 0, which
// activeCodePage() replaces with the document's code page.
int codePageOfCharset(int charset) {
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

// Builds the name given to QStringDecoder: 1251 becomes "cp1251", while the code pages listed here
// go by other names.
QByteArray decoderName(int codePage) {
    switch (codePage) {
    case 65001: return "UTF-8";
    case 10000: return "macintosh";
    case 437: return "IBM437";
    case 850: return "IBM850";
    default: return "cp" + QByteArray::number(codePage);
    }
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The target of a HYPERLINK field as written, so it reads back exactly as it was set.
std::optional<QString> hyperlinkTarget(const QString& instruction) {
    const QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) return std::nullopt;
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    QString target;
    if (open < 0) {
        // Without quotes the target is the first word after the nine letters of HYPERLINK.
        target = text.mid(9).trimmed().section(QLatin1Char(' '), 0, 0);
    } else {
        const qsizetype close = text.indexOf(QLatin1Char('"'), open + 1);
        // A missing closing quote takes the rest of the instruction. HYPERLINK \l "intro" gives
        // "#intro".
        target = text.mid(open + 1, close < 0 ? -1 : close - open - 1);
        // "\l" names a bookmark inside the document.
        if (text.left(open).contains(QLatin1String("\\l"))) target.prepend(QLatin1Char('#'));
    }
    // Without a result the field's text is still read, but gets no link.
    if (target.isEmpty() || !QUrl(target).isValid()) return std::nullopt;
    return target;
}

// An attached file named by an ".rtfd" folder's RTF, when it lies inside that folder.
std::optional<QString> attachedFile(const QString& folder, const QString& name) {
    if (folder.isEmpty() || name.isEmpty() || QDir::isAbsolutePath(name)) return std::nullopt;
    // canonicalFilePath() resolves ".." and symbolic links and is empty for a file that does not
    // exist, so real locations are compared. The added slash keeps a sibling folder "note.rtfd2"
    // from matching "note.rtfd".
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(QDir(folder).filePath(name)).canonicalFilePath();
    if (base.isEmpty() || file.isEmpty() || !file.startsWith(base + QLatin1Char('/'))) return std::nullopt;
    if (!QFileInfo(file).isFile()) return std::nullopt;
    return file;
}

// Judges by the bytes, not by what the RTF declares, and accepts only PNG and JPEG. A valid size()
// shows that the header gives dimensions, without decoding the pixels.
std::optional<QByteArray> imageType(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    if ((format != "png" && format != "jpeg") || !reader.size().isValid()) return std::nullopt;
    return format;
}

// Qt's format names "png" and "jpeg" are also the MIME subtypes, so they go into the URL
// unchanged.
QString dataUrl(const QByteArray& type, const QByteArray& bytes) {
    return QStringLiteral("data:image/") + QLatin1String(type) + QStringLiteral(";base64,") +
           QLatin1String(bytes.toBase64());
}

// Holds the state of one parse. It keeps a reference to the data, which must outlive it, and run()
// gives the document away, so a Reader serves for one run.
class Reader {
public:
    Reader(const QByteArray& data, qsizetype start, QString folder, const ReadLimits& limits)
        : data_(data), folder_(std::move(folder)), limits_(limits), document_(std::make_unique<QTextDocument>()),
          cursor_(document_.get()), pos_(start) {}

    std::unique_ptr<QTextDocument> run() {
        // The bottom State stands for the document's own group, whose brace read() has already
        // stepped over.
        states_.push_back(State());
        parse();
        // The input may end without a closing brace, so text still pending is written here, and
        // the last paragraph gets its alignment even when no \par follows it.
        flushText();
        applyBlockFormat();
        return std::move(document_);
    }

private:
    State& state() { return states_.back(); }

    // A handler returns false to end the reading; what has been inserted by then is kept. Line
    // breaks in the source are not text and are dropped.
    void parse() {
        const qsizetype size = data_.size();
        while (pos_ < size) {
            const char c = data_[pos_++];
            if (c == '{') {
                if (!openGroup()) return;
            } else if (c == '}') {
                if (!closeGroup()) return;
            } else if (c == '\\') {
                if (!controlSequence()) return;
            } else if (c == '\r' || c == '\n') {
                continue;
            } else {
                textByte(static_cast<unsigned char>(c));
            }
        }
    }

    bool openGroup() {
        flushText();
        skipFallback_ = 0;
        starred_ = false;
        // The document's own group counts as a level, so a maxDepth of 256 allows 255 groups
        // nested inside it.
        if (int(states_.size()) >= limits_.maxDepth) return false;
        State inner = state();
        // The mark is meant for text of the enclosing group itself, not for a group opened next.
        inner.dropPlaceholder = false;
        states_.push_back(inner);
        return true;
    }

    bool closeGroup() {
        flushText();
        skipFallback_ = 0;
        starred_ = false;
        if (states_.size() == 1) return false;  // the document's own group has ended
        // Copied because pop_back() destroys it. From there on state() is the enclosing group,
        // into which images are inserted.
        const State closed = state();
        states_.pop_back();
        // An index that differs from the enclosing group's shows that the item began in this
        // group. A group nested inside \pict shares the index and closes without finishing the
        // picture.
        if (closed.picture >= 0 && closed.picture != state().picture) finishPicture(pictures_[closed.picture]);
        if (closed.attachment >= 0 && closed.attachment != state().attachment) {
            finishAttachment(attachments_[closed.attachment]);
            state().dropPlaceholder = true;
        }
        // Catches a font name that was not ended by ";". After a ";" the collected name is already
        // empty and commitFont() stores nothing.
        if (closed.fontEntry >= 0 && closed.fontEntry != state().fontEntry &&
            state().destination == Destination::FontTable)
            commitFont(closed.fontEntry);
        return true;
    }

    bool controlSequence() {
        if (pos_ >= data_.size()) return false;
        const char c = data_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            return controlSymbol(c);
        }
        QByteArray word;
        while (pos_ < data_.size() && std::isalpha(static_cast<unsigned char>(data_[pos_]))) {
            if (word.size() < kMaxWordLength) word.append(data_[pos_]);
            ++pos_;
        }
        std::optional<qint64> parameter;
        bool negative = false;
        if (pos_ < data_.size() && data_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        qint64 value = 0;
        int digits = 0;
        while (pos_ < data_.size() && std::isdigit(static_cast<unsigned char>(data_[pos_]))) {
            // Extra digits are read past but cannot grow the number without bound.
            if (digits++ < kMaxDigits) value = value * 10 + (data_[pos_] - '0');
            ++pos_;
        }
        if (digits > 0) parameter = std::clamp<qint64>(negative ? -value : value, -kMaxParameter - 1, kMaxParameter);
        // One space after a control word only delimits it; a second one is text.
        if (pos_ < data_.size() && data_[pos_] == ' ') ++pos_;

        // \bin comes before the test for skipped fallback because its raw bytes have to be stepped
        // over in any case: braces among them would otherwise open or close groups.
        if (word == "bin") return binary(std::max<qint64>(parameter.value_or(0), 0));
        if (skipFallback_ > 0) {
            --skipFallback_;
            return true;
        }
        if (word == "u") {
            unicode(parameter.value_or(0));
            return true;
        }
        flushText();
        // Taken and cleared here because \* marks only the control word that follows it.
        const bool ignorable = starred_;
        starred_ = false;
        controlWord(word, parameter, ignorable);
        return true;
    }

    bool controlSymbol(char c) {
        // Handled before the fallback test below, as textByte() counts the whole escape as one
        // skipped character; skipping it there would leave the two digits behind as text.
        if (c == '\'') {
            if (pos_ + 2 > data_.size()) return false;
            const char high = data_[pos_], low = data_[pos_ + 1];
            // Without two hex digits only the \' is dropped, and what follows is read as ordinary
            // input.
            if (!isHex(high) || !isHex(low)) return true;
            pos_ += 2;
            textByte(static_cast<unsigned char>(hexValue(high) * 16 + hexValue(low)));
            return true;
        }
        if (skipFallback_ > 0) {
            --skipFallback_;
            return true;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}': textByte(static_cast<unsigned char>(c)); break;
        case '~': character(QChar(QChar::Nbsp)); break;
        case '_': character(QChar(0x2011)); break;
        case '\r':
        case '\n':
            // Control words are preceded by a flush, symbols are not. Without this one, pending
            // text would land in the next paragraph.
            flushText();
            paragraph();
            break;
        case '*': starred_ = true; break;
        case '\t': character(QLatin1Char('\t')); break;
        default: break;  // \- (optional hyphen), \| and \: carry nothing Qt shows
        }
        return true;
    }

    // Steps over the raw bytes whatever the destination is, and keeps them only inside a picture.
    bool binary(qint64 length) {
        const qint64 available = data_.size() - pos_;
        const qint64 taken = std::min(length, available);
        if (state().destination == Destination::Picture && state().picture >= 0)
            pictures_[state().picture].bytes.append(data_.constData() + pos_, taken);
        pos_ += taken;
        return taken == length;  // truncated data ends the reading
    }

    void unicode(qint64 value) {
        const auto unit = static_cast<char16_t>(value < 0 ? value + 65536 : value);
        character(QChar(unit));
        skipFallback_ = state().unicodeSkip;
    }

    void textByte(unsigned char byte) {
        if (skipFallback_ > 0) {
            --skipFallback_;
            return;
        }
        State& s = state();
        switch (s.destination) {
        case Destination::Skip: return;
        case Destination::Picture:
            // Characters other than hex digits, such as spaces, are passed over. The digits 8 and
            // 9 in turn give 8 * 16 + 9 = 0x89.
            if (s.picture >= 0 && isHex(char(byte))) {
                Picture& picture = pictures_[s.picture];
                if (picture.pendingNibble < 0) {
                    picture.pendingNibble = hexValue(char(byte));
                } else {
                    picture.bytes.append(char(picture.pendingNibble * 16 + hexValue(char(byte))));
                    picture.pendingNibble = -1;
                }
            }
            return;
        case Destination::FontTable:
        case Destination::ColorTable:
            // A ";" ends an entry. A colour entry without components, as the first often is,
            // becomes an invalid QColor, which setColor() takes as the default. It must still be
            // appended, or later indexes would be off by one.
            if (byte == ';') {
                flushText();
                if (s.destination == Destination::ColorTable) {
                    colors_.append(hasColor_ ? QColor(red_, green_, blue_) : QColor());
                    hasColor_ = false;
                    red_ = green_ = blue_ = 0;
                } else {
                    commitFont(s.fontEntry);
                }
                return;
            }
            break;
        default: break;
        }
        // A byte 0xac stands for the attachment whose group has just closed. The attachment has
        // been dealt with there, so the byte is dropped. Only the first character after the group
        // is tested.
        if (s.dropPlaceholder) {
            s.dropPlaceholder = false;
            if (byte == 0xac) return;
        }
        // Tabs have to be picked out before the next test drops control bytes.
        if (byte == '\t' && s.destination == Destination::Text) {
            character(QLatin1Char('\t'));
            return;
        }
        if (byte < 0x20) return;
        // Bytes wait until the run ends because a character may take more than one: in code page
        // 932, \'82\'a0 is a single letter. When the code page changes, the earlier bytes are
        // decoded first with their own.
        const int codePage = activeCodePage();
        if (!pendingBytes_.isEmpty() && codePage != pendingCodePage_) decodeBytes();
        pendingCodePage_ = codePage;
        pendingBytes_.append(char(byte));
    }

    // Takes a character that needs no code page. Bytes read before it are decoded first, which
    // keeps the text in order.
    void character(QChar c) {
        State& s = state();
        if (s.destination == Destination::Skip || s.destination == Destination::Picture ||
            s.destination == Destination::ColorTable)
            return;
        if (s.dropPlaceholder) {
            s.dropPlaceholder = false;
            if (c == QChar(0xac)) return;
        }
        decodeBytes();
        pendingText_.append(c);
    }

    int activeCodePage() {
        if (state().codePage) return state().codePage;
        return documentCodePage_;
    }

    void decodeBytes() {
        if (pendingBytes_.isEmpty()) return;
        auto found = decoders_.find(pendingCodePage_);
        // Decoders are cached under the code page asked for, with cp1252 tried where Qt has none
        // by that name.
        if (found == decoders_.end()) {
            QStringDecoder decoder(decoderName(pendingCodePage_).constData());
            if (!decoder.isValid()) decoder = QStringDecoder("cp1252");
            found = decoders_.emplace(pendingCodePage_, std::move(decoder)).first;
        }
        // Forgets an incomplete character left by an earlier run, which would otherwise spoil the
        // start of this one.
        found->second.resetState();
        pendingText_.append(found->second.decode(pendingBytes_));
        pendingBytes_.clear();
    }

    // Text read so far goes where the group's destination sends it.
    void flushText() {
        decodeBytes();
        if (pendingText_.isEmpty()) return;
        State& s = state();
        switch (s.destination) {
        case Destination::Text:
            applyBlockFormat();
            cursor_.insertText(pendingText_, s.format);
            break;
        case Destination::FontTable: fontName_ += pendingText_; break;
        case Destination::FieldInstruction:
            if (s.field >= 0) fields_[s.field] += pendingText_;
            break;
        case Destination::Attachment:
            if (s.attachment >= 0) attachments_[s.attachment] += pendingText_;
            break;
        default: break;
        }
        // Cleared for every destination, so that text from a skipped group cannot turn up in a
        // later one.
        pendingText_.clear();
    }

    // A paragraph takes the alignment in force at its end, so "abc\qc\par" is centred. Comparing
    // first avoids edits that change nothing.
    void applyBlockFormat() {
        QTextBlockFormat format = cursor_.blockFormat();
        if (format.alignment() == state().alignment) return;
        format.setAlignment(state().alignment);
        cursor_.setBlockFormat(format);
    }

    // Expects pending text to be flushed. The new block copies the block format but starts with an
    // empty character format.
    void paragraph() {
        if (state().destination != Destination::Text) return;
        applyBlockFormat();
        cursor_.insertBlock(cursor_.blockFormat(), QTextCharFormat());
    }

    void commitFont(int entry) {
        const QString name = fontName_.trimmed();
        if (entry >= 0 && !name.isEmpty()) fonts_[entry].name = name;
        fontName_.clear();
    }

    // An index outside the table, or an entry without a colour, clears the property and so returns
    // to the default.
    void setColor(QTextCharFormat& format, bool foreground, qint64 index) {
        const QColor color = index >= 0 && index < colors_.size() ? colors_[index] : QColor();
        if (foreground) {
            if (color.isValid()) format.setForeground(color);
            else format.clearForeground();
        } else {
            if (color.isValid()) format.setBackground(color);
            else format.clearBackground();
        }
    }

    void controlWord(const QByteArray& word, std::optional<qint64> parameter, bool ignorable) {
        // The reference stays valid because nothing called from here pushes or pops a State.
        State& s = state();
        // A switch without a number means on: \b and \b1 turn bold on, \b0 turns it off.
        const qint64 n = parameter.value_or(1);
        const bool on = !parameter || *parameter != 0;

        // Destinations first: they decide where the rest of the group goes.
        if (word == "fonttbl") {
            s.destination = Destination::FontTable;
        } else if (word == "colortbl") {
            s.destination = Destination::ColorTable;
            colors_.clear();
        } else if (word == "field") {
            if (s.destination != Destination::Skip) {
                // Starts an empty instruction, which \fldinst fills and \fldrslt reads, so the
                // instruction has to come first in the field.
                fields_.append(QString());
                s.field = int(fields_.size() - 1);
            }
        } else if (word == "fldinst") {
            // Usually written {\*\fldinst, so it has to be recognised before the test for
            // ignorable words further down, which would skip it.
            if (s.destination != Destination::Skip)
                s.destination = s.field >= 0 ? Destination::FieldInstruction : Destination::Skip;
        } else if (word == "fldrslt") {
            if (s.field >= 0 && s.destination != Destination::Skip) {
                s.destination = Destination::Text;
                // The link is set in the result group's own format and so ends with that group.
                // Fields other than HYPERLINK give plain text.
                if (const auto target = hyperlinkTarget(fields_[s.field])) {
                    s.format.setAnchor(true);
                    s.format.setAnchorHref(*target);
                }
            }
        } else if (word == "pict") {
            // A picture in a skipped group stays skipped, so the \nonshppict copy of an image
            // already given by \shppict is not inserted again.
            if (s.destination != Destination::Skip) {
                pictures_.push_back(Picture());
                s.picture = int(pictures_.size() - 1);
                s.destination = Destination::Picture;
            }
        } else if (word == "NeXTGraphic") {
            if (s.destination != Destination::Skip) {
                attachments_.append(QString());
                s.attachment = int(attachments_.size() - 1);
                s.destination = Destination::Attachment;
            }
        } else if (word == "shppict" || word == "listtext" || word == "pntext") {
            // Images of drawing objects and list markers: their content is read as usual.
        } else if (ignorable || isSkippedDestination(word)) {
            // An unknown destination marked with \* is dropped with its text. Other unknown words
            // leave the destination alone and have no effect.
            s.destination = Destination::Skip;
        }
        if (s.destination == Destination::Skip) return;

        if (s.destination == Destination::FontTable) {
            if (word == "f") {
                // A following \fcharset or \cpg applies to this entry; the one read last decides.
                s.fontEntry = int(n);
                fonts_[s.fontEntry] = Font();
                fontName_.clear();
            } else if (word == "fcharset" && s.fontEntry >= 0) {
                fonts_[s.fontEntry].codePage = codePageOfCharset(int(n));
            } else if (word == "cpg" && s.fontEntry >= 0) {
                fonts_[s.fontEntry].codePage = int(n);
            }
            return;
        }
        if (s.destination == Destination::ColorTable) {
            const int component = int(std::clamp<qint64>(n, 0, 255));
            int* target = word == "red" ? &red_ : word == "green" ? &green_ : word == "blue" ? &blue_ : nullptr;
            if (target) {
                *target = component;
                // Makes "\red0\green0\blue0;" black rather than an entry without a colour.
                hasColor_ = true;
            }
            return;
        }
        if (s.destination == Destination::Picture) {
            if (s.picture < 0) return;
            Picture& picture = pictures_[s.picture];
            if (word == "pngblip") picture.kind = PictureKind::Png;
            else if (word == "jpegblip") picture.kind = PictureKind::Jpeg;
            else if (word == "picwgoal") picture.widthGoal = n;
            else if (word == "pichgoal") picture.heightGoal = n;
            else if (word == "picscalex") picture.scaleX = n;
            else if (word == "picscaley") picture.scaleY = n;
            // Returning here keeps words inside a picture from changing paragraphs or text
            // formats.
            return;
        }

        // Document settings.
        if (word == "ansicpg") documentCodePage_ = int(n);
        else if (word == "mac") documentCodePage_ = 10000;
        else if (word == "pc") documentCodePage_ = 437;
        else if (word == "pca") documentCodePage_ = 850;
        else if (word == "uc") s.unicodeSkip = int(std::clamp<qint64>(n, 0, 16));
        // Paragraphs.
        else if (word == "par" || word == "page" || word == "sect") paragraph();
        else if (word == "pard") s.alignment = Qt::AlignLeft;
        else if (word == "ql") s.alignment = Qt::AlignLeft;
        else if (word == "qc") s.alignment = Qt::AlignHCenter;
        else if (word == "qr") s.alignment = Qt::AlignRight;
        else if (word == "qj") s.alignment = Qt::AlignJustify;
        else if (word == "line") character(QChar(QChar::LineSeparator));
        else if (word == "tab") character(QLatin1Char('\t'));
        else if (!specialCharacter(word)) characterFormat(s, word, parameter, n, on);
    }

    bool specialCharacter(const QByteArray& word) {
        static const std::map<QByteArray, char16_t> characters = {
            {"emdash", 0x2014}, {"endash", 0x2013}, {"lquote", 0x2018}, {"rquote", 0x2019},
            {"ldblquote", 0x201c}, {"rdblquote", 0x201d}, {"bullet", 0x2022}, {"enspace", 0x2002},
            {"emspace", 0x2003}, {"qmspace", 0x2005}, {"zwj", 0x200d}, {"zwnj", 0x200c},
            {"ltrmark", 0x200e}, {"rtlmark", 0x200f}};
        const auto found = characters.find(word);
        if (found == characters.end()) return false;
        character(QChar(found->second));
        return true;
    }

    void characterFormat(State& s, const QByteArray& word, std::optional<qint64> parameter, qint64 n, bool on) {
        QTextCharFormat& f = s.format;
        if (word == "plain") {
            const bool anchor = f.isAnchor();
            const QString href = f.anchorHref();
            f = QTextCharFormat();
            // The code page came with the font, so it is reset with it.
            s.codePage = 0;
            if (anchor) {  // a link's extent is its field, not its formatting
                f.setAnchor(true);
                f.setAnchorHref(href);
            }
        } else if (word == "b") {
            f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        } else if (word == "i") {
            f.setFontItalic(on);
        } else if (word == "strike" || word == "striked") {
            f.setFontStrikeOut(on);
        } else if (word == "ulnone") {
            f.setUnderlineStyle(QTextCharFormat::NoUnderline);
        } else if (const auto style = underlineStyle(word)) {
            f.setUnderlineStyle(on ? *style : QTextCharFormat::NoUnderline);
        } else if (word == "fs" && parameter) {
            // \fs counts half-points: \fs24 is 12 pt. The clamp allows 1 to 1638 pt.
            f.setFontPointSize(std::clamp<qint64>(n, 2, 3276) / 2.0);
        } else if (word == "f") {
            const auto font = fonts_.find(int(n));
            if (font != fonts_.end()) {
                if (!font->second.name.isEmpty()) f.setFontFamilies(QStringList{font->second.name});
                // Taken even when the entry has no name, as it decides how the bytes that follow
                // are decoded.
                s.codePage = font->second.codePage;
            }
        } else if (word == "cf") {
            setColor(f, true, n);
        } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
            setColor(f, false, n);
        } else if (word == "super") {
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        } else if (word == "sub") {
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        } else if (word == "nosupersub") {
            f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        }
    }

    // Double, thick and word-wise underlines have no Qt style of their own and become single ones.
    static std::optional<QTextCharFormat::UnderlineStyle> underlineStyle(const QByteArray& word) {
        if (word == "ul" || word == "ulw" || word == "uldb" || word == "ulth") return QTextCharFormat::SingleUnderline;
        if (word == "uld") return QTextCharFormat::DotLine;
        if (word == "uldash") return QTextCharFormat::DashUnderline;
        if (word == "uldashd") return QTextCharFormat::DashDotLine;
        if (word == "uldashdd") return QTextCharFormat::DashDotDotLine;
        if (word == "ulwave") return QTextCharFormat::WaveUnderline;
        return std::nullopt;
    }

    // These destinations can appear without \*, so they have to be known by name; otherwise their
    // text would end up in the document.
    static bool isSkippedDestination(const QByteArray& word) {
        static const std::array<const char*, 30> skipped = {
            "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
            "footerf", "footnote", "annotation", "pn", "object", "nonshppict", "shp", "listtable",
            "listoverridetable", "revtbl", "rsidtbl", "filetbl", "xe", "tc", "txe", "private", "pgdsctbl",
            "author", "title", "comment", "operator"};
        return std::any_of(skipped.begin(), skipped.end(), [&](const char* name) { return word == name; });
    }

    void finishPicture(const Picture& picture) {
        // The declared kind only has to be known; the type put into the URL comes from the bytes.
        if (picture.kind == PictureKind::Unknown) return;
        const auto type = imageType(picture.bytes);
        if (!type) return;
        // \picwgoal1440 with \picscalex50 gives 1440 * 50 / 100 = 720 twips, which insertImage()
        // turns into 720 / 15 = 48 pixels.
        insertImage(dataUrl(*type, picture.bytes), double(picture.widthGoal) * double(picture.scaleX) / 100.0,
                    double(picture.heightGoal) * double(picture.scaleY) / 100.0);
    }

    // Embeds the bytes of a PNG or JPEG file. Another file is only referred to, and a name that
    // attachedFile() rejects inserts nothing.
    void finishAttachment(const QString& name) {
        const auto file = attachedFile(folder_, name.trimmed());
        if (!file) return;
        QFile input(*file);
        if (input.size() <= kMaxAttachmentBytes && input.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = input.readAll();
            if (const auto type = imageType(bytes)) {
                insertImage(dataUrl(*type, bytes), 0, 0);
                return;
            }
        }
        insertImage(QUrl::fromLocalFile(*file).toString(), 0, 0);
    }

    // Goal sizes are twips; Qt's image sizes are pixels at 96 dots per inch.
    void insertImage(const QString& name, double widthTwips, double heightTwips) {
        // Drops the image when the enclosing group does not feed the document, as inside a field
        // instruction.
        if (state().destination != Destination::Text) return;
        QTextImageFormat image;
        image.setName(name);
        // Unless both sides are known, no size is set and the image keeps its own.
        if (widthTwips > 0 && heightTwips > 0) {
            image.setWidth(std::min(widthTwips / 15.0, 100000.0));
            image.setHeight(std::min(heightTwips / 15.0, 100000.0));
        }
        applyBlockFormat();
        cursor_.insertImage(image);
    }

    const QByteArray& data_;
    const QString folder_;
    const ReadLimits limits_;
    // Declared before cursor_, which is constructed from it.
    std::unique_ptr<QTextDocument> document_;
    QTextCursor cursor_;
    std::vector<State> states_;
    qsizetype pos_ = 0;
    bool starred_ = false;
    int skipFallback_ = 0;
    int documentCodePage_ = 1252;
    // Undecoded bytes, all of pendingCodePage_. In reading order they come after pendingText_.
    QByteArray pendingBytes_;
    int pendingCodePage_ = 1252;
    QString pendingText_;
    std::map<int, QStringDecoder> decoders_;
    std::map<int, Font> fonts_;
    QString fontName_;
    QList<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool hasColor_ = false;
    QList<QString> fields_;
    QList<QString> attachments_;
    std::vector<Picture> pictures_;
};

// Whitespace may precede the brace as long as "{\rtf" still fits in the first 64 bytes.
bool looksLikeRTF(const QByteArray& data) {
    const QByteArray start = data.left(64).trimmed();
    return start.startsWith("{\\rtf");
}

}  // namespace

std::unique_ptr<QTextDocument> read(const QByteArray& data, const QString& attachmentFolder,
                                    const ReadLimits& limits) {
    if (data.isEmpty() || data.size() > limits.maxBytes || !looksLikeRTF(data)) return nullptr;
    const qsizetype start = data.indexOf('{');
    // Reading starts inside the document's own group.
    Reader reader(data, start + 1, attachmentFolder, limits);
    return reader.run();
}

std::unique_ptr<QTextDocument> readFolder(const QString& path, const ReadLimits& limits) {
    QFile file(QDir(path).filePath(QStringLiteral("TXT.rtf")));
    // The size is tested before the file is opened, so one past the limit is not loaded. The
    // folder is passed on so that read() can look up attachments in it.
    if (!QFileInfo(path).isDir() || file.size() > limits.maxBytes || !file.open(QIODevice::ReadOnly)) return nullptr;
    return read(file.readAll(), path, limits);
}

}  // namespace lumivex::rtf
