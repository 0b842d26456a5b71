/*
 * Learns the user's idle time by calling a D-Bus method given at construction, without waiting for
 * the answer. probe() makes a first call that settles whether the source is available; after that,
 * reads of secondsSinceLastInput() send further calls and return what the latest reply said.
 * Replies to both kinds of call pass through receive(), which stores the seconds and returns a
 * failure text, empty on success. A failure reads as zero seconds, so the user counts as active.
 */
#include "platform/desktop/DBusIdleSource.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/desktop/ApplicationInput.h"
#include "platform/desktop/SessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QVariant>

namespace lumivex {

// calls_ is the parent of the reply watchers and the context of the connections, so destroying it
// also ends the lambdas that capture this.
DBusIdleSource::DBusIdleSource(std::shared_ptr<SessionBus> bus, Method method, std::shared_ptr<Clock> clock)
    : bus_(std::move(bus)), method_(std::move(method)), clock_(std::move(clock)), calls_(std::make_unique<QObject>()) {}

DBusIdleSource::~DBusIdleSource() = default;

QDBusMessage DBusIdleSource::call() const {
    QDBusMessage message = QDBusMessage::createMethodCall(method_.service, method_.path, method_.interface, method_.member);
    // Asking must not start a screen saver that is installed but not running.
    message.setAutoStartService(false);
    return message;
}

void DBusIdleSource::probe() {
    if (!bus_ || bus_->isMissing()) return probed(QStringLiteral("no session bus"));
    bus_->whenConnected(calls_.get(), [this](QDBusConnection connection) {
        // The probe may already have been settled by the disconnected handler below.
        if (!probing_) return;
        auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call(), probeTimeoutMs), calls_.get());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, calls_.get(), [this, watcher] {
            watcher->deleteLater();
            probed(receive(watcher->reply()));
        });
    });
    // No bus to ask: known when the first attempt to reach it fails.
    QObject::connect(bus_.get(), &SessionBus::disconnected, calls_.get(), [this] {
        if (bus_->isMissing()) probed(QStringLiteral("no session bus"));
    });
}

void DBusIdleSource::probed(const QString& failure) {
    // The first outcome wins: a late reply or a further disconnection changes nothing and does not
    // call probed_ again.
    if (!probing_) return;
    probing_ = false;
    available_ = answering_ = failure.isEmpty();
    if (!available_) log::line(QStringLiteral("Idle time: %1 not available (%2)").arg(name(), failure));
    if (probed_) probed_();
}

QString DBusIdleSource::receive(const QDBusMessage& reply) const {
    QString failure;
    std::optional<double> seconds;
    if (reply.type() != QDBusMessage::ReplyMessage)
        failure = reply.errorName().isEmpty() ? QStringLiteral("no answer") : reply.errorName();
    else if (reply.arguments().isEmpty() || !(seconds = idleSecondsIn(reply.arguments().first(), clock_->uptime())))
        failure = QStringLiteral("an answer that is no idle time");
    // A failed reply clears the earlier figure rather than leaving a stale one.
    idleSeconds_ = seconds.value_or(0);
    return failure;
}

void DBusIdleSource::send() const {
    // One call at a time: three reads before a reply arrives send a single call and return the
    // same figure.
    if (awaiting_) return;
    if (!bus_ || !bus_->isConnected()) {
        idleSeconds_ = 0;
        noteOutcome(QStringLiteral("no session bus"));
        return;
    }
    awaiting_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_->connection().asyncCall(call(), callTimeoutMs), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, calls_.get(), [this, watcher] {
        watcher->deleteLater();
        awaiting_ = false;
        noteOutcome(receive(watcher->reply()));
    });
}

void DBusIdleSource::noteOutcome(const QString& failure) const {
    // Only a change is logged, so a run of failed calls gives one line.
    if (failure.isEmpty() == answering_) return;
    answering_ = failure.isEmpty();
    log::line(answering_ ? QStringLiteral("Idle time: %1 answers again").arg(name())
                         : QStringLiteral("Idle time: %1 does not answer (%2); the user counts as active until it does")
                               .arg(name(), failure));
}

double DBusIdleSource::secondsSinceLastInput(InputState) const {
    if (!available_) return 0;
    // Sent before answering_ is read, because a lost bus clears it at once. A reply comes later:
    // if the last one said 40, this read returns 40 and the new figure serves a later read.
    send();
    return answering_ ? idleSeconds_ : 0;
}

double DBusIdleSource::secondsSinceMouseUp(MouseButton) const {
    // Never seen released: as long ago as the X11 back end says of a button never used.
    return 1.0e9;
}

bool DBusIdleSource::isTrustedForInputMonitoring(bool) { return false; }

Subscription DBusIdleSource::monitorInputEvents(MonitorScope scope, std::function<void()> onEvent) {
    if (scope == MonitorScope::thisApplication) return monitorApplicationInput(std::move(onEvent));
    return {};
}

// Accepts integers only: an Int of 0 gives 0, while -1, a double or a text gives none.
std::optional<double> DBusIdleSource::count(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
        if (value.toLongLong() >= 0) return value.toDouble();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

}  // namespace lumivex
