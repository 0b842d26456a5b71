#pragma once

#include "model/ipc/Framing.h"
#include "model/ipc/Messages.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QLocalSocket;

namespace lumivex {

// One connection between lumivex and lumivex-break, on either side. It opens with a hello each way,
// then carries messages in order. A request (a message with an id) gets exactly one answer: the
// peer's reply, or the closing's reason when the connection goes first. Main thread only.
//
// Closing is final: a bad frame, a wrong hello or a refused peer closes with a log line, and
// closed() is emitted once. Unknown message types are logged and ignored.
class HelperConnection : public QObject {
    Q_OBJECT

public:
    // The answer to a request: its error text, none on success.
    using ReplyHandler = std::function<void(std::optional<QString> error)>;

    ~HelperConnection() override;

    // Sends a message. Before the transport is up, messages wait and go out in order after our hello.
    void send(ipc::Message message);
    // Sends a request (flashScreen, performManualAction) under a new id; the handler runs exactly once.
    void request(ipc::Message message, ReplyHandler handler);
    // Answers a request received here. Each id is answered once; a second answer is ignored.
    void reply(qint64 id, std::optional<QString> error = std::nullopt);
    void close(const QString& reason = QStringLiteral("The connection was closed."));

    // Both hellos exchanged and not closed.
    bool isOpen() const { return peerSaidHello_ && !closed_; }
    bool isClosed() const { return closed_; }
    const QString& closeReason() const { return closeReason_; }
    // The process at the other end, when the transport knows it (0 otherwise).
    virtual qint64 peerProcessIdentifier() const { return 0; }
    // Kills the process at the other end when it has stopped answering: only a server this side
    // connected to and checked, and only while it still runs that program. False when nothing was stopped.
    virtual bool stopPeerProcess() { return false; }

signals:
    // The peer's hello arrived.
    void opened();
    // Every message after the hellos, replies excepted (they go to their handlers).
    void messageReceived(const lumivex::ipc::Message& message);
    // Once, with the reason.
    void closed(const QString& reason);

protected:
    // `ownProgram` says hello as that program; the peer must say hello as `peerProgram`.
    HelperConnection(QString ownProgram, QString peerProgram, QObject* parent);

    // For subclasses: the transport can carry bytes now (our hello goes first).
    void transportReady();
    void receiveBytes(const QByteArray& bytes);
    // The transport went away (or was refused) with this reason.
    void transportClosed(const QString& reason);

    virtual void writeBytes(const QByteArray& bytes) = 0;
    virtual void closeTransport() = 0;
    // Closes for good; `log` writes the reason as a log line.
    void finish(const QString& reason, bool log);

private:
    void write(const ipc::Message& message);
    void handle(const QJsonObject& object);

    QString ownProgram_;
    QString peerProgram_;
    ipc::FrameReader reader_;
    bool ready_ = false;
    bool peerSaidHello_ = false;
    bool closed_ = false;
    QString closeReason_;
    std::vector<ipc::Message> waiting_;
    qint64 nextId_ = 1;
    std::map<qint64, ReplyHandler> pending_;
    std::set<qint64> unanswered_;
};

// A connection over a local socket.
class LocalHelperConnection final : public HelperConnection {
    Q_OBJECT

public:
    // The client side: connects to `path` and accepts the server only when it runs
    // `expectedServerExecutable` under our uid. Failures arrive as closed().
    static std::unique_ptr<HelperConnection> connectToServer(const QString& path, const QString& ownProgram,
                                                             const QString& serverProgram,
                                                             const QString& expectedServerExecutable,
                                                             QObject* parent = nullptr);
    // The server side of an accepted, already checked socket (taken over).
    LocalHelperConnection(QLocalSocket* socket, const QString& ownProgram, const QString& peerProgram,
                          QObject* parent = nullptr);
    ~LocalHelperConnection() override;

    qint64 peerProcessIdentifier() const override;
    bool stopPeerProcess() override;

protected:
    void writeBytes(const QByteArray& bytes) override;
    void closeTransport() override;

private:
    LocalHelperConnection(const QString& ownProgram, const QString& peerProgram, QObject* parent);
    void attach(QLocalSocket* socket);

    QPointer<QLocalSocket> socket_;
    // The server's program, checked when it accepted; empty on the server side.
    QString expectedServerExecutable_;
};

// Two connected ends in memory, for tests: bytes travel through the event loop as over a socket.
std::pair<std::unique_ptr<HelperConnection>, std::unique_ptr<HelperConnection>> makeHelperConnectionPair(
    const QString& firstProgram, const QString& secondProgram);

}  // namespace lumivex
