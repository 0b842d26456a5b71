#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

struct UserNotificationRequest {
    enum class Sound { none, defaultSound };

    QString identifier;
    QString title;
    QString body;
    Sound sound = Sound::none;
};

// Desktop notifications. Main thread only.
class UserNotifications {
public:
    // nullopt on success, else the reason the notification was not shown.
    using Completion = std::function<void(std::optional<QString> error)>;

    virtual ~UserNotifications() = default;

    // Shows the notification; the completion is called once, on the main thread.
    virtual void add(const UserNotificationRequest& request, Completion completion) = 0;

    // Lets go of a notification asked for whose server has not shown it yet (the bus hangs, or the
    // server is slow to answer): it is never shown, or closed as soon as it is. True when it was
    // still waiting; its completion is then never called. False once it was shown or failed.
    virtual bool withdraw(const QString& identifier) = 0;

    // org.freedesktop.Notifications on the session bus.
    static std::shared_ptr<UserNotifications> system();
};

}  // namespace lumivex
