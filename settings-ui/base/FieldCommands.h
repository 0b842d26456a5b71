#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace lumivex {

// The Edit menu's commands on text. They go to the text field that has the focus, as they do in
// every desktop program: only outside a text field do Undo, Redo and Delete reach the window's
// own changes (its breaks).
enum class FieldCommand { undo, redo, cut, copy, paste, deleteSelection, selectAll };

// "undo:", "redo:", "cut:", "copy:", "paste:", "delete:", "selectAll:"; none for any other.
std::optional<FieldCommand> fieldCommandForSelector(const QString& selector);

// A field's own way with the commands, where the widget's standard one is not what it does (a
// field that keeps a history of its own, a field of cells). Made a child of the field; the rule
// below finds it on the focus widget or on the widget the focus widget is part of.
class FieldCommandHandler : public QObject {
    Q_OBJECT
public:
    explicit FieldCommandHandler(QWidget* field);

    // Whether the field can carry the command out now; none leaves it to the standard way.
    virtual std::optional<bool> canPerform(FieldCommand command) const;
    // Carries it out; false leaves it to the standard way.
    virtual bool perform(FieldCommand command);
};

// The text field that holds the focus widget: the widget itself, or the field it is the inside of
// (a spin box's or date field's line, an editable combo box's line, a cell of a field with a
// handler). None when the focus is in no text field (a list, a button, a check box).
QWidget* textFieldOf(QWidget* focus);

// Whether the command can act on the text field with the focus now (it has text to act on); none
// when the focus is in no text field, where the window's own command applies.
std::optional<bool> fieldCanPerform(QWidget* focus, FieldCommand command);

// Carries the command out on the text field with the focus (nothing when it has nothing to act
// on). False when the focus is in no text field: the window's own command applies.
bool performInField(QWidget* focus, FieldCommand command);

}  // namespace lumivex
