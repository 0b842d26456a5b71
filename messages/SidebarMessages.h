#pragma once

// What the settings sidebar asks of the messages engine: the unread count for its badge, the
// message the Messages pane shows, and the notification of a change.

#include <QString>

#include <optional>

namespace lumivex {

class SidebarMessages {
public:
    static inline const QString didChangeNotification = QStringLiteral("MessagesDidChangeNotification");

    virtual ~SidebarMessages() = default;
    virtual qint64 unreadCount() const = 0;
    // The message shown alone in the Messages pane; none while it shows its list.
    virtual std::optional<QString> selectedMessageID() const = 0;
    virtual void setSelectedMessageID(const std::optional<QString>& identifier) = 0;
};

}  // namespace lumivex
