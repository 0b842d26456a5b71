#include "scheduler/LocalHelperConnector.h"

#include "model/ipc/HelperConnection.h"
#include "model/ipc/Messages.h"
#include "platform/Clock.h"
#include "platform/Installation.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/ipc/HelperSocket.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace lumivex {
namespace {

// Whether a program we started has ended: gone, or a zombie nobody has reaped yet.
bool processEnded(qint64 processIdentifier) {
    if (processIdentifier <= 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processIdentifier));
    if (!stat.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return true;
    // "pid (name) S ...": the name may hold spaces and parentheses, the state follows the last ')'.
    const QByteArray line = stat.read(512);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size()) return false;
    const char state = line.at(close + 2);
    return state == 'Z' || state == 'X' || state == 'x';
}

}  // namespace

struct LocalHelperConnector::Attempt {
    Done done;
    double deadline = 0;
    bool mayLaunch = true;
    // Programs started by this attempt, and the last one's process.
    int launched = 0;
    qint64 launchedProcess = 0;
    double launchedAt = 0;
    std::unique_ptr<HelperConnection> connection;
    // Ties the signal handlers of the connection being tried to this attempt.
    std::unique_ptr<QObject> context;
};

LocalHelperConnector::LocalHelperConnector(std::shared_ptr<Clock> clock, std::shared_ptr<MainQueue> queue,
                                           Options options)
    : clock_(std::move(clock)), queue_(std::move(queue)), options_(std::move(options)) {
    if (options_.helperExecutable.isEmpty())
        options_.helperExecutable = Installation::programPath(ipc::helperProgramName, Installation::ProgramKind::helper);
}

void LocalHelperConnector::open(Done done) { start(std::move(done), true); }

void LocalHelperConnector::openRunning(Done done) { start(std::move(done), false); }

void LocalHelperConnector::start(Done done, bool mayLaunch) {
    auto attempt = std::make_shared<Attempt>();
    attempt->done = std::move(done);
    attempt->mayLaunch = mayLaunch;
    attempt->deadline = clock_->uptime() + options_.deadlineSeconds;
    queue_->async([this, attempt] { tryConnect(attempt); });
    // A helper that takes the connection but never says hello must not hold the break forever.
    queue_->asyncAfter(options_.deadlineSeconds, [attempt] {
        if (!attempt->done) return;
        attempt->context.reset();
        // One that took the connection and then said nothing is stuck: stopped like one that died,
        // so that the next try starts a new one instead of waiting on it again.
        bool stopped = false;
        if (attempt->connection) {
            stopped = attempt->connection->stopPeerProcess();
            attempt->connection.release()->deleteLater();
        }
        auto done = std::move(attempt->done);
        done(nullptr, stopped ? QStringLiteral("The break window did not answer in time and was stopped")
                              : QStringLiteral("The break window did not answer in time"));
    });
}

void LocalHelperConnector::tryConnect(const std::shared_ptr<Attempt>& attempt) {
    if (!attempt->done) return;
    const auto fail = [attempt](const QString& error) {
        auto done = std::move(attempt->done);
        if (done) done(nullptr, error);
    };
    QString error;
    const QString path = options_.socketPath.isEmpty() ? HelperSocket::path(&error).value_or(QString())
                                                       : options_.socketPath;
    if (path.isEmpty()) return fail(error);

    attempt->context = std::make_unique<QObject>();
    attempt->connection = LocalHelperConnection::connectToServer(path, ipc::mainProgramName, ipc::helperProgramName,
                                                                 options_.helperExecutable);
    HelperConnection* connection = attempt->connection.get();
    QObject::connect(connection, &HelperConnection::opened, attempt->context.get(), [attempt] {
        attempt->context.reset();
        auto done = std::move(attempt->done);
        if (done) done(std::move(attempt->connection), QString());
    });
    QObject::connect(connection, &HelperConnection::closed, attempt->context.get(), [this, attempt, fail](
                                                                                        const QString& reason) {
        // The failed connection goes once its signal has been delivered.
        attempt->connection.release()->deleteLater();
        attempt->context.release()->deleteLater();
        if (!attempt->mayLaunch) return fail(QString());
        if (clock_->uptime() >= attempt->deadline)
            return fail(QStringLiteral("The break window did not answer: %1").arg(reason));
        // The one we started may have ended without ever listening (another still held the socket, on
        // its way out): with nobody left to answer, waiting on to the deadline would be in vain.
        // Not more often than once a second: one that cannot run at all is not started over and over.
        const bool startedOneEnded = attempt->launched > 0 &&
                                     clock_->uptime() >= attempt->launchedAt + options_.relaunchSeconds &&
                                     processEnded(attempt->launchedProcess);
        if (attempt->launched == 0 || startedOneEnded) {
            if (startedOneEnded)
                log::line(QStringLiteral("The break window program (process %1) ended before it answered; starting it again")
                              .arg(attempt->launchedProcess));
            ++attempt->launched;
            if (!QFileInfo(options_.helperExecutable).isExecutable())
                return fail(QStringLiteral("The break window program %1 is missing").arg(options_.helperExecutable));
            if (!QProcess::startDetached(options_.helperExecutable, options_.helperArguments, QString(),
                                         &attempt->launchedProcess))
                return fail(QStringLiteral("Could not start %1").arg(options_.helperExecutable));
            attempt->launchedAt = clock_->uptime();
            ++launches_;
            log::line(QStringLiteral("Started the break window program %1").arg(options_.helperExecutable));
        }
        queue_->asyncAfter(options_.retrySeconds, [this, attempt] { tryConnect(attempt); });
    });
}

}  // namespace lumivex
