#pragma once

#include "app/ShellServices.h"
#include "scheduler/SettingsWindowServices.h"

#include <QTimer>
#include <QUndoStack>

#include <memory>

namespace lumivex {

class SettingsWindowController;
class X11WindowManagerWatch;
class UndoStackManager;

// The settings window as the shell and the scheduler see it: the window that carries the menu
// bar, shows the sidebar and the panes, and holds the undo stack of the break commands.
class AppSettingsWindow final : public SettingsWindowHost, public SettingsWindowServices {
public:
    AppSettingsWindow();
    ~AppSettingsWindow() override;

    // The window is made once the scheduler exists, which needs the undo stack first.
    void setController(SettingsWindowController* window);
    SettingsWindowController* controller() const { return controller_; }
    QUndoStack& undoStack() { return stack_; }

    QMainWindow* window() override;
    void showWindow() override;
    void closeWindow() override;
    void setTaskbarEntry(bool shown) override;
    void reloadBreaks() override;
    bool performCommand(const QString& command, QAction* sender) override;
    std::optional<bool> validateCommand(QAction* item, const QString& command) override;
    void writePendingSaves() override;

    std::shared_ptr<UndoManager> undoManager() override;

private:
    // Shows the window once the window manager has let go of it after it was hidden (WM_STATE
    // withdrawn or gone), as a window mapped again must wait: one mapped again before that is lost
    // by some (i3). At most a moment, for a window manager that never says.
    // `forward`: brought forward as when asked for, not only shown again.
    void showOnceWithdrawn(bool forward);
    void endWaitForWithdrawal();
    void showAfterWithdrawal();
    // Maps anew a window Qt holds shown that the window manager has still not put on the screen.
    void showAgainIfLost();

    SettingsWindowController* controller_ = nullptr;
    std::unique_ptr<X11WindowManagerWatch> withdrawal_;
    QTimer withdrawalDeadline_;
    bool forwardAfterWithdrawal_ = false;
    // A moment for the window manager to map the window asked for, before it counts as lost.
    QTimer mapDeadline_;
    QUndoStack stack_;
    std::shared_ptr<UndoStackManager> undo_;
};

}  // namespace lumivex
