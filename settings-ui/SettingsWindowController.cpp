#include "settings-ui/SettingsWindowController.h"

#include "core/widgets/WindowHelpers.h"
#include "core/widgets/ZarvoContainerViewController.h"
#include "platform/Log.h"
#include "platform/gui/X11WindowManager.h"
#include "settings-ui/SettingsSplitViewController.h"
#include "settings-ui/SettingsStoryboard.h"
#include "settings-ui/base/FieldCommands.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/base/SettingsHost.h"
#include "settings-ui/interval/IntervalPickerField.h"
#include "settings-ui/sidebar/SidebarListController.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHideEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include <utility>

namespace lumivex {

SettingsWindowController::SettingsWindowController(SettingsServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)), storyboard_(makeSettingsStoryboard(services_)),
      split_(new SettingsSplitViewController(this)) {
    setWindowTitle(QStringLiteral("Lumivex Settings"));
    setObjectName(QStringLiteral("settingsWindow"));
    sidebar_ = new SidebarListController(services_);
    container_ = new ZarvoContainerViewController;
    container_->setStoryboard(storyboard_);
    split_->addSplitViewItem(sidebar_);
    split_->addSplitViewItem(container_);
    // The smallest window still shows the first rows of a page, and the widest line of controls
    // that cannot wrap (the Sound Volume action's options) beside a scroll bar.
    container_->view()->setMinimumSize(480, 400);
    if (services_.context->queue) placing_ = std::make_unique<DelayedCall>(services_.context->queue);
    setCentralWidget(split_->view());
    resize(780, 560);
    split_->splitView()->setSizes({260, 520});
    windowDidLoad();
    // Presses reach the widget under the pointer, which may take no focus (a label, a page's
    // background): the application's filter sees them all.
    qApp->installEventFilter(this);
}

SettingsWindowController::~SettingsWindowController() {
    // A frame changed a moment ago is still kept.
    if (auto& saves = services_.context->saves; saves && saves->isPending(this, frameSave)) {
        saves->cancel(this, frameSave);
        saveFrame();
    }
    // The split view controller owns its children; the central widget is its view.
    if (split_->isViewLoaded()) takeCentralWidget();
    delete split_;
}

void SettingsWindowController::windowDidLoad() {
    auto& defaults = *services_.context->defaults;
    defaults.setBool(true, visibleKey);
    moveWindowWidgets();
    if (const auto frame = defaults.dataForKey(frameKey); frame && restoreGeometry(*frame)) placed_ = normalGeometry();
    horribleHackToWorkAroundAutoLayoutIssue();
}

void SettingsWindowController::horribleHackToWorkAroundAutoLayoutIssue() {
    // One layout pass at the restored size. The size itself stays: a one-pixel nudge would be saved
    // with the frame when the window closes and come back added to the next launch's.
    if (QLayout* layout = this->layout()) layout->activate();
}

void SettingsWindowController::showWindow() {
    // Asked for, the window comes up from the taskbar too: a minimised one is opened again.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    X11WindowManager::moveToCurrentWorkspace(winId());
    raise();
    activateWindow();
}

void SettingsWindowController::saveFrame() { services_.context->defaults->setObject(saveGeometry(), frameKey); }

// Kept whenever it changes, a moment after the last move or resize: a program that ends with the
// window open (Quit, a signal, the session's end) finds it kept, the quit writing a save still
// waiting.
void SettingsWindowController::frameChanged() {
    auto& context = *services_.context;
    if (!isVisible()) return;
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) placed_ = geometry();
    if (!context.saves) return;
    context.saves->request(this, frameSave, frameSaveDelay, [this] { saveFrame(); });
}

void SettingsWindowController::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    frameChanged();
}

void SettingsWindowController::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (placeAgainWhereAsked()) return;
    frameChanged();
}

// Some window managers (i3, for a floating window) map a window with its frame where the contents
// asked to be, whatever gravity the window gives, though they put a mapped window's contents where
// it asks; they publish no frame extents to allow for beforehand. So while the window manager
// places the window just shown, contents found off by exactly the frame's left and top edges are
// asked back where they were, once. Any other place it chose (a tile, a place kept on screen) is
// left to it.
bool SettingsWindowController::placeAgainWhereAsked() {
    if (!asked_.isValid() || !isVisible()) return false;
    const QWindow* handle = windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    // Not framed yet: the window manager has not placed it.
    if (frame.isNull()) return false;
    const QPoint at = geometry().topLeft();
    if (at == asked_.topLeft()) {
        asked_ = QRect();
        return false;
    }
    if (at != asked_.topLeft() + QPoint(frame.left(), frame.top())) return false;
    log::line(QStringLiteral(
        "The window manager put the settings window's frame where its contents were; placing it again"));
    setGeometry(std::exchange(asked_, QRect()));
    return true;
}

void SettingsWindowController::setVisible(bool visible) {
    // Given as the contents' own rectangle, the place needs no frame added or taken away, whatever
    // the window manager and whether or not the window has been mapped before.
    if (visible && !isVisible() && placed_.isValid() &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // A native window made while Qt took the position for the frame's (a change of window flags,
        // as the taskbar entry comes and goes, moves the window so) keeps that reading until it is
        // given another rectangle: the window manager would put the frame where the contents were,
        // one title bar lower at each launch. Set to the same rectangle, Qt changes nothing, so
        // the native window is set apart by a pixel first; it is not mapped yet.
        if (QWindow* handle = windowHandle(); handle && handle->geometry() == placed_)
            handle->setGeometry(placed_.adjusted(0, 0, 0, 1));
        setGeometry(placed_);
        asked_ = placed_;
        if (placing_) placing_->schedule(placingTime, [this] { asked_ = QRect(); });
    }
    if (!visible) asked_ = QRect();
    QMainWindow::setVisible(visible);
}

namespace {

// The field a user types into, and what counts as inside it: an interval field's two cells and
// stepper, a spin box's or combo box's own line.
QWidget* typingField(QWidget* focus) {
    QWidget* parent = focus->parentWidget();
    if (qobject_cast<IntervalPickerField*>(parent) || qobject_cast<QAbstractSpinBox*>(parent) ||
        qobject_cast<QComboBox*>(parent))
        return parent;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
        qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus))
        return focus;
    return nullptr;
}

}  // namespace

void SettingsWindowController::endEditing() { zarvo_forceEndEditingForView(this, nullptr); }

void SettingsWindowController::writePendingSaves() {
    endEditing();
    if (const auto& saves = services_.context->saves) saves->flush();
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // The menu bar is no place to end an edit: its Edit menu acts on the field being typed in.
        QWidget* bar = menuWidget();
        const bool menu = qobject_cast<QMenuBar*>(target) || (bar && (bar == target || bar->isAncestorOf(target)));
        if (focus && !menu && target->window() == this && focus->window() == this) {
            QWidget* field = typingField(focus);
            if (field && target != field && !field->isAncestorOf(target)) focus->clearFocus();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void SettingsWindowController::closeEvent(QCloseEvent* event) {
    // What is still being typed is kept, as leaving the field would keep it.
    endEditing();
    auto& context = *services_.context;
    if (context.highlighter) context.highlighter->clearAttentionInView(centralWidget());
    // The last second of edits is written now, not lost with the window.
    if (context.saves) context.saves->flush();
    if (!(context.host && context.host->quitting())) context.defaults->setBool(false, visibleKey);
    if (context.saves) context.saves->cancel(this, frameSave);
    saveFrame();
    QMainWindow::closeEvent(event);
}

void SettingsWindowController::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    // Minimized by the window manager: it keeps its pixels.
    if (event->spontaneous()) return;
    // A closed window gives back its pixels, which it shares with the display server (width x
    // height x 4 bytes, else kept for the rest of the run); the next paint sizes them again.
    if (QBackingStore* store = backingStore()) store->resize(QSize(1, 1));
}

bool SettingsWindowController::performCommand(const QString& command, QObject* sender) {
    if (const auto fieldCommand = fieldCommandForSelector(command)) {
        if (performInField(focusWidget(), *fieldCommand)) return true;
        // Outside a text field Delete deletes the selected break; Undo and Redo are the window's.
        if (*fieldCommand == FieldCommand::deleteSelection) return deleteSelectedBreak();
        return *fieldCommand != FieldCommand::undo && *fieldCommand != FieldCommand::redo;
    }
    SidebarListController* sidebar = sidebar_;
    if (!sidebar) return false;
    using Command = void (SidebarListController::*)(QObject*);
    static const QHash<QString, Command> commands = {
        {QStringLiteral("addBreak:"), &SidebarListController::addBreak},
        {QStringLiteral("duplicateBreak:"), &SidebarListController::duplicateBreak},
        {QStringLiteral("viewActivity:"), &SidebarListController::viewActivity},
        {QStringLiteral("viewBreak:"), &SidebarListController::viewBreak},
        {QStringLiteral("viewBreakName:"), &SidebarListController::viewBreakName},
        {QStringLiteral("viewBreakSchedule:"), &SidebarListController::viewBreakSchedule},
        {QStringLiteral("viewBreakAppearance:"), &SidebarListController::viewBreakAppearance},
        {QStringLiteral("viewBreakThemes:"), &SidebarListController::viewBreakThemes},
        {QStringLiteral("viewBreakActions:"), &SidebarListController::viewBreakActions},
        {QStringLiteral("reloadThemes:"), &SidebarListController::reloadThemes},
        {QStringLiteral("viewOption:"), &SidebarListController::viewOption},
    };
    const auto it = commands.find(command);
    if (it == commands.end()) return false;
    (sidebar->*it.value())(sender);
    return true;
}

// Edit › Delete outside a text field: the break selected in the sidebar, as the Delete key there
// does (which the undo stack can bring back).
bool SettingsWindowController::deleteSelectedBreak() {
    SidebarListController* sidebar = sidebar_;
    if (!sidebar) return false;
    const auto& selected = sidebar->selectedItem();
    if (!selected || !selected->isBreak()) return true;
    sidebar->handleRowAction(QStringLiteral("delete"), selected->identifier, nullptr);
    return true;
}

std::optional<bool> SettingsWindowController::validateFieldCommand(const QString& command) {
    const auto fieldCommand = fieldCommandForSelector(command);
    if (!fieldCommand) return std::nullopt;
    if (const auto answer = fieldCanPerform(focusWidget(), *fieldCommand)) return answer;
    switch (*fieldCommand) {
    // The window's: the sidebar's answer for Delete, the undo stack's for Undo and Redo.
    case FieldCommand::deleteSelection:
    case FieldCommand::undo:
    case FieldCommand::redo:
        return std::nullopt;
    default:
        return false;
    }
}

bool SettingsWindowController::validateMenuItem(QAction* item, const QString& command) {
    static const QStringList forwarded = {QStringLiteral("addBreak:"),           QStringLiteral("duplicateBreak:"),
                                          QStringLiteral("delete:"),             QStringLiteral("viewBreakName:"),
                                          QStringLiteral("viewBreakSchedule:"),  QStringLiteral("viewBreakAppearance:"),
                                          QStringLiteral("viewBreakActions:"),   QStringLiteral("viewBreakThemes:"),
                                          QStringLiteral("reloadThemes:")};
    if (!forwarded.contains(command)) return true;
    return sidebar_ ? sidebar_->validateMenuItem(item, command) : false;
}

}  // namespace lumivex
