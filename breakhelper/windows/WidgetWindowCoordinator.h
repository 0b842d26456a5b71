#pragma once

#include "breakhelper/BreakWindowCoordinator.h"
#include "breakhelper/windows/Animation.h"
#include "breakhelper/windows/BreakScreenWindowController.h"
#include "breakhelper/windows/ControlPanelView.h"
#include "breakhelper/windows/WindowServices.h"

#include <QPoint>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QTimer;

namespace lumivex {

class RootStackingWatch;
class SwayWorkspaceWatch;
class X11ScreenChangeWatch;
class X11WindowManagerWatch;

// A control panel's window: borderless, above the break windows, moved by dragging its card.
// Without a compositor (`animatesOpacity` false) its transparent parts would show black, so the
// window is opaque and cut to the card's rounded shape; so too when `opaque` is asked for.
class ControlPanelWindow final : public AlphaWindow {
public:
    // `width`: the panel's width, which its content is measured at.
    ControlPanelWindow(std::shared_ptr<BreakSession> session, bool animatesOpacity, int width = 0, bool opaque = false);
    ControlPanelView* view() const { return view_; }

    // The screen it was made for; none for the panel made without screens.
    std::optional<ScreenDescription> screen;
    // The panel that takes the keyboard when it shows.
    bool takesKeyboard = false;
    // Activates the window and focuses its first button.
    void takeKeyboard();
    // Where it goes on its screen: where it last was there (the compositor may have put it on
    // another output meanwhile), at first where it was placed.
    QPoint placeOnItsScreen();
    QPoint lastPlaceOnScreen;
    // Where its bottom-left corner was put; whether the user dragged it away from there since.
    QPoint placedBottomLeft;
    bool movedByUser() const;
    // Called as a drag moves it (by the window manager or by the panel itself).
    std::function<void()> dragged;
    // Called on every move, by whatever moved it.
    std::function<void()> moved;
    bool wasDragged() const { return dragged_; }

    // Where it belongs: its bottom-left corner relative to the top-left corner of a screen, known
    // by the screen's name (so it follows the monitor when that moves). Set where it is placed and
    // where the user drops it; a window manager that puts it elsewhere is overruled.
    struct Home {
        QString screenName;
        int occurrence = 1;
        QPoint bottomLeft;
    };
    std::optional<Home> home;
    // Moves back home since the monitors last changed: a window manager that keeps moving it is
    // not fought for ever.
    int homeCorrections = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void present() override;

private:
    ControlPanelView* view_;
    const bool shapedToCard_;
    bool dragged_ = false;
};

// The windows of one break on the desktop: a break window per screen and a control panel per
// screen, their fades, the panels' saved positions and their hiding while the pointer rests.
class WidgetWindowCoordinator final : public BreakWindowCoordinator {
public:
    static constexpr double maximumPanelWidth = 471;
    static constexpr int firstPlacementDrop = 200;
    static constexpr double resizeDuration = 0.2;
    static constexpr double pollingPeriod = 0.1;
    static constexpr double hideDelay = 5.0;
    static constexpr double pointerFadeIn = 0.15;
    static constexpr double pointerFadeOut = 1.0;
    static inline const QString originKeyPrefix = QStringLiteral("Control Panel Origin ");
    static inline const QString frameKeyPrefix = QStringLiteral("NSWindow Frame ");

    WidgetWindowCoordinator(WindowServices services, std::shared_ptr<BreakSession> session);
    ~WidgetWindowCoordinator() override;

    void show() override;
    void makeBreakWindows() override;
    void fadeOutBreakWindows() override;
    void hideBreakWindows() override;
    void tearDown() override;
    void animatePanels(double alpha, double duration, std::function<void()> completion) override;
    void startPanelVisibilityTracking() override;
    void resizeControlPanels() override;
    void closeControlPanels() override;

    void cancelPanelTasks();
    void updatePanelVisibility(QPoint pointer, double now);
    void setPanelsVisible(bool visible);
    QString controlPanelVariant(bool hasMessage) const;

    const std::vector<std::unique_ptr<BreakScreenWindowController>>& breakWindows() const { return breakWindows_; }
    const std::vector<std::unique_ptr<ControlPanelWindow>>& controlWindows() const { return controlWindows_; }
    QString autosaveName(const ControlPanelWindow* window) const;
    // Monitors added, removed, moved, renamed or only reported again (RandR): window managers
    // re-place windows then, some wrongly; for a few seconds every move of a panel is taken for
    // theirs. Called as the display server tells of a change.
    void screensChanged();
    double panelTargetAlpha() const { return panelTargetAlpha_; }
    bool isTrackingPointer() const { return panelVisibilityTask_ != nullptr; }

private:
    // `alpha` and `ignoresMouse`: as the other panels are (a panel made for a monitor added later).
    void makeControlPanelWindow(const std::optional<ConnectedScreen>& screen, double alpha = 0.0, bool ignoresMouse = false);
    void makeBreakWindow(const ConnectedScreen& screen);
    // The monitor as it is now (found by its name), else as it was.
    ScreenDescription currentDescription(const ScreenDescription& screen) const;
    // The windows follow the monitors: each connected monitor covered by a break window of its
    // own, with a panel of its own; the windows of a monitor gone go with it.
    void followScreens();
    void watchScreens();
    void panelMoved(ControlPanelWindow& panel);
    // Each panel back inside the monitor it belongs to, at its place there (where the window
    // manager or a change of the monitors put it elsewhere); a panel whose monitor is gone stays
    // inside another one.
    void keepPanelsHome();
    void keepPanelsHomeSoon(int delay = 0);
    // Each panel stays above the break window of its screen (window managers keep a transient
    // above its parent, also over a full-screen one).
    void stackPanelsOverBreakWindows();
    // Window managers may re-stack a break window a while after it maps (as they make it full
    // screen, later on a busy machine): for a few seconds each panel found under its break window
    // is put back above it.
    void watchStacking();
    void checkStacking();
    // The break window a panel floats over: the one of the screen it lies on now (it may have been
    // dragged onto another), else the one of the screen it was made for.
    BreakWindow* ownerOf(const ControlPanelWindow& panel) const;
    // A window manager may hide (minimise) windows of ours or leave them on another workspace
    // while the break lasts (KWin hides them when another program's window gets the focus as
    // the user switches workspaces): each comes back at once, on the workspace shown, with the
    // keyboard back on the panel.
    void watchWindowManager();
    void reclaimWindows();
    // sway keeps a full-screen window on its workspace when the user shows another one on that
    // output: the windows go to the workspace shown.
    void reclaimWindowsOnSway();
    ControlPanelWindow* panelOn(const ScreenDescription& screen) const;
    // The screen the pointer is on; none where no screen has it.
    std::optional<ScreenDescription> screenUnderPointer() const;
    // The name of the screen under the pointer, asked when called; empty where none has it.
    std::function<QString()> outputUnderPointer() const;
    // The panel of the screen under the pointer, else of the main screen, else the first.
    ControlPanelWindow* keyboardPanel() const;
    void giveKeyboardToPanel();
    void focusKeyboardPanelOnSway();
    // The screen a frame lies on (the most of it); on a tie, `own`, the one the panel was made for
    // (screens that share coordinates, as the X screens of one server do).
    std::optional<ConnectedScreen> screenOf(const QRect& frame, const std::optional<ScreenDescription>& own) const;

    WindowServices services_;
    std::shared_ptr<BreakSession> session_;
    std::optional<ScreenDescription> themeScreen_;
    std::vector<std::unique_ptr<ControlPanelWindow>> controlWindows_;
    std::map<const ControlPanelWindow*, QString> controlWindowAutosaveNames_;
    std::unique_ptr<Animation> controlWindowResizeTask_;
    std::unique_ptr<Timer> panelVisibilityTask_;
    std::unique_ptr<Animation> panelFadeTask_;
    std::vector<std::unique_ptr<Animation>> panelGroups_;
    std::vector<std::unique_ptr<Wait>> panelWaits_;
    double panelTargetAlpha_ = 1.0;
    QPoint lastPointerLocation_;
    double lastPointerMovement_ = 0;
    std::vector<std::unique_ptr<BreakScreenWindowController>> breakWindows_;
    // The screen of each break window, in the same order.
    std::vector<ScreenDescription> breakWindowScreens_;
    std::unique_ptr<QTimer> stackWatch_;
    // Follows the focus between our windows: a click on a break window raises it, over a panel
    // dragged onto its screen too.
    std::unique_ptr<QObject> focusWatch_;
    int stackChecks_ = 0;
    // Panels already raised once in this watch: found under again, they are mapped again.
    std::set<const ControlPanelWindow*> raisedPanels_;
    // Checks in a row each panel was found off screen while Qt shows it.
    std::map<const ControlPanelWindow*, int> withdrawnChecks_;
    std::unique_ptr<X11WindowManagerWatch> windowManagerWatch_;
    // The window manager's restacking and activations, which may put another program's window
    // over a break window: the stacking is looked at then.
    std::unique_ptr<RootStackingWatch> rootStackingWatch_;
    std::unique_ptr<SwayWorkspaceWatch> swayWatch_;
    std::unique_ptr<QObject> screenWatch_;
    std::unique_ptr<X11ScreenChangeWatch> randrWatch_;
    double screensSettleUntil_ = 0;
    double screensChangedAt_ = 0;
    // Made once the break began (a break waiting for its user has none yet).
    bool breakWindowsMade_ = false;
    bool homeCheckPending_ = false;
    bool swayWorkspaceShown_ = false;
    std::unique_ptr<QTimer> reclaim_;
    std::optional<quint32> shownWorkspace_;
    // Windows mapped again since the workspace last changed: a window manager that hides them
    // again at once is not fought for ever.
    int remaps_ = 0;
};

}  // namespace lumivex
