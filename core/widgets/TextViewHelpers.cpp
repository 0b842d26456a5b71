/*
 * Reads and writes the text of a QTextEdit as plain text, rich-text fragments, RTF or RTFD. The
 * getters read the view's document or its text cursor, and the "selected or all" variants pick one
 * of two other getters by whether a selection exists. The RTF and RTFD setters decode first and
 * then go through zarvo_setAttributedStringValue, so the rule that an absent value changes nothing
 * is kept in one place. Caret changes are made on a copy of the cursor and take effect once that
 * copy is handed back to the view.
 */
#include "core/widgets/TextViewHelpers.h"

#include "core/widgets/AttributedString.h"

#include <QTextCursor>

namespace lumivex {

namespace {

// The characters as stored, only paragraph breaks written as "\n". Qt's own plain text also turns
// no-break spaces into spaces and line separators into "\n", which would change the user's text.
QString plainTextOf(QString raw) {
    return raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

}  // namespace

qsizetype zarvo_length(const QTextEdit* view) {
    return attributedLength(*view->document());
}

// The length comes from zarvo_length, so the range and the length count the text in the same way
// and must go on doing so.
TextRange zarvo_allRange(const QTextEdit* view) {
    return TextRange{0, zarvo_length(view)};
}

QString zarvo_stringValue(const QTextEdit* view) {
    return plainTextOf(view->document()->toRawText());
}

QTextDocumentFragment zarvo_attributedStringValue(const QTextEdit* view) {
    return QTextDocumentFragment(view->document());
}

QByteArray zarvo_RTFValue(const QTextEdit* view) {
    return zarvo_RTFValue(*view->document());
}

QByteArray zarvo_RTFDValue(const QTextEdit* view) {
    return zarvo_RTFDValue(*view->document());
}

QString zarvo_selectedStringValue(const QTextEdit* view) {
    const QTextCursor cursor = view->textCursor();
    // The raw text of a selection marks paragraph breaks as the document does, so it needs the
    // same conversion as the whole text.
    return cursor.hasSelection() ? plainTextOf(cursor.selection().toRawText()) : QString(QLatin1String(""));
}

QString zarvo_selectedOrAllStringValue(const QTextEdit* view) {
    return view->textCursor().hasSelection() ? zarvo_selectedStringValue(view) : zarvo_stringValue(view);
}

QTextDocumentFragment zarvo_selectedAttributedStringValue(const QTextEdit* view) {
    const QTextCursor cursor = view->textCursor();
    return cursor.hasSelection() ? cursor.selection() : QTextDocumentFragment();
}

QTextDocumentFragment zarvo_selectedOrAllAttributedStringValue(const QTextEdit* view) {
    return view->textCursor().hasSelection() ? zarvo_selectedAttributedStringValue(view)
                                             : zarvo_attributedStringValue(view);
}

void zarvo_setStringValue(QTextEdit* view, const QString& string) {
    if (!string.isNull()) view->setPlainText(string);
}

void zarvo_setAttributedStringValue(QTextEdit* view, const std::optional<QTextDocumentFragment>& string) {
    if (!string) return;
    // Clearing comes after the check for an absent value but before the check for an empty one: an
    // empty fragment empties the view, an absent one leaves the old text.
    view->clear();
    if (!string->isEmpty()) view->textCursor().insertFragment(*string);
}

void zarvo_setRTFValue(QTextEdit* view, const QByteArray& data) {
    zarvo_setAttributedStringValue(view, zarvo_attributedStringWithRTF(data));
}

void zarvo_setRTFDValue(QTextEdit* view, const QByteArray& data) {
    zarvo_setAttributedStringValue(view, zarvo_attributedStringWithRTFD(data));
}

void zarvo_setRTFDValue(QTextEdit* view, const QByteArray& data, const QByteArray& orRTF,
                        const std::optional<QTextDocumentFragment>& orAttributedString, const QString& orString) {
    // The choice goes by emptiness, not by whether the data can be read: with 10 unreadable bytes
    // of RTFD and good RTF beside them, the RTF is not tried.
    if (!data.isEmpty()) zarvo_setRTFDValue(view, data);
    else if (!orRTF.isEmpty()) zarvo_setRTFValue(view, orRTF);
    else if (orAttributedString && !orAttributedString->isEmpty()) zarvo_setAttributedStringValue(view, orAttributedString);
    else zarvo_setStringValue(view, orString.isNull() ? QString(QLatin1String("")) : orString);
}

void zarvo_appendStringValue(QTextEdit* view, const QString& string) {
    zarvo_appendString(*view->document(), string, QTextCharFormat());
}

void zarvo_appendAttributedStringValue(QTextEdit* view, const QTextDocumentFragment& string) {
    // A cursor of its own, moved to the end, does the insertion; the view's cursor would replace a
    // selection or insert at the caret.
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertFragment(string);
}

void zarvo_setTypingAttributesToMatchView(QTextEdit* view) {
    QTextCharFormat format;
    format.setFont(view->font());
    format.setForeground(view->palette().color(QPalette::Text));
    format.setBackground(view->palette().color(QPalette::Base));
    QTextCursor cursor = view->textCursor();
    // With a selection, setCharFormat would restyle the selected text instead of setting the
    // format for new typing.
    if (cursor.hasSelection()) return;
    cursor.setCharFormat(format);
    // textCursor() returns a copy, so the format reaches the view only when the cursor is set
    // back.
    view->setTextCursor(cursor);
}

void deselectAll(QTextEdit* view, QObject* sender) {
    Q_UNUSED(sender)
    QTextCursor cursor = view->textCursor();
    if (!cursor.hasSelection()) return;
    // setPosition moves the anchor along with the position, which drops the selection. A selection
    // from 3 to 8 leaves the caret at 3, whichever way it was dragged.
    cursor.setPosition(cursor.selectionStart());
    view->setTextCursor(cursor);
}

}  // namespace lumivex
