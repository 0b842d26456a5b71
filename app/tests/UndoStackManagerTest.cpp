// The break commands' undo over a QUndoStack: named actions, undo registering the redo, and a
// name set after the registration (a duplicate is first registered as a new break).
#include "app/UndoStackManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

TEST(UndoStackManager, undoAndRedoRunTheRegisteredWorkUnderTheActionsName) {
    QUndoStack stack;
    UndoStackManager undo(&stack);
    QStringList breaks{QStringLiteral("A")};
    std::function<void()> remove, add;
    // As the scheduler does: each command registers its opposite.
    remove = [&] {
        undo.registerUndo(add);
        if (!undo.isUndoing()) undo.setActionName(QStringLiteral("Delete Break"));
        breaks.removeAll(QStringLiteral("A"));
    };
    add = [&] {
        undo.registerUndo(remove);
        if (!undo.isUndoing()) undo.setActionName(QStringLiteral("New Break"));
        breaks.append(QStringLiteral("A"));
    };
    remove();
    QAction* undoItem = stack.createUndoAction(&stack, QStringLiteral("Undo"));
    EXPECT_EQ(undoItem->text(), QStringLiteral("Undo Delete Break"));
    EXPECT_TRUE(breaks.isEmpty()) << "registering runs nothing";
    stack.undo();
    EXPECT_EQ(breaks, QStringList{QStringLiteral("A")});
    EXPECT_EQ(stack.redoText(), QStringLiteral("Delete Break"));
    stack.redo();
    EXPECT_TRUE(breaks.isEmpty());
    stack.undo();
    EXPECT_EQ(breaks, QStringList{QStringLiteral("A")});
    EXPECT_EQ(stack.count(), 1);

    add();
    undo.setActionName(QStringLiteral("Duplicate Break"));
    EXPECT_EQ(stack.undoText(), QStringLiteral("Duplicate Break"));
}

// A change of the user's in the window that Undo cannot take back ends what Undo reaches: an
// earlier "New Break" is no longer undone (deleting the break). What the window does as an action
// or its undo is shown (the pane of the break it added saving that break) is no such change.
TEST(UndoStackManager, aLaterChangeOfTheUsersEndsWhatUndoReaches) {
    QUndoStack stack;
    UndoStackManager undo(&stack);
    QStringList breaks;
    std::function<void()> remove, add;
    remove = [&] {
        undo.registerUndo(add);
        breaks.removeAll(QStringLiteral("A"));
        // The window shows what changed, and its pane asks for a save.
        undo.endReach();
    };
    add = [&] {
        undo.registerUndo(remove);
        if (!undo.isUndoing()) undo.setActionName(QStringLiteral("New Break"));
        breaks.append(QStringLiteral("A"));
        undo.endReach();
    };
    add();
    EXPECT_EQ(stack.count(), 1) << "the action's own showing ends nothing";
    QCoreApplication::processEvents();
    undo.endReach();
    EXPECT_EQ(stack.count(), 0);
    EXPECT_FALSE(stack.canUndo());
    EXPECT_EQ(breaks, QStringList{QStringLiteral("A")});

    // Undone and redone, the same: the stack keeps its commands while they settle.
    add();
    QCoreApplication::processEvents();
    stack.undo();
    EXPECT_TRUE(breaks.isEmpty());
    EXPECT_TRUE(stack.canRedo());
    QCoreApplication::processEvents();
    stack.redo();
    EXPECT_EQ(breaks, QStringList{QStringLiteral("A")});
    EXPECT_TRUE(stack.canUndo());
}

}  // namespace
}  // namespace lumivex
