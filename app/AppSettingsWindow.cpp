#include "app/AppSettingsWindow.h"

#include "app/UndoStackManager.h"
#include "settings-ui/SettingsWindowController.h"
#include "settings-ui/sidebar/SidebarListController.h"

#include <QAction>

namespace lumivex {

namespace {
// The commands the settings window answers: the sidebar's, and the Edit menu's, which act on the
// text field with the focus (outside one, Delete on the selected break).
const QStringList windowCommands = {
    QStringLiteral("addBreak:"),           QStringLiteral("duplicateBreak:"),   QStringLiteral("delete:"),
    QStringLiteral("viewActivity:"),       QStringLiteral("viewBreak:"),        QStringLiteral("viewBreakName:"),
    QStringLiteral("viewBreakSchedule:"),  QStringLiteral("viewBreakAppearance:"), QStringLiteral("viewBreakThemes:"),
    QStringLiteral("viewBreakActions:"),   QStringLiteral("viewOption:"),       QStringLiteral("undo:"),
    QStringLiteral("redo:"),               QStringLiteral("cut:"),              QStringLiteral("copy:"),
    QStringLiteral("paste:"),              QStringLiteral("selectAll:")};
}  // namespace

AppSettingsWindow::AppSettingsWindow() : undo_(std::make_shared<UndoStackManager>(&stack_)) {}

AppSettingsWindow::~AppSettingsWindow() = default;

QMainWindow* AppSettingsWindow::window() { return controller_; }

void AppSettingsWindow::showWindow() {
    if (controller_) controller_->showWindow();
}

void AppSettingsWindow::closeWindow() {
    if (controller_) controller_->close();
}

void AppSettingsWindow::setTaskbarEntry(bool shown) {
    if (!controller_) return;
    const bool visible = controller_->isVisible();
    // A tool window has no taskbar entry of its own.
    controller_->setWindowFlag(Qt::Tool, !shown);
    if (visible) controller_->show();
}

void AppSettingsWindow::reloadBreaks() {
    if (!controller_) return;
    if (auto* sidebar = controller_->sidebarController()) sidebar->reload();
}

bool AppSettingsWindow::performCommand(const QString& command, QAction* sender) {
    if (!controller_ || !windowCommands.contains(command)) return false;
    return controller_->performCommand(command, sender);
}

std::optional<bool> AppSettingsWindow::validateCommand(QAction* item, const QString& command) {
    if (!controller_ || !windowCommands.contains(command)) return std::nullopt;
    // The Edit menu's commands on text answer for the field with the focus.
    if (const auto answer = controller_->validateFieldCommand(command)) return answer;
    if (command == QStringLiteral("undo:") || command == QStringLiteral("redo:")) return std::nullopt;
    return controller_->validateMenuItem(item, command);
}

void AppSettingsWindow::writePendingSaves() {
    if (controller_) controller_->writePendingSaves();
}

std::shared_ptr<UndoManager> AppSettingsWindow::undoManager() { return undo_; }

}  // namespace lumivex
