#include "platform/gui/SwayIpc.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumivex {
namespace {

constexpr char magic[] = "i3-ipc";
constexpr int runCommand = 0;

bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The whole answer waits this long at most: it is read on the main thread of the break windows.
constexpr std::chrono::milliseconds swayAnswerBound{250};
using SwayDeadline = std::chrono::steady_clock::time_point;

bool readAll(int fd, char* data, size_t size, SwayDeadline deadline) {
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0) return false;
        const ssize_t n = ::read(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool SwayIpc::isAvailable() { return !qEnvironmentVariableIsEmpty("SWAYSOCK"); }

bool SwayIpc::run(const QByteArray& command) {
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // The header: the magic, then the payload's length and the message type, in the host's order.
    QByteArray message(magic, 6);
    const quint32 header[2] = {static_cast<quint32>(command.size()), runCommand};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(command);
    ok = ok && sendAll(fd, message.constData(), static_cast<size_t>(message.size()));
    const SwayDeadline deadline = std::chrono::steady_clock::now() + swayAnswerBound;
    char replyHeader[14];
    QByteArray reply;
    if (ok && readAll(fd, replyHeader, sizeof replyHeader, deadline) && std::memcmp(replyHeader, magic, 6) == 0) {
        quint32 length = 0;
        std::memcpy(&length, replyHeader + 6, sizeof length);
        reply.resize(static_cast<qsizetype>(std::min<quint32>(length, 65536)));
        ok = readAll(fd, reply.data(), static_cast<size_t>(reply.size()), deadline);
    } else {
        ok = false;
    }
    ::close(fd);
    // One answer per command: all of them must have succeeded.
    const QByteArray compact = QByteArray(reply).replace(' ', "");
    return ok && compact.contains("\"success\":true") && !compact.contains("\"success\":false");
}

}  // namespace lumivex
