#pragma once

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace lumivex {

// A top-level window whose alpha the program fades. Where no compositor blends windows the alpha
// cannot show, so such a window is on screen only while it is ordered in and its alpha is above 0.
class AlphaWindow : public QWidget {
public:
    AlphaWindow(Qt::WindowFlags flags, bool animatesOpacity);

    // Ordered in: shown above other windows, whichever program is active.
    void orderFront();
    void orderOut();
    bool isOrderedIn() const { return orderedIn_; }
    // Ordered out for good; the window object stays for its owner.
    void closeWindow();
    bool isClosed() const { return closed_; }

    double alpha() const { return alpha_; }
    void setAlpha(double alpha);

    // Clicks pass through to the windows below while set.
    bool ignoresMouseEvents() const { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores);

    // Puts the window on the given screen (before it is first shown), on every workspace.
    void placeOn(QScreen* screen, const QRect& frame);
    // Tells the window manager this window belongs to `owner` (a transient of it), which keeps it
    // stacked above `owner` and taking clicks there, also where `owner` is full screen. A window
    // already shown is shown again.
    void stayAbove(AlphaWindow& owner);
    // The same for a window that may have been on screen before its owner was.
    void restackAbove(AlphaWindow& owner);
    // Whether the X server stacks this window under `other` (false where that is not known).
    bool isStackedBelow(AlphaWindow& other);
    // Whether a window of another program (a desktop panel, a program a taskbar raised) lies over
    // part of this one on the X server, above it (false where that is not known). Menus, tooltips
    // and switchers (override-redirect) do not count.
    bool isCoveredByOthersOnServer();
    // Above other windows again where the window manager put another in its way: full screen and
    // above taken off and asked again, above first, then activated, so a window manager that puts
    // a full-screen window that loses the focus back in the layer it had before (xfwm4) keeps it
    // above the desktop's panels.
    void renewAboveAndFullScreen();
    // Shown by Qt but not viewable on the X server (false where that is not known): a window
    // manager that took an unmap and the map after it in the wrong order keeps it withdrawn.
    bool isWithdrawnOnServer();
    // Withdrawn, and no longer among the window manager's windows: one that lost a window mapped
    // again soon after it was unmapped (fluxbox) never shows it, where one that hides a window
    // with its workspace keeps it listed. False with no window manager keeping that list.
    bool isLostByWindowManager();
    // Taken out of full screen, moved over `frame` and made full screen there: a window manager
    // that makes a window full screen on the monitor it is on may ignore its moves while it is.
    void makeFullScreenOn(const QRect& frame);
    // Unmapped and mapped again as it was (the window manager takes it in anew): for a window the
    // window manager keeps hidden.
    void remap();
    // Mapped again above `owner`: some window managers (KWin) lift a transient only as it maps.
    void remapAbove(AlphaWindow& owner);
    // Where the window is on the X server now (Qt's own idea of it may lag behind what a window
    // manager did); its geometry elsewhere, and where Qt scales the window.
    QRect frameOnServer();
    // Moved there, also where Qt believes it is there already (unscaled windows).
    void moveOnServer(QPoint topLeft);
    // Moved and sized so, the same way.
    void setFrameOnServer(const QRect& frame);
    // Asked onto every workspace and above other windows again, and shown again if lost, with a
    // fresh allowance of requests: a window manager may put its windows back on one workspace, or
    // under its own bars, or lose one mapped again, at each change of the monitors.
    void keepInView();
    // Called each time the window is put on screen (mapped): windows that must stay above it
    // follow it there.
    std::function<void()> mapped;
    // Never raised or activated, and mapped without the focus: for a window manager that takes
    // either for a request to focus the window and moves the pointer to it on another monitor
    // (see WindowServices::focusUnderPointerOnly). Set before the window is first shown.
    void setAsksNoFocus(bool asksNoFocus);
    bool asksNoFocus() const { return asksNoFocus_; }
    // Typed a splash screen on X11 whatever Qt types it (see WindowServices::switcherListsDialogs).
    bool typedSplash = false;
    // The keyboard given to the window by the X server itself, which window managers take for no
    // request of the window's; false where it cannot be (off X, not mapped yet).
    bool takeFocusOnServer();

protected:
    virtual void present();
    // Where to be full screen again when the window manager takes that off (none: not asked).
    virtual std::optional<QRect> fullScreenKeptOn() const { return std::nullopt; }
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

public:
    // What the window manager takes off a window and the window asks back: for as long as it
    // takes it off, each time a little later, so a window manager that keeps doing so is never
    // fought in a busy loop. Starts afresh at each showing and each change of the monitors.
    class Insistence {
    public:
        // Milliseconds to wait before the next request: none for the first two, then from an
        // eighth of a second doubling up to 8 seconds.
        int delay() const;
        // How long until a request may go (0: now).
        int remaining() const;
        void asked();
        void reset() { asks_ = 0; }
        int asks() const { return asks_; }
        bool pending = false;

    private:
        int asks_ = 0;
        qint64 lastAt_ = 0;
    };

private:
    // Raised, unless it asks for no focus.
    void raiseOnServer();
    void updateVisibility();
    void showIfLost();
    // The states the window holds and the window manager took off (those it keeps, as its
    // _NET_SUPPORTED says), asked back; a request too soon after the last is made later.
    void insistOnStates();
    void insistOnEveryWorkspace();

    const bool animatesOpacity_;
    bool orderedIn_ = false;
    bool closed_ = false;
    bool closingItself_ = false;
    bool ignoresMouse_ = false;
    bool asksNoFocus_ = false;
    double alpha_ = 0.0;
    Insistence workspaceRequests_;
    Insistence stateRequests_;
    int remapsAfterLoss_ = 0;
};

// The borderless window that covers one whole screen with a colour, for a break or a flash. It
// holds the keyboard focus while it accepts the mouse, so typing goes nowhere else during a break.
class BreakWindow final : public AlphaWindow {
public:
    BreakWindow(const QColor& background, bool animatesOpacity);

    QColor background() const { return background_; }
    // Called (on a later turn of the event loop) when the window becomes the active one.
    std::function<void()> activated;
    // The theme page (or nothing), filling the window; the window does not own it.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // A sentence of ours in the middle of the window, in place of a theme page that could not be
    // shown (empty: none).
    void setNotice(const QString& text);
    QString notice() const;
    // Put over its monitor again since the monitors last changed, each time a little later: a
    // window manager that keeps it elsewhere is never fought in a busy loop.
    int replacements = 0;
    Insistence placements;
    // Brought forward over another program's window found over it since the monitors last changed,
    // each time a little later: one that keeps raising itself is never fought in a busy loop.
    Insistence raises;
    // When it was made, on the coordinator's clock.
    double madeAt = 0;
    // Where set (see WindowServices), the frame of its monitor now: when the window manager takes
    // full screen off, the window goes back there and asks to be full screen again.
    std::function<std::optional<QRect>()> keepFullScreenOn;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void present() override;
    std::optional<QRect> fullScreenKeptOn() const override {
        return keepFullScreenOn ? keepFullScreenOn() : std::nullopt;
    }

private:
    QColor background_;
    QPointer<QWidget> content_;
    QLabel* notice_ = nullptr;
};

}  // namespace lumivex
