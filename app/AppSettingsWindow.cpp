#include "app/AppSettingsWindow.h"

#include "app/UndoStackManager.h"
#include "platform/Log.h"
#include "platform/gui/X11WindowManager.h"
#include "settings-ui/SettingsWindowController.h"
#include "settings-ui/sidebar/SidebarListController.h"

#include <QAction>

#include <utility>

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

// Whether Qt holds the window shown while the X server has it unmapped, and no window manager
// keeps it hidden (minimised): a window manager that lost it (i3, when the window was unmapped and
// mapped again at once as its taskbar entry changed) never shows it again, and Qt, which believes
// it shown, would ask for no map at the next show.
bool shownButUnmapped(QWidget& window) {
    if (!window.isVisible() || window.isMinimized() || !window.windowHandle()) return false;
    return X11WindowManager::isUnmapped(window.winId()) && !X11WindowManager::isHidden(window.winId());
}

// Whether no window manager holds the window (also off X11, or where no window manager runs).
bool withdrawn(QWidget& window) { return !window.windowHandle() || X11WindowManager::isWithdrawn(window.winId()); }

constexpr int withdrawalWaitMs = 1000;
}  // namespace

AppSettingsWindow::AppSettingsWindow() : undo_(std::make_shared<UndoStackManager>(&stack_)) {
    withdrawalDeadline_.setSingleShot(true);
    QObject::connect(&withdrawalDeadline_, &QTimer::timeout, [this] { showAfterWithdrawal(); });
    mapDeadline_.setSingleShot(true);
    QObject::connect(&mapDeadline_, &QTimer::timeout, [this] { showAgainIfLost(); });
}

AppSettingsWindow::~AppSettingsWindow() = default;

void AppSettingsWindow::setController(SettingsWindowController* window) {
    endWaitForWithdrawal();
    controller_ = window;
}

void AppSettingsWindow::showOnceWithdrawn(bool forward) {
    if (!controller_) return;
    forwardAfterWithdrawal_ = forwardAfterWithdrawal_ || forward;
    // Already waiting: the window comes when the wait ends.
    if (withdrawalDeadline_.isActive()) return;
    if (!X11WindowManager::currentWorkspace()) return showAfterWithdrawal();
    // Not held by the window manager now: it may still be taking a map asked a moment ago, which
    // nothing tells; the window waits the whole moment then.
    if (withdrawn(*controller_)) return withdrawalDeadline_.start(withdrawalWaitMs);
    withdrawal_ = std::make_unique<X11WindowManagerWatch>([this] {
        // Shown from the event loop: the watch is not ended from inside its own call.
        if (controller_ && withdrawalDeadline_.isActive() && withdrawn(*controller_))
            QTimer::singleShot(0, controller_, [this] {
                if (withdrawalDeadline_.isActive()) showAfterWithdrawal();
            });
    });
    withdrawalDeadline_.start(withdrawalWaitMs);
}

void AppSettingsWindow::endWaitForWithdrawal() {
    mapDeadline_.stop();
    withdrawalDeadline_.stop();
    withdrawal_.reset();
}

void AppSettingsWindow::showAfterWithdrawal() {
    endWaitForWithdrawal();
    if (!controller_) return;
    if (std::exchange(forwardAfterWithdrawal_, false)) controller_->showWindow();
    else controller_->show();
}

QMainWindow* AppSettingsWindow::window() { return controller_; }

void AppSettingsWindow::showWindow() {
    if (!controller_) return;
    // Waiting to be shown again: it comes forward then.
    if (withdrawalDeadline_.isActive()) return showOnceWithdrawn(true);
    controller_->showWindow();
    // Asked for, it is made. One shown only for Qt may be a map the window manager has not carried
    // out yet (a window shown a moment ago): hidden then, it would be unmapped again in the middle
    // of being placed. So it is looked at again after a moment, and mapped anew only if still not
    // on the screen.
    if (shownButUnmapped(*controller_) && !mapDeadline_.isActive()) mapDeadline_.start(withdrawalWaitMs);
}

void AppSettingsWindow::showAgainIfLost() {
    if (!controller_ || !shownButUnmapped(*controller_)) return;
    log::line(QStringLiteral("The settings window was not on the screen though shown: showing it again"));
    controller_->hide();
    showOnceWithdrawn(true);
}

void AppSettingsWindow::closeWindow() {
    // Closed: not shown again after a wait.
    endWaitForWithdrawal();
    forwardAfterWithdrawal_ = false;
    if (controller_) controller_->close();
}

void AppSettingsWindow::setTaskbarEntry(bool shown) {
    if (!controller_) return;
    const bool visible = controller_->isVisible();
    // A tool window has no taskbar entry of its own. The change hides the window.
    controller_->setWindowFlag(Qt::Tool, !shown);
    if (visible) showOnceWithdrawn(false);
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
