#pragma once

#include "model/ipc/Messages.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class HelperConnection;

// One break's connection to lumivex-break. It is made before the helper is known to answer, so that
// a failure reported at once is matched to its session; the connection arrives when it is open.
// Messages and the loss of the connection go to the handlers with this session's identifier.
class SchedulerHelperSession {
public:
    // Answers a request over the connection it came on (nothing once that is gone).
    using Answer = std::function<void(qint64 requestId, const std::optional<QString>& error)>;
    using MessageHandler = std::function<void(const QUuid& session, const ipc::Message& message, Answer answer)>;
    using LossHandler = std::function<void(const QUuid& session, const QString& reason)>;
    // The helper said it was quitting before it took the break sent to it: the connection is let go
    // (no loss), and a fresh helper is to be reached for this session (`attach` again).
    using HandOverHandler = std::function<void(const QUuid& session, const QString& reason)>;

    SchedulerHelperSession(QUuid identifier, MessageHandler onMessage, LossHandler onLoss,
                           HandOverHandler onHandOver = {});
    ~SchedulerHelperSession();
    SchedulerHelperSession(const SchedulerHelperSession&) = delete;
    SchedulerHelperSession& operator=(const SchedulerHelperSession&) = delete;

    const QUuid& identifier() const { return identifier_; }
    // Waiting for the connection to open.
    bool isConnecting() const { return !connection_ && !stopped_; }
    bool isStopped() const { return stopped_; }
    // The open connection arrives; a session already stopped closes it at once.
    void attach(std::unique_ptr<HelperConnection> connection);
    // False when no open connection carries it.
    bool send(ipc::Message message);
    // Sends the break; sent again on the connection of a fresh helper after a hand-over.
    bool sendStart(ipc::StartBreak start);
    // Whether the helper has said anything of the break since it was sent: once it has, it has taken it.
    bool breakTaken() const { return breakTaken_; }
    // How many helpers were found quitting and left for a fresh one in this session.
    int handOvers() const { return handOvers_; }
    // A request whose one answer goes to `handler`; false (and no answer) when no open connection carries it.
    bool request(ipc::Message message, std::function<void(std::optional<QString> error)> handler);
    // The helper's process, when the connection knows it (0 otherwise).
    qint64 helperProcessIdentifier() const;
    // Whether the helper's process is stopped (by a signal, or a debugger): it cannot answer until it
    // is continued, and counts none of that time itself.
    static bool isProcessStopped(qint64 processIdentifier);
    // Kills a helper that has stopped answering, so that the next session starts a new one.
    bool stopHelperProcess();
    // The session is over: losing the connection is no news any more (reports are still handed on,
    // for the scheduler to refuse).
    void stop() { stopped_ = true; }
    void close();

private:
    void closedByHelper(const QString& reason);
    void handOver(const QString& reason);

    QUuid identifier_;
    MessageHandler onMessage_;
    LossHandler onLoss_;
    HandOverHandler onHandOver_;
    std::unique_ptr<HelperConnection> connection_;
    std::optional<ipc::StartBreak> start_;
    bool breakTaken_ = false;
    int handOvers_ = 0;
    bool stopped_ = false;
    QObject context_;
};

}  // namespace lumivex
