#include "platform/media/SpeechServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumivex {

QString SpeechServer::socketPath() {
    const QString address = qEnvironmentVariable("SPEECHD_ADDRESS");
    if (!address.isEmpty()) {
        const QString method = address.section(QLatin1Char(':'), 0, 0);
        const QString path = address.section(QLatin1Char(':'), 1);
        if (method != QLatin1String("unix_socket")) return {};
        if (!path.isEmpty() && path != QLatin1String("default")) return path;
    }
    // libspeechd takes GLib's runtime folder, which falls back to the user's cache folder.
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) runtime = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return runtime + QStringLiteral("/speech-dispatcher/speechd.sock");
}

namespace {

// A socket connecting to the path without waiting; -1 when it cannot connect at once.
int connectWithoutWaiting(const QByteArray& path) {
    sockaddr_un address{};
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // A server too busy to take another connection at once still runs.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EINPROGRESS ||
        errno == EAGAIN)
        return fd;
    ::close(fd);
    return -1;
}

// A blocking exchange of the server's text protocol: lines end in CR LF, a reply's last line has a
// space after its three-digit code ("249-..." lines, then "249 OK VOICE LIST SENT").
class SsipConnection {
public:
    SsipConnection(const QByteArray& path, std::chrono::milliseconds within)
        : fd_(connectWithoutWaiting(path)), deadline_(within) {}
    ~SsipConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    SsipConnection(const SsipConnection&) = delete;
    SsipConnection& operator=(const SsipConnection&) = delete;

    // The reply's lines without their codes; none when the server failed or took too long.
    std::optional<QList<QByteArray>> ask(const QByteArray& command) {
        if (fd_ < 0 || !send(command + "\r\n")) return std::nullopt;
        QList<QByteArray> lines;
        // Lines are taken from the front of the buffer as they complete; a voice list has thousands.
        qsizetype start = 0;
        for (;;) {
            const qsizetype end = buffer_.indexOf("\r\n", start);
            if (end < 0) {
                buffer_.remove(0, start);
                start = 0;
                if (!receive()) return std::nullopt;
                continue;
            }
            const QByteArray line = buffer_.mid(start, end - start);
            start = end + 2;
            if (line.size() < 4) return std::nullopt;
            lines << line.mid(4);
            if (line[3] == ' ') {
                buffer_.remove(0, start);
                if (line[0] != '2') return std::nullopt;
                return lines;
            }
        }
    }

private:
    bool wait(short events) {
        pollfd entry{fd_, events, 0};
        const qint64 left = deadline_.remainingTime();
        return left > 0 && ::poll(&entry, 1, int(left)) == 1 && (entry.revents & events);
    }
    bool send(const QByteArray& bytes) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            if (!wait(POLLOUT)) return false;
            const ssize_t n = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
            if (n > 0) sent += n;
        }
        return true;
    }
    bool receive() {
        if (!wait(POLLIN)) return false;
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
        if (n > 0) buffer_.append(chunk, n);
        return true;
    }

    int fd_ = -1;
    QByteArray buffer_;
    QDeadlineTimer deadline_;
};

}  // namespace

QHash<QString, QString> SpeechServer::voiceLanguages(const QString& socketPath) {
    // On the engine's thread, beside its own listing, which may take as long on a loaded machine.
    SsipConnection server(QFile::encodeName(socketPath), std::chrono::seconds(30));
    QHash<QString, QString> languages;
    if (!server.ask("SET SELF CLIENT_NAME lumivex:lumivex:voices")) return languages;
    const auto voices = server.ask("LIST SYNTHESIS_VOICES");
    if (!voices) return languages;
    // "name<TAB>language<TAB>variant", then the closing line.
    for (const QByteArray& line : *voices) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 2 && !fields[0].isEmpty() && !fields[1].isEmpty() && fields[1] != "none")
            languages.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]));
    }
    server.ask("QUIT");
    return languages;
}

bool SpeechServer::start(const QString& socketPath, const std::function<bool()>& keepWaiting) {
    const QByteArray socket = QFile::encodeName(socketPath);
    const char* const arguments[] = {"speech-dispatcher", "--spawn", "--communication-method", "unix_socket",
                                     "--socket-path", socket.constData(), nullptr};
    posix_spawn_file_actions_t files;
    if (::posix_spawn_file_actions_init(&files) != 0) return false;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        ::posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    pid_t starter = -1;
    const int spawned = ::posix_spawnp(&starter, arguments[0], &files, nullptr, const_cast<char* const*>(arguments), environ);
    ::posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return false;
    // The starter leaves the server running on its own and ends: nonzero when it declined or failed.
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(starter, &status, WNOHANG);
        if (ended == starter) break;
        if (ended < 0 && errno != EINTR) return false;
        if (!keepWaiting()) {
            ::kill(starter, SIGKILL);
            ::waitpid(starter, &status, 0);
            return false;
        }
        ::usleep(20000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    // The server opens its socket once its modules are loaded, which may be after the starter ended.
    while (!listening(socketPath)) {
        if (!keepWaiting()) return false;
        ::usleep(50000);
    }
    return true;
}

std::optional<SpeechServer::Identity> SpeechServer::listening(const QString& socketPath) {
    const QByteArray path = QFile::encodeName(socketPath);
    struct stat before {};
    if (::stat(path.constData(), &before) != 0 || !S_ISSOCK(before.st_mode)) return std::nullopt;
    const int fd = connectWithoutWaiting(path);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    struct stat after {};
    if (::stat(path.constData(), &after) != 0) return std::nullopt;
    const auto identity = [](const struct stat& file) {
        return Identity{quint64(file.st_dev), quint64(file.st_ino),
                        qint64(file.st_ctim.tv_sec) * 1000000000 + file.st_ctim.tv_nsec};
    };
    // The file seen is the one connected to: no server replaced it in between.
    if (identity(after) != identity(before)) return std::nullopt;
    return identity(after);
}

}  // namespace lumivex
