/*
 * Sends edit commands to the text field that has the focus. The focus widget is first resolved to
 * the field it belongs to; that field's own handler is asked next, and what it leaves open falls
 * to the standard behaviour of the widget's kind. Asking and performing follow the same path, so
 * menu state and action agree on the field. Only a focus outside text fields hands the command
 * back to the caller.
 */
#include "settings-ui/base/FieldCommands.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace lumivex {

// The match is exact, with case and colon: "undo" without its colon gives none.
std::optional<FieldCommand> fieldCommandForSelector(const QString& selector) {
    static const QHash<QString, FieldCommand> commands = {
        {QStringLiteral("undo:"), FieldCommand::undo},
        {QStringLiteral("redo:"), FieldCommand::redo},
        {QStringLiteral("cut:"), FieldCommand::cut},
        {QStringLiteral("copy:"), FieldCommand::copy},
        {QStringLiteral("paste:"), FieldCommand::paste},
        {QStringLiteral("delete:"), FieldCommand::deleteSelection},
        {QStringLiteral("selectAll:"), FieldCommand::selectAll},
    };
    const auto it = commands.find(selector);
    if (it == commands.end()) return std::nullopt;
    return it.value();
}

// The parent link both owns the handler and makes it findable, so giving it another parent would
// detach it from the field.
FieldCommandHandler::FieldCommandHandler(QWidget* field) : QObject(field) {}

std::optional<bool> FieldCommandHandler::canPerform(FieldCommand) const { return std::nullopt; }

bool FieldCommandHandler::perform(FieldCommand) { return false; }

namespace {

// Looking at direct children only keeps a container from passing for a field because some field
// deeper inside it has a handler. A null widget gives null, which lets callers pass a missing
// parent.
FieldCommandHandler* handlerOf(QWidget* widget) {
    return widget ? widget->findChild<FieldCommandHandler*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool isEditableCombo(QWidget* widget) {
    const auto* combo = qobject_cast<QComboBox*>(widget);
    return combo && combo->isEditable();
}

// Date and time fields are covered by QAbstractSpinBox, their base class. A combo box counts only
// when it is editable.
bool isTextWidget(QWidget* widget) {
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
           qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
           qobject_cast<QKeySequenceEdit*>(widget) || isEditableCombo(widget);
}

// The line a field's text is typed into: the field itself, a spin box's or an editable combo box's.
QLineEdit* lineOf(QWidget* field) {
    // The spin box is searched for its line because QAbstractSpinBox keeps its lineEdit accessor
    // protected. A combo box that is not editable has no line and gives null.
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line;
    if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->lineEdit();
    if (qobject_cast<QAbstractSpinBox*>(field))
        return field->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

bool lineReadOnly(QWidget* field, const QLineEdit* line) {
    if (const auto* spin = qobject_cast<QAbstractSpinBox*>(field)) return spin->isReadOnly();
    return line->isReadOnly();
}

// Every text box of several lines: its document, cursor and read-only state.
struct TextBox {
    QTextEdit* rich = nullptr;
    QPlainTextEdit* plain = nullptr;

    // Test this before calling the accessors: they take plain for granted when rich is null. At
    // most one of the two is set, as neither class derives from the other.
    explicit operator bool() const { return rich || plain; }
    bool readOnly() const { return rich ? rich->isReadOnly() : plain->isReadOnly(); }
    QTextDocument* document() const { return rich ? rich->document() : plain->document(); }
    bool hasSelection() const { return (rich ? rich->textCursor() : plain->textCursor()).hasSelection(); }
    bool canPaste() const { return rich ? rich->canPaste() : plain->canPaste(); }
};

TextBox textBoxOf(QWidget* field) { return {qobject_cast<QTextEdit*>(field), qobject_cast<QPlainTextEdit*>(field)}; }

// Tells whether the widget's own command would have something to act on. The kinds are tried in
// turn, line first, then text box, then shortcut field; a field of no known kind can do nothing.
bool standardCanPerform(QWidget* field, FieldCommand command) {
    using C = FieldCommand;
    if (QLineEdit* line = lineOf(field)) {
        const bool writable = !lineReadOnly(field, line);
        // A password field, or another that hides its text, offers neither Cut nor Copy.
        const bool shown = line->echoMode() == QLineEdit::Normal;
        switch (command) {
        case C::undo: return writable && line->isUndoAvailable();
        case C::redo: return writable && line->isRedoAvailable();
        case C::cut: return writable && shown && line->hasSelectedText();
        case C::copy: return shown && line->hasSelectedText();
        case C::paste: return writable && !QGuiApplication::clipboard()->text().isEmpty();
        // No selection is needed, because the Delete key also takes the character after the
        // cursor. With the cursor at the end of the text the command is still offered, though the
        // key then removes nothing.
        case C::deleteSelection: return writable && !line->text().isEmpty();
        case C::selectAll: return !line->text().isEmpty();
        }
        return false;
    }
    if (const TextBox box = textBoxOf(field)) {
        const bool writable = !box.readOnly();
        QTextDocument* document = box.document();
        switch (command) {
        case C::undo: return writable && document->isUndoAvailable();
        case C::redo: return writable && document->isRedoAvailable();
        case C::cut: return writable && box.hasSelection();
        case C::copy: return box.hasSelection();
        case C::paste: return writable && box.canPaste();
        case C::deleteSelection: return writable && !document->isEmpty();
        case C::selectAll: return !document->isEmpty();
        }
        return false;
    }
    // A shortcut field clears with Delete, as with the key; it keeps no history and no text to copy.
    if (qobject_cast<QKeySequenceEdit*>(field)) return command == C::deleteSelection;
    return false;
}

// Delete acts as the Delete key does in each field: a date field clears the section typed in, a
// shortcut field its shortcut, a text the selection (or the character after the cursor).
void pressDelete(QWidget* focus) {
    // sendEvent delivers before it returns, so the events can live on the stack. The release
    // follows so that the widget sees a complete key stroke.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(focus, &release);
}

void standardPerform(QWidget* focus, QWidget* field, FieldCommand command) {
    using C = FieldCommand;
    // Delete goes to the focus widget, which may be the line inside the field, while the other
    // commands act on the field. Since it is dealt with here, the deleteSelection cases below only
    // complete their switches.
    if (command == C::deleteSelection) return pressDelete(focus);
    if (QLineEdit* line = lineOf(field)) {
        switch (command) {
        case C::undo: return line->undo();
        case C::redo: return line->redo();
        case C::cut: return line->cut();
        case C::copy: return line->copy();
        case C::paste: return line->paste();
        case C::selectAll:
            // The spin box's own selectAll leaves out its prefix and suffix, which the line's
            // would include.
            if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) return spin->selectAll();
            return line->selectAll();
        case C::deleteSelection: return;
        }
        return;
    }
    // From here on the field is a text box. A shortcut field matches neither branch, and needs
    // none, as Delete is the only command it is offered.
    if (auto* rich = qobject_cast<QTextEdit*>(field)) {
        switch (command) {
        case C::undo: return rich->undo();
        case C::redo: return rich->redo();
        case C::cut: return rich->cut();
        case C::copy: return rich->copy();
        case C::paste: return rich->paste();
        case C::selectAll: return rich->selectAll();
        case C::deleteSelection: return;
        }
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        switch (command) {
        case C::undo: return plain->undo();
        case C::redo: return plain->redo();
        case C::cut: return plain->cut();
        case C::copy: return plain->copy();
        case C::paste: return plain->paste();
        case C::selectAll: return plain->selectAll();
        case C::deleteSelection: return;
        }
    }
}

}  // namespace

QWidget* textFieldOf(QWidget* focus) {
    if (!focus) return nullptr;
    QWidget* parent = focus->parentWidget();
    // A field with a way of its own, the focus on it or on one of its parts.
    if (handlerOf(focus)) return focus;
    // Handlers come before the standard kinds, so a spin box with a handler is found from its
    // inner line. The search goes one level up and no further: a handler on a grandparent is not
    // seen.
    if (handlerOf(parent)) return parent;
    // The line inside a spin box, a date field, an editable combo box or a shortcut field.
    if (parent && (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QKeySequenceEdit*>(parent) ||
                   isEditableCombo(parent)))
        return parent;
    // Reached when the focus is on the field itself, or on a widget that is no text field.
    return isTextWidget(focus) ? focus : nullptr;
}

std::optional<bool> fieldCanPerform(QWidget* focus, FieldCommand command) {
    QWidget* field = textFieldOf(focus);
    if (!field) return std::nullopt;
    // An answer of false is final. Only an empty one goes on to the standard check.
    if (const FieldCommandHandler* handler = handlerOf(field))
        if (const auto answer = handler->canPerform(command)) return *answer;
    return standardCanPerform(field, command);
}

bool performInField(QWidget* focus, FieldCommand command) {
    QWidget* field = textFieldOf(focus);
    if (!field) return false;
    // A handler may take some commands and leave the rest: one that keeps its own undo history can
    // return false for Copy and get the standard one.
    if (FieldCommandHandler* handler = handlerOf(field); handler && handler->perform(command)) return true;
    // What has nothing to act on does nothing, and goes no further.
    if (standardCanPerform(field, command)) standardPerform(focus, field, command);
    // True means that a text field had the focus, not that something changed. An Undo with nothing
    // to undo stops here and does not reach the window's own changes.
    return true;
}

}  // namespace lumivex
