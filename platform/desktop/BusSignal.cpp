#include "platform/desktop/BusSignal.h"

#include "platform/WorkerPool.h"

#include <mutex>
#include <vector>

namespace lumivex {

namespace {
const char* const busSignalSlot = SLOT(received(QDBusMessage));

}  // namespace

void keepBusReceiverAside(QObject* receiver) {
    if (!receiver) return;
    QObject::disconnect(receiver, nullptr, nullptr, nullptr);
    receiver->setParent(nullptr);
    // No thread of its own from now on: a signal still on its way is dropped, not delivered.
    receiver->moveToThread(nullptr);
    static std::mutex mutex;
    static std::vector<QObject*>* const asleep = new std::vector<QObject*>;
    const std::lock_guard lock(mutex);
    asleep->push_back(receiver);
}

void detail::BusSignalReceiver::received(const QDBusMessage& message) {
    // A copy: the handler may let go of its signal, and with it of what this holds.
    if (const auto handler = handler_) handler(message);
}

BusSignal::BusSignal(QDBusConnection connection, QString service, QString path, QString interface, QString name,
                     std::function<void(const QDBusMessage&)> handler)
    : connection_(std::move(connection)),
      service_(std::move(service)),
      path_(std::move(path)),
      interface_(std::move(interface)),
      name_(std::move(name)) {
    auto* receiver = new detail::BusSignalReceiver(std::move(handler));
    if (connection_.connect(service_, path_, interface_, name_, receiver, busSignalSlot)) {
        receiver_ = receiver;
    } else {
        delete receiver;
    }
}

BusSignal::BusSignal(BusSignal&& other) noexcept { *this = std::move(other); }

BusSignal& BusSignal::operator=(BusSignal&& other) noexcept {
    if (this == &other) return *this;
    reset();
    connection_ = std::move(other.connection_);
    other.connection_ = QDBusConnection(QString());
    service_ = std::move(other.service_);
    path_ = std::move(other.path_);
    interface_ = std::move(other.interface_);
    name_ = std::move(other.name_);
    receiver_ = std::exchange(other.receiver_, nullptr);
    return *this;
}

void BusSignal::reset() {
    detail::BusSignalReceiver* receiver = std::exchange(receiver_, nullptr);
    if (!receiver) return;
    receiver->forget();
    keepBusReceiverAside(receiver);
    // Cutting it from the bus waits for QtDBus's thread: done on a worker.
    WorkerPool::run([connection = connection_, service = service_, path = path_, interface = interface_,
                     name = name_, receiver]() mutable { connection.disconnect(service, path, interface, name, receiver, busSignalSlot); });
    connection_ = QDBusConnection(QString());
}

}  // namespace lumivex
