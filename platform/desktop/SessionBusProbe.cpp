/*
 * Tests a D-Bus bus with a plain Unix socket and a deadline, and steers Qt away from a session bus
 * that hangs. ask() turns the address into a socket address, connects without blocking, sends the
 * opening of the handshake and takes the first bytes back as proof of life. An address it cannot
 * try counts as answering, so Qt then starts as usual. keepQtOffASilentBus() acts on
 * Answer::silent alone and leaves its result in process-wide state: an environment variable and an
 * application attribute.
 */
#include "platform/desktop/SessionBusProbe.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumivex::SessionBusProbe {
namespace {

// Owns the descriptor, so each return in ask() after its creation closes it. Copying is off
// because two owners would close the same number twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// The socket of the first Unix-socket entry of a D-Bus address ("unix:path=…" or
// "unix:abstract=…"); empty when there is none.
bool socketAddress(const QString& address, sockaddr_un& to, socklen_t& length) {
    for (const QString& entry : address.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!entry.startsWith(QLatin1String("unix:"))) continue;
        for (const QString& pair : entry.mid(5).split(QLatin1Char(','))) {
            const bool abstract = pair.startsWith(QLatin1String("abstract="));
            if (!abstract && !pair.startsWith(QLatin1String("path="))) continue;
            // Values are percent-encoded in D-Bus addresses.
            const QByteArray name = QByteArray::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toUtf8());
            std::memset(&to, 0, sizeof to);
            to.sun_family = AF_UNIX;
            // An abstract name follows a leading zero byte, which the memset above has already put
            // there.
            const qsizetype offset = abstract ? 1 : 0;
            // With Linux's 108-byte sun_path, a path may take 107 bytes and an abstract name 106.
            // A longer one fails here, since a shortened name would be a different socket.
            if (name.isEmpty() || name.size() + offset >= qsizetype(sizeof to.sun_path)) return false;
            std::memcpy(to.sun_path + offset, name.constData(), size_t(name.size()));
            // The 8 bytes of "/tmp/bus" give 2 + 8 + 1 = 11 both ways: the extra byte is the
            // closing zero of a path or the leading zero of an abstract name. Bytes counted beyond
            // an abstract name would become part of it.
            length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(offset + name.size()) + (abstract ? 0 : 1));
            return true;
        }
    }
    return false;
}

}  // namespace

Answer ask(const QString& givenAddress, int timeoutMs) {
    const QString address = givenAddress.isEmpty() ? qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") : givenAddress;
    sockaddr_un to;
    socklen_t length = 0;
    if (!socketAddress(address, to, length)) return Answer::answers;
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd() < 0) return Answer::answers;
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&to), length) != 0 && errno != EINPROGRESS &&
        errno != EAGAIN)
        return Answer::refused;
    // One deadline covers both loops, so sending and waiting for the reply share timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    // The credentials byte, then authentication as our own user: any answer at all is a bus at work.
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    qsizetype sent = 0;
    while (sent < hello.size()) {
        pollfd ready{socket.fd(), POLLOUT, 0};
        if (::poll(&ready, 1, int(deadline.remainingTime())) <= 0) return Answer::silent;
        // Without MSG_NOSIGNAL, a bus that has closed its end would raise SIGPIPE and end the
        // program.
        const ssize_t n = ::send(socket.fd(), hello.constData() + sent, size_t(hello.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) return Answer::refused;
        if (n > 0) sent += n;
    }
    for (;;) {
        pollfd ready{socket.fd(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return Answer::silent;
        char reply[256];
        const ssize_t n = ::recv(socket.fd(), reply, sizeof reply, 0);
        if (n > 0) return Answer::answers;
        // End of stream: the bus hung up, so nobody would be left waiting for it.
        if (n == 0) return Answer::refused;
        if (errno != EAGAIN && errno != EINTR) return Answer::refused;
    }
}

void keepQtOffASilentBus(int timeoutMs) {
    if (ask({}, timeoutMs) != Answer::silent) return;
    log::line(QStringLiteral("The session bus does not answer: Lumivex starts without the accessibility bridge and the "
                             "global menu bar, which would wait for it"));
    // The bridge then connects to this bus alone, which fails at once, and never asks the session bus.
    if (qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS"))
        qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/dev/null/no-accessibility-bus");
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

}  // namespace lumivex::SessionBusProbe
