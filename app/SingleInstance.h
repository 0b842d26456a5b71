#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace lumivex {

// One copy of the program per user session, whatever its data folder. The first copy holds a lock
// file in the runtime folder ("$XDG_RUNTIME_DIR/lumivex/app.lock", where the break window program's
// socket lives too) and one in the group folder (a copy of another session may share that folder),
// and listens on "$XDG_RUNTIME_DIR/lumivex/app.sock"; a later copy forwards its URL (or "activate")
// there and exits. Both ends accept only a peer that runs as our user from our own executable.
// A group folder in which no lock can be made (read-only, say) does not stop the program: it runs
// as it does when the disk turns read-only under it, and dataFolderProblem() says why.
//
// Messages are frames: a 4-byte big-endian length, then a JSON object
// {"type": "open", "url": ...} or {"type": "activate"}; the first copy answers each with
// {"type": "reply"} and holds it, or with {"type": "reply", "error": why} when it takes no more
// commands (it is quitting). Once every one is answered within its time the later copy sends
// {"type": "go"}, and the first copy takes them to be carried out in order and answers
// {"type": "taken"}, or {"type": "dropped", "error": why}. A later copy that gave up closes without
// "go", or before "taken"; what it sent is then dropped and logged, so nothing it reported as failed
// happens later, and it reports success only for commands the first copy took.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // notRunning: only for a start that may not listen, when no other copy holds a lock.
    enum class Role { primary, forwarded, failed, notRunning };
    static constexpr qint64 maximumFrameSize = 64 * 1024;
    // How long a later copy keeps trying to reach the first one.
    static constexpr int connectTimeoutMs = 3000;

    // expectedPeerExecutable: the executable both ends must run (normally our own).
    SingleInstance(QString sessionLockPath, QString dataLockPath, QString socketPath, QString expectedPeerExecutable,
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens (primary), or hands the URLs, in order (or "activate" for none),
    // to the copy that holds the lock (forwarded). failed: neither; error says why.
    // With mayListen false (a copy that cannot run itself, without a display) it only hands over:
    // notRunning, holding no lock, when there is no copy to hand to.
    Role start(const QStringList& urls, QString* error, bool mayListen = true);

    // After start(): another copy holds a lock (whether or not it could be reached).
    bool otherCopyRunning() const { return otherCopyRunning_; }
    // After a forwarded start(): how many URLs were too long for a message and were refused here
    // (each with its log line) instead of handed over.
    int refusedURLs() const { return refusedURLs_; }
    // After a primary start(): empty, or why this copy runs without the group folder's lock,
    // naming the folder and the system's reason.
    const QString& dataFolderProblem() const { return dataFolderProblem_; }

    // Called in the first copy with each message: a URL, or empty for "activate".
    std::function<void(const QString& url)> onMessage;
    // Whether the first copy answers new commands (not once its quit was asked for), and whether it
    // still carries out those it answered (until it quits).
    std::function<bool()> takesCommands;
    std::function<bool()> carriesOutCommands;

    // Stops listening and drops, one line each, what connections still hold; called at the quit.
    void close();

    // A later copy's side of one exchange over a connected socket: sends the messages, reads every
    // answer (also those already there when the time is up), then says "go" and waits for "taken".
    // Empty when the commands were taken; else why not, for the user.
    static QString exchange(QLocalSocket& socket, const QList<QJsonObject>& messages, const QDeadlineTimer& deadline);

    // Our private runtime folder: "$XDG_RUNTIME_DIR/lumivex" (or "/tmp/lumivex-<uid>" without
    // one), made mode 0700; none when it exists but is not ours alone.
    static std::optional<QString> runtimeFolder(QString* error);

    // Encodes one frame.
    static QByteArray frame(const QByteArray& json);

private:
    // Beside the socket while a copy that closed it quits.
    QString quittingMarkPath() const;
    bool listen(QString* error);
    // reached: set when a copy of this session was found (connected to, or quitting).
    bool forward(const QStringList& urls, QString* error, bool* reached = nullptr);
    void accept();
    // peerGone: the other end has closed (it gave up); nothing of it is carried out.
    void readFrom(QLocalSocket* socket, bool peerGone);
    void dropHeld(QLocalSocket* socket, const QString& why);

    QString sessionLockPath_;
    QString dataLockPath_;
    QString socketPath_;
    QString expectedExecutable_;
    std::unique_ptr<QLockFile> sessionLock_;
    std::unique_ptr<QLockFile> dataLock_;
    bool otherCopyRunning_ = false;
    int refusedURLs_ = 0;
    QString dataFolderProblem_;
    QLocalServer* server_ = nullptr;
    // After close(): nothing more is taken or carried out.
    bool closed_ = false;
};

}  // namespace lumivex
