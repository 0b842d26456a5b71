#pragma once

#include "platform/Workspace.h"
#include "platform/desktop/BusSignal.h"
#include "platform/desktop/EwmhConnection.h"
#include "platform/desktop/EwmhPrograms.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <map>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace lumivex {

class SessionBus;

// The session around the scheduler on Linux: the program in front from the window manager's
// active window (followed through property changes on the root window), sleep and wake from
// logind on the system bus (holding a delay lock, so the will-sleep handlers run before the
// machine sleeps), the screen saver from org.freedesktop.ScreenSaver on the session bus.
// A service that is missing is logged once and reports nothing.
class LinuxWorkspace final : public QObject, public Workspace {
    Q_OBJECT

public:
    struct Options {
        QByteArray display;  // $DISPLAY when empty
        // When none, the system bus, connected to off the main thread.
        std::optional<QDBusConnection> systemBus;
        // The screen saver is not followed without one.
        std::shared_ptr<SessionBus> sessionBus;
    };

    explicit LinuxWorkspace(Options options);
    ~LinuxWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() const override;
    bool activateApplication(const RunningApplication& application) override;
    Subscription observe(Handler handler) override;

    // Whether a sleep delay lock is held now.
    bool holdsSleepLock() const { return sleepLock_.isValid(); }
    bool followsActiveWindow() const { return notifier_ != nullptr; }
    bool followsSleep() const { return followsSleep_; }
    bool followsScreenSaver() const { return followsScreenSaver_; }

private:
    void prepareForSleep(bool going);
    void screenSaverActiveChanged(bool active);
    void watchActiveWindow();
    void readXEvents();
    void activeWindowChanged();
    void watchSleep();
    void takeSleepLock();
    void watchScreenSaver();
    std::optional<RunningApplication> application(const std::optional<EwmhProgram>& program) const;
    void send(EventKind kind, std::optional<RunningApplication> application, const QString& description);

    // None until connected.
    std::optional<QDBusConnection> systemBus_;
    std::shared_ptr<SessionBus> sessionBus_;
    bool saidNoScreenSaver_ = false;
    EwmhConnection x_;
    EwmhPrograms programs_;
    QSocketNotifier* notifier_ = nullptr;
    std::optional<qint64> lastActivePid_;
    QDBusUnixFileDescriptor sleepLock_;
    bool takingSleepLock_ = false;
    bool followsSleep_ = false;
    bool followsScreenSaver_ = false;
    BusSignal sleepSignal_;
    BusSignal screenSaverSignal_;
    std::map<int, Handler> handlers_;
    int nextHandler_ = 1;
};

}  // namespace lumivex
