#include "platform/HandOver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>

#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace lumivex {
namespace {

// One block on its way: run only while its owner lives.
struct Item {
    std::weak_ptr<const void> owner;
    Work work;
};

// Asks the main thread, from itself, to run the next block a worker left waiting, or carries a block
// the main thread posted itself. Each block runs in a turn of the event loop of its own, so a nested
// loop inside one (a dialog) still runs the ones behind it.
class DrainEvent final : public QEvent {
public:
    static Type drainType() {
        static const Type type = static_cast<Type>(QEvent::registerEventType());
        return type;
    }
    DrainEvent() : QEvent(drainType()) {}
    explicit DrainEvent(Item item) : QEvent(drainType()), carried(std::move(item)) {}
    // A block of the main thread's: it runs at its place among the events posted there, whatever
    // the workers left waiting meanwhile.
    std::optional<Item> carried;
};

class Channel final : public QObject {
public:
    // Lives as long as the process: workers may post to it while the program ends.
    static Channel& main() {
        static Channel* const channel = new Channel;
        return *channel;
    }

    void post(std::weak_ptr<const void> owner, Work work) {
        bool fromMain = false;
        {
            const std::lock_guard lock(mutex_);
            fromMain = listening_ && std::this_thread::get_id() == mainThread_;
            if (!fromMain) items_.push_back(Item{std::move(owner), std::move(work)});
        }
        // From the main thread itself: in order with the events it posts otherwise, the block carried
        // by its own event (in the workers' queue it would take a worker's turn, and run behind them).
        if (fromMain) {
            QCoreApplication::postEvent(this, new DrainEvent(Item{std::move(owner), std::move(work)}));
            return;
        }
        // The counter only wakes the main loop; many posts before it reads are one wake-up.
        const std::uint64_t one = 1;
        while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != DrainEvent::drainType()) return QObject::event(event);
        if (auto& carried = static_cast<DrainEvent*>(event)->carried) {
            const Item item = std::move(*carried);
            carried.reset();
            if (!item.owner.expired() && item.work) item.work();
            return true;
        }
        runNext();
        return true;
    }

private:
    Channel() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || thread() == app->thread()) {
            listen();
            return;
        }
        // Asked for first on another thread: the main thread starts listening in its next turn, and
        // finds what was posted meanwhile waiting.
        moveToThread(app->thread());
        QMetaObject::invokeMethod(this, [this] { listen(); }, Qt::QueuedConnection);
    }

    void listen() {
        {
            const std::lock_guard lock(mutex_);
            mainThread_ = std::this_thread::get_id();
            listening_ = true;
        }
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { woken(); });
    }

    void woken() {
        std::uint64_t count = 0;
        while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
        }
        QCoreApplication::postEvent(this, new DrainEvent);
    }

    void runNext() {
        Item item;
        bool more = false;
        {
            const std::lock_guard lock(mutex_);
            if (items_.empty()) return;
            item = std::move(items_.front());
            items_.pop_front();
            more = !items_.empty();
        }
        if (more) QCoreApplication::postEvent(this, new DrainEvent);
        if (!item.owner.expired() && item.work) item.work();
    }

    std::mutex mutex_;
    std::deque<Item> items_;
    std::thread::id mainThread_;
    bool listening_ = false;
    const int fd_;
    QSocketNotifier* notifier_ = nullptr;
};

// Ties the life of a QObject to a shared pointer: a child of it, gone with it.
class Life final : public QObject {
public:
    static std::shared_ptr<const void> of(QObject* owner) {
        for (QObject* child : owner->children()) {
            if (auto* life = dynamic_cast<Life*>(child)) return life->token_;
        }
        return (new Life(owner))->token_;
    }

private:
    explicit Life(QObject* owner) : QObject(owner) {}
    const std::shared_ptr<const void> token_ = std::make_shared<int>(0);
};

}  // namespace

HandOver HandOver::to(QObject* owner) {
    if (!owner) return HandOver();
    Channel::main();
    return HandOver(Life::of(owner));
}

HandOver HandOver::to(std::weak_ptr<const void> owner) {
    Channel::main();
    return HandOver(std::move(owner));
}

HandOver HandOver::toProgram() {
    // Held for ever: the program outlives every worker.
    static const std::shared_ptr<const void> program = std::make_shared<int>(0);
    return to(program);
}

void HandOver::post(Work work) const {
    // Queued even when the owner is gone already: what the block holds (a callback of the main
    // thread's) is let go of on the main thread.
    if (!work) return;
    Channel::main().post(owner_, std::move(work));
}

}  // namespace lumivex
