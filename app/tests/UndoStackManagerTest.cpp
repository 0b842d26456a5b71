// The break commands' undo over a QUndoStack: named actions, undo registering the redo, and a
// name set after the registration (a duplicate is first registered as a new break).
#include "app/UndoStackManager.h"

#include <QAction>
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

}  // namespace
}  // namespace lumivex
