#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace lumivex {

// Who is at the other end of a connected local (Unix-domain) socket, as the kernel saw it when
// the connection was made (SO_PEERCRED): it cannot be forged by the peer.
struct PeerCredentials {
    qint64 pid = 0;
    uint uid = 0;
};

// None when the descriptor is not a connected local socket.
std::optional<PeerCredentials> peerCredentials(qintptr socketDescriptor);

// The canonical path of a process's executable (/proc/<pid>/exe); empty when it cannot be read.
QString executableOfProcess(qint64 pid);

// A peer is trusted when it runs as our own user and its executable is the expected one (both
// compared as canonical paths). Otherwise whyNot says which check failed.
bool isTrustedPeer(qintptr socketDescriptor, const QString& expectedExecutable, QString* whyNot = nullptr);

}  // namespace lumivex
