#include "scheduler/LocalHelperConnector.h"

#include "model/ipc/HelperConnection.h"
#include "model/ipc/Messages.h"
#include "platform/Clock.h"
#include "platform/Installation.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/ipc/HelperSocket.h"

#include <QFileInfo>
#include <QProcess>

namespace lumivex {

struct LocalHelperConnector::Attempt {
    Done done;
    double deadline = 0;
    bool mayLaunch = true;
    bool launched = false;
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
        if (!attempt->launched) {
            attempt->launched = true;
            if (!QFileInfo(options_.helperExecutable).isExecutable())
                return fail(QStringLiteral("The break window program %1 is missing").arg(options_.helperExecutable));
            if (!QProcess::startDetached(options_.helperExecutable, options_.helperArguments))
                return fail(QStringLiteral("Could not start %1").arg(options_.helperExecutable));
            ++launches_;
            log::line(QStringLiteral("Started the break window program %1").arg(options_.helperExecutable));
        }
        queue_->asyncAfter(options_.retrySeconds, [this, attempt] { tryConnect(attempt); });
    });
}

}  // namespace lumivex
