/*
 * Asks the Wayland compositor for its outputs over a connection that lasts for one call, and
 * returns those that have a name. The registry callback binds each wl_output and the xdg-output
 * manager; the listeners then write what the compositor says into heap-allocated records, reached
 * through the user-data pointer. These callbacks run on the caller's thread, inside the
 * dispatching done by `roundtrip`. After up to three round trips under one common deadline, the
 * records are completed, copied to the result and their proxies destroyed.
 */
#include "platform/gui/WaylandOutputs.h"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <poll.h>
#include <vector>

namespace lumivex {
namespace {

// Its address is the user data of both listeners, so a record must stay where it is while its
// proxies live.
struct Output {
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    WaylandOutput described;
    // From wl_output, used when the compositor has no xdg-output.
    QPoint physicalPosition;
    QSize modeSize;
    int scale = 1;
    // Set by `xdgPosition` alone; while false, position and size are worked out from the wl_output
    // values instead.
    bool haveLogical = false;
};

// Holds the records by pointer, so that growing the vector does not move them.
struct Registry {
    std::vector<std::unique_ptr<Output>> outputs;
    zxdg_output_manager_v1* xdgManager = nullptr;
};

void outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char* make,
                    const char* model, int32_t) {
    auto* o = static_cast<Output*>(data);
    o->physicalPosition = QPoint(x, y);
    o->described.manufacturer = QString::fromUtf8(make);
    o->described.model = QString::fromUtf8(model);
}
// An output may announce several modes; only the one flagged as current counts.
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<Output*>(data)->modeSize = QSize(width, height);
}
// Nothing to do, as `roundtrip` tells when the events are in; but libwayland aborts on an event
// whose listener entry is null.
void outputDone(void*, wl_output*) {}
// At least 1, because `waylandOutputs` divides by it.
void outputScale(void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->scale = std::max(1, factor); }
// Fills an empty name only, so it cannot replace one that xdg-output gave.
void outputName(void* data, wl_output*, const char* name) {
    auto* o = static_cast<Output*>(data);
    if (o->described.name.isEmpty()) o->described.name = QString::fromUtf8(name);
}
void outputDescription(void*, wl_output*, const char*) {}
const wl_output_listener outputListener{outputGeometry, outputMode, outputDone, outputScale, outputName, outputDescription};

void xdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* o = static_cast<Output*>(data);
    o->described.position = QPoint(x, y);
    o->haveLogical = true;
}
void xdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    static_cast<Output*>(data)->described.size = QSize(width, height);
}
void xdgDone(void*, zxdg_output_v1*) {}
// The xdg-output name wins over wl_output's: it is the one Qt's Wayland platform shows.
void xdgName(void* data, zxdg_output_v1*, const char* name) { static_cast<Output*>(data)->described.name = QString::fromUtf8(name); }
void xdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener xdgListener{xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

// Runs for each global during the first round trip. The xdg-output objects are not made here,
// since the manager may be announced before some of the outputs.
void global(void* data, wl_registry* registry, uint32_t id, const char* interface, uint32_t version) {
    auto* r = static_cast<Registry*>(data);
    if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto o = std::make_unique<Output>();
        // Version 4 is the newest whose events `outputListener` covers. A compositor offering 3 is
        // bound at 3 and sends no wl_output name.
        o->output = static_cast<wl_output*>(wl_registry_bind(registry, id, &wl_output_interface, std::min(version, 4u)));
        wl_output_add_listener(o->output, &outputListener, o.get());
        r->outputs.push_back(std::move(o));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        r->xdgManager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, id, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
    }
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{global, globalRemove};

// The whole description waits this long at most: it is read on the main thread, and a compositor
// that does not answer must not hold the program up.
constexpr std::chrono::milliseconds compositorAnswerBound{1000};
using CompositorDeadline = std::chrono::steady_clock::time_point;

void syncDone(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener syncListener{syncDone};

// wl_display_roundtrip with a deadline: the events sent before it are handled, or false.
bool roundtrip(wl_display* display, CompositorDeadline deadline) {
    // Written by `syncDone` through the pointer given to the callback.
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &syncListener, &done);
    bool failed = false;
    while (!done && !failed) {
        // Handlers run here; reading from the socket below only queues events.
        if (wl_display_dispatch_pending(display) < 0) failed = true;
        if (done || failed) break;
        // EAGAIN means the socket is full: the unsent rest stays buffered for the next turn's
        // flush.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) failed = true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (failed || left.count() <= 0) failed = true;
        // A nonzero result means events are already queued, so the loop goes back to dispatch
        // them. After a failure the same `continue` ends the loop.
        if (failed || wl_display_prepare_read(display) != 0) continue;
        pollfd ready{wl_display_get_fd(display), POLLIN, 0};
        if (::poll(&ready, 1, int(left.count())) <= 0) {
            // A prepared read must end in either a read or a cancel.
            wl_display_cancel_read(display);
            failed = true;
        } else if (wl_display_read_events(display) < 0) {
            failed = true;
        }
    }
    // Also needed after a timeout: a late answer would otherwise write to a `done` that no longer
    // exists.
    wl_callback_destroy(callback);
    return done;
}

}  // namespace

QList<WaylandOutput> waylandOutputs() {
    QList<WaylandOutput> result;
    // With the variable unset, wl_display_connect would try "wayland-0" by itself.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return result;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return result;
    Registry registry;
    wl_registry* wlRegistry = wl_display_get_registry(display);
    wl_registry_add_listener(wlRegistry, &registryListener, &registry);
    // Shared by all the round trips: if the first two take 700 ms, the third has 300 ms left.
    const CompositorDeadline deadline = std::chrono::steady_clock::now() + compositorAnswerBound;
    // The globals, then each output's events, then the xdg-output events asked for in between.
    bool ok = roundtrip(display, deadline) && roundtrip(display, deadline);
    if (ok && registry.xdgManager) {
        for (const auto& o : registry.outputs) {
            o->xdg = zxdg_output_manager_v1_get_xdg_output(registry.xdgManager, o->output);
            zxdg_output_v1_add_listener(o->xdg, &xdgListener, o.get());
        }
        ok = roundtrip(display, deadline);
    }
    // Runs after a failure too, since the proxies must be destroyed before the connection is
    // closed.
    for (const auto& o : registry.outputs) {
        if (!o->haveLogical) {
            o->described.position = o->physicalPosition;
            // A 3840x2160 mode at scale 2 gives 1920x1080.
            o->described.size = o->modeSize / o->scale;
        }
        // After a failed round trip nothing is returned, rather than a partial list.
        if (ok && !o->described.name.isEmpty()) result.append(o->described);
        if (o->xdg) zxdg_output_v1_destroy(o->xdg);
        // The release request exists only from version 3 on; for older ones just the client's
        // proxy is dropped.
        if (wl_output_get_version(o->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(o->output);
        else
            wl_output_destroy(o->output);
    }
    if (registry.xdgManager) zxdg_output_manager_v1_destroy(registry.xdgManager);
    wl_registry_destroy(wlRegistry);
    wl_display_disconnect(display);
    return result;
}

}  // namespace lumivex
