#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QFont;
class QPalette;
class QTextDocument;

namespace lumivex {

// The small line mark-up of inline message texts: one block per line, and inside a line code,
// bold and italic spans, a few short codes and {label -> https://address} links. Nothing nests;
// whatever is not mark-up shows as typed.
struct MarkBlock {
    enum class Kind { heading, paragraph, listItem, blankLine };
    Kind kind = Kind::paragraph;
    QString text;
    // Counted from 0; unique within one source.
    int line = 0;
    bool operator==(const MarkBlock&) const = default;
};

struct MarkRun {
    enum class Style { plain, code, strong, emphasis, link };
    Style style = Style::plain;
    QString text;
    // Only for links.
    QUrl link;
    bool operator==(const MarkRun&) const = default;
};

QList<MarkBlock> parseMarkBlocks(const QString& source);
// One block's text as styled runs; adjacent plain runs are joined.
QList<MarkRun> renderMarkInline(const QString& text);
// Fills the document with the source's blocks through text formats (never HTML, so a "<b>" in a
// message stays those characters). Links carry their address as the anchor.
void buildMarkDocument(QTextDocument& document, const QString& source, const QFont& base, const QPalette& palette);

}  // namespace lumivex
