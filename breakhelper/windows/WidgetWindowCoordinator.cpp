#include "breakhelper/windows/WidgetWindowCoordinator.h"

#include "breakhelper/BreakSession.h"
#include "model/break/Controls.h"
#include "model/break/State.h"
#include "platform/Log.h"
#include "platform/gui/SwayIpc.h"
#include "platform/gui/X11WindowManager.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

#include <xcb/xcb.h>

namespace lumivex {
namespace {

// How long after a change of the monitors the break windows are drawn and placed again: past the
// last look at 10 s, and no later (see followScreens).
constexpr double afterMonitorChangeSeconds = 12;

// Windows keep their positions as the bottom-left corner relative to the bottom-left corner of
// their screen, y upwards, so a panel comes back at the same place when screens are rearranged.
QString pointString(QPointF p) { return QStringLiteral("{%1, %2}").arg(p.x()).arg(p.y()); }

QList<double> numbers(const QString& text) {
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    QList<double> result;
    for (auto it = number.globalMatch(text); it.hasNext();) result << it.next().captured().toDouble();
    return result;
}

// A point string's two numbers; (0, 0) for anything else.
QPointF parsePoint(const QString& text) {
    const auto n = numbers(text);
    return n.size() >= 2 ? QPointF(n[0], n[1]) : QPointF();
}

// A stored frame: its origin (the first two of at least four space-separated numbers, other
// parts skipped) and, when the string has eight, the frame of the screen it was stored on.
struct StoredFrame {
    QPoint origin;
    std::optional<QRect> screen;
};

std::optional<StoredFrame> parseFrame(const QString& text) {
    QList<double> n;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = part.toDouble(&ok);
        if (ok) n << v;
    }
    if (n.size() < 4) return std::nullopt;
    StoredFrame frame{QPoint(qRound(n[0]), qRound(n[1])), std::nullopt};
    if (n.size() >= 8) frame.screen = QRect(qRound(n[4]), qRound(n[5]), qRound(n[6]), qRound(n[7]));
    return frame;
}

// The window's frame, then the frame of its screen (in the screen's own logical size, which a
// scale factor changes).
QString frameString(const QRect& r, const std::optional<QRect>& screen) {
    QString text = QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    if (screen) text += QStringLiteral(" %1 %2 %3 %4").arg(screen->x()).arg(screen->y()).arg(screen->width()).arg(screen->height());
    return text;
}

QString rectString(const QRect& r) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// 200 points below the middle of the screen; on a screen under 600 points high (a small one, or
// one made small by a scale factor) a quarter of its height, so the panel keeps its usual place
// relative to the screen instead of sinking to its bottom edge. Always inside the screen.
QPoint firstPlacement(const QRect& screen, const QSize& size) {
    const int x = screen.center().x() + 1 - size.width() / 2;
    const int drop = screen.height() < 600 ? screen.height() / 4 : WidgetWindowCoordinator::firstPlacementDrop;
    const int y = screen.y() + screen.height() / 2 + drop - size.height();
    return QPoint(std::max(screen.left(), std::min(x, screen.x() + screen.width() - size.width())),
                  std::max(screen.top(), std::min(y, screen.y() + screen.height() - size.height())));
}

// The same monitor, wherever it is now and whatever its mode.
bool sameMonitor(const ScreenDescription& a, const ScreenDescription& b) {
    return a.name == b.name && a.occurrence == b.occurrence;
}

// sway puts every full-screen XWayland window on the output it has focused and floating ones in
// the middle of it (i3 its floating ones too): each window is sent to the output of its screen (named as sway names it),
// a panel to its place there. sway draws and gives clicks over a full-screen window only to
// floating windows that belong to it, and stacks X windows as it focuses them: a panel floats and
// is focused once placed (`then` runs once sway did what was asked).
// i3 moves the pointer to an output it focuses: a window sent to another output takes the focus
// there and gives it back to the output focused before, where the pointer then goes. The output
// under the pointer (`pointerOutput`, empty when unknown) is focused first, and no panel is
// focused by a command.
void placeOnSwayOutput(AlphaWindow& window, const ScreenDescription& screen, bool fullScreen, QPoint at = {},
                       std::function<void()> then = {}, std::function<QString()> pointerOutput = {}, int attempt = 0) {
    if (!SwayIpc::isAvailable() || screen.name.isEmpty()) return;
    // Its native window, made if need be, is what sway knows.
    window.winId();
    if (!window.windowHandle()) return;
    const QString target = SwayIpc::criteria(*window.windowHandle());
    QString command;
    if (SwayIpc::isI3()) {
        if (const QString under = pointerOutput ? pointerOutput() : QString(); !under.isEmpty())
            command = QStringLiteral("focus output \"%1\"; ").arg(under);
        // i3 ends a window's full screen as soon as another window of its workspace takes the
        // focus (the panel does): a break window floats over its whole output there instead.
        if (fullScreen) command += target + QStringLiteral("fullscreen disable; ");
        command += target + QStringLiteral("floating enable; ");
        if (fullScreen) command += target + QStringLiteral("border none; ");
        command += target + QStringLiteral("move container to output \"%1\"; ").arg(screen.name);
        const QRect& r = screen.geometry;
        if (fullScreen) command += target + QStringLiteral("resize set %1 px %2 px; ").arg(r.width()).arg(r.height());
        const QPoint to = fullScreen ? r.topLeft() : at;
        command += target + QStringLiteral("move absolute position %1 %2").arg(to.x()).arg(to.y());
        // i3 keeps a floating window on the workspace it was moved to unless it is sticky.
        command += QStringLiteral("; ") + target + QStringLiteral("sticky enable");
    } else if (fullScreen) {
        command = target + QStringLiteral("fullscreen disable; ") + target +
                  QStringLiteral("move container to output \"%1\"; ").arg(screen.name) + target +
                  QStringLiteral("fullscreen enable");
    } else {
        command = target + QStringLiteral("floating enable; ") + target +
                  QStringLiteral("move container to output \"%1\"; ").arg(screen.name) + target +
                  QStringLiteral("move absolute position %1 %2; ").arg(at.x()).arg(at.y()) + target +
                  QStringLiteral("focus");
    }
    if (SwayIpc::run(command.toUtf8())) {
        if (then) then();
        return;
    }
    // sway takes the window in a moment after it is mapped: asked again until it knows it.
    if (attempt >= 10) return log::line(QStringLiteral("sway did not move a break window: %1").arg(command));
    QPointer<AlphaWindow> guarded(&window);
    QTimer::singleShot(100, &window,
                       [guarded, screen, fullScreen, at, then = std::move(then), pointerOutput = std::move(pointerOutput), attempt] {
                           if (guarded && guarded->isVisible())
                               placeOnSwayOutput(*guarded, screen, fullScreen, at, then, pointerOutput, attempt + 1);
                       });
}

void focusOnSway(QWidget& window) {
    if (window.windowHandle()) SwayIpc::run((SwayIpc::criteria(*window.windowHandle()) + QStringLiteral("focus")).toUtf8());
}

}  // namespace

// Calls `changed` whenever the window manager restacks its windows or activates another
// (_NET_CLIENT_LIST_STACKING or _NET_ACTIVE_WINDOW of the root change). Does nothing off X11. The
// root's property changes reach the program once an X11WindowManagerWatch listens for them.
class RootStackingWatch final : public QAbstractNativeEventFilter {
public:
    explicit RootStackingWatch(std::function<void()> changed) : changed_(std::move(changed)) {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection) return;
        const auto atom = [&](const QByteArray& name) {
            auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
            const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(reply);
            return found;
        };
        stacking_ = atom("_NET_CLIENT_LIST_STACKING");
        active_ = atom("_NET_ACTIVE_WINDOW");
        qApp->installNativeEventFilter(this);
        installed_ = true;
    }
    ~RootStackingWatch() override {
        if (installed_ && qApp) qApp->removeNativeEventFilter(this);
    }
    RootStackingWatch(const RootStackingWatch&) = delete;
    RootStackingWatch& operator=(const RootStackingWatch&) = delete;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (change->atom != XCB_ATOM_NONE && (change->atom == stacking_ || change->atom == active_)) changed_();
        return false;
    }

private:
    std::function<void()> changed_;
    xcb_atom_t stacking_ = XCB_ATOM_NONE;
    xcb_atom_t active_ = XCB_ATOM_NONE;
    bool installed_ = false;
};

// A dialog of its break window, not a tool window: KWin hides the tool windows of a program whose
// main window is not the active one, which would take away the panel of every monitor but the one
// with the keyboard; window managers keep a dialog above the window it belongs to.
ControlPanelWindow::ControlPanelWindow(std::shared_ptr<BreakSession> session, bool animatesOpacity, int width, bool opaque)
    : AlphaWindow(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint,
                  animatesOpacity),
      shapedToCard_(!animatesOpacity || opaque) {
    if (shapedToCard_) {
        // Without a compositor an alpha channel shows nothing: an opaque window in the card's
        // colour, cut to its shape. A window of 32-bit depth is also one that fluxbox, once the
        // screen changed size (a monitor plugged in or out), no longer frames, compositor or
        // not: it leaves it at 0, 0 of the first monitor and takes none of its moves.
        QPalette card = palette();
        card.setColor(QPalette::Window, QColor(ControlPanelView::cardColour().rgb()));
        setPalette(card);
    } else {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new ControlPanelView(std::move(session), this, width);
    view_->dragStarted = [this] { dragged_ = true; };
    layout->addWidget(view_);
    if (shapedToCard_) setMask(ControlPanelView::cardRegion(size()));
}

void ControlPanelWindow::resizeEvent(QResizeEvent* event) {
    AlphaWindow::resizeEvent(event);
    // With a compositor the card's edges blend smoothly; a mask would only make them jagged.
    if (shapedToCard_) setMask(ControlPanelView::cardRegion(size()));
}

void ControlPanelWindow::moveEvent(QMoveEvent* event) {
    AlphaWindow::moveEvent(event);
    if (dragged_ && dragged) dragged();
    if (moved) moved();
}

void ControlPanelWindow::present() {
    AlphaWindow::present();
    if (takesKeyboard) takeKeyboard();
}

void ControlPanelWindow::takeKeyboard() {
    if (!isVisible()) return;
    if (asksNoFocus())
        takeFocusOnServer();
    else
        activateWindow();
    view_->focusFirstButton();
}

bool ControlPanelWindow::movedByUser() const {
    // A resize keeps the bottom-left corner where it is: only a drag moves it.
    return dragged_ && QPoint(x(), y() + height()) != placedBottomLeft;
}

QPoint ControlPanelWindow::placeOnItsScreen() {
    if (screen && screen->geometry.contains(geometry().center())) lastPlaceOnScreen = pos();
    return lastPlaceOnScreen;
}

WidgetWindowCoordinator::WidgetWindowCoordinator(WindowServices services, std::shared_ptr<BreakSession> session)
    : services_(std::move(services)), session_(std::move(session)) {
    lastPointerLocation_ = services_.pointer ? services_.pointer() : QPoint();
    lastPointerMovement_ = services_.helper.clock->continuousTime();
    const auto screens = services_.screens->screens();
    std::vector<Break::ScreenInfo> infos;
    for (const auto& screen : screens) infos.push_back(Break::Display::screenInfo(screen));
    const auto main = services_.screens->mainScreen();
    std::optional<qint64> mainID;
    if (main) mainID = Break::Display::screenInfo(*main).screenID;
    session_->breakItem()->updateDisplays(infos, mainID);
    themeScreen_ = main ? main : screens.isEmpty() ? std::nullopt : std::optional(screens.first());
}

WidgetWindowCoordinator::~WidgetWindowCoordinator() = default;

void WidgetWindowCoordinator::show() {
    watchScreens();
    if (session_->mode() != BreakSession::Mode::waitingToStart) makeBreakWindows();
    const auto screens = connectedScreens(*services_.screens);
    if (screens.isEmpty()) {
        makeControlPanelWindow(std::nullopt);
    } else {
        for (const auto& screen : screens) makeControlPanelWindow(screen);
    }
    if (ControlPanelWindow* panel = keyboardPanel()) panel->takesKeyboard = true;
    giveKeyboardToPanel();
    watchWindowManager();
    if (!focusWatch_) {
        focusWatch_ = std::make_unique<QObject>();
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, focusWatch_.get(), [this](QWindow* window) {
            if (!window || session_->isEnding()) return;
            for (const auto& controller : breakWindows_)
                if (controller->window().windowHandle() == window) return watchStacking();
        });
    }
}

void WidgetWindowCoordinator::watchWindowManager() {
    if (reclaim_ || !X11WindowManager::isAvailable()) return;
    reclaim_ = std::make_unique<QTimer>();
    reclaim_->setSingleShot(true);
    reclaim_->setInterval(50);
    QObject::connect(reclaim_.get(), &QTimer::timeout, [this] { reclaimWindows(); });
    const auto soon = [this] {
        if (!reclaim_->isActive()) reclaim_->start();
    };
    shownWorkspace_ = X11WindowManager::currentWorkspace();
    windowManagerWatch_ = std::make_unique<X11WindowManagerWatch>(soon);
    rootStackingWatch_ = std::make_unique<RootStackingWatch>([this] {
        if (!session_->isEnding() && !breakWindows_.empty()) watchStacking();
    });
    if (SwayIpc::isAvailable())
        swayWatch_ = std::make_unique<SwayWorkspaceWatch>([this, soon] {
            swayWorkspaceShown_ = true;
            soon();
        });
}

void WidgetWindowCoordinator::reclaimWindowsOnSway() {
    QList<quint32> ids;
    for (const auto& controller : breakWindows_)
        if (controller->window().isVisible()) ids << static_cast<quint32>(controller->window().winId());
    for (const auto& panel : controlWindows_)
        if (panel->isVisible()) ids << static_cast<quint32>(panel->winId());
    const QList<quint32> away = SwayIpc::windowsOnHiddenWorkspaces(ids);
    // sway gives the keyboard to what the workspace shown last had: it goes back to the panel.
    if (away.isEmpty()) {
        if (std::exchange(swayWorkspaceShown_, false)) focusKeyboardPanelOnSway();
        return;
    }
    swayWorkspaceShown_ = false;
    log::line(QStringLiteral("%1 break window(s) left on a workspace not shown; moving them to the one shown").arg(away.size()));
    std::set<const ControlPanelWindow*> moved;
    for (size_t i = 0; i < breakWindows_.size() && i < breakWindowScreens_.size(); ++i) {
        BreakWindow& window = breakWindows_[i]->window();
        ControlPanelWindow* panel = panelOn(breakWindowScreens_[i]);
        const bool panelAway = panel && away.contains(static_cast<quint32>(panel->winId()));
        if (!window.isVisible() || (!away.contains(static_cast<quint32>(window.winId())) && !panelAway)) continue;
        // Moved to the workspace its output shows, full screen again, its panel floating over it.
        if (window.mapped) window.mapped();
        moved.insert(panel);
    }
    for (const auto& panel : controlWindows_)
        if (!moved.count(panel.get()) && away.contains(static_cast<quint32>(panel->winId())) && panel->mapped) panel->mapped();
}

void WidgetWindowCoordinator::reclaimWindows() {
    if (session_->isEnding()) return;
    if (swayWatch_) reclaimWindowsOnSway();
    const auto workspace = X11WindowManager::currentWorkspace();
    const bool switched = workspace != shownWorkspace_;
    shownWorkspace_ = workspace;
    if (switched) remaps_ = 0;
    std::vector<AlphaWindow*> hidden;
    AlphaWindow* shown = nullptr;
    const auto check = [&](AlphaWindow& window) {
        if (!window.isOrderedIn() || !window.isVisible()) return;
        if (X11WindowManager::isHidden(window.winId()))
            hidden.push_back(&window);
        else if (!shown)
            shown = &window;
    };
    if (ControlPanelWindow* panel = keyboardPanel()) check(*panel);
    for (const auto& panel : controlWindows_)
        if (panel.get() != keyboardPanel()) check(*panel);
    for (const auto& controller : breakWindows_) check(controller->window());
    if (!switched && hidden.empty()) return;
    if (!hidden.empty())
        log::line(QStringLiteral("The window manager hid %1 break window(s); showing them again").arg(hidden.size()));
    // The keyboard goes back to the break; and a window manager that hides a program's windows
    // while another program has the focus (KWin) shows them again. Asked as a pager asks, which
    // is granted where the program's own request is not.
    if (shown && !services_.focusUnderPointerOnly) X11WindowManager::activate(shown->winId());
    if (!hidden.empty() && remaps_ < 6) {
        ++remaps_;
        // Still hidden a moment later: mapped again, which every window manager shows.
        QTimer::singleShot(300, reclaim_.get(), [this] {
            if (session_->isEnding()) return;
            bool remapped = false;
            for (size_t i = 0; i < breakWindows_.size(); ++i) {
                BreakWindow& window = breakWindows_[i]->window();
                if (!window.isOrderedIn() || !window.isVisible() || !X11WindowManager::isHidden(window.winId())) continue;
                window.remap();
                remapped = true;
            }
            for (const auto& panel : controlWindows_) {
                if (!panel->isOrderedIn() || !panel->isVisible() || !X11WindowManager::isHidden(panel->winId())) continue;
                panel->remap();
                remapped = true;
            }
            if (remapped) stackPanelsOverBreakWindows();
            giveKeyboardToPanel();
            watchStacking();
        });
    }
    giveKeyboardToPanel();
    watchStacking();
}

void WidgetWindowCoordinator::stackPanelsOverBreakWindows() {
    for (const auto& panel : controlWindows_) {
        if (!panel->screen) continue;
        // One on screen is not mapped again for a new owner (a break window of a monitor that
        // came back): fluxbox leaves a window mapped again so soon unframed at 0, 0.
        if (BreakWindow* owner = ownerOf(*panel)) panel->stayAbove(*owner);
        for (size_t i = 0; i < breakWindows_.size() && i < breakWindowScreens_.size(); ++i)
            if (sameMonitor(breakWindowScreens_[i], *panel->screen)) {
                // The page under it lays its text out clear of it.
                if (const auto& theme = breakWindows_[i]->themeController()) theme->keepClearOf(panel.get());
            }
    }
}

BreakWindow* WidgetWindowCoordinator::ownerOf(const ControlPanelWindow& panel) const {
    if (!panel.screen) return nullptr;
    const auto on = screenOf(panel.frameGeometry(), panel.screen);
    BreakWindow* own = nullptr;
    for (size_t i = 0; i < breakWindows_.size() && i < breakWindowScreens_.size(); ++i) {
        if (on && sameMonitor(breakWindowScreens_[i], on->description)) return &breakWindows_[i]->window();
        if (sameMonitor(breakWindowScreens_[i], *panel.screen)) own = &breakWindows_[i]->window();
    }
    return own;
}

ControlPanelWindow* WidgetWindowCoordinator::panelOn(const ScreenDescription& screen) const {
    for (const auto& panel : controlWindows_)
        if (panel->screen && sameMonitor(*panel->screen, screen)) return panel.get();
    return nullptr;
}

std::optional<ScreenDescription> WidgetWindowCoordinator::screenUnderPointer() const {
    const auto screens = connectedScreens(*services_.screens);
    if (services_.pointerScreen)
        if (const auto index = services_.pointerScreen(); index && *index < screens.size()) return screens.at(*index).description;
    if (!services_.pointer) return std::nullopt;
    const QPoint pointer = services_.pointer();
    for (const auto& screen : screens)
        if (screen.description.geometry.contains(pointer)) return screen.description;
    return std::nullopt;
}

std::function<QString()> WidgetWindowCoordinator::outputUnderPointer() const {
    return [this] {
        const auto under = screenUnderPointer();
        return under ? under->name : QString();
    };
}

ControlPanelWindow* WidgetWindowCoordinator::keyboardPanel() const {
    if (controlWindows_.empty()) return nullptr;
    const auto onScreen = [&](const auto& matches) -> ControlPanelWindow* {
        for (const auto& panel : controlWindows_)
            if (panel->screen && matches(*panel->screen)) return panel.get();
        return nullptr;
    };
    if (const auto under = screenUnderPointer())
        if (auto* panel = onScreen([&](const ScreenDescription& s) { return sameMonitor(s, *under); })) return panel;
    if (themeScreen_)
        if (auto* panel = onScreen([&](const ScreenDescription& s) { return s == *themeScreen_; })) return panel;
    return controlWindows_.front().get();
}

void WidgetWindowCoordinator::focusKeyboardPanelOnSway() {
    if (services_.focusUnderPointerOnly) {
        giveKeyboardToPanel();
        // i3 draws the floating window it focused last on top, and a workspace shown again may put
        // a break window over its panel. The panel of the pointer's own monitor is focused by a
        // command, which moves no pointer there; one on another monitor would take the pointer to it.
        const auto under = screenUnderPointer();
        for (const auto& panel : controlWindows_)
            if (under && panel->takesKeyboard && panel->isVisible() && panel->screen && sameMonitor(*panel->screen, *under))
                focusOnSway(*panel);
        return;
    }
    // sway lets no window take the focus itself: the keyboard panel is focused last.
    for (const auto& panel : controlWindows_)
        if (panel->takesKeyboard && panel->isVisible())
            focusOnSway(*panel);
}

void WidgetWindowCoordinator::giveKeyboardToPanel() {
    // The window manager's focus follows the pointer there: so does the keyboard, never handed to
    // a panel of a monitor the pointer has left.
    if (services_.focusUnderPointerOnly) {
        ControlPanelWindow* under = keyboardPanel();
        for (const auto& panel : controlWindows_) panel->takesKeyboard = panel.get() == under;
    }
    for (const auto& panel : controlWindows_)
        if (panel->takesKeyboard) panel->takeKeyboard();
}

void WidgetWindowCoordinator::makeBreakWindows() {
    if (std::exchange(breakWindowsMade_, true)) return;
    for (const auto& screen : connectedScreens(*services_.screens)) makeBreakWindow(screen);
    if (controlWindows_.empty()) return;
    // Break windows made after the panels (a break that waited for its user) must not cover them.
    stackPanelsOverBreakWindows();
    for (const auto& panel : controlWindows_)
        if (panel->isVisible()) panel->orderFront();
    giveKeyboardToPanel();
    watchStacking();
}

void WidgetWindowCoordinator::makeBreakWindow(const ConnectedScreen& screen) {
    const auto& item = session_->breakItem();
    const qint64 starts = item->state()->counts()->totalStart;
    const auto info = Break::Display::screenInfo(screen.description);
    auto found = item->display(info.screenID, info.uuid);
    if (!found) found = std::make_shared<Break::Display>();
    auto resolved = std::make_shared<Break::Display>();
    resolved->setThemeName(found->themeName(starts));
    resolved->setBackground(found->background());
    resolved->setEffect(found->effect());
    if (resolved->themeIsNone()) return;
    breakWindows_.push_back(std::make_unique<BreakScreenWindowController>(services_, screen, session_, resolved));
    breakWindowScreens_.push_back(screen.description);
    BreakWindow& window = breakWindows_.back()->window();
    window.madeAt = services_.helper.clock->continuousTime();
    const ScreenDescription description = screen.description;
    if (services_.keepFullScreen)
        window.keepFullScreenOn = [this, description]() -> std::optional<QRect> {
            for (const auto& now : connectedScreens(*services_.screens))
                if (sameMonitor(now.description, description)) return now.frame;
            return std::nullopt;
        };
    // A click on a break window gives the keyboard to the panel of its screen (the pointer is
    // there); a break window made active by other means leaves it with the panel under the
    // pointer.
    window.activated = [this, description] {
        const ScreenDescription now = currentDescription(description);
        ControlPanelWindow* panel = nullptr;
        if (const auto under = screenUnderPointer(); under && sameMonitor(*under, now)) panel = panelOn(now);
        if (!panel) panel = keyboardPanel();
        for (const auto& other : controlWindows_) other->takesKeyboard = other.get() == panel;
        giveKeyboardToPanel();
    };
    // Whenever the window comes on screen (which may be after its panel did, or again after the
    // window manager hid it), its panel goes back above it.
    window.mapped = [this, description, &window] {
        // Its panel floats above it again once sway made it full screen. The monitor as it is now:
        // it may have moved since the break began.
        const ScreenDescription now = currentDescription(description);
        placeOnSwayOutput(window, now, true, {}, [this, now] {
            ControlPanelWindow* panel = panelOn(now);
            if (panel && panel->isVisible())
                placeOnSwayOutput(*panel, now, false, panel->placeOnItsScreen(), [this] { focusKeyboardPanelOnSway(); },
                                  outputUnderPointer());
        }, outputUnderPointer());
        ControlPanelWindow* panel = panelOn(now);
        if (!panel || !panel->isVisible()) return;
        panel->restackAbove(window);
        giveKeyboardToPanel();
        watchStacking();
    };
    breakWindows_.back()->show();
}

ScreenDescription WidgetWindowCoordinator::currentDescription(const ScreenDescription& screen) const {
    for (const auto& s : connectedScreens(*services_.screens))
        if (sameMonitor(s.description, screen)) return s.description;
    return screen;
}

void WidgetWindowCoordinator::followScreens() {
    if (session_->isEnding()) return;
    const auto screens = connectedScreens(*services_.screens);
    // With no monitor at all nothing can be covered: the windows wait for one to come back.
    if (screens.isEmpty()) return;
    const auto connected = [&](const ScreenDescription& d) -> const ConnectedScreen* {
        for (const auto& s : screens)
            if (sameMonitor(s.description, d)) return &s;
        return nullptr;
    };
    bool changed = false;
    // A monitor gone takes its break window and its panel with it (the last panel stays: the
    // break must still be ended somewhere).
    for (size_t i = breakWindows_.size(); i-- > 0;) {
        if (connected(breakWindowScreens_[i])) continue;
        log::line(QStringLiteral("The monitor %1 is gone: its break window goes").arg(breakWindowScreens_[i].name));
        breakWindows_[i]->tearDownNow();
        breakWindows_.erase(breakWindows_.begin() + static_cast<std::ptrdiff_t>(i));
        breakWindowScreens_.erase(breakWindowScreens_.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
    }
    for (size_t i = controlWindows_.size(); i-- > 0 && controlWindows_.size() > 1;) {
        ControlPanelWindow* panel = controlWindows_[i].get();
        if (!panel->screen || connected(*panel->screen)) continue;
        log::line(QStringLiteral("The monitor %1 is gone: its control panel goes").arg(panel->screen->name));
        const bool hadKeyboard = panel->takesKeyboard;
        panel->moved = nullptr;
        panel->dragged = nullptr;
        panel->mapped = nullptr;
        panel->closeWindow();
        raisedPanels_.erase(panel);
        withdrawnChecks_.erase(panel);
        controlWindowAutosaveNames_.erase(panel);
        controlWindows_[i].release()->deleteLater();
        controlWindows_.erase(controlWindows_.begin() + static_cast<std::ptrdiff_t>(i));
        if (hadKeyboard)
            if (ControlPanelWindow* next = keyboardPanel()) next->takesKeyboard = true;
        changed = true;
    }
    // The monitors that stay: their windows over them as they are now.
    const double now = services_.helper.clock->continuousTime();
    for (size_t i = 0; i < breakWindows_.size(); ++i) {
        const ConnectedScreen* screen = connected(breakWindowScreens_[i]);
        breakWindowScreens_[i] = screen->description;
        BreakWindow& window = breakWindows_[i]->window();
        // A compositing window manager that moved or resized the window with its monitor may show
        // what it last had of it, or nothing, until the window draws itself again.
        if (window.isVisible() && now - screensChangedAt_ < afterMonitorChangeSeconds) window.update();
        // Only after a change of the monitors (a window manager takes a moment to make a new
        // window full screen), once window managers that move full-screen windows with their
        // monitor had a moment to do so.
        // Not later: a window hidden with its workspace is the window manager's to show again, and
        // placing it would bring that workspace back.
        if (!window.isVisible() || window.madeAt >= screensChangedAt_ || now - screensChangedAt_ < 0.4 ||
            now - screensChangedAt_ > afterMonitorChangeSeconds)
            continue;
        const QRect frame = window.frameOnServer();
        // A window manager may also keep it withdrawn where it took its unmap and map out of order.
        if (frame == screen->frame && !window.isWithdrawnOnServer()) continue;
        if (const int wait = window.placements.remaining(); wait > 0) {
            // Looked at again then, unless the time after the change is over by then.
            if (now - screensChangedAt_ + wait / 1000.0 <= afterMonitorChangeSeconds) keepPanelsHomeSoon(wait);
            continue;
        }
        window.placements.asked();
        ++window.replacements;
        log::line(QStringLiteral("A break window found at %1, %2 (%3x%4) goes over %5")
                      .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()).arg(screen->description.name));
        if (SwayIpc::isAvailable()) {
            if (window.mapped) window.mapped();
        } else if (services_.fullScreenIgnoresMoves && !window.isWithdrawnOnServer()) {
            // fluxbox keeps a full-screen window on the monitor it was on whatever it is asked,
            // and maps one again there too.
            window.makeFullScreenOn(screen->frame);
        } else if (window.replacements == 1 && !window.isWithdrawnOnServer()) {
            // Asked to move first: a window manager that loses track of a window mapped again
            // soon after it was unmapped (fluxbox) may still move it.
            if (screen->screen && window.windowHandle()) window.windowHandle()->setScreen(screen->screen);
            window.setFrameOnServer(screen->frame);
        } else {
            // Mapped again where the monitor is: every window manager puts a full-screen window
            // on the monitor it is mapped on, where many leave one already mapped where it was.
            window.hide();
            window.placeOn(screen->screen, screen->frame);
            window.orderFront();
        }
        changed = true;
    }
    for (const auto& panel : controlWindows_)
        if (panel->screen)
            if (const ConnectedScreen* screen = connected(*panel->screen)) panel->screen = screen->description;
    // Monitors added: a break window (once the break has begun) and a panel each, as those of the
    // break's beginning; once the window manager has taken the new monitor in (fluxbox leaves a
    // window mapped as a monitor comes unframed).
    for (const auto& screen : now - screensChangedAt_ < 0.4 ? QList<ConnectedScreen>() : screens) {
        const bool covered = std::any_of(breakWindowScreens_.begin(), breakWindowScreens_.end(),
                                         [&](const ScreenDescription& d) { return sameMonitor(d, screen.description); });
        if (breakWindowsMade_ && !covered) {
            log::line(QStringLiteral("The monitor %1 is new: it gets a break window").arg(screen.description.name));
            makeBreakWindow(screen);
            changed = true;
        }
        if (panelOn(screen.description)) continue;
        log::line(QStringLiteral("The monitor %1 is new: it gets a control panel").arg(screen.description.name));
        const double alpha = controlWindows_.empty() ? 1.0 : controlWindows_.front()->alpha();
        const bool ignoresMouse = !controlWindows_.empty() && controlWindows_.front()->ignoresMouseEvents();
        makeControlPanelWindow(screen, alpha, ignoresMouse);
        changed = true;
    }
    if (!changed) return;
    stackPanelsOverBreakWindows();
    giveKeyboardToPanel();
    watchStacking();
    // Looked at again once the window manager has taken the windows in.
    keepPanelsHomeSoon(700);
}

void WidgetWindowCoordinator::watchStacking() {
    stackChecks_ = 0;
    raisedPanels_.clear();
    withdrawnChecks_.clear();
    if (!stackWatch_) {
        stackWatch_ = std::make_unique<QTimer>();
        stackWatch_->setInterval(250);
        QObject::connect(stackWatch_.get(), &QTimer::timeout, [this] { checkStacking(); });
    }
    stackWatch_->start();
}

void WidgetWindowCoordinator::checkStacking() {
    if (++stackChecks_ >= 20 || session_->isEnding()) stackWatch_->stop();
    bool moved = false;
    // A desktop panel or another program's window over a break window (a dock the window manager
    // keeps in a layer of its own, a window a taskbar's click raised): the break window is raised
    // over it, and where that is not enough, asked above and full screen again. Not where the
    // windows ask for no raise (i3) or sway stacks them itself.
    for (const auto& controller : breakWindows_) {
        BreakWindow& window = controller->window();
        if (session_->isEnding() || services_.focusUnderPointerOnly || SwayIpc::isAvailable() || !window.isOrderedIn() ||
            window.raises.remaining() > 0 || !window.isCoveredByOthersOnServer())
            continue;
        window.raises.asked();
        log::line(QStringLiteral("Another program's window lies over a break window; bringing the break window forward"));
        if (window.raises.asks() == 1)
            window.raise();
        else
            window.renewAboveAndFullScreen();
        moved = true;
    }
    for (const auto& held : controlWindows_) {
        ControlPanelWindow* panel = held.get();
        BreakWindow* owner = panel->isVisible() ? ownerOf(*panel) : nullptr;
        if (!owner) continue;
        // Hidden and shown again to take its owner, a panel can stay withdrawn where the window
        // manager handled the two out of order (icewm on a busy machine): after a second of that
        // (a window manager takes a moment to map it), it is mapped again.
        if (panel->isWithdrawnOnServer()) {
            if (++withdrawnChecks_[panel] >= 4) {
                withdrawnChecks_[panel] = 0;
                log::line(QStringLiteral("The window manager kept a control panel off screen; showing it again"));
                panel->remapAbove(*owner);
                moved = true;
            }
            continue;
        }
        withdrawnChecks_[panel] = 0;
        // Dragged onto another screen, it floats over that screen's break window from now on.
        const bool ownerChanged = panel->windowHandle() && owner->windowHandle() &&
                                  panel->windowHandle()->transientParent() != owner->windowHandle();
        if (!ownerChanged && !panel->isStackedBelow(*owner)) continue;
        if (raisedPanels_.insert(panel).second || ownerChanged)
            panel->restackAbove(*owner);
        else
            panel->remapAbove(*owner);
        moved = true;
    }
    if (moved) giveKeyboardToPanel();
}

void WidgetWindowCoordinator::fadeOutBreakWindows() {
    cancelPanelTasks();
    for (const auto& controller : breakWindows_) {
        controller->window().setIgnoresMouseEvents(true);
        controller->fadeOut();
    }
}

void WidgetWindowCoordinator::hideBreakWindows() {
    for (const auto& controller : breakWindows_) {
        if (!controller->themeController()) continue;
        if (session_->logsChanges()) log::line(QStringLiteral("Hiding window and loading blank page"));
        controller->window().orderOut();
        controller->tearDownLater();
    }
}

void WidgetWindowCoordinator::tearDown() {
    if (stackWatch_) stackWatch_->stop();
    windowManagerWatch_.reset();
    rootStackingWatch_.reset();
    swayWatch_.reset();
    screenWatch_.reset();
    randrWatch_.reset();
    closeControlPanels();
    for (const auto& controller : breakWindows_) controller->tearDownNow();
    breakWindows_.clear();
    breakWindowScreens_.clear();
}

QString WidgetWindowCoordinator::controlPanelVariant(bool hasMessage) const {
    const auto& c = *session_->breakItem()->controls();
    QString variant = QStringLiteral("Controls");
    if (session_->mode() != BreakSession::Mode::preview && (c.showPostpone1() || c.showPostpone2() || c.showSkip()))
        variant = c.showDeferCounters() ? QStringLiteral("Controls + Buttons + Counters") : QStringLiteral("Controls + Buttons");
    if (hasMessage) variant += QStringLiteral(" + Message");
    return variant;
}

QString WidgetWindowCoordinator::autosaveName(const ControlPanelWindow* window) const {
    const auto it = controlWindowAutosaveNames_.find(window);
    return it == controlWindowAutosaveNames_.end() ? QString() : it->second;
}

void WidgetWindowCoordinator::makeControlPanelWindow(const std::optional<ConnectedScreen>& screen, double alpha,
                                                     bool ignoresMouse) {
    double narrowest = maximumPanelWidth;
    for (const auto& s : connectedScreens(*services_.screens)) narrowest = std::min<double>(narrowest, s.visibleFrame.width());
    const int width = static_cast<int>(narrowest);
    // The view measures its content at the panel's width as it is made: the height comes after.
    auto window = std::make_unique<ControlPanelWindow>(session_, services_.animatesOpacity, width, services_.opaquePanels);
    window->setAsksNoFocus(services_.focusUnderPointerOnly);
    window->typedSplash = services_.switcherListsDialogs;
    if (screen) window->screen = screen->description;
    const QSize size(width, static_cast<int>(std::ceil(session_->controlPanelHeight())));
    const QString variant = controlPanelVariant(session_->hadMessage());
    QString name = variant;
    if (screen) {
        const auto info = Break::Display::screenInfo(screen->description);
        name += QStringLiteral(" Display ") + (info.uuid ? *info.uuid : QString::number(info.screenID));
    }
    const auto& defaults = services_.defaults;
    const auto savedFrame = [&](const QString& key) -> std::optional<StoredFrame> {
        const auto text = defaults ? defaults->stringForKey(frameKeyPrefix + key) : std::nullopt;
        return text ? parseFrame(*text) : std::nullopt;
    };
    // Restored by name, else (on the main screen only) under the older screen-independent name.
    std::optional<StoredFrame> restored = savedFrame(name);
    const bool onThemeScreen = screen ? (themeScreen_ && *themeScreen_ == screen->description) : !themeScreen_;
    if (!restored && onThemeScreen) restored = savedFrame(variant);

    QRect frame(QPoint(), size);
    if (screen) {
        const QRect& sf = screen->frame;
        // A place stored while the screen had another size or scale is not the place the user
        // chose on it as it is now: the panel starts afresh.
        const bool storedForAnotherScreen = restored && restored->screen && *restored->screen != sf;
        std::optional<QPoint> origin;
        if (storedForAnotherScreen) {
        } else if (const auto relative = defaults ? defaults->stringForKey(originKeyPrefix + name) : std::nullopt) {
            const QPointF p = parsePoint(*relative);
            origin = QPoint(sf.x() + qRound(p.x()), sf.y() + sf.height() - qRound(p.y()) - size.height());
        } else if (restored) {
            origin = restored->origin;
        }
        frame.moveTopLeft(origin ? *origin : firstPlacement(sf, size));
        if (!sf.contains(frame)) frame.moveTopLeft(firstPlacement(sf, size));
    } else if (restored) {
        frame.moveTopLeft(restored->origin);
    }
    window->placeOn(screen ? screen->screen : nullptr, frame);
    window->setFixedSize(size);

    if (session_->logsChanges()) {
        log::line(QStringLiteral("control window: %1: %2").arg(name, rectString(frame)));
        log::line(QStringLiteral("control window position for %1: %2").arg(name, rectString(frame)));
    }
    if (screen) {
        ControlPanelWindow* panel = window.get();
        const ScreenDescription description = screen->description;
        panel->lastPlaceOnScreen = frame.topLeft();
        panel->placedBottomLeft = QPoint(frame.x(), frame.y() + frame.height());
        panel->home = ControlPanelWindow::Home{description.name, description.occurrence,
                                               panel->placedBottomLeft - screen->frame.topLeft()};
        panel->mapped = [this, panel, description] {
            placeOnSwayOutput(*panel, description, false, panel->placeOnItsScreen(), [this] { focusKeyboardPanelOnSway(); },
                              outputUnderPointer());
            // Some window managers put a window elsewhere than asked as they map it.
            panel->homeCorrections = 0;
            for (const int delay : {100, 600}) keepPanelsHomeSoon(delay);
        };
    }
    // Dropped on another screen, it is stacked over that screen's break window.
    window->dragged = [this] { watchStacking(); };
    ControlPanelWindow* movedPanel = window.get();
    window->moved = [this, movedPanel] { panelMoved(*movedPanel); };
    controlWindowAutosaveNames_[window.get()] = name;
    if (alpha != 0.0) window->setAlpha(alpha);
    if (ignoresMouse) window->setIgnoresMouseEvents(true);
    controlWindows_.push_back(std::move(window));
    // Its owner is known before it is first shown, as some window managers read it only then.
    stackPanelsOverBreakWindows();
    controlWindows_.back()->orderFront();
}

void WidgetWindowCoordinator::watchScreens() {
    if (screenWatch_ || !qGuiApp) return;
    screenWatch_ = std::make_unique<QObject>();
    QObject* context = screenWatch_.get();
    const auto watchScreen = [this, context](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context, [this] { screensChanged(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, context, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        screensChanged();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, context, [this] { screensChanged(); });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, context, [this] { screensChanged(); });
    // Called from inside the event dispatch: only noted there.
    randrWatch_ = std::make_unique<X11ScreenChangeWatch>([this] { screensChanged(); });
}

void WidgetWindowCoordinator::screensChanged() {
    screensChangedAt_ = services_.helper.clock->continuousTime();
    screensSettleUntil_ = screensChangedAt_ + 3.0;
    for (const auto& panel : controlWindows_) panel->homeCorrections = 0;
    for (const auto& controller : breakWindows_) {
        controller->window().replacements = 0;
        controller->window().placements.reset();
        controller->window().raises.reset();
        controller->window().keepInView();
    }
    for (const auto& panel : controlWindows_) panel->keepInView();
    // Window managers re-stack windows as they move them with their monitor.
    if (!session_->isEnding() && !controlWindows_.empty()) watchStacking();
    // Now and again once the window manager has had its say; on a busy machine it may move the
    // windows with their monitor seconds later.
    for (const int delay : {0, 500, 1500, 3000, 6000, 10000}) keepPanelsHomeSoon(delay);
}

void WidgetWindowCoordinator::panelMoved(ControlPanelWindow& panel) {
    if (!panel.home || session_->isEnding()) return;
    const bool byUser = panel.wasDragged() && services_.helper.clock->continuousTime() >= screensSettleUntil_;
    if (!byUser) return keepPanelsHomeSoon();
    // Dropped by the user: its home is where it lies now, on the monitor it lies on.
    const QRect frame = panel.geometry();
    if (const auto on = screenOf(frame, panel.screen))
        panel.home = ControlPanelWindow::Home{on->description.name, on->description.occurrence,
                                              QPoint(frame.x(), frame.y() + frame.height()) - on->frame.topLeft()};
}

void WidgetWindowCoordinator::keepPanelsHomeSoon(int delay) {
    if (!screenWatch_) return;
    if (delay == 0) {
        if (std::exchange(homeCheckPending_, true)) return;
        QTimer::singleShot(0, screenWatch_.get(), [this] {
            homeCheckPending_ = false;
            keepPanelsHome();
        });
        return;
    }
    QTimer::singleShot(delay, screenWatch_.get(), [this] { keepPanelsHome(); });
}

void WidgetWindowCoordinator::keepPanelsHome() {
    if (session_->isEnding()) return;
    followScreens();
    const auto screens = connectedScreens(*services_.screens);
    if (screens.isEmpty()) return;
    for (const auto& held : controlWindows_) {
        ControlPanelWindow& panel = *held;
        if (!panel.home || !panel.isVisible()) continue;
        const QRect frame = panel.frameOnServer();
        const auto own = std::find_if(screens.begin(), screens.end(), [&](const ConnectedScreen& s) {
            return s.description.name == panel.home->screenName && s.description.occurrence == panel.home->occurrence;
        });
        QPoint target;
        const ConnectedScreen* on = nullptr;
        if (own != screens.end()) {
            on = &*own;
            const QPoint bottomLeft = own->frame.topLeft() + panel.home->bottomLeft;
            target = QPoint(bottomLeft.x(), bottomLeft.y() - frame.height());
            if (!own->frame.contains(QRect(target, frame.size()))) target = firstPlacement(own->frame, frame.size());
        } else {
            // Its monitor is gone: anywhere inside another will do, else the main one's usual place.
            const bool inside = std::any_of(screens.begin(), screens.end(), [&](const ConnectedScreen& s) { return s.frame.contains(frame); });
            if (inside) continue;
            on = &screens.front();
            for (const auto& s : screens)
                if (themeScreen_ && s.description.name == themeScreen_->name) on = &s;
            target = firstPlacement(on->frame, frame.size());
        }
        if (frame.topLeft() == target) continue;
        if (panel.homeCorrections >= 6) continue;
        ++panel.homeCorrections;
        log::line(QStringLiteral("A control panel found at %1, %2 goes back to %3, %4 on %5")
                      .arg(frame.x()).arg(frame.y()).arg(target.x()).arg(target.y()).arg(on->description.name));
        panel.moveOnServer(target);
        if (own != screens.end()) panel.lastPlaceOnScreen = target;
        placeOnSwayOutput(panel, on->description, false, target, {}, outputUnderPointer());
        // A window manager may take the move up late or not at all: looked at again.
        keepPanelsHomeSoon(500);
    }
}

std::optional<ConnectedScreen> WidgetWindowCoordinator::screenOf(const QRect& frame,
                                                                const std::optional<ScreenDescription>& own) const {
    std::optional<ConnectedScreen> best;
    int bestArea = 0;
    for (const auto& screen : connectedScreens(*services_.screens)) {
        const QRect overlap = screen.frame.intersected(frame);
        const int area = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        const bool ownWins = area > 0 && area == bestArea && own && screen.description == *own;
        if (area > bestArea || ownWins) best = screen, bestArea = area;
    }
    return best;
}

void WidgetWindowCoordinator::closeControlPanels() {
    cancelPanelTasks();
    controlWindowResizeTask_.reset();
    for (const auto& window : controlWindows_) {
        const QString name = autosaveName(window.get());
        // Only a place the user chose is kept: a panel left where it was put comes back at the
        // first placement of its screen as the screen is then.
        if (!name.isEmpty() && services_.defaults && window->movedByUser()) {
            const QRect frame = window->geometry();
            std::optional<QRect> own;
            for (const auto& screen : connectedScreens(*services_.screens))
                if (window->screen && screen.description == *window->screen) own = screen.frame;
            services_.defaults->setObject(frameString(frame, own), frameKeyPrefix + name);
            QPointF relative(frame.x(), -(frame.y() + frame.height()));
            if (const auto screen = screenOf(frame, window->screen)) {
                const QRect& sf = screen->frame;
                relative = QPointF(frame.x() - sf.x(), sf.y() + sf.height() - (frame.y() + frame.height()));
            }
            services_.defaults->setObject(pointString(relative), originKeyPrefix + name);
        }
        window->closeWindow();
    }
    // A click in a panel may be what closes the panels: the windows go once that click is over,
    // telling nobody of their moves meanwhile.
    for (auto& window : controlWindows_) {
        window->moved = nullptr;
        window.release()->deleteLater();
    }
    controlWindows_.clear();
    controlWindowAutosaveNames_.clear();
}

void WidgetWindowCoordinator::resizeControlPanels() {
    std::vector<std::pair<QRect, QRect>> moves;
    const int height = static_cast<int>(std::ceil(session_->controlPanelHeight()));
    for (const auto& window : controlWindows_) {
        const QRect start = window->geometry();
        // The bottom edge stays; the panel grows or shrinks at its top.
        const QRect target(start.x(), start.y() + start.height() - height, start.width(), height);
        moves.emplace_back(start, target);
    }
    controlWindowResizeTask_.reset();
    if (controlWindows_.empty()) return;
    const auto apply = [this, moves](double e) {
        for (size_t i = 0; i < moves.size() && i < controlWindows_.size(); ++i) {
            const QRect& a = moves[i].first;
            const QRect& b = moves[i].second;
            const auto mix = [e](int from, int to) { return qRound(from + e * (to - from)); };
            const QRect r(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
            controlWindows_[i]->setFixedSize(r.size());
            controlWindows_[i]->setGeometry(r);
        }
    };
    if (services_.reduceMotion && services_.reduceMotion()) return apply(1.0);
    controlWindowResizeTask_ = std::make_unique<Animation>(services_.helper, resizeDuration, curve::smoothstep, apply);
}

void WidgetWindowCoordinator::animatePanels(double alpha, double duration, std::function<void()> completion) {
    std::erase_if(panelGroups_, [](const auto& a) { return a->isFinished(); });
    std::erase_if(panelWaits_, [](const auto& w) { return w->isFinished(); });
    if (controlWindows_.empty()) {
        if (completion) completion();
        return;
    }
    const bool anyVisible = std::any_of(controlWindows_.begin(), controlWindows_.end(),
                                        [](const auto& w) { return w->alpha() != 0.0; });
    // The fade at the end cannot be drawn where no compositor blends windows: the panels would
    // stay fully shown for all of it, the break seemingly not ending. They go at once.
    if (!services_.animatesOpacity && alpha == 0.0 && session_->isEnding()) duration = 0.0;
    if (alpha != 0.0 || session_->isEnding() || anyVisible) {
        std::vector<double> starts;
        for (const auto& w : controlWindows_) starts.push_back(w->alpha());
        const auto timing = controlWindows_.front()->alpha() < alpha ? curve::easeOut : curve::easeIn;
        panelGroups_.push_back(std::make_unique<Animation>(
            services_.helper, duration, timing,
            [this, starts, alpha](double e) {
                for (size_t i = 0; i < starts.size() && i < controlWindows_.size(); ++i)
                    controlWindows_[i]->setAlpha(starts[i] + e * (alpha - starts[i]));
            },
            std::move(completion)));
        return;
    }
    // Nothing to fade: only the time passes, so the break's timing stays the same.
    panelWaits_.push_back(std::make_unique<Wait>(services_.helper, duration, std::move(completion)));
}

void WidgetWindowCoordinator::startPanelVisibilityTracking() {
    if (session_->isEnding() ||
        session_->breakItem()->controls()->panelVisibility() == Break::Controls::PanelVisibility::always)
        return;
    panelVisibilityTask_.reset();
    panelTargetAlpha_ =
        session_->breakItem()->controls()->panelVisibility() == Break::Controls::PanelVisibility::hideInitially ? 0.0 : 1.0;
    lastPointerLocation_ = services_.pointer ? services_.pointer() : QPoint();
    lastPointerMovement_ = services_.helper.clock->continuousTime();
    for (const auto& w : controlWindows_) w->setIgnoresMouseEvents(panelTargetAlpha_ == 0.0);
    const auto poll = [this](Timer&) {
        if (session_->isEnding()) {
            panelVisibilityTask_.reset();
            return;
        }
        updatePanelVisibility(services_.pointer ? services_.pointer() : QPoint(),
                              services_.helper.clock->continuousTime());
    };
    panelVisibilityTask_ = services_.helper.timers->scheduledTimer(pollingPeriod, true, poll);
}

void WidgetWindowCoordinator::updatePanelVisibility(QPoint pointer, double now) {
    const bool moved = pointer != lastPointerLocation_;
    const bool overPanel = std::any_of(controlWindows_.begin(), controlWindows_.end(),
                                       [&](const auto& w) { return w->geometry().contains(pointer); });
    if (moved) {
        lastPointerLocation_ = pointer;
        lastPointerMovement_ = now;
        setPanelsVisible(true);
    } else if (overPanel && panelTargetAlpha_ > 0) {
        lastPointerMovement_ = now;
    } else if (now - lastPointerMovement_ >= hideDelay) {
        setPanelsVisible(false);
    }
}

void WidgetWindowCoordinator::setPanelsVisible(bool visible) {
    const double target = visible ? 1.0 : 0.0;
    if (target == panelTargetAlpha_) return;
    panelTargetAlpha_ = target;
    panelFadeTask_.reset();
    std::vector<double> starts;
    for (const auto& w : controlWindows_) starts.push_back(w->alpha());
    if (visible)
        for (const auto& w : controlWindows_) w->setIgnoresMouseEvents(false);
    panelFadeTask_ = std::make_unique<Animation>(
        services_.helper, visible ? pointerFadeIn : pointerFadeOut, curve::smoothstep,
        [this, starts, target](double e) {
            if (session_->isEnding()) return;
            for (size_t i = 0; i < starts.size() && i < controlWindows_.size(); ++i)
                controlWindows_[i]->setAlpha(starts[i] + e * (target - starts[i]));
        },
        [this, target] {
            if (session_->isEnding()) return;
            for (const auto& w : controlWindows_) w->setIgnoresMouseEvents(target == 0.0);
            panelFadeTask_.reset();
        });
}

void WidgetWindowCoordinator::cancelPanelTasks() {
    panelVisibilityTask_.reset();
    panelFadeTask_.reset();
    if (stackWatch_) stackWatch_->stop();
}

}  // namespace lumivex
