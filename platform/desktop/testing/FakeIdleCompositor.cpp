/*
 * Runs a small Wayland display on its own thread and lets a test drive it from another. The
 * constructor sets up the display, socket and globals, then starts State::serve, which dispatches
 * client requests to the callbacks below; these keep the list of held notifications. The public
 * calls that act on clients hand a lambda to State::run, which blocks until the serving thread has
 * executed it and flushed the events. While that thread runs, display and resources are used there
 * alone, as libwayland's server objects are not made for concurrent use. The destructor joins the
 * thread before it takes the display down.
 */
#include "platform/desktop/testing/FakeIdleCompositor.h"

#include "ext-idle-notify-v1-server-protocol.h"

#include <wayland-server.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace lumivex::testkit {

// The mutex guards commands, submitted and finished. The display and socket name are set before
// the thread starts and not changed while it runs.
struct FakeIdleCompositor::State {
    wl_display* display = nullptr;
    QByteArray socket;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ran;
    std::vector<std::function<void()>> commands;
    std::uint64_t submitted = 0;
    std::uint64_t finished = 0;
    // Touched on the compositor's thread only.
    std::vector<std::pair<wl_resource*, std::uint32_t>> notifications;

    // Runs `command` on the compositor's thread and waits until it has, and its events are sent.
    void run(std::function<void()> command) {
        // Must not be called from within a command: the compositor's thread would wait for itself.
        std::unique_lock lock(mutex);
        // No thread means the constructor gave up; returning here keeps the caller from waiting
        // forever.
        if (!thread.joinable()) return;
        commands.push_back(std::move(command));
        // Tickets follow queue order, as both change under one lock. With finished at 3, two
        // queued commands hold tickets 4 and 5; one round runs both, finished becomes 5 and both
        // callers wake.
        const std::uint64_t ticket = ++submitted;
        ran.wait(lock, [&] { return finished >= ticket; });
    }

    void serve() {
        wl_event_loop* loop = wl_display_get_event_loop(display);
        while (!stop) {
            // Queued commands and stop do not wake the loop, so the 10 ms limit bounds how long an
            // idle loop takes to notice them.
            wl_event_loop_dispatch(loop, 10);
            std::vector<std::function<void()>> now;
            {
                std::lock_guard lock(mutex);
                // Taken out under the lock but run without it, so other callers can queue
                // meanwhile.
                now.swap(commands);
            }
            for (auto& command : now) command();
            // Events sit in libwayland's buffers until flushed; this has to come before finished
            // is raised, or run would return too early.
            wl_display_flush_clients(display);
            if (!now.empty()) {
                std::lock_guard lock(mutex);
                finished += now.size();
                ran.notify_all();
            }
        }
    }
};

namespace {

using State = FakeIdleCompositor::State;

void ignoreDevice(wl_client*, wl_resource*, uint32_t) {}
void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
const struct wl_seat_interface seatImplementation = {&ignoreDevice, &ignoreDevice, &ignoreDevice, &destroyResource};

void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(seat, &seatImplementation, data, nullptr);
    // No capabilities: clients are told there is no pointer, keyboard or touch to ask for.
    wl_seat_send_capabilities(seat, 0);
}

const struct ext_idle_notification_v1_interface notificationImplementation = {&destroyResource};

// libwayland calls this however the resource ends, by request or with its client. Without it a
// later send would use a freed resource.
void notificationGone(wl_resource* resource) {
    auto* state = static_cast<State*>(wl_resource_get_user_data(resource));
    std::erase_if(state->notifications, [&](const auto& held) { return held.first == resource; });
}

// The timeout is only recorded and no timer runs: "idled" is sent when the test says so. The seat
// argument is ignored.
void getIdleNotification(wl_client* client, wl_resource* notifier, uint32_t id, uint32_t timeout, wl_resource*) {
    auto* state = static_cast<State*>(wl_resource_get_user_data(notifier));
    wl_resource* notification =
        wl_resource_create(client, &ext_idle_notification_v1_interface, wl_resource_get_version(notifier), id);
    wl_resource_set_implementation(notification, &notificationImplementation, state, &notificationGone);
    state->notifications.emplace_back(notification, timeout);
}

const struct ext_idle_notifier_v1_interface notifierImplementation = {&destroyResource, &getIdleNotification};

void bindNotifier(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* notifier =
        wl_resource_create(client, &ext_idle_notifier_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(notifier, &notifierImplementation, data, nullptr);
}

}  // namespace

// On failure the socket name stays empty and no thread starts.
FakeIdleCompositor::FakeIdleCompositor() : state_(std::make_unique<State>()) {
    state_->display = wl_display_create();
    if (!state_->display) return;
    const char* socket = wl_display_add_socket_auto(state_->display);
    if (!socket) return;
    state_->socket = socket;
    // Both globals exist before the thread serves anyone, so a client's first look at the registry
    // finds them.
    wl_global_create(state_->display, &wl_seat_interface, 5, state_.get(), &bindSeat);
    wl_global_create(state_->display, &ext_idle_notifier_v1_interface, 1, state_.get(), &bindNotifier);
    state_->thread = std::thread([state = state_.get()] { state->serve(); });
}

FakeIdleCompositor::~FakeIdleCompositor() {
    if (state_->thread.joinable()) {
        state_->stop = true;
        state_->thread.join();
    }
    if (state_->display) {
        // Safe on this thread now that the other is joined. notificationGone still runs for each
        // held notification, so state_ must be alive here.
        wl_display_destroy_clients(state_->display);
        wl_display_destroy(state_->display);
    }
}

QByteArray FakeIdleCompositor::socketName() const { return state_->socket; }

void FakeIdleCompositor::sendIdled() {
    state_->run([state = state_.get()] {
        for (const auto& [notification, timeout] : state->notifications) ext_idle_notification_v1_send_idled(notification);
    });
}

void FakeIdleCompositor::sendResumed() {
    state_->run([state = state_.get()] {
        for (const auto& [notification, timeout] : state->notifications)
            ext_idle_notification_v1_send_resumed(notification);
    });
}

std::vector<std::uint32_t> FakeIdleCompositor::timeouts() const {
    std::vector<std::uint32_t> result;
    // Capturing the local result by reference works because run returns only after the command is
    // done.
    state_->run([&, state = state_.get()] {
        for (const auto& held : state->notifications) result.push_back(held.second);
    });
    return result;
}

void FakeIdleCompositor::disconnectClients() {
    state_->run([state = state_.get()] {
        // Destroying a client unlinks it from this list, so the loop takes the head until none is
        // left. The socket stays open for new connections.
        wl_list* clients = wl_display_get_client_list(state->display);
        while (!wl_list_empty(clients)) wl_client_destroy(wl_client_from_link(clients->next));
    });
}

}  // namespace lumivex::testkit
