/*
 * Wraps blocking xcb requests: each one sends, waits for the reply, copies what it needs and frees
 * the reply. The constructor leaves connection_ null unless it finds both a server and the chosen
 * screen, so isConnected() also vouches for root_. Property reads go through atom(), which
 * remembers the numbers of names already asked for.
 */
#include "platform/desktop/EwmhConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace lumivex {

EwmhConnection::EwmhConnection(const QByteArray& displayName) {
    if (displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) return;
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    // xcb_connect() returns an object even when it fails, so the error has to be asked for and the
    // object still released.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Roots come as a list to be stepped through: for display ":0.1" screenNumber is 1, so one
    // step reaches the second screen.
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = screens.data->root;
}

EwmhConnection::~EwmhConnection() {
    if (connection_) xcb_disconnect(connection_);
}

quint32 EwmhConnection::atom(const char* name) {
    const QByteArray key(name);
    if (const auto found = atoms_.constFind(key); found != atoms_.constEnd()) return *found;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(key.size()), key.constData()), nullptr);
    const quint32 value = reply ? reply->atom : quint32(XCB_ATOM_NONE);
    std::free(reply);
    // Only successes are remembered, so a name whose request failed is asked for again next time.
    if (value != XCB_ATOM_NONE) atoms_.insert(key, value);
    return value;
}

std::optional<QList<quint32>> EwmhConnection::property32(quint32 window, const char* name) {
    if (!connection_) return std::nullopt;
    const quint32 property = atom(name);
    if (property == XCB_ATOM_NONE) return std::nullopt;
    // The length is counted in 32-bit units, so at most 4096 items (16384 bytes) are read and a
    // longer property is cut there.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    if (!reply) return std::nullopt;
    std::optional<QList<quint32>> values;
    // A missing property still gets a reply, with type none and format 0; it gives nullopt, while
    // a present but empty one gives an empty list.
    if (reply->format == 32 && reply->type != XCB_ATOM_NONE) {
        const auto* items = static_cast<const quint32*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes make 3 items.
        const int count = xcb_get_property_value_length(reply) / 4;
        values = QList<quint32>(items, items + count);
    }
    std::free(reply);
    return values;
}

bool EwmhConnection::isViewable(quint32 window) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    // Viewable asks more than mapped: the window's ancestors must be mapped too.
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

std::optional<QList<int>> EwmhConnection::geometry(quint32 window) {
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    if (!size) return std::nullopt;
    const int width = size->width, height = size->height;
    std::free(size);
    // A window's own position is relative to its parent, which may be the window manager's frame,
    // so its corner (0, 0) is translated to the root window instead.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
    if (!origin) return std::nullopt;
    const QList<int> rect{origin->dst_x, origin->dst_y, width, height};
    std::free(origin);
    return rect;
}

}  // namespace lumivex
