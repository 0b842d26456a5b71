#pragma once

#include "platform/desktop/BusSignal.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace lumivex {

// Whether a status-notifier host (the tray of the panel) is there, followed on the session bus as
// it comes and goes, whenever that is: the watcher's name, the hosts' names ("org.kde.StatusNotifierHost-…",
// listed whenever a host registers) and the watcher's StatusNotifierHostRegistered and
// StatusNotifierHostUnregistered signals. Each change is read back from the watcher's
// IsStatusNotifierHostRegistered, asynchronously; nothing is polled, and nothing waits for an answer.
//
// attach() follows a connection (again after the bus came back); detach() forgets it, which counts
// as no host.
class TrayHostWatcher final : public QObject {
    Q_OBJECT
public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

    explicit TrayHostWatcher(QObject* parent = nullptr);
    ~TrayHostWatcher() override;

    void attach(const QDBusConnection& bus);
    void detach();

    // A host is there now (as last read); none until the first answer came.
    std::optional<bool> available() const { return available_; }

signals:
    // The first answer, and every change after it.
    void availableChanged(bool available);

private:
    void hostSignal();
    void ownerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    // Adds the hosts' names on the bus to those watched.
    void watchHosts();
    void readBack();
    void set(bool available);

    std::optional<QDBusConnection> bus_;
    // Let go of without waiting for QtDBus's thread (see BusSignal).
    std::vector<BusSignal> hostSignals_;
    QDBusServiceWatcher* names_ = nullptr;
    std::optional<bool> available_;
    // The read that is under way; a newer change starts another and the older answer is dropped.
    QDBusPendingCallWatcher* pending_ = nullptr;
};

}  // namespace lumivex
