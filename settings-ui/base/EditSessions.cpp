/*
 * Keeps an undo history of a line edit in whole edits, as two stacks of full texts on either side
 * of the one being shown. Typing marks the current edit as changed; Return or leaving the field
 * closes it and puts the text it began with on the past stack. Undo and redo move texts between
 * the stacks, whether asked for by key or through the command handler interface.
 */
#include "settings-ui/base/EditSessions.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace lumivex {

EditSessions::EditSessions(QLineEdit* field, std::function<void()> restored)
    : FieldCommandHandler(field), field_(field), restored_(std::move(restored)), start_(field->text()) {
    field->installEventFilter(this);
    // textEdited reports only the user's typing. With textChanged, the setText in show would count
    // as a new edit and wipe the redo stack.
    connect(field, &QLineEdit::textEdited, this, [this] {
        edited_ = true;
        // A new edit: what was undone before it is gone.
        future_.clear();
    });
    connect(field, &QLineEdit::editingFinished, this, &EditSessions::endEdit);
}

bool EditSessions::canUndo() const {
    if (field_->isReadOnly()) return false;
    // An edit typed back to its starting text is no step of its own; only the earlier steps count
    // then.
    return (edited_ && field_->text() != start_) || !past_.isEmpty();
}

void EditSessions::undo() {
    if (!canUndo()) return;
    // With a in the past, b as the start and c typed, the first undo shows b and the second a. The
    // future then holds c, b, so redo brings back b before c.
    if (edited_ && field_->text() != start_) {
        // The edit still going on, as a whole.
        future_.append(field_->text());
        show(start_);
        return;
    }
    future_.append(field_->text());
    start_ = past_.takeLast();
    show(start_);
}

void EditSessions::redo() {
    if (!canRedo() || field_->isReadOnly()) return;
    past_.append(field_->text());
    start_ = future_.takeLast();
    show(start_);
}

// The callback comes last, so it finds the restored text and the history already settled.
void EditSessions::show(const QString& text) {
    edited_ = false;
    field_->setText(text);
    if (restored_) restored_();
}

void EditSessions::endEdit() {
    // Return followed by leaving the field gets here more than once; edited_ is false after the
    // first time, so the step is stored once.
    if (edited_ && field_->text() != start_) {
        past_.append(start_);
        future_.clear();
    }
    start_ = field_->text();
    edited_ = false;
}

std::optional<bool> EditSessions::canPerform(FieldCommand command) const {
    if (command == FieldCommand::undo) return canUndo();
    if (command == FieldCommand::redo) return canRedo() && !field_->isReadOnly();
    return std::nullopt;
}

bool EditSessions::perform(FieldCommand command) {
    if (command == FieldCommand::undo) undo();
    else if (command == FieldCommand::redo) redo();
    else return false;
    return true;
}

bool EditSessions::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_) return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool undoKey = key->matches(QKeySequence::Undo), redoKey = key->matches(QKeySequence::Redo);
        if (!undoKey && !redoKey) break;
        // The field's keys, ahead of the window's.
        event->accept();
        // Accepting the ShortcutOverride makes Qt send the keys on as a KeyPress instead of firing
        // a shortcut. Acting on the KeyPress alone keeps one press to one step.
        if (event->type() == QEvent::KeyPress) undoKey ? undo() : redo();
        return true;
    }
    case QEvent::FocusIn:
        // Shown anew by the program while away: the next edit starts from what it shows now.
        if (!edited_) start_ = field_->text();
        break;
    case QEvent::FocusOut:
        // The line edit does not emit editingFinished when its validator rejects the text, so
        // leaving the field closes the edit here too.
        endEdit();
        break;
    default:
        break;
    }
    return false;
}

}  // namespace lumivex
