#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumivex::testkit {

// Plays the window manager on a test's X server by writing the EWMH properties the code under test
// reads. Header only: just the tests that link xcb include it.
class FakeWindowManager {
public:
    FakeWindowManager() = default;
    ~FakeWindowManager() {
        if (connection) xcb_disconnect(connection);
    }
    FakeWindowManager(const FakeWindowManager&) = delete;
    FakeWindowManager& operator=(const FakeWindowManager&) = delete;

    // False when the server cannot be reached.
    bool connectTo(const QByteArray& display) {
        connection = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(connection)) return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        return true;
    }

    xcb_atom_t atom(const char* name) {
        auto* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    }
    // Writes a property of 32-bit values, seen by every client from now on.
    void set(xcb_window_t window, const char* name, xcb_atom_t type, const std::vector<quint32>& values) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(name), type, 32, values.size(),
                            values.data());
        sync();
    }
    // A round trip: the server has done what we asked before another client asks it anything.
    void sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }
    // An unmapped window of the process `pid`.
    xcb_window_t window(int x, int y, int width, int height, quint32 pid) {
        const xcb_window_t id = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, root, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        set(id, "_NET_WM_PID", XCB_ATOM_CARDINAL, {pid});
        return id;
    }
    xcb_window_t map(xcb_window_t window) {
        xcb_map_window(connection, window);
        sync();
        return window;
    }

    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
};

}  // namespace lumivex::testkit
