#include "platform/desktop/SessionBus.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QThreadPool>

#include <algorithm>

namespace lumivex {

namespace {
const QString localPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString localInterface = QStringLiteral("org.freedesktop.DBus.Local");

QString connectionName(int generation) { return QStringLiteral("lumivex-session-%1").arg(generation); }
}  // namespace

SessionBus::SessionBus(QObject* parent)
    : QObject(parent), connection_(QDBusConnection(QStringLiteral("lumivex-session-none"))) {
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &SessionBus::attempt);
}

SessionBus::~SessionBus() {
    *alive_ = false;
    if (generation_ > 0) QDBusConnection::disconnectFromBus(connection_.name());
}

void SessionBus::start() {
    if (generation_ == 0 && !attempting_) attempt();
}

void SessionBus::attempt() {
    if (attempting_) return;
    attempting_ = true;
    const QString name = connectionName(++generation_);
    // Connecting waits for the bus's answer: done on a pool thread, the result handed back here.
    QThreadPool::globalInstance()->start([name, alive = alive_, self = this] {
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [name, alive, self] {
                if (*alive) self->attempted(name);
            },
            Qt::QueuedConnection);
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
