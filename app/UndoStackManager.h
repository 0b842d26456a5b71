#pragma once

#include "scheduler/SettingsWindowServices.h"

#include <QPointer>
#include <QUndoStack>

namespace lumivex {

// The scheduler's undo manager over a QUndoStack: each action registers its undo, and while that
// undo runs, what it registers becomes the redo (and the other way round). The stack's texts are
// the action names, so its actions read "Undo Delete Break".
class UndoStackManager final : public UndoManager {
public:
    explicit UndoStackManager(QUndoStack* stack) : stack_(stack) {}

    void registerUndo(std::function<void()> undo) override;
    void setActionName(const QString& name) override;
    bool isUndoing() const override { return undoing_; }
    bool isRedoing() const { return redoing_; }
    // Empties the stack; see UndoManager.
    void endReach() override;

private:
    class Command;
    QPointer<QUndoStack> stack_;
    // The command whose undo or redo runs now; what it registers is its other half.
    Command* running_ = nullptr;
    bool undoing_ = false;
    bool redoing_ = false;
    // An action registered, undone or redone in this turn of the event loop: what its window does
    // to show it (a pane that saves the break it shows) is not the user's own change.
    bool settling_ = false;
    void settle();
};

}  // namespace lumivex
