#include "platform/desktop/SessionBus.h"

#include "platform/HandOver.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"
#include "platform/desktop/SessionBusProbe.h"

#include <QDBusError>

#include <algorithm>

namespace lumivex {

namespace {
const QString localPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString localInterface = QStringLiteral("org.freedesktop.DBus.Local");

QString connectionName(int generation) { return QStringLiteral("lumivex-session-%1").arg(generation); }
}  // namespace

SessionBus::SessionBus(QString address, QObject* parent)
    : QObject(parent),
      address_(std::move(address)),
      none_(QDBusConnection(QString())),
      connection_(none_) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &SessionBus::attempt);
    answerLimit_.setSingleShot(true);
    connect(&answerLimit_, &QTimer::timeout, this, &SessionBus::noAnswer);
}

SessionBus::~SessionBus() {
    // The program's end must not wait for a bus that hangs.
    ended_.reset();
    if (up_) letGo(connection_.name());
    if (attempting_) letGo(connectionName(generation_));
}

void SessionBus::letGo(const QString& name) {
    WorkerPool::run([name] { QDBusConnection::disconnectFromBus(name); });
}

void SessionBus::start() {
    if (generation_ == 0 && !attempting_) attempt();
}

void SessionBus::attempt() {
    if (attempting_) return;
    attempting_ = true;
    const QString name = connectionName(++generation_);
    answerLimit_.start(answerLimitMilliseconds);
    // Connecting waits for the bus's answer: done on a worker, the connection handed back here.
    WorkerPool::run([name, address = address_, handOver = HandOver::to(this), self = this] {
        // Handed to Qt only once it answers: Qt's one connecting thread would wait on a bus that hangs,
        // and every other connection (the main thread's too) behind it.
        if (SessionBusProbe::ask(address, hangPatienceMilliseconds) == SessionBusProbe::Answer::silent) {
            handOver.post([self] { self->attempted(QDBusConnection(QString()), QStringLiteral("no answer")); });
            return;
        }
        const QDBusConnection made = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                                       : QDBusConnection::connectToBus(address, name);
        QString failure;
        if (!made.isConnected()) {
            failure = made.lastError().isValid() ? made.lastError().message() : QStringLiteral("no answer");
            // A failed connection keeps its name until it is let go.
            QDBusConnection::disconnectFromBus(name);
        }
        handOver.post([made, failure, self] { self->attempted(made, failure); });
    });
}

void SessionBus::noAnswer() {
    if (!attempting_ || missing_) return;
    log::line(QStringLiteral("The session bus does not answer: Lumivex goes on without it until it does"));
    missing_ = true;
    // Its failing attempts say nothing more until it is back.
    loggedUnreachable_ = true;
    emit disconnected();
}

void SessionBus::attempted(const QDBusConnection& made, const QString& failure) {
    attempting_ = false;
    answerLimit_.stop();
    if (!failure.isEmpty()) {
        if (!loggedUnreachable_) {
            log::line(QStringLiteral("The session bus cannot be reached (%1): Lumivex tries again now and then").arg(failure));
            loggedUnreachable_ = true;
        }
        const bool wasMissing = missing_;
        missing_ = true;
        retry_.start(nextRetryMilliseconds_);
        nextRetryMilliseconds_ = std::min(2 * nextRetryMilliseconds_, longestRetryMilliseconds);
        // The first attempt failing says there is no bus, as a loss does later.
        if (!wasMissing) emit disconnected();
        return;
    }
    const bool wasMissing = missing_;
    loggedUnreachable_ = false;
    missing_ = false;
    nextRetryMilliseconds_ = firstRetryMilliseconds;
    connection_ = made;
    // libdbus reports the end of the connection as this local signal, at once: nothing is polled.
    ended_ = BusSignal(connection_, QString(), localPath, localInterface, QStringLiteral("Disconnected"),
                       [this](const QDBusMessage&) { lost(); });
    up_ = true;
    if (everConnected_) log::line(QStringLiteral("The session bus is back: Lumivex registers on it again"));
    else if (wasMissing) log::line(QStringLiteral("The session bus answers: Lumivex registers on it"));
    everConnected_ = true;
    emit connected();
}

void SessionBus::whenConnected(QObject* context, std::function<void(QDBusConnection)> up) {
    connect(this, &SessionBus::connected, context, [this, up] { up(connection_); });
    if (isConnected()) up(connection_);
}

void SessionBus::lost() {
    if (!up_) return;
    up_ = false;
    log::line(QStringLiteral("The session bus went away: Lumivex connects again when it is back"));
    // The dead connection is dropped; users hold copies that simply stay disconnected.
    const QString name = connection_.name();
    ended_.reset();
    connection_ = none_;
    letGo(name);
    missing_ = true;
    // Said once: the attempts that fail until it is back say nothing more.
    loggedUnreachable_ = true;
    emit disconnected();
    retry_.start(nextRetryMilliseconds_);
}

}  // namespace lumivex
