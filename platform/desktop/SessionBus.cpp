#include "platform/desktop/SessionBus.h"

#include "platform/HandOver.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"

#include <QDBusError>

#include <algorithm>

namespace lumivex {

namespace {
const QString localPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString localInterface = QStringLiteral("org.freedesktop.DBus.Local");

QString connectionName(int generation) { return QStringLiteral("lumivex-session-%1").arg(generation); }
}  // namespace

SessionBus::SessionBus(QString address, QObject* parent)
    : QObject(parent), address_(std::move(address)), connection_(QDBusConnection(QStringLiteral("lumivex-session-none"))) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &SessionBus::attempt);
}

SessionBus::~SessionBus() {
    if (generation_ > 0) QDBusConnection::disconnectFromBus(connection_.name());
}

void SessionBus::start() {
    if (generation_ == 0 && !attempting_) attempt();
}

void SessionBus::attempt() {
    if (attempting_) return;
    attempting_ = true;
    const QString name = connectionName(++generation_);
    // Connecting waits for the bus's answer: done on a worker, the result handed back here.
    WorkerPool::run([name, address = address_, handOver = HandOver::to(this), self = this] {
        if (address.isEmpty()) QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        else QDBusConnection::connectToBus(address, name);
        handOver.post([name, self] { self->attempted(name); });
    });
}

void SessionBus::attempted(const QString& name) {
    attempting_ = false;
    QDBusConnection made(name);
    if (!made.isConnected()) {
        if (!loggedUnreachable_) {
            log::line(QStringLiteral("The session bus cannot be reached (%1): Lumivex tries again now and then")
                          .arg(made.lastError().isValid() ? made.lastError().message() : QStringLiteral("no answer")));
            loggedUnreachable_ = true;
        }
        QDBusConnection::disconnectFromBus(name);
        const bool wasMissing = missing_;
        missing_ = true;
        retry_.start(nextRetryMilliseconds_);
        nextRetryMilliseconds_ = std::min(2 * nextRetryMilliseconds_, longestRetryMilliseconds);
        // The first attempt failing says there is no bus, as a loss does later.
        if (!wasMissing) emit disconnected();
        return;
    }
    loggedUnreachable_ = false;
    missing_ = false;
    nextRetryMilliseconds_ = firstRetryMilliseconds;
    connection_ = made;
    // libdbus reports the end of the connection as this local signal, at once: nothing is polled.
    connection_.connect(QString(), localPath, localInterface, QStringLiteral("Disconnected"), this,
                        SLOT(busDisconnected()));
    up_ = true;
    if (everConnected_) log::line(QStringLiteral("The session bus is back: Lumivex registers on it again"));
    everConnected_ = true;
    emit connected();
}

void SessionBus::whenConnected(QObject* context, std::function<void(QDBusConnection)> up) {
    connect(this, &SessionBus::connected, context, [this, up] { up(connection_); });
    if (isConnected()) up(connection_);
}

void SessionBus::busDisconnected() { lost(); }

void SessionBus::lost() {
    if (!up_) return;
    up_ = false;
    log::line(QStringLiteral("The session bus went away: Lumivex connects again when it is back"));
    // The dead connection is dropped; users hold copies that simply stay disconnected.
    const QString name = connection_.name();
    connection_ = QDBusConnection(QStringLiteral("lumivex-session-none"));
    QDBusConnection::disconnectFromBus(name);
    missing_ = true;
    // Said once: the attempts that fail until it is back say nothing more.
    loggedUnreachable_ = true;
    emit disconnected();
    retry_.start(nextRetryMilliseconds_);
}

}  // namespace lumivex
