#pragma once

// What the scheduler asks of the settings window: its undo stack, where adding, deleting and
// duplicating breaks register their undo. It lives here because the settings window builds on the
// scheduler; the program hands the scheduler the window's side.

#include <QString>

#include <functional>
#include <memory>

namespace lumivex {

// An undo stack with action names (QUndoStack can stand behind it). While an undo runs, what it
// registers becomes the redo.
class UndoManager {
public:
    virtual ~UndoManager() = default;
    virtual void registerUndo(std::function<void()> undo) = 0;
    virtual void setActionName(const QString& name) = 0;
    virtual bool isUndoing() const = 0;
    // A change was made in the window that Undo cannot take back (a rule removed, a field typed
    // in): Undo stops short of it, so it never undoes what came before it (deleting the break the
    // user has since changed). Ignored while an undo or redo runs, and while what an action
    // registered settles (the window shows the break it added).
    virtual void endReach() {}
};

class SettingsWindowServices {
public:
    virtual ~SettingsWindowServices() = default;
    // The settings window's undo manager; none while there is no settings window yet.
    virtual std::shared_ptr<UndoManager> undoManager() = 0;
};

}  // namespace lumivex
