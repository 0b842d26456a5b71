#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lumivex {

class HelperConnection;

// Opens the connection of one break session to lumivex-break. The real one goes over the local
// socket and starts the helper when nothing answers; tests hand out one end of an in-memory pair.
class HelperConnector {
public:
    // An open connection (both hellos exchanged), or none with the reason it could not be had.
    using Done = std::function<void(std::unique_ptr<HelperConnection> connection, const QString& error)>;

    virtual ~HelperConnector() = default;
    // `done` runs exactly once, on the main thread, never inside the call.
    virtual void open(Done done) = 0;
    // The same, but only to a helper that already runs: none is started, and when nothing answers
    // `done` gets no connection and no error.
    virtual void openRunning(Done done) = 0;
};

}  // namespace lumivex
