#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>

namespace lumivex {

namespace detail {
// Takes a D-Bus signal from QtDBus on the main thread. Never destroyed: QtDBus's own thread
// reaches for a receiver while it is destroyed, and destroying one makes the destroying thread
// wait for that thread, which may be held up by a bus that hangs.
class BusSignalReceiver final : public QObject {
    Q_OBJECT
public:
    explicit BusSignalReceiver(std::function<void(const QDBusMessage&)> handler) : handler_(std::move(handler)) {}
    void forget() { handler_ = {}; }
public slots:
    void received(const QDBusMessage& message);

private:
    std::function<void(const QDBusMessage&)> handler_;
};
}  // namespace detail

// Lets go of an object QtDBus delivers to (a receiver of a signal, a QDBusServiceWatcher) without
// destroying it: destroying one waits for QtDBus's thread. On the object's thread; it gets nothing
// more from then on, and is kept aside for as long as the program runs.
void keepBusReceiverAside(QObject* receiver);

// A D-Bus signal connected to a handler on the main thread, for as long as this lives. Letting go
// of it makes nobody wait for the bus: the handler is dropped at once; the receiver is cut from
// the bus on a worker and then kept aside, asleep, for as long as the program runs (a few bytes for
// each connection made).
class BusSignal {
public:
    BusSignal() = default;
    // On the main thread.
    BusSignal(QDBusConnection connection, QString service, QString path, QString interface, QString name,
              std::function<void(const QDBusMessage&)> handler);
    ~BusSignal() { reset(); }
    BusSignal(BusSignal&& other) noexcept;
    BusSignal& operator=(BusSignal&& other) noexcept;
    BusSignal(const BusSignal&) = delete;
    BusSignal& operator=(const BusSignal&) = delete;

    // Whether the bus took the connection.
    bool isConnected() const { return receiver_ != nullptr; }
    // On the main thread: the handler is called no more.
    void reset();

private:
    QDBusConnection connection_{QString()};
    QString service_;
    QString path_;
    QString interface_;
    QString name_;
    detail::BusSignalReceiver* receiver_ = nullptr;
};

}  // namespace lumivex
