// The box for a text of any length holds a long paragraph in pieces the editor lays out quickly.
// The pieces are its own business: the text, a copy, a cut, a drag and the selection hold no
// character for them, the keys move and delete across them as in one paragraph (checked against
// the editor holding the same text as one paragraph), and each line break is kept as it was given
// until it is edited.
#include "settings-ui/base/LongTextEdit.h"
#include "settings-ui/base/testing/LongTextSamples.h"
#include "platform/testing/Printers.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>
#include <variant>

namespace lumivex::long_text_edit_test {

using testkit::longestBlock;
using testkit::words;

// The box as a drag and the selection see it.
class Box : public LongTextEdit {
public:
    Box() {
        resize(300, 90);
        show();
        setFocus();
    }
    std::unique_ptr<QMimeData> dragged() const { return std::unique_ptr<QMimeData>(createMimeDataFromSelection()); }
    void select(qsizetype from, qsizetype to) {
        QTextCursor cursor = textCursor();
        cursor.setPosition(documentPosition(from));
        cursor.setPosition(documentPosition(to), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    void placeAt(qsizetype at) { select(at, at); }
};

TEST(LongTextEdit, aTextOfAnyShapeIsHeldInPiecesAndReadBackAsItWas) {
    const QString emoji = QString::fromUtf8("\U0001F334");
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"short lines", QStringLiteral("one\ntwo\n\nthree\n")},
        {"one long word", QString(5 * LongTextEdit::pieceLength + 7, QLatin1Char('x'))},
        {"long words", words(4 * LongTextEdit::pieceLength + 3)},
        {"long paragraphs between short ones", QStringLiteral("a\n") + words(3000) + QStringLiteral("\n\nb\n") + words(2500)},
        // A piece never ends between the two halves of a character.
        {"pairs across the pieces", QString(LongTextEdit::pieceLength - 1, QLatin1Char('y')) + emoji.repeated(800)},
        {"a piece's length exactly", QString(LongTextEdit::pieceLength, QLatin1Char('z'))},
        // Every line break as it was written, also where a piece would end.
        {"each kind of line break", QStringLiteral("a\r\nb\rc\u2028d\u2029e\nf\r\n\r\ng\u2029")},
        {"line breaks at the pieces' ends",
         words(LongTextEdit::pieceLength) + QStringLiteral("\r\n") + words(LongTextEdit::pieceLength - 1) +
             QStringLiteral("\u2029\u2028") + words(2 * LongTextEdit::pieceLength) + QStringLiteral("\r")},
        {"line separators inside a long paragraph", words(2500).replace(QStringLiteral("room "), QStringLiteral("room\u2028"))},
    };
    for (const auto& c : cases) {
        LongTextEdit box;
        box.setText(c.text);
        EXPECT_EQ(box.text(), c.text) << c.what;
        EXPECT_LE(longestBlock(box), LongTextEdit::pieceLength + 1) << c.what;
        for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next())
            EXPECT_FALSE(block.text().endsWith(QChar(0xd83c))) << c.what << " half a character at a piece's end";
        EXPECT_FALSE(box.document()->isUndoAvailable()) << c.what;
    }
}

// A piece ends after the last space of its second half, where a wrapped line would end anyway;
// where there is none, after its full length; and never inside what the user sees as one
// character (a letter and its marks, a flag of two halves of pairs).
TEST(LongTextEdit, aPieceEndsAfterASpaceAndNeverInsideACharacter) {
    constexpr qsizetype full = LongTextEdit::pieceLength;
    const QString flag = QString::fromUtf8("\U0001F1EB\U0001F1F7");
    const QString accented = QStringLiteral("e\u0301");
    const struct {
        const char* what;
        QString paragraph;
        qsizetype firstLength;  // of the first piece
    } cases[] = {
        {"words", words(3 * full), -1},
        {"a space as the piece's last character", QString(full - 1, QLatin1Char('x')) + QStringLiteral(" ") + QString(full, QLatin1Char('y')), full},
        {"a space just beyond the piece", QString(700, QLatin1Char('x')) + QStringLiteral(" ") + QString(299, QLatin1Char('y')) +
                                              QStringLiteral(" ") + QString(full, QLatin1Char('z')), 701},
        {"a space in the first half only", QStringLiteral("ab ") + QString(2 * full, QLatin1Char('x')), full},
        {"two spaces across the piece's end", QString(full - 1, QLatin1Char('x')) + QStringLiteral("  ") + QString(full, QLatin1Char('y')), full},
        {"letters with their marks", QStringLiteral("x") + accented.repeated(full), full - 1},
        {"flags", QStringLiteral("x") + flag.repeated(full / 2), full - 3},
    };
    for (const auto& c : cases) {
        const QStringList pieces = LongTextEdit::pieces(c.paragraph);
        ASSERT_GT(pieces.size(), 1) << c.what;
        EXPECT_EQ(pieces.join(QString()), c.paragraph) << c.what;
        if (c.firstLength >= 0) {
            EXPECT_EQ(pieces.first().size(), c.firstLength) << c.what;
        }
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            const QString& piece = pieces.at(i);
            EXPECT_LE(piece.size(), full) << c.what << " piece " << i;
            if (c.firstLength < 0) {
                EXPECT_TRUE(piece.endsWith(QLatin1Char(' '))) << c.what << " piece " << i << " ends \"" << piece.right(12).toStdString() << '"';
                EXPECT_GT(piece.size(), full / 2) << c.what << " piece " << i;
            }
            const QString next = pieces.at(i + 1);
            EXPECT_FALSE(next.startsWith(QChar(0x301))) << c.what << " a mark apart from its letter";
            if (c.paragraph.contains(flag)) {
                EXPECT_EQ((piece.size() - (i == 0 ? 1 : 0)) % flag.size(), 0) << c.what << " half a flag";
            }
        }
    }
}

// Copy, cut, a drag and the selection give the text between the selection's ends, the breaks
// between pieces holding no character; a cut and a paste of it bring back the text as it was.
TEST(LongTextEdit, aCopyACutAndADragGiveTheTextWithNothingForThePieces) {
    // The reported case: 2,513 characters of one paragraph, and one of each line break with pieces.
    const QString paragraph = words(2513);
    const QString lines = words(1200) + QStringLiteral("\r\n") + words(1100) + QStringLiteral("\u2029x\u2028") + words(1500);
    const qsizetype firstEnd = LongTextEdit::pieces(paragraph).first().size();
    const qsizetype crlf = lines.indexOf(QStringLiteral("\r\n"));
    const struct {
        const char* what;
        const QString& text;
        qsizetype from, to;
    } cases[] = {
        {"all of a paragraph", paragraph, 0, paragraph.size()},
        {"across a piece's end", paragraph, firstEnd - 7, firstEnd + 7},
        {"from a piece's start", paragraph, firstEnd, firstEnd + 30},
        {"up to a piece's end", paragraph, firstEnd - 30, firstEnd},
        {"all of text with line breaks", lines, 0, lines.size()},
        {"across a line break of two characters", lines, crlf - 5, crlf + 7},
        {"across every kind of line break", lines, crlf - 1, lines.indexOf(QChar(0x2028)) + 3},
    };
    QClipboard* clipboard = QApplication::clipboard();
    for (const auto& c : cases) {
        const QString part = c.text.mid(c.from, c.to - c.from);
        Box box;
        box.setText(c.text);
        box.select(c.from, c.to);
        EXPECT_EQ(box.selectedText(), part) << c.what;
        const auto dragged = box.dragged();
        EXPECT_EQ(dragged->text(), part) << c.what << ": dragged";
        EXPECT_EQ(dragged->formats(), QStringList{QStringLiteral("text/plain")}) << c.what << ": dragged";

        clipboard->clear();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), part) << c.what << ": copied";

        clipboard->clear();
        QTest::keyClick(&box, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(clipboard->text(), part) << c.what << ": cut";
        EXPECT_EQ(box.text(), QString(c.text).remove(c.from, c.to - c.from)) << c.what << ": cut";
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box.text(), c.text) << c.what << ": cut, then pasted back";
        EXPECT_LE(longestBlock(box), 2 * LongTextEdit::pieceLength) << c.what;
    }
}

struct Keys {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
struct Select {
    qsizetype from, to;  // relative to the place the steps start at
};
using Step = std::variant<Keys, QString, Select>;

// The keys move, select and delete across the pieces as they do in the editor holding the text as
// one paragraph: from each place about a piece's end (both sides of it, where the document has
// two), the box ends with the text, cursor and selection the one paragraph ends with.
TEST(LongTextEdit, theKeysMoveAndDeleteAcrossThePiecesAsInOneParagraph) {
    constexpr qsizetype full = LongTextEdit::pieceLength;
    const QString texts[] = {
        words(2600),
        QString(2600, QLatin1Char('x')),                                                     // one word broken where it is
        QString(full - 1, QLatin1Char('x')) + QStringLiteral(".") + words(1500),            // a stop mark at the piece's end
        QString(full - 1, QLatin1Char('x')) + QStringLiteral("  ") + QString(1500, QLatin1Char('y')),  // spaces across it
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
    } moves[] = {
        {"Right", {Keys{Qt::Key_Right}}},
        {"Left", {Keys{Qt::Key_Left}}},
        {"Shift+Right twice", {Keys{Qt::Key_Right, Qt::ShiftModifier}, Keys{Qt::Key_Right, Qt::ShiftModifier}}},
        {"Shift+Left", {Keys{Qt::Key_Left, Qt::ShiftModifier}}},
        {"\"A\", Right, \"B\"", {QStringLiteral("A"), Keys{Qt::Key_Right}, QStringLiteral("B")}},
        {"Left, \"B\"", {Keys{Qt::Key_Left}, QStringLiteral("B")}},
        {"Ctrl+Right", {Keys{Qt::Key_Right, Qt::ControlModifier}}},
        {"Ctrl+Left", {Keys{Qt::Key_Left, Qt::ControlModifier}}},
        {"Ctrl+Shift+Right", {Keys{Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier}}},
        {"Ctrl+Shift+Left twice", {Keys{Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier}, Keys{Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier}}},
        {"Ctrl+Backspace", {Keys{Qt::Key_Backspace, Qt::ControlModifier}}},
        {"Ctrl+Delete", {Keys{Qt::Key_Delete, Qt::ControlModifier}}},
        {"Ctrl+K", {Keys{Qt::Key_K, Qt::ControlModifier}}},
        {"Backspace", {Keys{Qt::Key_Backspace}}},
        {"Delete", {Keys{Qt::Key_Delete}}},
        {"Backspace, Delete, \"C\"", {Keys{Qt::Key_Backspace}, Keys{Qt::Key_Delete}, QStringLiteral("C")}},
        // A piece left empty by a delete is no stop either.
        {"the next piece's start taken, then Backspace", {Select{0, 3}, Keys{Qt::Key_Delete}, Keys{Qt::Key_Backspace}}},
        {"the piece's end taken, then Delete", {Select{-3, 0}, Keys{Qt::Key_Delete}, Keys{Qt::Key_Delete}}},
    };
    for (const QString& text : texts) {
        const qsizetype end = LongTextEdit::pieces(text).first().size();
        for (qsizetype at = end - 2; at <= end + 2; ++at) {
            for (const bool later : {false, true}) {
                for (const auto& move : moves) {
                    Box box;
                    box.setText(text);
                    int start = box.documentPosition(at);
                    const QTextBlock block = box.document()->findBlock(start);
                    if (later) {
                        // The next piece's start, the same place in the text as this one's end.
                        if (start != block.position() + block.length() - 1 || !block.next().isValid()) continue;
                        ++start;
                    }
                    QPlainTextEdit paragraph;
                    paragraph.resize(300, 90);
                    paragraph.show();
                    paragraph.setPlainText(text);
                    QTextCursor cursor = box.textCursor();
                    cursor.setPosition(start);
                    box.setTextCursor(cursor);
                    cursor = paragraph.textCursor();
                    cursor.setPosition(int(at));
                    paragraph.setTextCursor(cursor);
                    for (const Step& step : move.steps) {
                        for (QWidget* widget : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&paragraph)}) {
                            if (const auto* keys = std::get_if<Keys>(&step)) QTest::keyClick(widget, keys->key, keys->modifiers);
                            else if (const auto* typed = std::get_if<QString>(&step)) QTest::keyClicks(widget, *typed);
                        }
                        if (const auto* selection = std::get_if<Select>(&step)) {
                            box.select(at + selection->from, at + selection->to);
                            cursor.setPosition(int(at + selection->from));
                            cursor.setPosition(int(at + selection->to), QTextCursor::KeepAnchor);
                            paragraph.setTextCursor(cursor);
                        }
                    }
                    const std::string where = std::string(move.what) + " from " + std::to_string(at - end) +
                                              " of a piece's end" + (later ? " (the next piece's start)" : "") +
                                              " in \"" + text.mid(end - 4, 8).toStdString() + '"';
                    const QTextCursor want = paragraph.textCursor();
                    const QTextCursor got = box.textCursor();
                    EXPECT_EQ(box.text(), paragraph.toPlainText()) << where;
                    EXPECT_EQ(box.textPosition(got.position()), want.position()) << where;
                    EXPECT_EQ(box.textPosition(got.anchor()), want.anchor()) << where;
                    EXPECT_EQ(box.selectedText(), want.selectedText()) << where;
                }
            }
        }
    }
}

// A line break keeps the characters it was given ("\r\n", U+2028, U+2029, "\r") while the user
// edits elsewhere; one the user takes goes whole, and one the user types is "\n".
TEST(LongTextEdit, aLineBreakStaysAsItWasUntilItIsEdited) {
    const QString stored = QStringLiteral("Look away.\r\nStretch\u2028your arms\u2029") + words(1500) +
                           QStringLiteral("\rBreathe.\r\n") + words(2200) + QStringLiteral("\u2029");
    const qsizetype crlf = stored.indexOf(QStringLiteral("\r\n"));
    const qsizetype inSecondPiece = stored.indexOf(QStringLiteral("\u2029")) + 1 + LongTextEdit::pieceLength + 10;
    const struct {
        const char* what;
        qsizetype at;
        std::vector<Step> steps;
        QString expected;
    } cases[] = {
        {"a key typed at the end", stored.size(), {QStringLiteral("!")}, stored + QStringLiteral("!")},
        {"a key typed at the start", 0, {QStringLiteral("!")}, QStringLiteral("!") + stored},
        {"a key typed in a later piece", inSecondPiece, {QStringLiteral("!")}, QString(stored).insert(inSecondPiece, QStringLiteral("!"))},
        {"a word deleted before a line break", crlf - 1, {Keys{Qt::Key_Backspace, Qt::ControlModifier}},
         QString(stored).remove(crlf - 5, 4)},
        {"a stop mark deleted before a line break", crlf, {Keys{Qt::Key_Backspace, Qt::ControlModifier}},
         QString(stored).remove(crlf - 1, 1)},
        {"the break of two characters taken by Backspace", crlf + 2, {Keys{Qt::Key_Backspace}}, QString(stored).remove(crlf, 2)},
        {"the break of two characters taken by Delete", crlf, {Keys{Qt::Key_Delete}}, QString(stored).remove(crlf, 2)},
        {"a line break typed", 4, {Keys{Qt::Key_Return}}, QString(stored).insert(4, QLatin1Char('\n'))},
        {"a line break typed with Shift", 4, {Keys{Qt::Key_Return, Qt::ShiftModifier}}, QString(stored).insert(4, QLatin1Char('\n'))},
        {"a line break typed, then undone", 4, {Keys{Qt::Key_Return}, Keys{Qt::Key_Z, Qt::ControlModifier}}, stored},
        {"a line break typed after a break of two characters", crlf + 2, {Keys{Qt::Key_Return}},
         QString(stored).insert(crlf + 2, QLatin1Char('\n'))},
        {"the text of a break of two characters selected over and typed", crlf - 1, {Select{0, 3}, QStringLiteral("-")},
         QString(stored).replace(crlf - 1, 3, QStringLiteral("-"))},
    };
    for (const auto& c : cases) {
        Box box;
        box.setText(stored);
        box.placeAt(c.at);
        for (const Step& step : c.steps) {
            if (const auto* keys = std::get_if<Keys>(&step)) QTest::keyClick(&box, keys->key, keys->modifiers);
            else if (const auto* typed = std::get_if<QString>(&step)) QTest::keyClicks(&box, *typed);
            else if (const auto* selection = std::get_if<Select>(&step)) box.select(c.at + selection->from, c.at + selection->to);
        }
        EXPECT_EQ(box.text(), c.expected) << c.what;
    }

    // A paste keeps the line breaks it brings.
    Box box;
    box.setText(stored);
    box.placeAt(crlf);
    const QString pasted = QStringLiteral("one\r\ntwo\u2029three\u2028four\rfive\n");
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QString(stored).insert(crlf, pasted));
}

TEST(LongTextEdit, typingAndPastingAtAndAcrossPiecesEditTheOneText) {
    const QString text = QString(LongTextEdit::pieceLength, QLatin1Char('a')) + QString(LongTextEdit::pieceLength, QLatin1Char('b'));
    LongTextEdit box;
    box.resize(300, 90);
    box.show();
    box.setFocus();
    box.setText(text);
    ASSERT_EQ(box.document()->blockCount(), 2);
    const auto at = [&](int position) {
        QTextCursor cursor = box.textCursor();
        cursor.setPosition(position);
        box.setTextCursor(cursor);
    };
    const int secondPiece = box.document()->findBlockByNumber(1).position();
    QString expected = text;

    // Backspace at the start of a piece takes the character before it; Delete at a piece's end the
    // one after it.
    at(secondPiece);
    QTest::keyClick(&box, Qt::Key_Backspace);
    expected.remove(LongTextEdit::pieceLength - 1, 1);
    EXPECT_EQ(box.text(), expected);
    at(box.document()->findBlockByNumber(0).length() - 1);
    QTest::keyClick(&box, Qt::Key_Delete);
    expected.remove(LongTextEdit::pieceLength - 1, 1);
    EXPECT_EQ(box.text(), expected);

    // Return inside a piece that continues another is a line break of the text.
    at(box.document()->findBlockByNumber(1).position() + 10);
    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClicks(&box, QStringLiteral("new"));
    expected.insert(LongTextEdit::pieceLength - 1 + 10, QStringLiteral("\nnew"));
    EXPECT_EQ(box.text(), expected);

    // A paste of lines and a long paragraph into the middle of a piece, then undone.
    const QString pasted = QStringLiteral("x\ny\n") + words(2500);
    const QString beforePaste = box.text();
    at(5);
    QApplication::clipboard()->setText(pasted);
    box.paste();
    EXPECT_EQ(box.text(), QString(beforePaste).insert(5, pasted));
    EXPECT_LE(longestBlock(box), 2 * LongTextEdit::pieceLength);
    box.undo();
    EXPECT_EQ(box.text(), beforePaste);
}

}  // namespace lumivex::long_text_edit_test
