/*
 * Turns marked-up message text into a formatted QTextDocument in two stages. parseMarkBlocks()
 * gives each line a kind, then buildMarkDocument() passes the text of each block that is not blank
 * to renderMarkInline(), which cuts it into styled runs. Each run becomes one insertText() call
 * with a format built from the block's own font. The parsers keep no state between lines, so an
 * unclosed marker cannot affect the line below.
 */
#include "messages/pane/ZarvoMark.h"

#include "messages/pane/MessageLinkPolicy.h"

#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <array>

namespace lumivex {

namespace {

bool isBlankMarkLine(const QString& line) {
    for (const QChar c : line)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    return true;
}

// Runs before the spans are searched, so codes inside code spans and link labels are replaced too.
// The heart needs a space before it; at the start of a line it stays as typed. The arrow of a link
// survives the last replacement, because its > follows a hyphen and not a space.
QString withShortCodes(QString text) {
    text.replace(QStringLiteral(" |heart|"), QStringLiteral(" \u2764\uFE0F"));
    text.replace(QStringLiteral("|smile|"), QString::fromUcs4(U"\U0001F642"));
    text.replace(QStringLiteral("|grin|"), QString::fromUcs4(U"\U0001F600"));
    text.replace(QStringLiteral("|hearts-smile|"), QString::fromUcs4(U"\U0001F60D"));
    text.replace(QStringLiteral(" > "), QStringLiteral(" \u25B8 "));
    return text;
}

// Plain text goes into a plain run that is already last, and empty plain text is dropped, so
// callers can pass whatever lies between two markers without checking it.
void appendRun(QList<MarkRun>& runs, MarkRun::Style style, const QString& text, const QUrl& link = {}) {
    if (style == MarkRun::Style::plain) {
        if (text.isEmpty()) return;
        if (!runs.isEmpty() && runs.last().style == MarkRun::Style::plain) {
            runs.last().text += text;
            return;
        }
    }
    runs.append({style, text, link});
}

struct MarkMarker {
    QChar opening;
    QChar closing;
    MarkRun::Style style;
};

// Searched in this order; their opening characters differ, so two never start at one place.
constexpr std::array<MarkMarker, 3> markMarkers = {{
    {QChar(u'`'), QChar(u'`'), MarkRun::Style::code},
    {QChar(u'['), QChar(u']'), MarkRun::Style::strong},
    {QChar(u'_'), QChar(u'_'), MarkRun::Style::emphasis},
}};

bool startsWithHttps(const QString& part) { return part.startsWith(QLatin1String("https://"), Qt::CaseInsensitive); }

// The content between braces: a link when it is "label -> address" (either way round) with an
// https address; else the content as typed, the braces dropped.
void appendBraces(QList<MarkRun>& runs, const QString& content) {
    const QStringList parts = content.split(QStringLiteral(" -> "));
    // Exactly one arrow is needed: with two, the split gives three parts and the content stays
    // plain. When both sides begin with the https prefix, the left one is the address.
    if (parts.size() == 2) {
        const int addressIndex = startsWithHttps(parts[0]) ? 0 : startsWithHttps(parts[1]) ? 1 : -1;
        if (addressIndex >= 0) {
            // StrictMode leaves a malformed address invalid instead of repairing it.
            const QUrl address(parts[addressIndex], QUrl::StrictMode);
            if (isOpenableLink(address)) {
                runs.append({MarkRun::Style::link, parts[1 - addressIndex], address});
                return;
            }
        }
    }
    appendRun(runs, MarkRun::Style::plain, content);
}

}  // namespace

QList<MarkBlock> parseMarkBlocks(const QString& source) {
    QList<MarkBlock> blocks;
    // Empty parts are kept, so a source that ends in a line break yields a last blank block, and
    // the line numbers match the source.
    const QStringList lines = source.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (isBlankMarkLine(line))
            blocks.append({MarkBlock::Kind::blankLine, {}, i});
        else if (line.startsWith(QLatin1String("* ")))
            blocks.append({MarkBlock::Kind::heading, line.mid(2), i});
        else if (line.startsWith(QLatin1String("- ")))
            blocks.append({MarkBlock::Kind::listItem, line.mid(2), i});
        else
            blocks.append({MarkBlock::Kind::paragraph, line, i});
    }
    return blocks;
}

// Each pass takes the opening character nearest the start, whichever kind it is, and cuts the text
// after its closing partner, so the text gets shorter until it is used up. "x [b] y" gives plain
// "x ", strong "b" and plain " y". Text inside a span is not searched again.
QList<MarkRun> renderMarkInline(const QString& text) {
    QList<MarkRun> runs;
    QString rest = withShortCodes(text);
    while (!rest.isEmpty()) {
        const MarkMarker* marker = nullptr;
        qsizetype markerAt = -1;
        for (const MarkMarker& candidate : markMarkers) {
            const qsizetype at = rest.indexOf(candidate.opening);
            if (at >= 0 && (markerAt < 0 || at < markerAt)) {
                marker = &candidate;
                markerAt = at;
            }
        }
        const qsizetype braceAt = rest.indexOf(QLatin1Char('{'));
        if (!marker && braceAt < 0) {
            appendRun(runs, MarkRun::Style::plain, rest);
            break;
        }
        if (marker && (braceAt < 0 || markerAt < braceAt)) {
            appendRun(runs, MarkRun::Style::plain, rest.left(markerAt));
            const qsizetype closingAt = rest.indexOf(marker->closing, markerAt + 1);
            // An opening without a partner ends the search: in "a _b [c]" the rest from the
            // underscore on is plain, brackets included, and joins the "a " before it.
            if (closingAt < 0) {
                appendRun(runs, MarkRun::Style::plain, rest.mid(markerAt));
                break;
            }
            const QString inner = rest.mid(markerAt + 1, closingAt - markerAt - 1);
            if (!inner.isEmpty()) runs.append({marker->style, inner, {}});
            rest = rest.mid(closingAt + 1);
            continue;
        }
        appendRun(runs, MarkRun::Style::plain, rest.left(braceAt));
        const qsizetype closingAt = rest.indexOf(QLatin1Char('}'), braceAt + 1);
        if (closingAt < 0) {
            appendRun(runs, MarkRun::Style::plain, rest.mid(braceAt));
            break;
        }
        appendBraces(runs, rest.mid(braceAt + 1, closingAt - braceAt - 1));
        rest = rest.mid(closingAt + 1);
    }
    return runs;
}

void buildMarkDocument(QTextDocument& document, const QString& source, const QFont& base, const QPalette& palette) {
    document.clear();
    document.setDefaultFont(base);
    QFont headline = base;
    headline.setBold(true);
    // A base font set in pixels reports a point size of -1, hence the fixed 13. A base of 10
    // points gives a headline of 11.5.
    headline.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * 1.15 : 13);
    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (base.pointSizeF() > 0) code.setPointSizeF(base.pointSizeF());

    QTextCursor cursor(&document);
    bool first = true;
    for (const MarkBlock& block : parseMarkBlocks(source)) {
        QTextBlockFormat blockFormat;
        if (block.kind == MarkBlock::Kind::heading) blockFormat.setTopMargin(8);
        if (block.kind == MarkBlock::Kind::listItem) {
            // The text lines up under itself, not under the bullet.
            blockFormat.setLeftMargin(14);
            blockFormat.setTextIndent(-14);
        }
        blockFormat.setBottomMargin(4);
        // A cleared document already holds one empty block; inserting another for the first line
        // would leave a gap at the top.
        if (first)
            cursor.setBlockFormat(blockFormat);
        else
            cursor.insertBlock(blockFormat);
        first = false;

        QTextCharFormat plain;
        plain.setFont(block.kind == MarkBlock::Kind::heading ? headline : base);
        if (block.kind == MarkBlock::Kind::blankLine) {
            cursor.insertText(QStringLiteral(" "), plain);
            continue;
        }
        if (block.kind == MarkBlock::Kind::listItem) cursor.insertText(QStringLiteral("\u2022\u2002"), plain);
        for (const MarkRun& run : renderMarkInline(block.text)) {
            QTextCharFormat format = plain;
            switch (run.style) {
            case MarkRun::Style::plain:
                break;
            case MarkRun::Style::code:
                // Just the families are taken, so code in a heading keeps the heading's size and
                // weight.
                format.setFontFamilies(code.families());
                format.setFontFixedPitch(true);
                break;
            case MarkRun::Style::strong:
                format.setFontWeight(QFont::Bold);
                break;
            case MarkRun::Style::emphasis:
                format.setFontItalic(true);
                break;
            case MarkRun::Style::link:
                format.setAnchor(true);
                format.setAnchorHref(run.link.toString(QUrl::FullyEncoded));
                format.setFontUnderline(true);
                // The colour is stored in the text, so a palette change needs the document built
                // again.
                format.setForeground(palette.link());
                break;
            }
            cursor.insertText(run.text, format);
        }
    }
}

}  // namespace lumivex
