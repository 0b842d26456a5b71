#include "settings-ui/base/LongTextEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

namespace lumivex {

namespace {

// Marks a block that continues the paragraph of the block before it. A block format, so that undo
// and redo bring it back with the block; a block split by the editor's own Return would copy it.
constexpr int continuesProperty = QTextFormat::UserProperty + 0x4c54;
// The line break before a block as the text held it, where it was not "\n".
constexpr int lineBreakProperty = QTextFormat::UserProperty + 0x4c55;

bool continues(const QTextBlock& block) { return block.blockFormat().boolProperty(continuesProperty); }

// What stands in the text for the start of `block` (not the first): nothing between two pieces.
QString lineBreakBefore(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    if (format.boolProperty(continuesProperty)) return {};
    QString given = format.stringProperty(lineBreakProperty);
    return given.isEmpty() ? QStringLiteral("\n") : given;
}

QTextBlockFormat formatOf(QTextBlockFormat format, bool continuing, const QString& lineBreak = {}) {
    if (continuing) format.setProperty(continuesProperty, true);
    else format.clearProperty(continuesProperty);
    if (!continuing && !lineBreak.isEmpty() && lineBreak != QLatin1String("\n")) format.setProperty(lineBreakProperty, lineBreak);
    else format.clearProperty(lineBreakProperty);
    return format;
}

// The length of the line break at `i`, 0 where there is none: each of these ends the editor's
// paragraph, "\r\n" as one.
qsizetype lineBreakAt(const QString& text, qsizetype i) {
    switch (text.at(i).unicode()) {
    case u'\r':
        return i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n') ? 2 : 1;
    case u'\n':
    case QChar::ParagraphSeparator:
    case 0xfdd0:  // the editor's marks of a frame's start and end
    case 0xfdd1:
        return 1;
    default:
        return 0;
    }
}

bool isKey(const QKeyEvent* event, std::initializer_list<QKeySequence::StandardKey> keys) {
    return std::any_of(keys.begin(), keys.end(), [event](QKeySequence::StandardKey key) { return event->matches(key); });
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
        // Never inside what the user sees as one character: a letter and its marks, an emoji of
        // several, the two halves of a pair. The few characters beyond tell where one ends.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, paragraph.constData() + start,
                                       std::min<qsizetype>(paragraph.size() - start, end - start + 4));
        characters.setPosition(end - start);
        if (!characters.isAtBoundary())
            if (const qsizetype before = characters.toPreviousBoundary(); before > 0) end = start + before;
        if (paragraph.at(end - 1).isHighSurrogate()) --end;
        list << paragraph.mid(start, end - start);
        start = end;
    }
    list << paragraph.mid(start);
    return list;
}

void LongTextEdit::insertText(QTextCursor& cursor, const QString& text) {
    cursor.beginEditBlock();
    if (cursor.hasSelection()) cursor.removeSelectedText();
    // Each line break starts a block of the editor's, which keeps the break as it was given.
    QString lineBreak;
    qsizetype start = 0;
    const auto insertParagraph = [&](qsizetype end) {
        if (!lineBreak.isNull()) cursor.insertBlock(formatOf(cursor.blockFormat(), false, lineBreak));
        const QStringList parts = pieces(text.mid(start, end - start));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0) cursor.insertBlock(formatOf(cursor.blockFormat(), true));
            cursor.insertText(parts.at(i));
        }
    };
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = lineBreakAt(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        insertParagraph(i);
        lineBreak = text.mid(i, length);
        i += length;
        start = i;
    }
    insertParagraph(text.size());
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

QString LongTextEdit::textBetween(int from, int to) const {
    QString text;
    if (to <= from) return text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        const int start = block.position();
        if (start > from) text += lineBreakBefore(block);
        const QString held = block.text();
        const int first = std::max(from - start, 0);
        const int last = std::min<int>(to - start, int(held.size()));
        if (last > first) text += QStringView(held).mid(first, last - first);
    }
    return text;
}

QString LongTextEdit::text() const {
    return textBetween(0, document()->characterCount() - 1);
}

QString LongTextEdit::selectedText() const {
    const QTextCursor cursor = textCursor();
    return textBetween(cursor.selectionStart(), cursor.selectionEnd());
}

qsizetype LongTextEdit::textPosition(int documentPosition) const {
    qsizetype position = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin()) position += lineBreakBefore(block).size();
        const int length = block.length() - 1;
        if (documentPosition <= block.position() + length) return position + std::max(documentPosition - block.position(), 0);
        position += length;
    }
    return position;
}

int LongTextEdit::documentPosition(qsizetype textPosition) const {
    qsizetype position = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin()) position += lineBreakBefore(block).size();
        const int length = block.length() - 1;
        if (textPosition <= position + length) return block.position() + int(std::max<qsizetype>(textPosition - position, 0));
        position += length;
    }
    return document()->characterCount() - 1;
}

int LongTextEdit::pastPieceBreaks(int position) const {
    QTextBlock block = document()->findBlock(position);
    while (block.isValid() && position == block.position() + block.length() - 1 && block.next().isValid() &&
           continues(block.next())) {
        block = block.next();
        position = block.position();
    }
    return position;
}

int LongTextEdit::beforePieceBreaks(int position) const {
    QTextBlock block = document()->findBlock(position);
    while (block.isValid() && position == block.position() && continues(block) && block.previous().isValid()) {
        block = block.previous();
        position = block.position() + block.length() - 1;
    }
    return position;
}

int LongTextEdit::wordStep(int position, bool forward) const {
    position = forward ? pastPieceBreaks(position) : beforePieceBreaks(position);
    const QTextBlock here = document()->findBlock(position);
    // At a paragraph's end or start a word move crosses its line break alone, as the editor's does.
    if (forward && position == here.position() + here.length() - 1) return here.next().isValid() ? position + 1 : position;
    if (!forward && position == here.position()) return std::max(position - 1, 0);

    // The editor's own word move, on the paragraph's text beyond the cursor as one: as far as the
    // move may reach, and further while it reaches the end of what was read.
    struct Piece {
        qsizetype offset;  // in `read`
        int position;      // in the document
        qsizetype length;
    };
    for (qsizetype reach = 2 * pieceLength;; reach *= 2) {
        QList<Piece> read;
        qsizetype length = 0;
        bool whole = false;
        for (QTextBlock block = here; length < reach; block = forward ? block.next() : block.previous()) {
            const int first = forward && block == here ? position - block.position() : 0;
            const int last = !forward && block == here ? position - block.position() : block.length() - 1;
            read.append({0, block.position() + first, last - first});
            length += last - first;
            const QTextBlock beyond = forward ? block.next() : block;
            if (!beyond.isValid() || !continues(beyond) || (!forward && !block.previous().isValid())) {
                whole = true;
                break;
            }
        }
        if (!forward) std::reverse(read.begin(), read.end());
        QString text;
        text.reserve(length);
        for (Piece& piece : read) {
            piece.offset = text.size();
            const QTextBlock block = document()->findBlock(piece.position);
            text += QStringView(block.text()).mid(piece.position - block.position(), piece.length);
        }
        QTextLayout layout(text);
        const int reached = forward ? layout.nextCursorPosition(0, QTextLayout::SkipWords)
                                    : layout.previousCursorPosition(int(text.size()), QTextLayout::SkipWords);
        if (!whole && reached == (forward ? text.size() : 0)) continue;
        // Forward to the start of the next piece, back to the end of the one before, where both stand.
        for (qsizetype i = forward ? read.size() - 1 : 0; i >= 0 && i < read.size(); i += forward ? -1 : 1) {
            const Piece& piece = read.at(i);
            if (forward ? piece.offset <= reached : reached <= piece.offset + piece.length)
                return piece.position + int(reached - piece.offset);
        }
        return position;
    }
}

bool LongTextEdit::handleKey(QKeyEvent* event) {
    if (isReadOnly()) return false;
    QTextCursor cursor = textCursor();
    const auto modifiers = event->modifiers();
    const auto done = [&] {
        setTextCursor(cursor);
        ensureCursorVisible();
        return true;
    };

    // Return starts a paragraph of its own, also in the middle of a piece; Shift+Return too, a line
    // break of the text like any other.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        cursor.insertBlock(formatOf(cursor.blockFormat(), false));
        return done();
    }

    // Word moves read the paragraph as one text: a break between pieces is no stop.
    const bool nextWord = isKey(event, {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord});
    if (nextWord || isKey(event, {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord})) {
        // To the right is on in a paragraph that reads left to right.
        const bool forward = nextWord != (cursor.block().textDirection() == Qt::RightToLeft);
        const bool select = isKey(event, {QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord});
        cursor.setPosition(wordStep(cursor.position(), forward), select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        done();
        // The selection the keys made is the one a middle click pastes, as with the editor's own.
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (select && cursor.hasSelection() && clipboard->supportsSelection())
            clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
        return true;
    }

    // A delete takes what it would in one paragraph; a selection it takes as it is.
    if (cursor.hasSelection()) return false;
    const bool wordBack = event->matches(QKeySequence::DeleteStartOfWord);
    if (wordBack || event->matches(QKeySequence::DeleteEndOfWord)) {
        cursor.setPosition(wordStep(cursor.position(), !wordBack), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return done();
    }
    if (event->matches(QKeySequence::DeleteEndOfLine)) {
        // To the end of the paragraph, its last piece.
        QTextBlock last = cursor.block();
        while (last.next().isValid() && continues(last.next())) last = last.next();
        if (last == cursor.block()) return false;
        cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return done();
    }
    if (event->key() == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier)) {
        const int at = beforePieceBreaks(cursor.position());
        if (at == cursor.position()) return false;
        cursor.setPosition(at);
        cursor.deletePreviousChar();
        return done();
    }
    if (event->matches(QKeySequence::Delete)) {
        const int at = pastPieceBreaks(cursor.position());
        if (at == cursor.position()) return false;
        cursor.setPosition(at);
        cursor.deleteChar();
        return done();
    }
    return false;
}

void LongTextEdit::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event)) return;
    const int before = textCursor().position();
    QPlainTextEdit::keyPressEvent(event);
    // A character move that only crossed a break between pieces goes on over the character beyond.
    if (isKey(event, {QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar, QKeySequence::SelectNextChar,
                      QKeySequence::SelectPreviousChar})) {
        const int after = textCursor().position();
        if (after != before && pastPieceBreaks(after) == pastPieceBreaks(before)) QPlainTextEdit::keyPressEvent(event);
    }
}

void LongTextEdit::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source || !source->hasText()) return;
    QTextCursor cursor = textCursor();
    insertText(cursor, source->text());
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData* LongTextEdit::createMimeDataFromSelection() const {
    // What a copy, a cut, a drag and the selection give: the text alone, as the box holds it.
    auto* data = new QMimeData;
    data->setText(selectedText());
    return data;
}

}  // namespace lumivex
