/*
 * Follows over D-Bus whether a tray host is registered and reports changes through one signal.
 * Host signals and changes of name owners serve mostly as triggers: they lead to readBack(), whose
 * asynchronous answer goes to set(). Only a lost watcher or an unconnected bus sets the value
 * directly. The connection in bus_ also marks whether the object is attached.
 */
#include "app/TrayHostWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <utility>

namespace lumivex {

namespace {
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString hostProperty = QStringLiteral("IsStatusNotifierHostRegistered");
const QString hostNamePrefix = QStringLiteral("org.kde.StatusNotifierHost");
const char* const hostSignals[] = {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"};

// Properties.Get takes the interface name and then the property name, and wraps its answer in a
// variant, which is why readBack() unpacks a QDBusVariant.
QDBusMessage hostPropertyCall() {
    QDBusMessage call = QDBusMessage::createMethodCall(TrayHostWatcher::watcherService, watcherPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << watcherInterface << hostProperty;
    return call;
}
}  // namespace

TrayHostWatcher::TrayHostWatcher(QObject* parent) : QObject(parent) {}

TrayHostWatcher::~TrayHostWatcher() { detach(); }

void TrayHostWatcher::attach(const QDBusConnection& bus) {
    // Drops the subscriptions of an earlier connection first, so attaching again doesn't deliver
    // each change twice.
    detach();
    if (!bus.isConnected()) {
        set(false);
        return;
    }
    bus_ = bus;
    // The watcher's name, and each host's name once it is known: a host that ends unregisters
    // nothing, its name only goes.
    names_ = new QDBusServiceWatcher(watcherService, *bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(names_, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHostWatcher::ownerChanged);
    for (const char* member : hostSignals)
        hostSignals_.emplace_back(*bus_, watcherService, watcherPath, watcherInterface, QString::fromLatin1(member),
                                  [this](const QDBusMessage&) { hostSignal(); });
    watchHosts();
    // With no watcher on the bus the read fails, which says no host.
    readBack();
}

void TrayHostWatcher::detach() {
    if (!bus_) return;
    hostSignals_.clear();
    keepBusReceiverAside(std::exchange(names_, nullptr));
    // Deleting the call's watcher also drops its connection, so an answer still on its way can't
    // change the state after detaching.
    delete pending_;
    pending_ = nullptr;
    bus_.reset();
}

void TrayHostWatcher::hostSignal() {
    watchHosts();
    readBack();
}

void TrayHostWatcher::watchHosts() {
    if (!bus_ || !bus_->interface()) return;
    auto* call = new QDBusPendingCallWatcher(bus_->interface()->asyncCall(QStringLiteral("ListNames")), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QStringList> reply = *finished;
        // The answer may come after detach(), when names_ is null.
        if (reply.isError() || !names_) return;
        const QStringList watched = names_->watchedServices();
        for (const QString& name : reply.value())
            if (name.startsWith(hostNamePrefix) && !watched.contains(name)) names_->addWatchedService(name);
    });
}

void TrayHostWatcher::ownerChanged(const QString& name, const QString&, const QString& newOwner) {
    if (name == watcherService) {
        // Without the watcher no host can be known; a new watcher says when a host registers.
        if (newOwner.isEmpty()) set(false);
        else readBack();
    } else if (name.startsWith(hostNamePrefix)) {
        // A name that has gone is dropped from the watch list; watchHosts() adds it again if it
        // returns. Another host may still be running, so the property is read again instead of
        // assuming none.
        if (newOwner.isEmpty()) names_->removeWatchedService(name);
        readBack();
    }
}

void TrayHostWatcher::readBack() {
    if (!bus_) return;
    delete pending_;
    pending_ = new QDBusPendingCallWatcher(bus_->asyncCall(hostPropertyCall()), this);
    connect(pending_, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        if (call != pending_) return;
        pending_ = nullptr;
        // Deleted later because this code runs inside the object's own signal.
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        set(!reply.isError() && reply.value().variant().toBool());
    });
}

void TrayHostWatcher::set(bool available) {
    // Before the first answer available_ is empty, which differs from false too, so a first "no
    // host" is still announced.
    if (available_ == available) return;
    available_ = available;
    emit availableChanged(available);
}

}  // namespace lumivex
