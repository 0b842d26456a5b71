#pragma once

#include "platform/MainQueue.h"
#include "platform/Subscription.h"

#include <QString>
#include <QVariantMap>

#include <any>
#include <functional>
#include <memory>

namespace lumivex {

// One posted notification: a name, an optional object and optional user info.
struct Notification {
    QString name;
    // Usually a std::shared_ptr<T> (read it with objectAs<T>()) or a value such as a QString.
    std::any object;
    // The address observers filter on; the pointee of a shared_ptr object, else null.
    const void* sender = nullptr;
    QVariantMap userInfo;

    template <typename T>
    std::shared_ptr<T> objectAs() const {
        if (const auto* p = std::any_cast<std::shared_ptr<T>>(&object)) return *p;
        return nullptr;
    }
};

// Notifications between subsystems. Observers are called on the main thread, in the order they
// were added: a post on the main thread delivers before it returns, a post from another thread
// hops to the main queue first. An observer removed while a notification is being delivered is
// not called after its removal (when the removal happens on the main thread).
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    explicit NotificationCenter(std::shared_ptr<MainQueue> queue);
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // An empty name observes every name; a null sender observes every object.
    // The observer stays registered while the returned subscription lives.
    [[nodiscard]] Subscription addObserver(const QString& name, const void* sender, Handler handler);
    [[nodiscard]] Subscription addObserver(const QString& name, Handler handler) {
        return addObserver(name, nullptr, std::move(handler));
    }

    void post(Notification notification);
    void post(const QString& name, QVariantMap userInfo = {});
    template <typename T>
    void post(const QString& name, std::shared_ptr<T> object, QVariantMap userInfo = {}) {
        const void* sender = object.get();
        post(Notification{name, std::any(std::move(object)), sender, std::move(userInfo)});
    }

    int observerCount() const;

    // The process's center; unless one was set it is made on first use over MainQueue::system().
    // The program sets its own at launch; tests build their own centers.
    static std::shared_ptr<NotificationCenter> defaultCenter();
    static void setDefaultCenter(std::shared_ptr<NotificationCenter> center);

private:
    struct State;
    static void deliver(const State& state, const Notification& notification);

    std::shared_ptr<MainQueue> queue_;
    std::shared_ptr<State> state_;
};

}  // namespace lumivex
