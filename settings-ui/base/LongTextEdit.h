#pragma once

#include <QPlainTextEdit>

namespace lumivex {

// A box of several lines for a text of any length. The editor lays out and measures a paragraph
// whole at every keystroke, and one very long word line by line from its start: a paragraph of a
// megabyte took seconds per key, one word of it never finished. So a long paragraph is held in
// pieces of at most `pieceLength` characters, broken after a space where there is one; a piece
// that only continues the one before it is marked, and `text()` joins it on without a line break.
// What the user types or pastes keeps the marks true: a line break typed or pasted starts a
// paragraph of its own, a long paste is held in pieces too, and Backspace or Delete at a break
// between pieces takes the character beyond it, as it would in one paragraph.
class LongTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int pieceLength = 1000;

    explicit LongTextEdit(QWidget* parent = nullptr);

    // In place of setPlainText: shows the text in pieces, with no undo step.
    void setText(const QString& text);
    // In place of toPlainText: the text as the user sees it, pieces joined.
    QString text() const;

    // The pieces of one paragraph (no line break in it), in order.
    static QStringList pieces(const QString& paragraph);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Inserts at the cursor: each line break a paragraph of its own, long paragraphs in pieces.
    void insertText(QTextCursor& cursor, const QString& given);
};

}  // namespace lumivex
