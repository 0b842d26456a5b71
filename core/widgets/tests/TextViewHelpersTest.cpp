/*
 * Drives the text helpers against real QTextEdit widgets and checks that they hand back the stored
 * text, plain or formatted. Text goes in through the set and append helpers, is selected through a
 * cursor, and comes out through the whole-text, selected and selected-or-all readers. Views are
 * not shared between tests. Positions count UTF-16 units, with a paragraph break as one.
 */
#include "core/widgets/AttributedString.h"
#include "core/widgets/TextViewHelpers.h"
#include "WidgetPrinters.h"

#include <QTextCursor>

#include <gtest/gtest.h>

using namespace lumivex;

namespace {

// textCursor() hands out a copy, so the selection reaches the view only through setTextCursor. The
// anchor stays at from and the cursor ends at to, so a from larger than to gives a backward
// selection.
void select(QTextEdit& view, int from, int to) {
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

QTextCharFormat bold() {
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

}  // namespace

TEST(TextView, WholeTextAndSelection) {
    QTextEdit view;
    zarvo_setStringValue(&view, "first line\nsecond");
    EXPECT_EQ(zarvo_length(&view), 17);
    EXPECT_EQ(zarvo_allRange(&view), (TextRange{0, 17}));
    EXPECT_EQ(zarvo_stringValue(&view), "first line\nsecond");

    EXPECT_EQ(zarvo_selectedStringValue(&view), "");
    // Empty must not be null here: zarvo_setStringValue ignores a null string but lets an empty
    // one clear the view.
    EXPECT_FALSE(zarvo_selectedStringValue(&view).isNull());
    EXPECT_EQ(zarvo_selectedOrAllStringValue(&view), "first line\nsecond");
    EXPECT_TRUE(zarvo_selectedAttributedStringValue(&view).isEmpty());
    EXPECT_EQ(zarvo_selectedOrAllAttributedStringValue(&view).toPlainText(), "first line\nsecond");

    // Position 6 is the l of "line" and 13 lies after the e of "se", so the break at 10 is inside.
    // QTextCursor's own selectedText() would give U+2029 there instead of a newline.
    select(view, 6, 13);  // across the paragraph break
    EXPECT_EQ(zarvo_selectedStringValue(&view), "line\nse");
    EXPECT_EQ(zarvo_selectedOrAllStringValue(&view), "line\nse");
    EXPECT_EQ(zarvo_selectedAttributedStringValue(&view).toPlainText(), "line\nse");
    EXPECT_EQ(zarvo_selectedOrAllAttributedStringValue(&view).toPlainText(), "line\nse");

    select(view, 13, 6);  // a selection made backwards is the same text
    EXPECT_EQ(zarvo_selectedStringValue(&view), "line\nse");
    deselectAll(&view);
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_EQ(view.textCursor().position(), 6);
    deselectAll(&view);  // nothing selected: nothing moves
    EXPECT_EQ(view.textCursor().position(), 6);
}

// QTextEdit's toPlainText() turns no-break spaces into spaces and line separators into newlines,
// so a helper that returned its result would fail here. Size and length must agree too, since
// positions index the same text.
TEST(TextView, PlainTextIsTheStoredTextNotQtsAsciiFallbacks) {
    // Formatted durations and French punctuation carry no-break spaces; a line break typed with
    // Shift+Return is a line separator inside the paragraph.
    const QString nbsp(QChar(QChar::Nbsp)), lineSeparator(QChar(QChar::LineSeparator));
    const QString cases[] = {
        "5" + nbsp + "min",
        "Pause" + nbsp + ": maintenant",
        "one" + lineSeparator + "two",
        "first\nsecond" + nbsp + "half",
    };
    for (const QString& text : cases) {
        QTextEdit view;
        zarvo_setStringValue(&view, text);
        EXPECT_EQ(zarvo_stringValue(&view), text);
        EXPECT_EQ(zarvo_stringValue(&view).size(), zarvo_length(&view));
        view.selectAll();
        EXPECT_EQ(zarvo_selectedStringValue(&view), text);
        EXPECT_EQ(zarvo_selectedOrAllStringValue(&view), text);
    }
}

TEST(TextView, NilValuesChangeNothingAndCopiesAreIndependent) {
    QTextEdit view;
    zarvo_setStringValue(&view, "kept");
    // Null means no value and is skipped, whether a null QString or nullopt; an empty string or
    // empty fragment is a value and clears the view.
    zarvo_setStringValue(&view, QString());
    zarvo_setAttributedStringValue(&view, std::nullopt);
    EXPECT_EQ(zarvo_stringValue(&view), "kept");
    zarvo_setStringValue(&view, "");
    EXPECT_EQ(zarvo_stringValue(&view), "");

    auto styled = zarvo_attributedStringWithString<QTextDocument>("bold", bold());
    zarvo_setAttributedStringValue(&view, QTextDocumentFragment(styled.get()));
    EXPECT_EQ(zarvo_stringValue(&view), "bold");
    zarvo_appendString(*styled, " more", QTextCharFormat());
    EXPECT_EQ(zarvo_stringValue(&view), "bold");  // the view holds a copy

    const QTextDocumentFragment value = zarvo_attributedStringValue(&view);
    zarvo_appendStringValue(&view, "!");
    EXPECT_EQ(value.toPlainText(), "bold");

    zarvo_setAttributedStringValue(&view, QTextDocumentFragment());
    EXPECT_EQ(zarvo_stringValue(&view), "");
}

TEST(TextView, AppendedPlainTextDoesNotTakeOnTheAttributesBeforeIt) {
    QTextEdit view;
    zarvo_setAttributedStringValue(&view, zarvo_attributedStringWithString("Bold", bold()));
    zarvo_appendStringValue(&view, " plain");
    zarvo_appendAttributedStringValue(&view, zarvo_attributedStringWithString(" bold", bold()));
    EXPECT_EQ(zarvo_stringValue(&view), "Bold plain bold");
    QTextCursor cursor(view.document());
    // charFormat() describes the character before the cursor: 2 reports the o of "Bold", 7 the l
    // of "plain" and 13 the o of the last "bold".
    for (const auto& [position, weight] : {std::pair{2, QFont::Bold}, std::pair{7, QFont::Normal}, std::pair{13, QFont::Bold}}) {
        cursor.setPosition(position);
        EXPECT_EQ(cursor.charFormat().fontWeight(), weight) << position;
    }
}

TEST(TextView, TypingAttributesMatchTheView) {
    QTextEdit view;
    QFont font("Serif");
    font.setPointSize(17);
    view.setFont(font);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Text, Qt::darkGreen);
    palette.setColor(QPalette::Base, Qt::yellow);
    view.setPalette(palette);
    zarvo_setAttributedStringValue(&view, zarvo_attributedStringWithString("Bold", bold()));
    // At the end of the text the cursor takes over the bold format of the last character, which is
    // what the helper has to replace.
    view.moveCursor(QTextCursor::End);

    zarvo_setTypingAttributesToMatchView(&view);
    const QTextCharFormat typing = view.currentCharFormat();
    EXPECT_EQ(typing.fontPointSize(), 17);
    EXPECT_EQ(typing.fontWeight(), QFont::Normal);  // exactly the view's, nothing of the text before
    EXPECT_EQ(typing.foreground().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(typing.background().color(), QColor(Qt::yellow));

    view.textCursor().insertText("typed");
    QTextCursor cursor(view.document());
    // "Bold" fills 0 to 3 and "typed" 4 to 8, so position 7 reports the p and shows that inserted
    // text took the typing format.
    cursor.setPosition(7);
    EXPECT_EQ(cursor.charFormat().fontPointSize(), 17);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::darkGreen));
}
