/*
 * Listens on a local socket and turns each incoming connection whose peer passes the executable
 * check into a LocalHelperConnection. listen first finds out whether an existing path belongs to a
 * live server or is a leftover. From then on accept runs on the server's signal and hands
 * connections out through newConnection.
 */
#include "model/ipc/HelperServer.h"

#include "platform/Log.h"
#include "platform/PeerCredentials.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace lumivex {

HelperServer::HelperServer(QString ownProgram, QString peerProgram, QString expectedPeerExecutable, QObject* parent)
    : QObject(parent),
      ownProgram_(std::move(ownProgram)),
      peerProgram_(std::move(peerProgram)),
      expectedPeerExecutable_(std::move(expectedPeerExecutable)),
      server_(new QLocalServer(this)) {
    // Limits access to the socket to the current user. It takes effect only when set before
    // listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &HelperServer::accept);
}

HelperServer::~HelperServer() { server_->close(); }

bool HelperServer::listen(const QString& path, QString* error, bool* heldByAnother) {
    // Reset first, so the caller gets a valid value on every way out.
    if (heldByAnother) *heldByAnother = false;
    if (QFileInfo::exists(path)) {
        // Only a connection attempt tells a live server from a leftover file. This blocks for up
        // to 500 ms.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            probe.abort();
            if (heldByAnother) *heldByAnother = true;
            if (error) *error = QStringLiteral("another program already listens at %1").arg(path);
            return false;
        }
        QLocalServer::removeServer(path);
    }
    if (!server_->listen(path)) {
        if (error) *error = server_->errorString();
        return false;
    }
    return true;
}

QString HelperServer::path() const { return server_->fullServerName(); }

void HelperServer::close() { server_->close(); }

bool HelperServer::isListening() const { return server_->isListening(); }

void HelperServer::accept() {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QString whyNot;
        if (!isTrustedPeer(socket->socketDescriptor(), expectedPeerExecutable_, &whyNot)) {
            log::line(QStringLiteral("Refused a connection: %1").arg(whyNot));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        emit newConnection(new LocalHelperConnection(socket, ownProgram_, peerProgram_));
    }
}

}  // namespace lumivex
