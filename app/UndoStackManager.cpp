/*
 * Turns registered undo closures into commands on a QUndoStack. An ordinary registration pushes a
 * Command, which the stack then owns; one made while a command runs is handed to that command as
 * its opposite half. The running_ pointer and the undoing_ and redoing_ flags tell these cases
 * apart, and settling_ keeps endReach() from clearing the stack until a queued call resets it.
 */
#include "app/UndoStackManager.h"

#include <QMetaObject>

namespace lumivex {

class UndoStackManager::Command final : public QUndoCommand {
public:
    Command(UndoStackManager& manager, std::function<void()> undo) : manager_(manager), undo_(std::move(undo)) {}

    void undo() override {
        manager_.settle();
        manager_.undoing_ = true;
        manager_.running_ = this;
        // Moved out and emptied before it runs: each closure serves once, and undoing again
        // depends on what the redo registers.
        const auto work = std::move(undo_);
        undo_ = nullptr;
        if (work) work();
        manager_.running_ = nullptr;
        manager_.undoing_ = false;
    }

    void redo() override {
        // Pushing the command calls this at once: the action has run already.
        if (!pushed_) {
            pushed_ = true;
            return;
        }
        manager_.settle();
        manager_.redoing_ = true;
        manager_.running_ = this;
        const auto work = std::move(redo_);
        redo_ = nullptr;
        if (work) work();
        manager_.running_ = nullptr;
        manager_.redoing_ = false;
    }

    // Holds one closure per direction, so if the work registers several, the last one wins.
    void take(std::function<void()> work) {
        if (manager_.undoing_) redo_ = std::move(work);
        else undo_ = std::move(work);
    }

private:
    UndoStackManager& manager_;
    std::function<void()> undo_;
    std::function<void()> redo_;
    bool pushed_ = false;
};

void UndoStackManager::registerUndo(std::function<void()> undo) {
    if (!stack_) return;
    // Pushing here instead would make the stack delete the commands that can still be redone.
    if (running_) return running_->take(std::move(undo));
    settle();
    stack_->push(new Command(*this, std::move(undo)));
}

void UndoStackManager::settle() {
    if (settling_ || !stack_) return;
    settling_ = true;
    // Queued, so the flag falls only once control is back in the event loop, after the present
    // call chain.
    QMetaObject::invokeMethod(stack_, [this, alive = QPointer<QUndoStack>(stack_)] {
            if (alive) settling_ = false;
        }, Qt::QueuedConnection);
}

void UndoStackManager::endReach() {
    if (!stack_ || running_ || settling_) return;
    stack_->clear();
}

void UndoStackManager::setActionName(const QString& name) {
    // While a redo runs, its own command is the one being named.
    if (running_) return running_->setText(name);
    if (!stack_ || stack_->count() == 0) return;
    // The command before index() is the one done last. With everything undone the index is 0,
    // command(-1) returns null, and nothing is renamed.
    if (auto* command = const_cast<QUndoCommand*>(stack_->command(stack_->index() - 1))) command->setText(name);
}

}  // namespace lumivex
