/*
 * Hands posted notifications to the observers whose name and sender filters match. A post off the
 * main thread is queued to it first, so both routes end in deliver(), which copies the matching
 * observers under the lock and calls them after releasing it. The observer list lives in a shared
 * State that queued posts and subscriptions hold only weakly, so neither keeps it alive once the
 * center is gone.
 */
#include "platform/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace lumivex {

namespace {

struct Observer {
    int id = 0;
    QString name;
    const void* sender = nullptr;
    // Shared, so the copies deliver() makes of an observer point to one handler, which lives on
    // until the delivery ends even if the observer is removed meanwhile.
    std::shared_ptr<const NotificationCenter::Handler> handler;
    // Cleared on removal, so a delivery already under way skips it from then on.
    std::shared_ptr<std::atomic<bool>> alive;
};

std::mutex defaultMutex;
std::shared_ptr<NotificationCenter> defaultInstance;

}  // namespace

struct NotificationCenter::State {
    mutable std::mutex mutex;
    std::vector<Observer> observers;
    int nextId = 1;
};

NotificationCenter::NotificationCenter(std::shared_ptr<MainQueue> queue)
    : queue_(std::move(queue)), state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

Subscription NotificationCenter::addObserver(const QString& name, const void* sender, Handler handler) {
    // Without a handler nothing is registered and the caller gets an empty subscription.
    if (!handler) return {};
    Observer observer;
    observer.name = name;
    observer.sender = sender;
    observer.handler = std::make_shared<const Handler>(std::move(handler));
    observer.alive = std::make_shared<std::atomic<bool>>(true);
    int id;
    {
        std::lock_guard lock(state_->mutex);
        // The id is kept in a local as well, because the observer is moved into the list on the
        // next line and the removal needs it.
        id = observer.id = state_->nextId++;
        state_->observers.push_back(std::move(observer));
    }
    // The subscription may outlive the center: then there is nothing left to remove.
    std::weak_ptr<State> weak = state_;
    return Subscription([weak, id] {
        auto state = weak.lock();
        if (!state) return;
        std::lock_guard lock(state->mutex);
        auto& list = state->observers;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->id == id) {
                // Erasing alone would not reach the copies a running delivery holds; they share
                // this flag, so it is cleared too.
                it->alive->store(false);
                list.erase(it);
                break;
            }
        }
    });
}

void NotificationCenter::post(const QString& name, QVariantMap userInfo) {
    // The sender is null here, so observers that filter on a sender do not get this notification.
    post(Notification{name, {}, nullptr, std::move(userInfo)});
}

void NotificationCenter::post(Notification notification) {
    if (queue_->isMainThread()) {
        deliver(*state_, notification);
        return;
    }
    std::weak_ptr<State> weak = state_;
    queue_->async([weak, notification = std::move(notification)] {
        // A center destroyed before the hop delivers nothing.
        if (auto state = weak.lock()) deliver(*state, notification);
    });
}

void NotificationCenter::deliver(const State& state, const Notification& notification) {
    // Observers run outside the lock: they may post, add or remove observers themselves.
    std::vector<Observer> matching;
    {
        std::lock_guard lock(state.mutex);
        for (const Observer& o : state.observers) {
            if (!o.name.isEmpty() && o.name != notification.name) continue;
            // An observer with a null sender passes for every object; one registered for object A
            // is skipped when the sender is B or null.
            if (o.sender && o.sender != notification.sender) continue;
            matching.push_back(o);
        }
    }
    for (const Observer& o : matching) {
        // Checked right before each call, since an earlier handler in this loop may have removed
        // this observer.
        if (o.alive->load()) (*o.handler)(notification);
    }
}

int NotificationCenter::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<int>(state_->observers.size());
}

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() {
    std::lock_guard lock(defaultMutex);
    if (!defaultInstance) defaultInstance = std::make_shared<NotificationCenter>(MainQueue::system());
    return defaultInstance;
}

void NotificationCenter::setDefaultCenter(std::shared_ptr<NotificationCenter> center) {
    std::lock_guard lock(defaultMutex);
    defaultInstance = std::move(center);
}

}  // namespace lumivex
