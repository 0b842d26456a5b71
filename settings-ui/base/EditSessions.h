#pragma once

#include "settings-ui/base/FieldCommands.h"

#include <QStringList>

#include <functional>

class QLineEdit;

namespace lumivex {

// Undo and Redo of a one-line field by its edits: what was typed between coming into the field and
// leaving it (or Return) is one step, so separate edits of the field undo one at a time, however
// the line itself would have merged them. Ctrl+Z and Ctrl+Shift+Z in the field and the Edit menu's
// Undo and Redo (through FieldCommands) go here. `restored` runs after each step has put a text
// back into the field, which takes it as the user's own edit.
class EditSessions final : public FieldCommandHandler {
    Q_OBJECT
public:
    EditSessions(QLineEdit* field, std::function<void()> restored);

    std::optional<bool> canPerform(FieldCommand command) const override;
    bool perform(FieldCommand command) override;

    bool canUndo() const;
    bool canRedo() const { return !future_.isEmpty(); }
    void undo();
    void redo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Leaving the field (or Return) ends the edit: what it changed becomes one step.
    void endEdit();
    void show(const QString& text);

    QLineEdit* field_;
    std::function<void()> restored_;
    // The text as the current edit began.
    QString start_;
    // Typed into since the edit began.
    bool edited_ = false;
    // The texts before each earlier edit, the oldest first; and those undone, the last undone last.
    QStringList past_;
    QStringList future_;
};

}  // namespace lumivex
