// Prints the wall-clock time at which a point of one X screen first shows another colour than a
// reference point of the same screen, both drawn by a window (not the bare root):
//   lumivex-bench-paintwatch <screen> <x> <y> <reference x> <reference y> <timeout seconds>
//   -> "<seconds since 1970> painted" or "timeout"
// A break window paints its tint everywhere; a theme page's picture in the middle tells its first
// paint. Polled every 5 ms: grabbing two pixels costs the server next to nothing.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

namespace {

double wallClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::optional<uint32_t> pixel(xcb_connection_t* connection, xcb_window_t root, int x, int y) {
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x), int16_t(y), 1, 1, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
    if (!reply) return std::nullopt;
    std::optional<uint32_t> value;
    if (xcb_get_image_data_length(reply) >= 4) value = *reinterpret_cast<const uint32_t*>(xcb_get_image_data(reply)) & 0xFFFFFF;
    free(reply);
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s <screen> <x> <y> <reference x> <reference y> <timeout seconds>\n", argv[0]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "paintwatch: cannot open the display\n");
        return 1;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int screen = std::atoi(argv[1]); screen > 0 && it.rem; --screen) xcb_screen_next(&it);
    if (!it.rem) return 1;
    const xcb_window_t root = it.data->root;
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), rx = std::atoi(argv[4]), ry = std::atoi(argv[5]);
    const double deadline = wallClock() + std::atof(argv[6]);
    while (wallClock() < deadline) {
        const auto reference = pixel(connection, root, rx, ry);
        const auto point = pixel(connection, root, x, y);
        // The bare root of the virtual X server is black.
        if (reference && point && *reference != 0 && *point != *reference) {
            std::printf("%.6f painted\n", wallClock());
            return 0;
        }
        const timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
    }
    std::printf("timeout\n");
    return 0;
}
