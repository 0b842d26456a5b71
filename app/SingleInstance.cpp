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

}  // namespace

SingleInstance::SingleInstance(QString sessionLockPath, QString dataLockPath, QString socketPath,
                               QString expectedPeerExecutable, QObject* parent)
    : QObject(parent),
      sessionLockPath_(std::move(sessionLockPath)),
      dataLockPath_(std::move(dataLockPath)),
      socketPath_(std::move(socketPath)),
      expectedExecutable_(std::move(expectedPeerExecutable)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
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
            return forward(urls, error) ? Role::forwarded : Role::failed;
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
    // We hold the lock, so a socket file left here belongs to a copy that is gone.
    QLocalServer::removeServer(socketPath_);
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
            log::line(QStringLiteral("Refused a connection to the running copy: %1").arg(whyNot));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // A "go" that came with the close still counts.
            readFrom(socket);
            // Gone before it said "go": it gave up waiting and told its user so; its commands stay undone.
            if (const QStringList held = socket->property("held").toStringList(); !held.isEmpty())
                log::line(QStringLiteral("Dropped %1 command(s) from another copy that gave up waiting for an answer")
                              .arg(held.size()));
            socket->setProperty("held", QStringList());
            socket->deleteLater();
        });
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket) {
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    bool bad = false;
    while (const auto json = takeFrame(buffer, &bad)) {
        const QJsonObject message = QJsonDocument::fromJson(*json).object();
        const QString type = message.value(QStringLiteral("type")).toString();
        if (type == QStringLiteral("open") || type == QStringLiteral("activate")) {
            // Answered now, carried out only on "go": the sender may give up before it reads the answer.
            QStringList held = socket->property("held").toStringList();
            held.append(type == QStringLiteral("open") ? message.value(QStringLiteral("url")).toString() : QString());
            socket->setProperty("held", held);
            socket->write(frame(QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("reply")}})
                                    .toJson(QJsonDocument::Compact)));
            socket->flush();
        } else if (type == QStringLiteral("go")) {
            const QStringList held = socket->property("held").toStringList();
            socket->setProperty("held", QStringList());
            if (onMessage)
                for (const QString& url : held) onMessage(url);
        } else {
            log::line(QStringLiteral("Ignoring a message of unknown type from another copy: %1").arg(type));
        }
    }
    if (bad) {
        log::line(QStringLiteral("Closing a connection from another copy: frame too long"));
        // Nothing of it is carried out, nor read again as the connection closes.
        socket->setProperty("buffer", QByteArray());
        socket->setProperty("held", QStringList());
        socket->abort();
        return;
    }
    socket->setProperty("buffer", buffer);
}

bool SingleInstance::forward(const QStringList& givenURLs, QString* error) {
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
        if (deadline.hasExpired()) {
            *error = QStringLiteral("the running copy cannot be reached: %1").arg(socket.errorString());
            return false;
        }
        QThread::msleep(50);
    }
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
    for (const QJsonObject& message : messages)
        socket.write(frame(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    socket.flush();
    QByteArray buffer;
    bool bad = false;
    qsizetype replies = 0;
    while (!deadline.hasExpired() && replies < messages.size()) {
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) break;
        buffer += socket.readAll();
        while (replies < messages.size() && takeFrame(buffer, &bad)) ++replies;
        if (bad) break;
    }
    if (replies < messages.size()) {
        // Given up: without "go" the running copy drops what it was sent, now or when it wakes.
        socket.abort();
        *error = deadline.hasExpired()
                     ? QStringLiteral("the running copy did not answer within %1 seconds").arg(connectTimeoutMs / 1000)
                     : QStringLiteral("the running copy did not answer");
        return false;
    }
    // Every message answered in time: from here on the running copy carries them out.
    socket.write(
        frame(QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("go")}}).toJson(QJsonDocument::Compact)));
    if (!socket.waitForBytesWritten(connectTimeoutMs) && socket.bytesToWrite() > 0) {
        socket.abort();
        *error = QStringLiteral("the running copy closed the connection: %1").arg(socket.errorString());
        return false;
    }
    socket.disconnectFromServer();
    return true;
}

}  // namespace lumivex
