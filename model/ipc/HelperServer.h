#pragma once

#include "model/ipc/HelperConnection.h"

#include <QObject>
#include <QString>

class QLocalServer;

namespace lumivex {

// The listening end: accepts a connection only from a peer that runs `expectedPeerExecutable` under
// our uid, and hands each accepted one out as a HelperConnection (owned by the receiver of
// newConnection). Refused peers are logged and dropped. Removes its socket file when it goes.
class HelperServer final : public QObject {
    Q_OBJECT

public:
    HelperServer(QString ownProgram, QString peerProgram, QString expectedPeerExecutable, QObject* parent = nullptr);
    ~HelperServer() override;

    // Listens at `path`. A live server already there is never pushed aside (`heldByAnother` says so:
    // one on its way out may be waited for); a stale socket file is replaced. False with the reason
    // when it cannot listen.
    bool listen(const QString& path, QString* error = nullptr, bool* heldByAnother = nullptr);
    QString path() const;
    // Stops listening and removes the socket file: a program that is about to quit takes no new
    // connections, so that whoever comes next starts a fresh one. Connections already made stay.
    void close();
    bool isListening() const;

signals:
    void newConnection(lumivex::HelperConnection* connection);

private:
    void accept();

    QString ownProgram_;
    QString peerProgram_;
    QString expectedPeerExecutable_;
    QLocalServer* server_;
};

}  // namespace lumivex
