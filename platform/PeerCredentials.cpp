/*
 * Identifies the process at the other end of a local socket and checks that it runs as the same
 * user and from the expected executable. The kernel supplies the pid and uid, and the pid leads
 * through /proc to the program file. Each failed step ends the check with a reason.
 */
#include "platform/PeerCredentials.h"

#include <QFileInfo>

#include <sys/socket.h>
#include <unistd.h>

namespace lumivex {

std::optional<PeerCredentials> peerCredentials(qintptr socketDescriptor) {
    if (socketDescriptor < 0) return std::nullopt;
    ucred cred {};
    socklen_t length = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return std::nullopt;
    // A socket that was never connected reports pid 0.
    if (cred.pid <= 0) return std::nullopt;
    return PeerCredentials{qint64(cred.pid), uint(cred.uid)};
}

QString executableOfProcess(qint64 pid) {
    // An empty result also covers a link that cannot be resolved, for example because the process
    // has ended.
    if (pid <= 0) return {};
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

bool isTrustedPeer(qintptr socketDescriptor, const QString& expectedExecutable, QString* whyNot) {
    const auto fail = [whyNot](const QString& reason) {
        // The reason is optional: callers may pass null, and success clears it.
        if (whyNot) *whyNot = reason;
        return false;
    };
    const auto credentials = peerCredentials(socketDescriptor);
    if (!credentials) return fail(QStringLiteral("peer credentials unavailable"));
    if (credentials->uid != uint(::getuid()))
        return fail(QStringLiteral("peer uid %1 is not ours (%2)").arg(credentials->uid).arg(::getuid()));
    const QString executable = executableOfProcess(credentials->pid);
    if (executable.isEmpty())
        return fail(QStringLiteral("executable of peer pid %1 unknown").arg(credentials->pid));
    // Both sides are canonical paths, so an expected path given through a symbolic link still
    // matches.
    const QString expected = QFileInfo(expectedExecutable).canonicalFilePath();
    if (expected.isEmpty() || executable != expected)
        return fail(QStringLiteral("peer executable %1 is not %2").arg(executable, expectedExecutable));
    if (whyNot) whyNot->clear();
    return true;
}

}  // namespace lumivex
