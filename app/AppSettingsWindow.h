#pragma once

#include "app/ShellServices.h"
#include "scheduler/SettingsWindowServices.h"

#include <QUndoStack>

#include <memory>

namespace lumivex {

class SettingsWindowController;
class UndoStackManager;

// The settings window as the shell and the scheduler see it: the window that carries the menu
// bar, shows the sidebar and the panes, and holds the undo stack of the break commands.
class AppSettingsWindow final : public SettingsWindowHost, public SettingsWindowServices {
public:
    AppSettingsWindow();
    ~AppSettingsWindow() override;

    // The window is made once the scheduler exists, which needs the undo stack first.
    void setController(SettingsWindowController* window) { controller_ = window; }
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
    SettingsWindowController* controller_ = nullptr;
    QUndoStack stack_;
    std::shared_ptr<UndoStackManager> undo_;
};

}  // namespace lumivex
