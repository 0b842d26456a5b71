#pragma once

#include "core/widgets/ZarvoContainerViewController.h"
#include "settings-ui/SettingsServices.h"
#include "settings-ui/base/DelayedCall.h"
#include "settings-ui/sidebar/SidebarListController.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class QAction;

namespace lumivex {

class SettingsSplitViewController;
class Storyboard;

// The settings window, "Lumivex Settings": the sidebar and the detail container side by side. It
// keeps its frame (the size and place the user left it at, from launch to launch, written a moment
// after each change), forwards the menus' break and page commands to the sidebar, and on closing
// writes the saves still waiting for their delay.
class SettingsWindowController final : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString frameKey = QStringLiteral("NSWindow Frame settingsWindow");
    static inline const QString visibleKey = QStringLiteral("settingsWindowVisible");
    // Seconds from the last move or resize to the frame's save.
    static constexpr double frameSaveDelay = 0.5;

    explicit SettingsWindowController(SettingsServices services, QWidget* parent = nullptr);
    ~SettingsWindowController() override;

    SettingsSplitViewController* splitViewController() const { return split_; }
    SidebarListController* sidebarController() const { return sidebar_; }
    ZarvoContainerViewController* detailContainer() const { return container_; }
    const std::shared_ptr<Storyboard>& storyboard() const { return storyboard_; }
    const SettingsServices& services() const { return services_; }

    // The window manager draws the title bar and its buttons here: nothing to place.
    void moveWindowWidgets() {}
    void horribleHackToWorkAroundAutoLayoutIssue();
    void showWindow();
    // Forwards a menu command ("addBreak:", "viewOption:" ...) to the sidebar; false for one that
    // is not ours. The Edit menu's commands on text go to the text field with the focus; outside
    // one, Delete deletes the selected break and Undo and Redo answer false (the undo stack's).
    bool performCommand(const QString& command, QObject* sender);
    // The sidebar's answer for the commands it validates; every other item is enabled.
    bool validateMenuItem(QAction* item, const QString& command);
    // The Edit menu's commands on text ("undo:", "cut:", "delete:" ...) while the focus is in a
    // text field: whether it has something to act on. None for any other command, and for Undo,
    // Redo and Delete outside a text field, which act on the window's breaks.
    std::optional<bool> validateFieldCommand(const QString& command);
    // Takes what is being typed in the focused field, as leaving the field would.
    void endEditing();
    // The edit being typed taken, and every save still waiting for its delay written: the program
    // is about to end (Quit, a signal).
    void writePendingSaves();

    // Shown from hidden, the contents go back where they last were: see `placed_`.
    void setVisible(bool visible) override;

protected:
    // A press on blank space, or on anything outside the field being typed in, ends the edit.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    bool deleteSelectedBreak();
    void windowDidLoad();
    void frameChanged();
    void saveFrame();
    bool placeAgainWhereAsked();

    // The frame's save among the window's pending saves.
    static constexpr int frameSave = 0;

    // Where the window's contents (inside the window manager's frame) last were on screen, or were
    // restored to; empty until then. A window shown again is put back there by this rectangle, not
    // by its frame: Qt forgets whether a position meant the frame or the contents when the window
    // is made anew (its taskbar entry switched) and when the window manager lets it go, and each
    // launch then lands one frame's width and title bar further down.
    QRect placed_;
    // The contents' rectangle asked for as the window was last shown from hidden, until the window
    // manager has framed and placed it; empty after.
    QRect asked_;
    // Seconds from being shown to the window manager's placement, at most; a move after is the
    // user's own.
    static constexpr double placingTime = 5.0;

    SettingsServices services_;
    std::shared_ptr<Storyboard> storyboard_;
    SettingsSplitViewController* split_;
    QPointer<SidebarListController> sidebar_;
    QPointer<ZarvoContainerViewController> container_;
    // Ends the wait for the window manager's placement.
    std::unique_ptr<DelayedCall> placing_;
};

}  // namespace lumivex
