// Prints one line for every top-level window mapped on any screen of the X display, with the
// wall-clock time the server's event reached us:
//   <seconds since 1970> <screen> <width>x<height> <class instance>
// "ready" comes first, once every root window is watched, so a caller knows no map can be missed.
// The times are exact to the event's arrival, where polling a window list would only bound them.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

double wallClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::string classInstance(xcb_connection_t* connection, xcb_window_t window) {
    const auto cookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (!reply) return "-";
    const int length = xcb_get_property_value_length(reply);
    // WM_CLASS is "instance\0class\0": the instance ends at the first NUL.
    std::string value(static_cast<const char*>(xcb_get_property_value(reply)), size_t(length > 0 ? length : 0));
    free(reply);
    value = value.substr(0, value.find('\0'));
    return value.empty() ? "-" : value;
}

}  // namespace

int main() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "mapwatch: cannot open the display\n");
        return 1;
    }
    std::vector<xcb_window_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it)) {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, it.data->root, XCB_CW_EVENT_MASK, &mask);
        roots.push_back(it.data->root);
    }
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::printf("ready %zu\n", roots.size());
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const double at = wallClock();
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            size_t screen = 0;
            while (screen < roots.size() && roots[screen] != map->event) ++screen;
            int width = 0, height = 0;
            if (auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, map->window), nullptr)) {
                width = geometry->width;
                height = geometry->height;
                free(geometry);
            }
            std::printf("%.6f %zu %dx%d %s\n", at, screen, width, height, classInstance(connection, map->window).c_str());
            std::fflush(stdout);
        }
        free(event);
    }
    return 0;
}
