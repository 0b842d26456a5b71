#include "scheduler/SchedulerHelperSession.h"

#include "model/ipc/HelperConnection.h"

#include <QFile>
#include <QPointer>


namespace lumivex {

SchedulerHelperSession::SchedulerHelperSession(QUuid identifier, MessageHandler onMessage, LossHandler onLoss,
                                               HandOverHandler onHandOver)
    : identifier_(identifier),
      onMessage_(std::move(onMessage)),
      onLoss_(std::move(onLoss)),
      onHandOver_(std::move(onHandOver)) {}

SchedulerHelperSession::~SchedulerHelperSession() {
    // A session that never got its connection (the helper did not answer) has nothing to let go of.
    if (!connection_) return;
    QObject::disconnect(connection_.get(), nullptr, &context_, nullptr);
    if (!connection_->isClosed()) connection_->close(QStringLiteral("The break session has ended."));
}

void SchedulerHelperSession::attach(std::unique_ptr<HelperConnection> connection) {
    if (!connection) return;
    if (stopped_ || connection_) {
        connection->close(QStringLiteral("The break session has ended."));
        return;
    }
    connection_ = std::move(connection);
    QObject::connect(connection_.get(), &HelperConnection::messageReceived, &context_,
                     [this](const ipc::Message& message) {
                         if (const auto* quitting = std::get_if<ipc::Quitting>(&message)) {
                             if (!breakTaken_ && !stopped_ && onHandOver_) return handOver(quitting->reason);
                         } else if (start_) {
                             breakTaken_ = true;
                         }
                         QPointer<HelperConnection> connection = connection_.get();
                         const Answer answer = [connection](qint64 id, const std::optional<QString>& error) {
                             if (connection && connection->isOpen()) connection->reply(id, error);
                         };
                         if (onMessage_) onMessage_(identifier_, message, answer);
                     });
    QObject::connect(connection_.get(), &HelperConnection::closed, &context_, [this](const QString& reason) {
        // Our own closing after the session ended is no loss.
        if (!stopped_) closedByHelper(reason);
    });
    if (connection_->isClosed() && !stopped_) return closedByHelper(connection_->closeReason());
    // A break sent to a helper that quit before it took it goes to the fresh one.
    if (start_ && !breakTaken_) connection_->send(*start_);
}

void SchedulerHelperSession::closedByHelper(const QString& reason) {
    // Closed before it took the break: a program on its way out, whose notice may never have come
    // (a connection it had not yet read from when it stopped listening is simply closed). The break
    // goes to a fresh one, as for the notice.
    if (!breakTaken_ && onHandOver_) return handOver(reason);
    if (onLoss_) onLoss_(identifier_, reason);
}

void SchedulerHelperSession::handOver(const QString& reason) {
    ++handOvers_;
    // Its closing, which follows, is no loss: the connection is let go first.
    auto old = std::move(connection_);
    QObject::disconnect(old.get(), nullptr, &context_, nullptr);
    if (!old->isClosed()) old->close(QStringLiteral("The break window program is quitting."));
    old.release()->deleteLater();
    onHandOver_(identifier_, reason);
}

bool SchedulerHelperSession::sendStart(ipc::StartBreak start) {
    start_ = start;
    breakTaken_ = false;
    return send(std::move(start));
}

bool SchedulerHelperSession::send(ipc::Message message) {
    if (!connection_ || !connection_->isOpen()) return false;
    connection_->send(std::move(message));
    return true;
}

bool SchedulerHelperSession::request(ipc::Message message, std::function<void(std::optional<QString> error)> handler) {
    if (!connection_ || !connection_->isOpen()) return false;
    connection_->request(std::move(message), std::move(handler));
    return true;
}

qint64 SchedulerHelperSession::helperProcessIdentifier() const {
    return connection_ ? connection_->peerProcessIdentifier() : 0;
}

bool SchedulerHelperSession::isProcessStopped(qint64 processIdentifier) {
    if (processIdentifier <= 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processIdentifier));
    if (!stat.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    // "pid (name) S ...": the name may hold spaces and parentheses, the state follows the last ')'.
    const QByteArray line = stat.read(512);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return false;
    const char state = line.at(close + 2);
    return state == 'T' || state == 't';
}

bool SchedulerHelperSession::stopHelperProcess() { return connection_ && connection_->stopPeerProcess(); }

void SchedulerHelperSession::close() {
    stopped_ = true;
    if (connection_ && !connection_->isClosed()) connection_->close(QStringLiteral("The break session has ended."));
}

}  // namespace lumivex
