#include "app/SingleInstance.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/PeerCredentials.h"
#include "platform/ipc/HelperSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex {

namespace {

// The JSON of a complete frame at the start of the buffer (and removes it); none while incomplete.
// A frame that is too long sets `bad`.
std::optional<QByteArray> takeFrame(QByteArray& buffer, bool* bad) {
    if (buffer.size() < 4) return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > SingleInstance::maximumFrameSize) {
        *bad = true;
        return std::nullopt;
    }
    if (buffer.size() < qsizetype(4 + length)) return std::nullopt;
    QByteArray json = buffer.mid(4, length);
    buffer.remove(0, 4 + length);
    return json;
}

// Why no lock file can be made at `lockPath`, in the system's words: QLockFile only says
// "permission" or "unknown". Each way it can fail is tried as the lock would meet it: a file where
// a folder should be, a folder that cannot be made, a lock file that cannot be opened, and a new
// file that cannot be made, written or synced (a full disk shows only when written).
QString whyNoLockFile(const QString& lockPath) {
    const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    const QString lockFolder = QFileInfo(lockPath).absolutePath();
    QString folder = lockFolder;
    while (!QFileInfo::exists(folder) && folder != QFileInfo(folder).absolutePath()) folder = QFileInfo(folder).absolutePath();
    if (!QFileInfo(folder).isDir()) return reason(ENOTDIR);
    if (folder != lockFolder) {
        const QString next = QDir(folder).filePath(QDir(folder).relativeFilePath(lockFolder).section(QLatin1Char('/'), 0, 0));
        const QByteArray path = QFile::encodeName(next);
        if (::mkdir(path.constData(), 0700) != 0) return reason(errno);
        ::rmdir(path.constData());
        return QStringLiteral("the folder cannot be made");
    }
    const QByteArray lock = QFile::encodeName(lockPath);
    const bool lockExisted = AtomicFile::entryExists(lockPath);
    const int lockFd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) return reason(errno);
    ::close(lockFd);
    if (!lockExisted) ::unlink(lock.constData());

    const QByteArray probe =
        QFile::encodeName(QDir(folder).filePath(QStringLiteral(".lumivex-probe-%1").arg(QCoreApplication::applicationPid())));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return reason(errno);
    const QByteArray content(4096, 'x');
    int error = 0;
    const ssize_t written = ::write(fd, content.constData(), size_t(content.size()));
    if (written < 0) error = errno;
    else if (written != content.size()) error = ENOSPC;
    else if (::fsync(fd) != 0) error = errno;
    ::close(fd);
    ::unlink(probe.constData());
    if (error) return reason(error);
    return QStringLiteral("the lock file cannot be written");
}

// Takes `lock` at `path` without waiting; false with its error set when another copy holds it or
// when it cannot be made.
bool takeLock(std::unique_ptr<QLockFile>& lock, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    lock = std::make_unique<QLockFile>(path);
    // Never stale by age: only a lock whose process is gone is taken over.
    lock->setStaleLockTime(0);
    return lock->tryLock(0);
}

// Whether the other end of a connection has closed it, as far as the kernel knows now: what it
// sent may still be waiting to be read.
bool peerHasClosed(QLocalSocket* socket) {
    if (socket->state() != QLocalSocket::ConnectedState) return true;
    char byte = 0;
    const ssize_t read = ::recv(int(socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return read == 0 || (read < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

SingleInstance::SingleInstance(QString sessionLockPath, QString dataLockPath, QString socketPath,
                               QString expectedPeerExecutable, QObject* parent)
    : QObject(parent),
      sessionLockPath_(std::move(sessionLockPath)),
      dataLockPath_(std::move(dataLockPath)),
      socketPath_(std::move(socketPath)),
      expectedExecutable_(std::move(expectedPeerExecutable)) {}

SingleInstance::~SingleInstance() {
    close();
    // A lock file that went with its folder (the data folder removed while we ran) is said as such;
    // the empty stand-in lets the lock go without the system's guess at changed permissions.
    if (dataLock_ && dataLock_->isLocked() && !QFileInfo::exists(dataLockPath_)) {
        log::line(QStringLiteral("Our lock file %1 was removed while Lumivex ran (its folder was removed)").arg(dataLockPath_));
        QDir().mkpath(QFileInfo(dataLockPath_).path());
        (void)QFile(dataLockPath_).open(QIODevice::WriteOnly);
    }
}

QByteArray SingleInstance::frame(const QByteArray& json) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(json.size()), bytes.data());
    return bytes + json;
}

std::optional<QString> SingleInstance::runtimeFolder(QString* error) {
    // The same folder as the break window's socket, under the same checks.
    QString why;
    if (auto folder = HelperSocket::directory(&why)) return folder;
    *error = QStringLiteral("the runtime folder is not a private folder of this user (%1)").arg(why);
    return std::nullopt;
}

SingleInstance::Role SingleInstance::start(const QStringList& urls, QString* error, bool mayListen) {
    // The session's lock first: a copy with another data folder is still the same user's copy, and
    // it drives the same break window program.
    if (!takeLock(sessionLock_, sessionLockPath_)) {
        if (sessionLock_->error() == QLockFile::LockFailedError) {
            otherCopyRunning_ = true;
            return forward(urls, error) ? Role::forwarded : Role::failed;
        }
        *error = QStringLiteral("cannot create the lock file %1: %2").arg(sessionLockPath_, whyNoLockFile(sessionLockPath_));
        return Role::failed;
    }
    // A copy that only hands over makes no data folder: where there is none, no copy holds its lock.
    if (!mayListen && !QFileInfo::exists(QFileInfo(dataLockPath_).absolutePath())) {
        sessionLock_.reset();
        return Role::notRunning;
    }
    if (!takeLock(dataLock_, dataLockPath_)) {
        if (dataLock_->error() == QLockFile::LockFailedError) {
            // A copy of another session (another runtime folder) uses this data folder; an older
            // copy that holds only this lock still listens on our socket.
            otherCopyRunning_ = true;
            bool reached = false;
            if (forward(urls, error, &reached)) return Role::forwarded;
            // Nothing of this session listens: the holder runs in another session, out of reach.
            if (!reached) {
                qint64 pid = 0;
                QString host, program;
                const QString holder = dataLock_->getLockInfo(&pid, &host, &program)
                                           ? QStringLiteral(" (process %1 on %2)").arg(pid).arg(host)
                                           : QString();
                *error = QStringLiteral("the data folder %1 is in use by Lumivex in another session%2")
                             .arg(QFileInfo(dataLockPath_).absolutePath(), holder);
            }
            return Role::failed;
        }
        dataLock_.reset();
        dataFolderProblem_ = QStringLiteral("%1 (%2)").arg(QFileInfo(dataLockPath_).absolutePath(), whyNoLockFile(dataLockPath_));
    }
    if (!mayListen) {
        dataLock_.reset();
        sessionLock_.reset();
        return Role::notRunning;
    }
    return listen(error) ? Role::primary : Role::failed;
}

bool SingleInstance::listen(QString* error) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file or a quitting mark left here belongs to a copy that is gone.
    QLocalServer::removeServer(socketPath_);
    QFile::remove(quittingMarkPath());
    if (!server_->listen(socketPath_)) {
        *error = QStringLiteral("cannot listen on %1: %2").arg(socketPath_, server_->errorString());
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QString whyNot;
        if (!isTrustedPeer(socket->socketDescriptor(), expectedExecutable_, &whyNot)) {
            // A copy of ours that gave up waiting (we were stopped, say) has often ended before we
            // look at it, and its program can no longer be read. What it sent is read only to be
            // dropped and said as such; a peer that sent none of our commands is refused as before.
            const auto peer = peerCredentials(socket->socketDescriptor());
            if (peer && peer->uid == ::getuid() && !QFileInfo::exists(QStringLiteral("/proc/%1").arg(peer->pid))) {
                socket->setProperty("gone", true);
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket, true); });
                connect(socket, &QLocalSocket::disconnected, this, [this, socket, whyNot] {
                    readFrom(socket, true);
                    if (socket->property("held").toStringList().isEmpty() && !socket->property("dropped").toBool())
                        log::line(QStringLiteral("Refused a connection to the running copy: %1").arg(whyNot));
                    dropHeld(socket, QStringLiteral("that gave up waiting for an answer and ended before it was read"));
                    socket->deleteLater();
                });
                readFrom(socket, true);
                continue;
            }
            log::line(QStringLiteral("Refused a connection to the running copy: %1").arg(whyNot));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket, peerHasClosed(socket)); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // A "go" that came with the close is the copy's, but the copy gave up before it read
            // "taken", and told its user the commands failed: they are dropped with the rest.
            readFrom(socket, true);
            dropHeld(socket, QStringLiteral("that gave up waiting for an answer"));
            socket->deleteLater();
        });
        readFrom(socket, peerHasClosed(socket));
    }
}

void SingleInstance::dropHeld(QLocalSocket* socket, const QString& why) {
    const QStringList held = socket->property("held").toStringList();
    socket->setProperty("held", QStringList());
    if (!held.isEmpty()) socket->setProperty("dropped", true);
    for (const QString& url : held) {
        if (url.isEmpty())
            log::line(QStringLiteral("Dropped a request to show the windows from another copy %1").arg(why));
        else
            log::line(QStringLiteral("Dropped URL command %1 from another copy %2").arg(url, why));
    }
}

void SingleInstance::readFrom(QLocalSocket* socket, bool peerGone) {
    const auto answer = [socket](const QJsonObject& message) {
        socket->write(frame(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        socket->flush();
    };
    const bool unchecked = socket->property("gone").toBool();
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    bool bad = false;
    while (const auto json = takeFrame(buffer, &bad)) {
        const QJsonObject message = QJsonDocument::fromJson(*json).object();
        const QString type = message.value(QStringLiteral("type")).toString();
        if (type == QStringLiteral("open") || type == QStringLiteral("activate")) {
            const QString url = type == QStringLiteral("open") ? message.value(QStringLiteral("url")).toString() : QString();
            if (!unchecked && (closed_ || (takesCommands && !takesCommands()))) {
                const QString why = QStringLiteral("Lumivex is quitting");
                log::line(url.isEmpty() ? QStringLiteral("Refused a request to show the windows from another copy: %1").arg(why)
                                        : QStringLiteral("Refused URL command %1 from another copy: %2").arg(url, why));
                answer(QJsonObject{{QStringLiteral("type"), QStringLiteral("reply")}, {QStringLiteral("error"), why}});
                continue;
            }
            // Answered now, carried out only on "go": the sender may give up before it reads the answer.
            QStringList held = socket->property("held").toStringList();
            held.append(url);
            socket->setProperty("held", held);
            if (!unchecked) answer(QJsonObject{{QStringLiteral("type"), QStringLiteral("reply")}});
        } else if (type == QStringLiteral("go")) {
            if (unchecked || peerGone) {
                dropHeld(socket, unchecked ? QStringLiteral("that gave up waiting for an answer and ended before it was read")
                                           : QStringLiteral("that gave up waiting for an answer"));
            } else if (closed_ || (carriesOutCommands && !carriesOutCommands())) {
                dropHeld(socket, QStringLiteral("that Lumivex quit before carrying out"));
                answer(QJsonObject{{QStringLiteral("type"), QStringLiteral("dropped")},
                                   {QStringLiteral("error"), QStringLiteral("Lumivex is quitting")}});
            } else {
                const QStringList held = socket->property("held").toStringList();
                socket->setProperty("held", QStringList());
                if (onMessage)
                    for (const QString& url : held) onMessage(url);
                answer(QJsonObject{{QStringLiteral("type"), QStringLiteral("taken")}});
            }
        } else if (!unchecked) {
            log::line(QStringLiteral("Ignoring a message of unknown type from another copy: %1").arg(type));
        }
    }
    if (bad) {
        // A peer we could not check is said once, as it closes.
        if (!unchecked) log::line(QStringLiteral("Closing a connection from another copy: frame too long"));
        // Nothing of it is carried out, nor read again as the connection closes.
        socket->setProperty("buffer", QByteArray());
        socket->setProperty("held", QStringList());
        socket->abort();
        return;
    }
    socket->setProperty("buffer", buffer);
}

void SingleInstance::close() {
    if (!server_ || closed_) return;
    closed_ = true;
    // What came in since the event loop last looked is read, and what it held is said, not lost.
    for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>()) {
        socket->disconnect(this);
        if (socket->state() == QLocalSocket::ConnectedState) socket->waitForReadyRead(0);
        readFrom(socket, peerHasClosed(socket));
        dropHeld(socket, QStringLiteral("that Lumivex quit before it was told to go"));
        socket->abort();
    }
    server_->close();
    // The socket is gone while the quit goes on with the lock held: a later copy learns from this
    // mark that the running copy is quitting, not yet listening. Removed by the next copy that listens.
    QFile mark(quittingMarkPath());
    (void)mark.open(QIODevice::WriteOnly);
}

QString SingleInstance::quittingMarkPath() const { return socketPath_ + QStringLiteral(".quitting"); }

bool SingleInstance::forward(const QStringList& givenURLs, QString* error, bool* reached) {
    // A URL too long for one frame is refused here, by this copy: the running copy would only close
    // the connection, and nobody would learn why.
    QStringList urls;
    for (const QString& url : givenURLs) {
        const QByteArray json =
            QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("open")}, {QStringLiteral("url"), url}})
                .toJson(QJsonDocument::Compact);
        if (json.size() <= maximumFrameSize) {
            urls.append(url);
            continue;
        }
        ++refusedURLs_;
        log::line(QStringLiteral("Ignoring URL command %1…: it is too long to hand to the running copy (%2 bytes; a "
                                 "message to it holds at most %3)")
                      .arg(url.left(60))
                      .arg(json.size())
                      .arg(maximumFrameSize));
    }
    if (urls.isEmpty() && refusedURLs_ > 0) return true;
    QLocalSocket socket;
    QDeadlineTimer deadline(connectTimeoutMs);
    // The first copy may hold the lock a moment before it listens.
    for (;;) {
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) break;
        // Said as the running copy says it to a command that reaches it while it quits.
        if (QFileInfo::exists(quittingMarkPath())) {
            if (reached) *reached = true;
            *error = QStringLiteral("the running copy did not take the command: Lumivex is quitting");
            return false;
        }
        if (deadline.hasExpired()) {
            *error = QStringLiteral("the running copy cannot be reached: %1").arg(socket.errorString());
            return false;
        }
        QThread::msleep(50);
    }
    if (reached) *reached = true;
    QString whyNot;
    if (!isTrustedPeer(socket.socketDescriptor(), expectedExecutable_, &whyNot)) {
        *error = QStringLiteral("the program at %1 is not ours: %2").arg(socketPath_, whyNot);
        return false;
    }
    // One frame a URL, in the order given; the running copy carries them out in that order.
    QList<QJsonObject> messages;
    for (const QString& url : urls)
        messages.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("open")}, {QStringLiteral("url"), url}});
    if (messages.isEmpty()) messages.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("activate")}});
    *error = exchange(socket, messages, deadline);
    return error->isEmpty();
}

QString SingleInstance::exchange(QLocalSocket& socket, const QList<QJsonObject>& messages, const QDeadlineTimer& deadline) {
    for (const QJsonObject& message : messages)
        socket.write(frame(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    socket.flush();
    QByteArray buffer;
    bool bad = false;
    // Reads the next `count` answers into `answers`; what is there already counts even when the
    // time is up, since this copy may have been held up itself while they came.
    const auto read = [&](qsizetype count, QList<QJsonObject>& answers) {
        bool lookedOnceMore = false;
        for (;;) {
            buffer += socket.readAll();
            while (answers.size() < count) {
                const auto json = takeFrame(buffer, &bad);
                if (!json) break;
                answers.append(QJsonDocument::fromJson(*json).object());
            }
            if (answers.size() == count || bad || socket.state() != QLocalSocket::ConnectedState) return;
            if (deadline.hasExpired()) {
                // Time is up: one look, without waiting, at what came in meanwhile.
                if (lookedOnceMore) return;
                lookedOnceMore = true;
                socket.waitForReadyRead(0);
                continue;
            }
            socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
    };
    // Why the exchange ended early, in what the user can tell from it.
    const auto cut = [&](const QString& before) {
        const bool closed = socket.state() != QLocalSocket::ConnectedState;
        socket.abort();
        if (bad) return QStringLiteral("the running copy sent a message too long to read");
        if (closed) return QStringLiteral("the running copy closed the connection before it %1 (it quit or ended)").arg(before);
        return QStringLiteral("the running copy did not answer within %1 seconds").arg(connectTimeoutMs / 1000);
    };
    QList<QJsonObject> replies;
    read(messages.size(), replies);
    // Given up: without "go" the running copy drops what it was sent, now or when it wakes.
    if (replies.size() < messages.size()) return cut(QStringLiteral("answered"));
    for (const QJsonObject& reply : replies) {
        if (const QString why = reply.value(QStringLiteral("error")).toString(); !why.isEmpty()) {
            socket.abort();
            return QStringLiteral("the running copy did not take the command: %1").arg(why);
        }
    }
    // Every message answered in time: the running copy takes them on "go" and says so.
    socket.write(
        frame(QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("go")}}).toJson(QJsonDocument::Compact)));
    socket.flush();
    QList<QJsonObject> taken;
    read(1, taken);
    if (taken.isEmpty()) {
        // Closed without "taken", it carries out nothing of ours: it drops a "go" that comes with a close.
        if (socket.state() != QLocalSocket::ConnectedState || bad) return cut(QStringLiteral("took the command"));
        socket.abort();
        return QStringLiteral("the running copy did not say within %1 seconds that it took the command")
            .arg(connectTimeoutMs / 1000);
    }
    if (taken.first().value(QStringLiteral("type")).toString() != QStringLiteral("taken")) {
        socket.abort();
        return QStringLiteral("the running copy did not take the command: %1")
            .arg(taken.first().value(QStringLiteral("error")).toString());
    }
    socket.disconnectFromServer();
    return {};
}

}  // namespace lumivex
