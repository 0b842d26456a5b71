#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace lumivex {

// Who is at the other end of a local socket, as the kernel tells it (SO_PEERCRED).
struct PeerCredentials {
    qint64 pid = 0;
    uint uid = 0;
};

// The credentials of the peer of a connected local socket; none when the kernel does not say.
std::optional<PeerCredentials> peerCredentials(qintptr socketDescriptor);

// The executable a process runs (/proc/<pid>/exe), canonical; empty when it cannot be read.
QString executableOfProcess(qint64 pid);

// A peer is trusted when it runs under our own uid and its executable is `expectedExecutable`
// (compared canonically). Anything else is refused; whyNot then says why, for the log.
bool isTrustedPeer(qintptr socketDescriptor, const QString& expectedExecutable, QString* whyNot = nullptr);

// The decision itself, from what is known of the peer: its credentials (none when unknown), our uid
// and the executable it runs (empty when unknown).
bool isTrustedPeer(const std::optional<PeerCredentials>& peer, uint ownUid, const QString& peerExecutable,
                   const QString& expectedExecutable, QString* whyNot = nullptr);

}  // namespace lumivex
