#include "breakhelper/windows/BreakWindow.h"

#include "platform/Log.h"
#include "platform/gui/SwayIpc.h"
#include "platform/gui/X11WindowManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include <xcb/xcb.h>

namespace lumivex {
namespace {

// The offscreen platform keeps no opacity and no stacking and warns on every change; the alpha is
// kept here anyway.
bool platformStacksWindows() {
    static const bool takes = QGuiApplication::platformName() != QLatin1String("offscreen");
    return takes;
}

// sway's commands name a native Wayland window by its title (see SwayIpc::criteria): each window
// of the program has a title of its own there. Under X11 the windows keep the program's name.
void nameForSway(QWidget& window) {
    if (!SwayIpc::nativeWayland()) return;
    static int named = 0;
    window.setWindowTitle(QStringLiteral("%1 %2").arg(QGuiApplication::applicationDisplayName()).arg(++named));
}

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const QByteArray& name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

constexpr uint32_t everyWorkspace = 0xFFFFFFFF;
constexpr uint32_t aboveDockLayer = 10;

QByteArray propertyBytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr);
    QByteArray value;
    if (reply) value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return value;
}

// icewm lists every window in its Alt+Tab switcher and its window list whatever the window's skip
// states say. It leaves a window out that it is given the options "ignoreQuickSwitch" and
// "ignoreWinList" for by its own hint on the root window, which it reads, removes, and spends on
// the next window of that class it takes in: given before each mapping of the window, and only
// where icewm runs, as no other window manager would remove the hint.
void leaveOutOfIcewmSwitcher(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QByteArray check = propertyBytes(connection, root, atomNamed(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.size() != 4) return;
    xcb_window_t manager = 0;
    std::memcpy(&manager, check.constData(), sizeof manager);
    if (!propertyBytes(connection, manager, atomNamed(connection, "_NET_WM_NAME"), atomNamed(connection, "UTF8_STRING")).startsWith("IceWM"))
        return;
    // WM_CLASS is "instance\0class\0"; icewm names the class "instance.class".
    const QList<QByteArray> names = propertyBytes(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    if (names.size() < 2 || names[0].isEmpty()) return;
    const QByteArray windowClass = names[0] + '.' + names[1];
    QByteArray hint;
    for (const char* option : {"ignoreQuickSwitch", "ignoreWinList"}) hint += windowClass + '\0' + option + '\0' + "1" + '\0';
    const xcb_atom_t options = atomNamed(connection, "_ICEWM_WINOPTHINT");
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, root, options, options, 8, static_cast<uint32_t>(hint.size()), hint.constData());
}

// On X11, the workspace "all" (0xFFFFFFFF) and the sticky state keep the window in view when the
// user switches workspaces; set before the window is mapped (each time: a window manager forgets
// them when a window is unmapped), as window managers read them then.
void showOnEveryWorkspace(QWidget& widget) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    const auto window = static_cast<xcb_window_t>(widget.winId());
    const xcb_atom_t desktop = atomNamed(connection, "_NET_WM_DESKTOP");
    if (desktop != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &everyWorkspace);
    // The older layer hint, which some window managers (icewm) read where they keep their
    // taskbar over full-screen and above windows: the layer above docks and taskbars.
    if (const xcb_atom_t layer = atomNamed(connection, "_WIN_LAYER"); layer != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, layer, XCB_ATOM_CARDINAL, 32, 1, &aboveDockLayer);
    const xcb_atom_t state = atomNamed(connection, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE) return;
    // Sticky; and no task in a taskbar or pager: the break's windows are not the user's to switch
    // to or away from.
    QList<xcb_atom_t> wanted;
    for (const char* name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        if (const xcb_atom_t atom = atomNamed(connection, name); atom != XCB_ATOM_NONE) wanted << atom;
    // Added to the states Qt keeps there (it adds its own to what it finds).
    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) wanted.removeAll(atoms[i]);
    }
    free(reply);
    if (!wanted.isEmpty())
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(wanted.size()),
                            wanted.constData());
}

// A window switcher may list a dialog whatever its skip states say (openbox's Alt+Tab does): a
// window of ours that Qt typed a dialog (a control panel) is typed a splash screen there, which
// that switcher leaves out, and whose moves openbox takes wherever they go: a normal window or a
// dialog it keeps a tenth of its height inside what the desktop's panels leave free, measured over
// the whole screen, so that a panel along one monitor's bottom keeps it off a monitor below. Written
// before each mapping, after Qt's own. Not under sway, which floats a window by its type.
void typeAsSplashWindow(QWidget& widget) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || widget.windowType() != Qt::Dialog || SwayIpc::isAvailable()) return;
    const xcb_atom_t type = atomNamed(connection, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t splash = atomNamed(connection, "_NET_WM_WINDOW_TYPE_SPLASH");
    if (type == XCB_ATOM_NONE || splash == XCB_ATOM_NONE) return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget.winId()), type, XCB_ATOM_ATOM, 32, 1,
                        &splash);
}

// The root of the window's own X screen (the server may have several).
xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_window_t root = screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
    if (auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr)) {
        root = tree->root;
        free(tree);
    }
    return root;
}

// A message to the window manager about a mapped window, sent to its root.
void askWindowManager(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data) {
    const xcb_window_t root = rootOf(connection, window);
    if (type == XCB_ATOM_NONE || root == XCB_WINDOW_NONE) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

// Once mapped, the window manager owns the property: some (mutter) put a window on the workspace
// it was mapped on whatever it said before, and change it only when asked by a message to the root.
void askForEveryWorkspace(QWidget& widget) {
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    // As a pager asks: mutter follows that, and not the same from an application.
    askWindowManager(connection, static_cast<xcb_window_t>(widget.winId()), atomNamed(connection, "_NET_WM_DESKTOP"),
                     {everyWorkspace, 2, 0, 0, 0});
}

// The same for states the window manager took off the window (two at most, as the message holds).
void askForStates(QWidget& widget, const QList<xcb_atom_t>& states, bool add = true) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || states.isEmpty()) return;
    askWindowManager(connection, static_cast<xcb_window_t>(widget.winId()), atomNamed(connection, "_NET_WM_STATE"),
                     {add ? 1u : 0u, states.value(0), states.value(1), 1, 0});
}

void configureFrame(xcb_connection_t* connection, xcb_window_t window, const QRect& frame) {
    const uint32_t values[] = {static_cast<uint32_t>(frame.x()), static_cast<uint32_t>(frame.y()),
                               static_cast<uint32_t>(frame.width()), static_cast<uint32_t>(frame.height())};
    xcb_configure_window(connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
}

// The atoms a property of the window holds.
QList<xcb_atom_t> atomsOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    QList<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) atoms << values[i];
    }
    free(reply);
    return atoms;
}

}  // namespace

AlphaWindow::AlphaWindow(Qt::WindowFlags flags, bool animatesOpacity)
    : QWidget(nullptr, flags), animatesOpacity_(animatesOpacity) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (platformStacksWindows()) setWindowOpacity(0.0);
    nameForSway(*this);
}

void AlphaWindow::placeOn(QScreen* screen, const QRect& frame) {
    setGeometry(frame);
    // A native window first, so it is created on that screen (X screens of one server differ).
    winId();
    if (screen && windowHandle()) windowHandle()->setScreen(screen);
    setGeometry(frame);
    showOnEveryWorkspace(*this);
}

void AlphaWindow::stayAbove(AlphaWindow& owner) {
    winId();
    owner.winId();
    QWindow* handle = windowHandle();
    QWindow* ownerHandle = owner.windowHandle();
    if (!handle || !ownerHandle || handle->transientParent() == ownerHandle) return;
    // Window managers read the owner when a window is mapped (some only then): one already on
    // screen is mapped again with it.
    const bool shown = isVisible();
    if (shown) hide();
    handle->setTransientParent(ownerHandle);
    if (shown) {
        show();
        raiseOnServer();
        if (mapped) mapped();
    }
}

void AlphaWindow::restackAbove(AlphaWindow& owner) {
    if (!isVisible()) return stayAbove(owner);
    winId();
    owner.winId();
    if (windowHandle()) windowHandle()->setTransientParent(owner.windowHandle());
    // The owner written again on the mapped window (window managers follow a change of it): one
    // that took this window for an owner-less one (its owner was not on screen yet) now keeps it
    // above the owner; with no window manager, the raise puts it back on top.
    if (xcb_connection_t* connection = x11Connection()) {
        const auto ownerId = static_cast<xcb_window_t>(owner.winId());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                            XCB_ATOM_WINDOW, 32, 1, &ownerId);
        xcb_flush(connection);
    }
    raiseOnServer();
}

bool AlphaWindow::isStackedBelow(AlphaWindow& other) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !isVisible() || !other.isVisible()) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto topLevel = [](xcb_window_t window) { return static_cast<xcb_window_t>(X11WindowManager::frameHolding(window)); };
    const xcb_window_t own = topLevel(static_cast<xcb_window_t>(winId()));
    const xcb_window_t others = topLevel(static_cast<xcb_window_t>(other.winId()));
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree) return false;
    // The root's children, bottom to top.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    const auto ownAt = std::find(children, children + count, own);
    const auto othersAt = std::find(children, children + count, others);
    const bool below = ownAt != children + count && othersAt != children + count && ownAt < othersAt;
    free(tree);
    return below;
}

bool AlphaWindow::isCoveredByOthersOnServer() {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !isVisible() || internalWinId() == 0) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto topLevel = [](xcb_window_t window) { return static_cast<xcb_window_t>(X11WindowManager::frameHolding(window)); };
    // Every window of this program counts as its own: its panels, another monitor's break window,
    // a flash.
    QList<xcb_window_t> ours;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->internalWinId() != 0) ours << topLevel(static_cast<xcb_window_t>(widget->internalWinId()));
    const xcb_window_t own = topLevel(static_cast<xcb_window_t>(winId()));
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree) return false;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    const int ownAt = static_cast<int>(std::find(children, children + count, own) - children);
    QList<xcb_window_t> above;
    for (int i = ownAt + 1; i < count; ++i)
        if (!ours.contains(children[i])) above << children[i];
    free(tree);
    if (ownAt >= count || above.isEmpty()) return false;
    // The windows the window manager keeps (by the frames that hold them, which some window
    // managers make override-redirect); with none keeping a list, every window not
    // override-redirect (menus, tooltips and switchers are).
    QList<xcb_window_t> managed;
    const bool listed = xcb_atom_t(atomNamed(connection, "_NET_CLIENT_LIST")) != XCB_ATOM_NONE &&
                        !atomsOf(connection, root, atomNamed(connection, "_NET_SUPPORTED")).isEmpty();
    if (listed) {
        auto* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atomNamed(connection, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096), nullptr);
        if (reply && reply->format == 32) {
            const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) managed << topLevel(windows[i]);
        }
        free(reply);
    }
    const QRect mine = frameOnServer();
    bool covered = false;
    for (const xcb_window_t other : above) {
        auto* attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, other), nullptr);
        const bool counts = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                            attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT &&
                            (listed ? managed.contains(other) : !attributes->override_redirect);
        free(attributes);
        if (!counts) continue;
        auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, other), nullptr);
        if (geometry && QRect(geometry->x, geometry->y, geometry->width, geometry->height).intersects(mine)) covered = true;
        free(geometry);
        if (covered) break;
    }
    return covered;
}

void AlphaWindow::renewAboveAndFullScreen() {
    xcb_connection_t* connection = x11Connection();
    const std::optional<QRect> fullScreenOn = fullScreenKeptOn();
    if (!connection || !isVisible() || !fullScreenOn || devicePixelRatioF() != 1.0) return raiseOnServer();
    const xcb_atom_t fullScreen = atomNamed(connection, "_NET_WM_STATE_FULLSCREEN");
    const xcb_atom_t above = atomNamed(connection, "_NET_WM_STATE_ABOVE");
    // In this order, each its own request (the window manager takes them in order).
    askForStates(*this, {fullScreen, above}, false);
    askForStates(*this, {above});
    configureFrame(connection, static_cast<xcb_window_t>(winId()), *fullScreenOn);
    askForStates(*this, {fullScreen});
    // Activated as a pager asks, once the window manager has had its time to make it full screen:
    // the layer it goes back to as the keyboard returns to a panel is then the one it had above.
    QTimer::singleShot(100, this, [this] {
        if (isVisible()) X11WindowManager::activate(winId());
    });
}

bool AlphaWindow::isWithdrawnOnServer() {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !isVisible()) return false;
    auto* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, static_cast<xcb_window_t>(winId())), nullptr);
    if (!attributes) return false;
    const bool withdrawn = attributes->map_state != XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    return withdrawn;
}

bool AlphaWindow::isLostByWindowManager() {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !isWithdrawnOnServer()) return false;
    const auto window = static_cast<xcb_window_t>(winId());
    const xcb_atom_t list = atomNamed(connection, "_NET_CLIENT_LIST");
    if (list == XCB_ATOM_NONE) return false;
    auto* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, rootOf(connection, window), list, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    bool lost = false;
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        const auto* end = windows + xcb_get_property_value_length(reply) / 4;
        lost = std::find(windows, end, window) == end;
    }
    free(reply);
    return lost;
}

QRect AlphaWindow::frameOnServer() {
    xcb_connection_t* connection = x11Connection();
    // The server counts device pixels; scaled, Qt's own idea of the place is taken.
    if (!connection || !isVisible() || devicePixelRatioF() != 1.0) return geometry();
    const auto window = static_cast<xcb_window_t>(winId());
    auto* geometryReply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    QRect frame = geometry();
    if (geometryReply) {
        auto* at = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, geometryReply->root, 0, 0), nullptr);
        if (at) frame = QRect(at->dst_x, at->dst_y, geometryReply->width, geometryReply->height);
        free(at);
    }
    free(geometryReply);
    return frame;
}

void AlphaWindow::moveOnServer(QPoint topLeft) {
    move(topLeft);
    xcb_connection_t* connection = x11Connection();
    if (!connection || !isVisible() || devicePixelRatioF() != 1.0) return;
    const uint32_t values[] = {static_cast<uint32_t>(topLeft.x()), static_cast<uint32_t>(topLeft.y())};
    xcb_configure_window(connection, static_cast<xcb_window_t>(winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(connection);
}

void AlphaWindow::setFrameOnServer(const QRect& frame) {
    setGeometry(frame);
    xcb_connection_t* connection = x11Connection();
    if (!connection || !isVisible() || devicePixelRatioF() != 1.0) return;
    configureFrame(connection, static_cast<xcb_window_t>(winId()), frame);
    xcb_flush(connection);
}

void AlphaWindow::keepInView() {
    workspaceRequests_.reset();
    stateRequests_.reset();
    remapsAfterLoss_ = 0;
    if (isVisible() && platformStacksWindows()) askForEveryWorkspace(*this);
}

void AlphaWindow::makeFullScreenOn(const QRect& frame) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !isVisible() || devicePixelRatioF() != 1.0) return;
    const xcb_atom_t fullScreen = atomNamed(connection, "_NET_WM_STATE_FULLSCREEN");
    askForStates(*this, {fullScreen}, false);
    configureFrame(connection, static_cast<xcb_window_t>(winId()), frame);
    askForStates(*this, {fullScreen, atomNamed(connection, "_NET_WM_STATE_ABOVE")});
}

void AlphaWindow::remap() {
    if (!orderedIn_ || !isVisible()) return;
    hide();
    updateVisibility();
}

void AlphaWindow::remapAbove(AlphaWindow& owner) {
    if (!isVisible()) return stayAbove(owner);
    hide();
    if (windowHandle()) windowHandle()->setTransientParent(owner.windowHandle());
    show();
    raiseOnServer();
    if (mapped) mapped();
}

bool AlphaWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (eventType == "xcb_generic_event_t" && isVisible()) {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // A window manager may lose a window mapped again soon after it was unmapped (fluxbox
        // does, now and then, as the monitors change): the window would stay off its monitor
        // for the rest of the break. Looked at once the window manager had its time to map it.
        if ((event->response_type & 0x7f) == XCB_UNMAP_NOTIFY && orderedIn_ &&
            reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == static_cast<xcb_window_t>(winId()))
            QTimer::singleShot(1000, this, [this] { showIfLost(); });
        // A window manager may move a window back to one workspace later (mutter does when it
        // makes a window full screen on its monitor), or take it out of full screen and into its
        // normal layer, under its own bars and clear of them, or list it in its taskbar (fluxbox,
        // xfwm4, marco, metacity, KWin and openbox do, now and then, after a change of the
        // monitors): asked again for as long as it does.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            xcb_connection_t* connection = x11Connection();
            if (connection && change->state == XCB_PROPERTY_NEW_VALUE && change->window == static_cast<xcb_window_t>(winId())) {
                if (change->atom == atomNamed(connection, "_NET_WM_STATE")) insistOnStates();
                if (change->atom == atomNamed(connection, "_NET_WM_DESKTOP")) insistOnEveryWorkspace();
            }
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

int AlphaWindow::Insistence::delay() const { return asks_ < 2 ? 0 : std::min(8000, 125 << std::min(asks_ - 2, 6)); }

int AlphaWindow::Insistence::remaining() const {
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return asks_ == 0 ? 0 : static_cast<int>(std::max<qint64>(0, lastAt_ + delay() - now));
}

void AlphaWindow::Insistence::asked() {
    ++asks_;
    lastAt_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void AlphaWindow::insistOnStates() {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !isVisible() || stateRequests_.pending) return;
    const auto window = static_cast<xcb_window_t>(winId());
    const xcb_atom_t fullScreen = atomNamed(connection, "_NET_WM_STATE_FULLSCREEN");
    const std::optional<QRect> fullScreenOn = fullScreenKeptOn();
    QList<xcb_atom_t> wanted;
    if (windowFlags() & Qt::WindowStaysOnTopHint) wanted << atomNamed(connection, "_NET_WM_STATE_ABOVE");
    if (fullScreenOn) wanted << fullScreen;
    wanted << atomNamed(connection, "_NET_WM_STATE_SKIP_TASKBAR") << atomNamed(connection, "_NET_WM_STATE_SKIP_PAGER");
    // Only what the window manager keeps: one that never holds a state would be asked for ever.
    const QList<xcb_atom_t> supported = atomsOf(connection, rootOf(connection, window), atomNamed(connection, "_NET_SUPPORTED"));
    const QList<xcb_atom_t> held = atomsOf(connection, window, atomNamed(connection, "_NET_WM_STATE"));
    QList<xcb_atom_t> dropped;
    for (const xcb_atom_t state : wanted)
        if (state != XCB_ATOM_NONE && supported.contains(state) && !held.contains(state)) dropped << state;
    if (dropped.isEmpty()) return;
    if (const int wait = stateRequests_.remaining(); wait > 0) {
        stateRequests_.pending = true;
        QTimer::singleShot(wait, this, [this] {
            stateRequests_.pending = false;
            insistOnStates();
        });
        return;
    }
    stateRequests_.asked();
    // Full screen goes to the monitor the window is on when asked, which after a change of the
    // monitors may be another's: moved over its own first (the window manager takes the requests
    // in order).
    if (dropped.contains(fullScreen) && devicePixelRatioF() == 1.0) configureFrame(connection, window, *fullScreenOn);
    // Two states per request, as the message holds.
    for (qsizetype i = 0; i < dropped.size(); i += 2) askForStates(*this, dropped.mid(i, 2));
}

void AlphaWindow::insistOnEveryWorkspace() {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !isVisible() || workspaceRequests_.pending) return;
    const auto window = static_cast<xcb_window_t>(winId());
    const xcb_atom_t desktop = atomNamed(connection, "_NET_WM_DESKTOP");
    auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, desktop, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool everywhere = !reply || xcb_get_property_value_length(reply) != 4 ||
                            *static_cast<const uint32_t*>(xcb_get_property_value(reply)) == everyWorkspace;
    free(reply);
    if (everywhere) return;
    if (const int wait = workspaceRequests_.remaining(); wait > 0) {
        workspaceRequests_.pending = true;
        QTimer::singleShot(wait, this, [this] {
            workspaceRequests_.pending = false;
            insistOnEveryWorkspace();
        });
        return;
    }
    workspaceRequests_.asked();
    askForEveryWorkspace(*this);
}

void AlphaWindow::showIfLost() {
    if (!orderedIn_ || !isVisible() || remapsAfterLoss_ >= 5 || !isLostByWindowManager()) return;
    ++remapsAfterLoss_;
    log::line(QStringLiteral("The window manager lost a window of the break; showing it again"));
    remap();
}

void AlphaWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    workspaceRequests_.reset();
    stateRequests_.reset();
    if (!platformStacksWindows()) return;
    // Before the map that follows this event, and asked again once the window manager has had
    // the time to take the window in.
    showOnEveryWorkspace(*this);
    if (typedSplash) typeAsSplashWindow(*this);
    if (xcb_connection_t* connection = x11Connection()) leaveOutOfIcewmSwitcher(connection, static_cast<xcb_window_t>(winId()));
    for (const int delay : {0, 300})
        QTimer::singleShot(delay, this, [this] {
            if (isVisible()) askForEveryWorkspace(*this);
        });
}

void AlphaWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A window manager may minimise a window of ours when another one goes full screen (KWin does
    // with a second keep-above window): while ordered in, it comes straight back.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && orderedIn_ &&
        platformStacksWindows())
        QTimer::singleShot(0, this, [this] {
            if (!orderedIn_ || !(windowState() & Qt::WindowMinimized)) return;
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            raiseOnServer();
            if (mapped) mapped();
        });
}

void AlphaWindow::orderFront() {
    orderedIn_ = true;
    closed_ = false;
    updateVisibility();
    if (isVisible()) raiseOnServer();
}

void AlphaWindow::orderOut() {
    orderedIn_ = false;
    updateVisibility();
}

void AlphaWindow::closeWindow() {
    orderedIn_ = false;
    closed_ = true;
    closingItself_ = true;
    close();
    closingItself_ = false;
}

void AlphaWindow::closeEvent(QCloseEvent* event) {
    // Only the program closes these windows: a window manager's close (Alt+F4, a task switcher's,
    // WM_DELETE_WINDOW) would uncover a screen or take its buttons away before the break ends.
    if (!closingItself_) return event->ignore();
    QWidget::closeEvent(event);
}

void AlphaWindow::setAlpha(double alpha) {
    alpha_ = alpha;
    if (platformStacksWindows()) setWindowOpacity(alpha);
    updateVisibility();
}

void AlphaWindow::setIgnoresMouseEvents(bool ignores) {
    ignoresMouse_ = ignores;
    if (QWindow* handle = windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput, ignores);
    else
        setWindowFlag(Qt::WindowTransparentForInput, ignores);
}

void AlphaWindow::present() { show(); }

void AlphaWindow::raiseOnServer() {
    if (platformStacksWindows() && !asksNoFocus_) raise();
}

void AlphaWindow::setAsksNoFocus(bool asksNoFocus) {
    asksNoFocus_ = asksNoFocus;
    // Mapped with a user time of 0, which tells the window manager not to focus it.
    setAttribute(Qt::WA_ShowWithoutActivating, asksNoFocus);
}

bool AlphaWindow::takeFocusOnServer() {
    xcb_connection_t* connection = x11Connection();
    // The X server refuses the focus to a window that is not viewable.
    if (!connection || !isVisible() || isWithdrawnOnServer()) return false;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
    return true;
}

void AlphaWindow::updateVisibility() {
    const bool wanted = orderedIn_ && (animatesOpacity_ || alpha_ > 0.0);
    if (wanted && !isVisible()) {
        present();
        raiseOnServer();
        if (mapped) mapped();
    } else if (!wanted && isVisible()) {
        hide();
    }
}

// A normal window, not a tool window: window managers of the metacity family (marco, metacity) let
// only normal windows be full screen, and refuse every later request of a tool window to be so,
// which would leave it in the part of its monitor the desktop's panels leave. Taskbars and
// switchers are kept off it by its states and hints (see showOnEveryWorkspace). Under sway a tool
// window still: sway tiles a normal window into its output's workspace, where one of them stayed
// tiled beside the others' full screen; a tool window floats and is placed whole on its output.
BreakWindow::BreakWindow(const QColor& background, bool animatesOpacity)
    : AlphaWindow(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput |
                      (SwayIpc::isAvailable() && !SwayIpc::isI3() ? Qt::Tool : Qt::Widget),
                  animatesOpacity),
      background_(background) {
    setIgnoresMouseEvents(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("breakWindowNotice"));
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setContentsMargins(48, 0, 48, 0);
    // Readable on the tint, whatever its colour.
    QPalette palette = notice_->palette();
    palette.setColor(QPalette::WindowText, background.lightnessF() > 0.55 ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 220));
    notice_->setPalette(palette);
    QFont font = notice_->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    notice_->setFont(font);
    notice_->hide();
    layout->addWidget(notice_);
}

void BreakWindow::setNotice(const QString& text) {
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QString BreakWindow::notice() const { return notice_->isHidden() ? QString() : notice_->text(); }

void BreakWindow::setContent(QWidget* content) {
    if (content_ && content_ != content) {
        layout()->removeWidget(content_);
        content_->setParent(nullptr);
    }
    content_ = content;
    if (content) layout()->addWidget(content);
}

bool BreakWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && activated) QTimer::singleShot(0, this, [this] {
        if (activated) activated();
    });
    return AlphaWindow::event(event);
}

void BreakWindow::paintEvent(QPaintEvent*) {
    // The colour's own alpha is carried by the window's opacity, which the fades animate.
    QPainter painter(this);
    QColor opaque = background_;
    opaque.setAlphaF(1.0);
    painter.fillRect(rect(), opaque);
}

void BreakWindow::present() {
    // A window mapped full screen is focused by the window manager whatever it asks; where it
    // asks for no focus, the window manager is told over its own commands to float it over its
    // monitor (see the coordinator).
    if (asksNoFocus()) return show();
    showFullScreen();
    activateWindow();
}

}  // namespace lumivex
