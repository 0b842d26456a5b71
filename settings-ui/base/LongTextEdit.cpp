#include "settings-ui/base/LongTextEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

namespace lumivex {

namespace {

// Marks a block that continues the paragraph of the block before it. A block format, so that undo
// and redo bring it back with the block; a block split by the editor's own Return would copy it.
constexpr int continuesProperty = QTextFormat::UserProperty + 0x4c54;

bool continues(const QTextBlock& block) { return block.blockFormat().boolProperty(continuesProperty); }

QTextBlockFormat formatOf(QTextBlockFormat format, bool continuing) {
    if (continuing) format.setProperty(continuesProperty, true);
    else format.clearProperty(continuesProperty);
    return format;
}

}  // namespace

LongTextEdit::LongTextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QStringList LongTextEdit::pieces(const QString& paragraph) {
    QStringList list;
    qsizetype start = 0;
    while (paragraph.size() - start > pieceLength) {
        qsizetype end = start + pieceLength;
        // After the last space of the second half of the piece, where a wrapped line would end
        // anyway; a word longer than that is broken where it is.
        for (qsizetype i = end; i > start + pieceLength / 2; --i)
            if (paragraph.at(i - 1).isSpace()) {
                end = i;
                break;
            }
        // Never between the two halves of a surrogate pair.
        if (paragraph.at(end - 1).isHighSurrogate()) --end;
        list << paragraph.mid(start, end - start);
        start = end;
    }
    list << paragraph.mid(start);
    return list;
}

void LongTextEdit::insertText(QTextCursor& cursor, const QString& given) {
    // Each of these breaks the editor's paragraph, and would copy the piece's mark with it.
    QString text = given;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QChar breaking : {QChar(u'\r'), QChar(QChar::ParagraphSeparator), QChar(0xfdd0), QChar(0xfdd1)})
        text.replace(breaking, QLatin1Char('\n'));
    cursor.beginEditBlock();
    if (cursor.hasSelection()) cursor.removeSelectedText();
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) cursor.insertBlock(formatOf(cursor.blockFormat(), false));
        const QStringList parts = pieces(paragraphs.at(p));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) cursor.insertBlock(formatOf(cursor.blockFormat(), true));
            cursor.insertText(parts.at(i));
        }
    }
    cursor.endEditBlock();
}

void LongTextEdit::setText(const QString& text) {
    QTextDocument* document = this->document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    clear();
    QTextCursor cursor(document);
    insertText(cursor, text);
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    moveCursor(QTextCursor::Start);
}

QString LongTextEdit::text() const {
    QString text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin() && !continues(block)) text += QLatin1Char('\n');
        text += block.text();
    }
    // Shift+Return breaks the line inside its paragraph.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void LongTextEdit::keyPressEvent(QKeyEvent* event) {
    QTextCursor cursor = textCursor();
    const bool plain = !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
    if (!isReadOnly() && !cursor.hasSelection()) {
        // The break between two pieces holds no character of the text: the key takes the one
        // beyond it, as it would inside one paragraph.
        if (event->key() == Qt::Key_Backspace && plain && cursor.atBlockStart() && continues(cursor.block())) {
            cursor.movePosition(QTextCursor::PreviousBlock);
            cursor.movePosition(QTextCursor::EndOfBlock);
            cursor.deletePreviousChar();
            setTextCursor(cursor);
            return;
        }
        if (event->key() == Qt::Key_Delete && plain && cursor.atBlockEnd() && continues(cursor.block().next())) {
            cursor.movePosition(QTextCursor::NextBlock);
            cursor.deleteChar();
            setTextCursor(cursor);
            return;
        }
    }
    // Return starts a paragraph of its own, also in the middle of a piece.
    if (!isReadOnly() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        cursor.insertBlock(formatOf(cursor.blockFormat(), false));
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LongTextEdit::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source || !source->hasText()) return;
    QTextCursor cursor = textCursor();
    insertText(cursor, source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

}  // namespace lumivex
