/*
 * Runs the message protocol between two programs over a transport that subclasses supply, either a
 * local socket or an in-memory pair. Outgoing messages are encoded, framed and passed to
 * writeBytes; incoming bytes go through receiveBytes and the frame reader to handle, which checks
 * the hello first and then routes replies to their handlers and the rest to messageReceived. A
 * subclass calls transportReady once bytes can flow, and until then messages queue. Every way of
 * closing ends in finish, which acts once, and whose closed_ flag stops further traffic in both
 * directions.
 */
#include "model/ipc/HelperConnection.h"

#include "platform/Log.h"
#include "platform/PeerCredentials.h"

#include <QLocalSocket>

#include <csignal>
#include <unistd.h>

namespace lumivex {

HelperConnection::HelperConnection(QString ownProgram, QString peerProgram, QObject* parent)
    : QObject(parent), ownProgram_(std::move(ownProgram)), peerProgram_(std::move(peerProgram)) {}

// finish has already emptied pending_ when the connection was closed before, so no handler runs
// twice. closed() is not emitted from here.
HelperConnection::~HelperConnection() {
    // Handlers still waiting get their one answer even when the connection is simply dropped.
    auto pending = std::exchange(pending_, {});
    for (auto& [id, handler] : pending) handler(QStringLiteral("The connection was closed."));
}

// Waits only for our own transport, not for the peer's hello: once ready_ is set, messages follow
// our hello directly. After closing, a message is dropped silently.
void HelperConnection::send(ipc::Message message) {
    if (closed_) return;
    if (!ready_) {
        waiting_.push_back(std::move(message));
        return;
    }
    write(message);
}

// On a closed connection the handler runs inside this call, with the reason of the closing. The
// message must be of a type setRequestId knows; with another type the id is not sent, so the peer
// cannot quote it and the handler waits until the connection closes.
void HelperConnection::request(ipc::Message message, ReplyHandler handler) {
    if (closed_) {
        handler(closeReason_);
        return;
    }
    const qint64 id = nextId_++;
    ipc::setRequestId(message, id);
    // Registered before sending, because a write that fails at once can lead to finish, which must
    // find the handler here to answer it.
    pending_.emplace(id, std::move(handler));
    send(std::move(message));
}

void HelperConnection::reply(qint64 id, std::optional<QString> error) {
    // The id is present only between the request's arrival and its first answer. finish clears the
    // set, so a late answer after closing stops here too.
    if (unanswered_.erase(id) == 0) return;
    send(ipc::Reply{id, std::move(error)});
}

void HelperConnection::close(const QString& reason) { finish(reason, false); }

void HelperConnection::transportReady() {
    if (closed_ || ready_) return;
    ready_ = true;
    write(ipc::Hello{ipc::protocolVersion, ownProgram_});
    // Taken out of the member first, so the loop runs over a list that no call made during a write
    // can change. A write can also close the connection, hence the check before each message.
    auto waiting = std::exchange(waiting_, {});
    for (const auto& message : waiting) {
        if (closed_) return;
        write(message);
    }
}

void HelperConnection::receiveBytes(const QByteArray& bytes) {
    if (closed_) return;
    // The reader may return good objects and fail in the same call. Those objects are handled
    // first and the failure closes the connection afterwards, so messages ahead of a bad frame are
    // not lost.
    const auto objects = reader_.append(bytes);
    for (const auto& object : objects) {
        // Handling the previous object may have closed the connection, for example through a slot
        // that calls close(); the remaining objects are then dropped.
        if (closed_) return;
        handle(object);
    }
    if (reader_.failed()) finish(QStringLiteral("Closed the connection: %1").arg(reader_.error()), true);
}

void HelperConnection::transportClosed(const QString& reason) { finish(reason, false); }

void HelperConnection::write(const ipc::Message& message) { writeBytes(ipc::encodeFrame(ipc::encode(message))); }

void HelperConnection::handle(const QJsonObject& object) {
    ipc::Decoded decoded = ipc::decode(object);
    if (!peerSaidHello_) {
        // A first object that cannot be decoded leaves the pointer null as well, so it closes the
        // connection just like a message of another type. Later on, an unreadable message is only
        // logged.
        const auto* hello = decoded.message ? std::get_if<ipc::Hello>(&*decoded.message) : nullptr;
        if (!hello) return finish(QStringLiteral("Closed the connection: it did not begin with a hello"), true);
        if (hello->protocol != ipc::protocolVersion)
            return finish(QStringLiteral("Closed the connection: protocol %1 is not %2")
                              .arg(hello->protocol)
                              .arg(ipc::protocolVersion),
                          true);
        if (hello->program != peerProgram_)
            return finish(QStringLiteral("Closed the connection: the peer is \"%1\", not \"%2\"")
                              .arg(hello->program, peerProgram_),
                          true);
        // Set before the signal, so isOpen() is already true for the slots of opened().
        peerSaidHello_ = true;
        emit opened();
        return;
    }
    if (!decoded.message) {
        log::line(QStringLiteral("Ignored a message: %1").arg(decoded.error));
        // A request we cannot read still gets its one answer.
        if (decoded.requestId) send(ipc::Reply{*decoded.requestId, decoded.error});
        return;
    }
    if (const auto* reply = std::get_if<ipc::Reply>(&*decoded.message)) {
        const auto found = pending_.find(reply->re);
        if (found == pending_.end()) {
            log::line(QStringLiteral("Ignored a reply to request %1, which is not waiting").arg(reply->re));
            return;
        }
        // Moved out and erased before the call, since the handler may send a new request or close
        // the connection, and both change pending_.
        ReplyHandler handler = std::move(found->second);
        pending_.erase(found);
        handler(reply->error);
        return;
    }
    if (std::holds_alternative<ipc::Hello>(*decoded.message)) {
        log::line(QStringLiteral("Ignored a second hello"));
        return;
    }
    // Recorded before the signal, so a slot may call reply() right inside messageReceived.
    // Inserted afterwards, the id would be unknown and that answer would be ignored.
    if (const auto id = ipc::requestId(*decoded.message)) unanswered_.insert(*id);
    emit messageReceived(*decoded.message);
}

// The order matters. closed_ and closeReason_ are set first, so anything called from here on sees
// a closed connection: a nested finish returns at once, and a request made by a handler is
// answered immediately. Waiting handlers run before closed() is emitted.
void HelperConnection::finish(const QString& reason, bool log) {
    if (closed_) return;
    closed_ = true;
    closeReason_ = reason;
    // The bool parameter does not hide the namespace here: a name before :: is looked up only
    // among namespaces and types.
    if (log) log::line(reason);
    waiting_.clear();
    unanswered_.clear();
    closeTransport();
    auto pending = std::exchange(pending_, {});
    for (auto& [id, handler] : pending) handler(reason);
    emit closed(reason);
}

// ---- Local socket ----

LocalHelperConnection::LocalHelperConnection(const QString& ownProgram, const QString& peerProgram, QObject* parent)
    : HelperConnection(ownProgram, peerProgram, parent) {}

LocalHelperConnection::LocalHelperConnection(QLocalSocket* socket, const QString& ownProgram,
                                             const QString& peerProgram, QObject* parent)
    : LocalHelperConnection(ownProgram, peerProgram, parent) {
    // Delivery is queued, so transportReady and our hello come after the constructor has returned
    // to the event loop.
    attach(socket);
    // Let the owner connect to our signals before anything arrives.
    QMetaObject::invokeMethod(this, [this] { transportReady(); }, Qt::QueuedConnection);
}

LocalHelperConnection::~LocalHelperConnection() {
    if (socket_) {
        // Cut off first, because abort() can emit disconnected, which would call back into an
        // object being destroyed. The base destructor answers the open requests afterwards.
        socket_->disconnect(this);
        socket_->abort();
        delete socket_;
    }
}

void LocalHelperConnection::attach(QLocalSocket* socket) {
    socket_ = socket;
    // An accepted socket starts as a child of its server; taking it over keeps it alive when the
    // server is destroyed first.
    socket->setParent(this);
    connect(socket, &QLocalSocket::readyRead, this, [this] {
        if (socket_) receiveBytes(socket_->readAll());
    });
    connect(socket, &QLocalSocket::disconnected, this, [this] {
        transportClosed(QStringLiteral("The other program closed the connection."));
    });
    // One loss of the connection may raise both this signal and disconnected. finish keeps the
    // reason that comes first and ignores the second.
    connect(socket, &QLocalSocket::errorOccurred, this, [this](QLocalSocket::LocalSocketError error) {
        if (error == QLocalSocket::PeerClosedError) return transportClosed(QStringLiteral("The other program closed the connection."));
        transportClosed(socket_ ? socket_->errorString() : QStringLiteral("The connection failed."));
    });
}

std::unique_ptr<HelperConnection> LocalHelperConnection::connectToServer(const QString& path,
                                                                         const QString& ownProgram,
                                                                         const QString& serverProgram,
                                                                         const QString& expectedServerExecutable,
                                                                         QObject* parent) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<LocalHelperConnection> connection(new LocalHelperConnection(ownProgram, serverProgram, parent));
    auto* socket = new QLocalSocket;
    LocalHelperConnection* self = connection.get();
    connection->expectedServerExecutable_ = expectedServerExecutable;
    connection->attach(socket);
    // The server's executable is checked before transportReady, so neither our hello nor a queued
    // message reaches a peer that fails the check.
    connect(socket, &QLocalSocket::connected, self, [self, expectedServerExecutable] {
        QString whyNot;
        if (!isTrustedPeer(self->socket_->socketDescriptor(), expectedServerExecutable, &whyNot))
            return self->finish(QStringLiteral("Refused the connection: %1").arg(whyNot), true);
        self->transportReady();
    });
    // Connecting can succeed or fail inside the call: begin on the next turn, once the caller has
    // connected to our signals.
    QMetaObject::invokeMethod(socket, [socket, path] { socket->connectToServer(path); }, Qt::QueuedConnection);
    return connection;
}

qint64 LocalHelperConnection::peerProcessIdentifier() const {
    if (!socket_) return 0;
    const auto peer = peerCredentials(socket_->socketDescriptor());
    return peer ? peer->pid : 0;
}

// Works only on the client side, as expectedServerExecutable_ is empty on the other. The test for
// a positive pid matters because kill() takes 0 as the caller's own process group and negative
// numbers as other groups. A kill that fails, for instance because the process is gone, also gives
// false.
bool LocalHelperConnection::stopPeerProcess() {
    if (!socket_ || expectedServerExecutable_.isEmpty()) return false;
    const qintptr descriptor = socket_->socketDescriptor();
    const auto peer = peerCredentials(descriptor);
    // The same check as at connecting, again now: the process may have gone and its number been reused.
    if (!peer || peer->pid <= 0 || peer->pid == ::getpid() || !isTrustedPeer(descriptor, expectedServerExecutable_))
        return false;
    // It does not answer, so it would not see a polite request to end either.
    if (::kill(static_cast<pid_t>(peer->pid), SIGKILL) != 0) return false;
    log::line(QStringLiteral("Stopped the break window program (process %1), which had stopped answering").arg(peer->pid));
    return true;
}

void LocalHelperConnection::writeBytes(const QByteArray& bytes) {
    if (socket_) socket_->write(bytes);
}

void LocalHelperConnection::closeTransport() {
    if (!socket_) return;
    // Whatever was written still goes out before the socket closes, also when the program ends
    // right after (its last words say why it goes).
    socket_->disconnect(this);
    socket_->flush();
    socket_->disconnectFromServer();
}

// ---- In memory ----

namespace {

class MemoryHelperConnection final : public HelperConnection {
public:
    // Queued, so both ends are paired and the caller can connect signals before the hellos are
    // written.
    MemoryHelperConnection(const QString& ownProgram, const QString& peerProgram)
        : HelperConnection(ownProgram, peerProgram, nullptr) {
        QMetaObject::invokeMethod(this, [this] { transportReady(); }, Qt::QueuedConnection);
    }
    // The base destructor does not close the transport, so the other end is told here. After
    // finish it has been told already.
    ~MemoryHelperConnection() override {
        if (!isClosed()) closeTransport();
    }
    void pairWith(MemoryHelperConnection* other) { other_ = other; }

protected:
    // The bytes are posted to the other end's event queue, not delivered inside the call. Closing
    // uses the same queue, so everything written before it arrives first. The QPointer covers an
    // end that is destroyed in between.
    void writeBytes(const QByteArray& bytes) override {
        if (QPointer<MemoryHelperConnection> other = other_)
            QMetaObject::invokeMethod(other, [other, bytes] {
                if (other) other->receiveBytes(bytes);
            }, Qt::QueuedConnection);
    }
    void closeTransport() override {
        if (QPointer<MemoryHelperConnection> other = other_)
            QMetaObject::invokeMethod(other, [other] {
                if (other) other->transportClosed(QStringLiteral("The other program closed the connection."));
            }, Qt::QueuedConnection);
    }

private:
    QPointer<MemoryHelperConnection> other_;
};

}  // namespace

// The names are crossed: with "a" and "b", the first end says hello as "a" and expects "b", and
// the second does the reverse.
std::pair<std::unique_ptr<HelperConnection>, std::unique_ptr<HelperConnection>> makeHelperConnectionPair(
    const QString& firstProgram, const QString& secondProgram) {
    auto first = std::make_unique<MemoryHelperConnection>(firstProgram, secondProgram);
    auto second = std::make_unique<MemoryHelperConnection>(secondProgram, firstProgram);
    first->pairWith(second.get());
    second->pairWith(first.get());
    return {std::move(first), std::move(second)};
}

}  // namespace lumivex
