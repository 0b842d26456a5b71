#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace lumivex::testkit {

// The least of a Wayland compositor that a test needs to drive an idle back end: a seat and the
// standard idle notifier, served on a socket of its own in $XDG_RUNTIME_DIR by a thread of its own
// (the client's first round trips block the test's thread). The test says when the user goes idle
// and comes back; every notification a client holds then gets "idled" or "resumed".
class FakeIdleCompositor {
public:
    FakeIdleCompositor();
    ~FakeIdleCompositor();
    FakeIdleCompositor(const FakeIdleCompositor&) = delete;
    FakeIdleCompositor& operator=(const FakeIdleCompositor&) = delete;

    // The socket's name for WAYLAND_DISPLAY; empty when the compositor could not start.
    QByteArray socketName() const;

    // Sends "idled" to every notification now held, or "resumed".
    void sendIdled();
    void sendResumed();
    // The timeouts (milliseconds) of the notifications clients hold now; waits for the thread.
    std::vector<std::uint32_t> timeouts() const;
    // Ends every client's connection, as a compositor that quits.
    void disconnectClients();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace lumivex::testkit
