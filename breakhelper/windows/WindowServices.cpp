#include "breakhelper/windows/WindowServices.h"

#include "platform/Log.h"
#include "platform/gui/QtScreens.h"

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
    services.screens = std::make_shared<QtScreens>();
    services.pointer = [] { return QCursor::pos(); };
    services.defaults = UserDefaults::standard();
    services.randomHue = [] { return QRandomGenerator::system()->generateDouble(); };
    services.animatesOpacity = opacityShows();
    if (!services.animatesOpacity) log::line(QStringLiteral("No compositor: break windows appear and go without fading"));
    const bool fluxbox = x11WindowManagerName() == "Fluxbox";
    services.opaquePanels = !services.animatesOpacity || fluxbox;
    services.keepFullScreen = fluxbox;
    services.reduceMotion = [] { return false; };
    return services;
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
