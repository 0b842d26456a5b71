#include "breakhelper/windows/WindowServices.h"

#include "platform/Log.h"
#include "platform/gui/QtScreens.h"
#include "platform/gui/SwayIpc.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstring>

namespace lumivex {
namespace {

// Whether a compositing manager runs on the X display (it owns the _NET_WM_CM_S<screen> selection).
bool x11HasCompositor() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const QByteArray name = "_NET_WM_CM_S0";
    auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) return false;
    auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool found = owner && owner->owner != XCB_NONE;
    free(owner);
    free(atom);
    return found;
}

// The X window manager's own name (_NET_WM_NAME of its _NET_SUPPORTING_WM_CHECK window); empty
// off X or without one.
QByteArray x11WindowManagerName() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return {};
    const auto atom = [&](const QByteArray& name) {
        auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    };
    const auto property = [&](xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        auto* reply = xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr);
        QByteArray value;
        // The length is in bytes.
        if (reply) value = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        free(reply);
        return value;
    };
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QByteArray check = property(root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.size() != 4) return {};
    xcb_window_t window = 0;
    std::memcpy(&window, check.constData(), sizeof window);
    return property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
}

// The screen the pointer is on, by its index among Qt's screens: the X screen whose root has it,
// and on it the screen at its place. Qt lists the screens of each X screen together, in the X
// screens' order. None off X.
std::optional<qsizetype> x11PointerScreen() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    auto* reply = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, xcb_setup_roots_iterator(setup).data->root), nullptr);
    if (!reply) return std::nullopt;
    const xcb_window_t root = reply->root;
    const QPoint at(reply->root_x, reply->root_y);
    free(reply);
    int xScreen = 0;
    auto it = xcb_setup_roots_iterator(setup);
    for (; it.rem && it.data->root != root; xcb_screen_next(&it)) ++xScreen;
    if (!it.rem) return std::nullopt;
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QScreen*> earlier;
    int desktop = -1;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (!earlier.contains(screens[i])) {
            ++desktop;
            earlier += screens[i]->virtualSiblings();
        }
        // The server counts device pixels.
        const QRect native(screens[i]->geometry().topLeft() * screens[i]->devicePixelRatio(),
                           screens[i]->geometry().size() * screens[i]->devicePixelRatio());
        if (desktop == xScreen && native.contains(at)) return i;
    }
    return std::nullopt;
}

bool opacityShows() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) return x11HasCompositor();
    // Wayland compositors always blend; the offscreen platform keeps the value.
    return true;
}

}  // namespace

WindowServices WindowServices::system(HelperServices helper) {
    WindowServices services;
    services.helper = std::move(helper);
    // The compositor's names for its outputs are what the break's displays are kept under: asked
    // again while a compositor too busy to answer within a query's bound (a loaded machine, the
    // monitors just changed) names none, since an answer missed would draw the break on every
    // monitor with the default look, and be kept until the monitors change.
    services.screens = std::make_shared<QtScreens>(
        [] { return namedOutputs(waylandOutputs, !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")); });
    services.pointer = [] { return QCursor::pos(); };
    services.pointerScreen = [] { return x11PointerScreen(); };
    services.defaults = UserDefaults::standard();
    services.randomHue = [] { return QRandomGenerator::system()->generateDouble(); };
    services.animatesOpacity = opacityShows();
    if (!services.animatesOpacity) log::line(QStringLiteral("No compositor: break windows appear and go without fading"));
    const QByteArray windowManager = x11WindowManagerName();
    const bool fluxbox = windowManager == "Fluxbox";
    services.opaquePanels = !services.animatesOpacity || fluxbox;
    services.keepFullScreen = !windowManager.isEmpty() && !SwayIpc::isAvailable();
    services.fullScreenIgnoresMoves = fluxbox;
    services.switcherListsDialogs = windowManager == "Openbox";
    services.reduceMotion = [] { return false; };
    services.focusUnderPointerOnly = SwayIpc::isI3();
    return services;
}

QList<WaylandOutput> WindowServices::namedOutputs(const std::function<QList<WaylandOutput>()>& ask, bool compositorThere) {
    QList<WaylandOutput> outputs = ask();
    for (int attempt = 1; attempt < 5 && outputs.isEmpty() && compositorThere; ++attempt) {
        log::line(QStringLiteral("The Wayland compositor named no outputs; asking again"));
        outputs = ask();
    }
    return outputs;
}

QList<ConnectedScreen> connectedScreens(const Screens& screens) {
    const QList<QScreen*> qtScreens = qGuiApp ? QGuiApplication::screens() : QList<QScreen*>();
    QList<ConnectedScreen> result;
    const auto described = screens.screens();
    for (qsizetype i = 0; i < described.size(); ++i) {
        ConnectedScreen screen;
        screen.description = described.at(i);
        screen.frame = screen.visibleFrame = screen.description.geometry;
        // Qt lists its screens in the same order as the descriptions made from them.
        if (i < qtScreens.size() && qtScreens.at(i)->geometry() == screen.frame) {
            screen.screen = qtScreens.at(i);
            screen.visibleFrame = screen.screen->availableGeometry();
        }
        result.append(screen);
    }
    return result;
}

}  // namespace lumivex
