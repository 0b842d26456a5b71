#include "platform/PeerCredentials.h"

#include <QFileInfo>

#include <sys/socket.h>
#include <unistd.h>

namespace lumivex {

std::optional<PeerCredentials> peerCredentials(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials || credentials.pid <= 0)
        return std::nullopt;
    return PeerCredentials{credentials.pid, credentials.uid};
}

QString executableOfProcess(qint64 pid) {
    if (pid <= 0) return {};
    // A program replaced on disk while it runs reads as "<path> (deleted)", which matches nothing.
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

bool isTrustedPeer(const std::optional<PeerCredentials>& peer, uint ownUid, const QString& peerExecutable,
                   const QString& expectedExecutable, QString* whyNot) {
    const auto refuse = [&](const QString& reason) {
        if (whyNot) *whyNot = reason;
        return false;
    };
    if (!peer) return refuse(QStringLiteral("the peer's credentials are unknown"));
    if (peer->uid != ownUid)
        return refuse(QStringLiteral("process %1 runs as uid %2, not %3").arg(peer->pid).arg(peer->uid).arg(ownUid));
    const QString expected = QFileInfo(expectedExecutable).canonicalFilePath();
    if (expected.isEmpty())
        return refuse(QStringLiteral("the expected program %1 does not exist").arg(expectedExecutable));
    if (peerExecutable.isEmpty())
        return refuse(QStringLiteral("the program of process %1 is unknown").arg(peer->pid));
    if (peerExecutable != expected)
        return refuse(QStringLiteral("process %1 runs %2, not %3").arg(peer->pid).arg(peerExecutable, expected));
    return true;
}

bool isTrustedPeer(qintptr socketDescriptor, const QString& expectedExecutable, QString* whyNot) {
    const auto peer = peerCredentials(socketDescriptor);
    return isTrustedPeer(peer, ::getuid(), peer ? executableOfProcess(peer->pid) : QString(), expectedExecutable,
                         whyNot);
}

}  // namespace lumivex
