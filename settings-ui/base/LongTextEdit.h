#pragma once

#include <QPlainTextEdit>

namespace lumivex {

// A box of several lines for a text of any length. The editor lays out and measures a paragraph
// whole at every keystroke, and one very long word line by line from its start: a paragraph of a
// megabyte took seconds per key, one word of it never finished. So a long paragraph is held in
// pieces of at most `pieceLength` characters, broken after a space where there is one and never
// inside a character; a piece that only continues the one before it is marked, and `text()` joins
// it on without a line break.
//
// The pieces are the editor's business alone: what the box gives back (its text, a copy, a cut, a
// drag, the selection) holds no character for them, and the keys move and delete across them as
// they would in one paragraph. Each line break keeps the characters it was given as ("\r\n",
// U+2029 ...) until the user edits it; a line break the user types is "\n".
class LongTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int pieceLength = 1000;

    explicit LongTextEdit(QWidget* parent = nullptr);

    // In place of setPlainText: shows the text in pieces, with no undo step.
    void setText(const QString& text);
    // In place of toPlainText: the text as the user sees it, pieces joined.
    QString text() const;
    // The selected part of `text()`.
    QString selectedText() const;

    // A place in `text()` and the same place in the editor's document, which also counts the
    // break between two pieces and holds a line break of two characters as one.
    qsizetype textPosition(int documentPosition) const;
    int documentPosition(qsizetype textPosition) const;

    // The pieces of one paragraph (no line break in it), in order.
    static QStringList pieces(const QString& paragraph);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    // Inserts at the cursor: each line break a paragraph of its own, long paragraphs in pieces.
    void insertText(QTextCursor& cursor, const QString& given);
    // The part of `text()` between two places of the document.
    QString textBetween(int from, int to) const;
    // Where a word move or a word delete from `position` ends, read in the text as one paragraph.
    int wordStep(int position, bool forward) const;
    // The one place in the document where both sides of a break between pieces stand.
    int pastPieceBreaks(int position) const;
    int beforePieceBreaks(int position) const;
    bool handleKey(QKeyEvent* event);
};

}  // namespace lumivex
