/*
 * Reads window and workspace state from the properties that an X11 window manager keeps, and asks
 * it for changes by messages to the root window. Nothing is cached: each query is a blocking round
 * trip to the server over Qt's connection, and without that connection the methods return a
 * default or do nothing. The two watch classes are native event filters on the same connection.
 * They only observe, calling their callback and passing the event on to Qt.
 */
#include "platform/gui/X11WindowManager.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>

#include <xcb/xcb.h>

namespace lumivex {
namespace {

// Null when the program is not on X11 or has no application object yet. Qt owns the connection, so
// it must not be closed here.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Creates the atom if the server does not know it, so XCB_ATOM_NONE comes back only when the
// request fails.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

// The root window of the X screen that holds `window` (servers may have several).
xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window) {
    // The first screen's root is the answer when no window is given or the query fails.
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (window == XCB_NONE) return root;
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)) {
        root = tree->root;
        free(tree);
    }
    return root;
}

// The 32-bit values of a property, up to `count`.
QList<quint32> values(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t count) {
    QList<quint32> result;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, count), nullptr);
    // A missing property, one of another type and one not stored in 32-bit units all end as an
    // empty list.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        // The length is in bytes: 8 bytes are two values.
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) result << data[i];
    }
    free(reply);
    return result;
}

// The first value of WM_STATE for an iconified window.
constexpr quint32 iconicState = 3;

}  // namespace

bool X11WindowManager::isAvailable() { return connection() != nullptr; }

// Climbs from the window to its ancestor directly below the root, the window manager's frame if
// there is one. For a client inside a decoration inside a frame it takes two steps and returns the
// frame; a window already below the root is returned unchanged.
WId X11WindowManager::frameHolding(WId window) {
    xcb_connection_t* c = connection();
    auto held = static_cast<xcb_window_t>(window);
    if (!c) return window;
    // Each step is a round trip, so the climb is bounded. If the bound is reached or a query
    // fails, the highest ancestor found so far is returned.
    for (int depth = 0; depth < 8; ++depth) {
        auto* up = xcb_query_tree_reply(c, xcb_query_tree(c, held), nullptr);
        if (!up) break;
        const xcb_window_t parent = up->parent;
        const xcb_window_t root = up->root;
        free(up);
        if (parent == root || parent == XCB_NONE) break;
        held = parent;
    }
    return held;
}

// Empty also when no window manager publishes the property, which `isWithdrawn` relies on. It
// reads the root of the first X screen.
std::optional<quint32> X11WindowManager::currentWorkspace() {
    xcb_connection_t* c = connection();
    if (!c) return std::nullopt;
    const auto shown = values(c, rootOf(c, XCB_NONE), atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
    return shown.isEmpty() ? std::nullopt : std::optional(shown.first());
}

// Either sign is enough: the iconic WM_STATE or the hidden entry in _NET_WM_STATE. A window that
// cannot be asked about counts as not hidden.
bool X11WindowManager::isHidden(WId window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return false;
    const auto id = static_cast<xcb_window_t>(window);
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    // The property's type is the atom WM_STATE itself, hence the same atom twice.
    const auto state = values(c, id, wmState, wmState, 1);
    if (!state.isEmpty() && state.first() == iconicState) return true;
    const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
    return values(c, id, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32).contains(hidden);
}

bool X11WindowManager::isUnmapped(WId window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return false;
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window)), nullptr);
    // A mapped window below an unmapped ancestor is "unviewable" to X, and does not count as
    // unmapped here. Nor does one whose query fails.
    const bool unmapped = attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED;
    free(attributes);
    return unmapped;
}

// Whether the window manager does not manage the window at present. Unlike `isHidden`, it answers
// true when it cannot tell: without a connection, a window or a published workspace.
bool X11WindowManager::isWithdrawn(WId window) {
    xcb_connection_t* c = connection();
    if (!c || !window || !currentWorkspace()) return true;
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    if (wmState == XCB_ATOM_NONE) return true;
    const auto state = values(c, static_cast<xcb_window_t>(window), wmState, wmState, 1);
    // A window manager marks withdrawal by removing WM_STATE or by setting it to 0.
    return state.isEmpty() || state.first() == 0;
}

// Only a request: the window manager decides, and no outcome is reported.
void X11WindowManager::activate(WId window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const auto id = static_cast<xcb_window_t>(window);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    // The window to act on; the event itself is sent to the root.
    event.window = id;
    event.type = atom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2;  // source: a pager
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With these masks the event goes to the clients listening for substructure changes on the
    // root, which is how the window manager gets it.
    xcb_send_event(c, 0, rootOf(c, id), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

void X11WindowManager::moveToCurrentWorkspace(WId window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return;
    const auto id = static_cast<xcb_window_t>(window);
    // Each X screen has its own root and current workspace, so the window's own screen is asked,
    // not the first one.
    const xcb_window_t root = rootOf(c, id);
    const auto shown = values(c, root, atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
    if (shown.isEmpty()) return;
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    const auto on = values(c, id, desktop, XCB_ATOM_CARDINAL, 1);
    constexpr quint32 everyWorkspace = 0xFFFFFFFF;
    // A window on every workspace is left alone, since the request would pin it to one. With
    // workspace 2 shown, a window on 0 is moved, as is one that has no _NET_WM_DESKTOP.
    if (!on.isEmpty() && (on.first() == shown.first() || on.first() == everyWorkspace)) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = desktop;
    event.data.data32[0] = shown.first();
    event.data.data32[1] = 2;  // source: a pager
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

X11WindowManagerWatch::X11WindowManagerWatch(std::function<void()> changed) : changed_(std::move(changed)) {
    xcb_connection_t* c = connection();
    if (!c) return;
    // Looked up once, as the filter sees every event and must not wait for the server each time.
    workspaceAtom_ = atom(c, "_NET_CURRENT_DESKTOP");
    // These three are properties of client windows, not of the root. Their changes arrive only for
    // windows whose property events this connection has selected.
    watched_[0] = atom(c, "WM_STATE");
    watched_[1] = atom(c, "_NET_WM_STATE");
    watched_[2] = atom(c, "_NET_WM_DESKTOP");
    // The root's property changes, added to what the program already listens to there; every
    // root of the server (two X screens are two roots).
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        const xcb_window_t root = it.data->root;
        auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
        // Setting the mask replaces this client's former one, so the old bits are kept; otherwise
        // Qt would lose the root events it selected.
        const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        free(attributes);
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
}

X11WindowManagerWatch::~X11WindowManagerWatch() {
    // The application may already be gone, and its filter list with it.
    if (installed_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11WindowManagerWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    // Neither the window nor the new value is looked at, so the callback may come without a real
    // difference and has to read the state again.
    const bool relevant = change->atom == workspaceAtom_ || change->atom == watched_[0] || change->atom == watched_[1] ||
                          change->atom == watched_[2];
    if (relevant && changed_) changed_();
    return false;
}

X11ScreenChangeWatch::X11ScreenChangeWatch(std::function<void()> changed) : changed_(std::move(changed)) {
    xcb_connection_t* c = connection();
    if (!c) return;
    // Qt listens to RandR's notifications already; only their numbers are needed here.
    const char name[] = "RANDR";
    auto* extension = xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
    // The server assigns extension event numbers at run time, so the base has to be asked for.
    // Zero stands for no RandR, and then no filter is installed.
    if (extension && extension->present) firstEvent_ = extension->first_event;
    free(extension);
    if (!firstEvent_) return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
}

X11ScreenChangeWatch::~X11ScreenChangeWatch() {
    if (installed_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Runs before Qt handles the same event, so Qt's list of screens may still be the old one during
// the callback. One change of layout can bring several events, and so several calls.
bool X11ScreenChangeWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto type = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
    // ScreenChangeNotify, then RRNotify (of a CRTC, an output or its property).
    if ((type == firstEvent_ || type == firstEvent_ + 1) && changed_) changed_();
    return false;
}

}  // namespace lumivex
