/*
 * Carries flash requests to the break window over the running break's connection or over one
 * opened for the purpose. The second kind queues requests until its connection opens, then sends
 * them in order; if opening fails or the session closes first, they are answered with an error.
 * Its state is shared with the delayed close, so a stopped session can still finish its work.
 * Replies may call back into a session, so the queue is emptied before they run.
 */
#include "app/HelperFlashSessions.h"

#include "model/ipc/HelperConnection.h"
#include "model/ipc/Messages.h"
#include "platform/MainQueue.h"
#include "scheduler/HelperConnector.h"
#include "scheduler/SchedulerHelperSession.h"
#include "scheduler/SchedulerSessions.h"

#include <utility>
#include <vector>

namespace lumivex {

namespace {

// A connection may be let go inside one of its own signals (the opening, a reply): it is
// deleted once that is over.
void release(std::unique_ptr<HelperConnection> connection) {
    if (!connection) return;
    if (!connection->isClosed()) connection->close(QStringLiteral("The flash session has ended."));
    // Ownership is given up first, so the unique_ptr does not delete the connection on return as
    // well.
    connection.release()->deleteLater();
}

ipc::FlashScreen flashRequest(const QByteArray& flashJSON) {
    ipc::FlashScreen request;
    request.options = flashJSON;
    return request;
}

}  // namespace

RunningBreakFlashSession::RunningBreakFlashSession(std::weak_ptr<SchedulerHelperSession> session)
    : session_(std::move(session)) {}

void RunningBreakFlashSession::flashScreen(const QByteArray& flashJSON, Reply reply) {
    const auto session = session_.lock();
    // The reply is copied into the callback, not moved: when request() refuses, the original is
    // still needed for the error below.
    if (session && !session->isStopped() &&
        session->request(flashRequest(flashJSON), [reply](std::optional<QString> error) { reply(std::move(error)); }))
        return;
    reply(QStringLiteral("The break has no open connection to the break window."));
}

struct TemporaryFlashSession::State {
    std::shared_ptr<HelperConnector> connector;
    std::unique_ptr<HelperConnection> connection;
    std::vector<std::pair<QByteArray, Reply>> waiting;
    bool opening = false;
    bool closed = false;
    QString failure;

    ~State() { release(std::move(connection)); }

    void send(const QByteArray& flashJSON, Reply reply) {
        // Tested before `connection`, because close() leaves that pointer set.
        if (closed) {
            reply(failure.isEmpty() ? QStringLiteral("The flash session has ended.") : failure);
        } else if (connection) {
            connection->request(flashRequest(flashJSON), [reply](std::optional<QString> error) { reply(std::move(error)); });
        } else {
            waiting.emplace_back(flashJSON, std::move(reply));
        }
    }
    void close(const QString& reason) {
        // Set before the replies run, and the list is taken out first: a reply that asks for
        // another flash is then refused at once instead of growing the list being walked.
        closed = true;
        failure = reason;
        if (connection && !connection->isClosed()) connection->close(reason);
        auto answers = std::exchange(waiting, {});
        for (auto& [json, reply] : answers) reply(reason);
    }
};

TemporaryFlashSession::TemporaryFlashSession(std::shared_ptr<HelperConnector> connector, std::shared_ptr<MainQueue> queue)
    : queue_(std::move(queue)), state_(std::make_shared<State>()) {
    state_->connector = std::move(connector);
}

TemporaryFlashSession::~TemporaryFlashSession() {
    // Dropped without stop(): whatever still waits is told, and the connection goes now.
    if (!state_->closed) state_->close(QStringLiteral("The flash session has ended."));
}

void TemporaryFlashSession::flashScreen(const QByteArray& flashJSON, Reply reply) {
    // A reply may call stop(), which replaces state_; this copy keeps the rest of the call on one
    // state.
    const auto state = state_;
    state->send(flashJSON, std::move(reply));
    if (state->connection || state->closed || state->opening) return;
    // The request is queued before opening, so the callback finds it; the flag keeps a second
    // flash from opening a second connection.
    state->opening = true;
    state->connector->open([weak = std::weak_ptr<State>(state)](std::unique_ptr<HelperConnection> connection,
                                                              const QString& error) {
        const auto state = weak.lock();
        // The session was closed or dropped while opening, so the late connection is let go.
        if (!state || state->closed) {
            release(std::move(connection));
            return;
        }
        state->opening = false;
        if (!connection) {
            state->close(error.isEmpty() ? QStringLiteral("The break window could not be reached.") : error);
            return;
        }
        // Stored first, so that send() passes the queued requests on to it instead of queueing
        // them again.
        state->connection = std::move(connection);
        for (auto& [json, reply] : std::exchange(state->waiting, {})) state->send(json, std::move(reply));
    });
}

void TemporaryFlashSession::stop() {
    if (state_->closed) return;
    // The state lives on in the delayed work until the connection is closed.
    queue_->asyncAfter(closeDelaySeconds, [state = state_] {
        if (!state->closed) state->close(QStringLiteral("The flash session has ended."));
    });
    // A fresh, closed state refuses later flashes at once and leaves a second stop() or the
    // destructor nothing to do, while the old state can still open and send until the delay ends.
    state_ = std::make_shared<State>();
    state_->closed = true;
}

FlashSessionSources flashSessionSources(const std::shared_ptr<SchedulerSessions>& starter,
                                        std::shared_ptr<HelperConnector> connector, std::shared_ptr<MainQueue> queue) {
    FlashSessionSources sources;
    // The session is looked up on each call through a weak pointer, so the sources do not keep the
    // scheduler sessions alive.
    sources.running = [weak = std::weak_ptr<SchedulerSessions>(starter)]() -> std::shared_ptr<HelperFlashSession> {
        const auto starter = weak.lock();
        const auto session = starter ? starter->breakSession() : nullptr;
        if (!session || session->isStopped()) return nullptr;
        return std::make_shared<RunningBreakFlashSession>(session);
    };
    sources.temporary = [connector = std::move(connector), queue = std::move(queue)]() -> std::shared_ptr<HelperFlashSession> {
        return std::make_shared<TemporaryFlashSession>(connector, queue);
    };
    return sources;
}

}  // namespace lumivex
