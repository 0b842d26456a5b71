/*
 * Turns desktop signals into workspace events for the registered observers. The program in front
 * comes from property changes on the X root window, sleep and wake from logind on the system bus,
 * and the screen saver from its service on the session bus. Each source is set up on its own in
 * the constructor, and where one is missing that is logged and the others go on. The bus questions
 * are asynchronous, so the signals are connected some time after construction. All events leave
 * through send(), which calls the observers one after another before it returns.
 */
#include "platform/desktop/LinuxWorkspace.h"

#include "platform/HandOver.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"
#include "platform/desktop/SessionBus.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace lumivex {

namespace {

const QString login1Service = QStringLiteral("org.freedesktop.login1");
const QString login1Path = QStringLiteral("/org/freedesktop/login1");
const QString login1Manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// Asks the bus itself, not the service: this question does not start a service that is not
// running, and such a service counts as absent.
QDBusMessage nameHasOwner(const QString& service) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << service;
    return call;
}

}  // namespace

LinuxWorkspace::LinuxWorkspace(Options options)
    : systemBus_(std::move(options.systemBus)),
      sessionBus_(std::move(options.sessionBus)),
      x_(options.display),
      programs_(options.display) {
    watchActiveWindow();
    if (systemBus_) {
        watchSleep();
    } else {
        // Connecting waits for the bus, and for Qt's bus lock while the session bus is being
        // connected to: done on a worker.
        WorkerPool::run([handOver = HandOver::to(this), self = this] {
            const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("lumivex-system"));
            // The connection is stored and used in the posted step and not on the worker, because
            // watchSleep() makes children of this object and needs systemBus_ to be set.
            handOver.post([bus, self] {
                self->systemBus_ = bus;
                self->watchSleep();
            });
        });
    }
    watchScreenSaver();
}

LinuxWorkspace::~LinuxWorkspace() = default;

// ---- The program in front ----

std::optional<RunningApplication> LinuxWorkspace::application(const std::optional<EwmhProgram>& program) const {
    if (!program) return std::nullopt;
    RunningApplication application;
    application.processIdentifier = program->processIdentifier;
    application.bundleIdentifier = program->executable;
    application.bundlePath = program->executable;
    // Without a name of its own the program gets the last part of its path: "/usr/bin/gedit"
    // becomes "gedit".
    application.localizedName = program->name.value_or(program->executable.section(QLatin1Char('/'), -1));
    return application;
}

std::optional<RunningApplication> LinuxWorkspace::frontmostApplication() const { return application(programs_.front()); }

void LinuxWorkspace::watchActiveWindow() {
    if (!x_.isConnected()) {
        log::line(QStringLiteral("Workspace: no X display; the program in front is unknown"));
        return;
    }
    // The window manager keeps the active window as a property of the root window, so its property
    // changes are what must be asked for.
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x_.connection(), x_.root(), XCB_CW_EVENT_MASK, &mask);
    // xcb buffers requests; without the flush the server might not hear of the mask until some
    // later request.
    xcb_flush(x_.connection());
    x_.atom("_NET_ACTIVE_WINDOW");
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(x_.connection()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &LinuxWorkspace::readXEvents);
    // The program already in front is remembered without an event, so observers hear of the first
    // switch away from it and not of the state at the start.
    const auto front = frontmostApplication();
    if (front) lastActivePid_ = front->processIdentifier;
}

void LinuxWorkspace::readXEvents() {
    const quint32 activeAtom = x_.atom("_NET_ACTIVE_WINDOW");
    // Several changes in one batch lead to a single check, since what counts is the program in
    // front at the end.
    bool changed = false;
    xcb_generic_event_t* event = xcb_poll_for_event(x_.connection());
    while (event) {
        // The top bit marks events sent by another client; masking it off lets them match the type
        // as well.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == activeAtom)
            changed = true;
        // xcb hands over each event as allocated memory that the receiver must free.
        std::free(event);
        // The first poll has read the socket; this one just empties the queue, so a steady stream
        // of events cannot hold the loop here.
        event = xcb_poll_for_queued_event(x_.connection());
    }
    if (changed) activeWindowChanged();
}

void LinuxWorkspace::activeWindowChanged() {
    const auto front = frontmostApplication();
    // No program in front is a state of its own: going from process 100 to none and back to 100
    // sends two events, the first without an application.
    const std::optional<qint64> pid = front ? std::optional<qint64>(front->processIdentifier) : std::nullopt;
    // Another window of the same program is no switch of programs.
    if (pid == lastActivePid_) return;
    lastActivePid_ = pid;
    send(EventKind::didActivateApplication, front,
         QStringLiteral("didActivateApplication %1").arg(front ? front->localizedName : QStringLiteral("(null)")));
}

// True means that the request was sent, not that the window came to the front: the window manager
// decides that.
bool LinuxWorkspace::activateApplication(const RunningApplication& application) {
    if (!x_.isConnected() || application.processIdentifier <= 0) return false;
    const auto clients = x_.property32(x_.root(), "_NET_CLIENT_LIST_STACKING");
    if (!clients) return false;
    // The topmost window of that process.
    for (auto it = clients->crbegin(); it != clients->crend(); ++it) {
        const auto pid = x_.property32(*it, "_NET_WM_PID");
        if (!pid || pid->isEmpty() || pid->first() != static_cast<quint32>(application.processIdentifier)) continue;
        xcb_client_message_event_t message;
        // Clears the fields that are not set below, so that no leftover memory goes out with the
        // message.
        std::memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = *it;
        message.type = x_.atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 1;  // a request of an application
        message.data.data32[1] = XCB_CURRENT_TIME;
        // Window manager requests go to the root window with these two masks; the window manager
        // selects them there and so receives the message.
        xcb_send_event(x_.connection(), 0, x_.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(x_.connection());
        return true;
    }
    return false;
}

// ---- Sleep and wake ----

void LinuxWorkspace::watchSleep() {
    const auto unavailable = [](const QString& why) {
        log::line(QStringLiteral("Workspace: logind is not available (%1); sleep and wake are not reported").arg(why));
    };
    if (!systemBus_->isConnected()) return unavailable(systemBus_->lastError().message());
    // Asked without waiting.
    auto* watcher = new QDBusPendingCallWatcher(systemBus_->asyncCall(nameHasOwner(login1Service)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, unavailable](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<bool> reply = *finished;
        if (reply.isError() || !reply.value())
            return unavailable(reply.isError() ? reply.error().message()
                                               : QStringLiteral("no %1 on the system bus").arg(login1Service));
        // A signal without an argument reads as false, which is treated as waking.
        sleepSignal_ = BusSignal(*systemBus_, login1Service, login1Path, login1Manager, QStringLiteral("PrepareForSleep"),
                                 [this](const QDBusMessage& message) { prepareForSleep(message.arguments().value(0).toBool()); });
        followsSleep_ = sleepSignal_.isConnected();
        // The lock is taken only when the signal is followed. Held without it, the lock would not
        // be released when sleep is announced, and would hold up the sleep until logind's time
        // limit.
        if (followsSleep_) takeSleepLock();
    });
}

void LinuxWorkspace::takeSleepLock() {
    // One lock at a time: nothing is asked while one is held or a request is under way, so a
    // repeated wake signal does no harm.
    if (sleepLock_.isValid() || takingSleepLock_) return;
    takingSleepLock_ = true;
    QDBusMessage call = QDBusMessage::createMethodCall(login1Service, login1Path, login1Manager, QStringLiteral("Inhibit"));
    // In order: what is held up, who asks, why, and the mode. "delay" postpones sleep for a
    // limited time, where "block" would forbid it.
    call << QStringLiteral("sleep") << QStringLiteral("Lumivex")
         << QStringLiteral("Saving the breaks before the computer sleeps") << QStringLiteral("delay");
    // Asynchronous: the main thread never waits on the bus.
    auto* watcher = new QDBusPendingCallWatcher(systemBus_->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        // Cleared before the error check, so that after a failure the next wake can ask again.
        takingSleepLock_ = false;
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (reply.isError()) {
            log::line(QStringLiteral("Workspace: no sleep delay lock: %1").arg(reply.error().message()));
            return;
        }
        // Keep only this one copy of the descriptor: the lock lasts as long as any copy is open.
        sleepLock_ = reply.value();
    });
}

void LinuxWorkspace::prepareForSleep(bool going) {
    if (going) {
        // The order matters: the observers do their saving inside send(), and only then is the
        // lock let go. The other way round, the computer could sleep before they are done.
        send(EventKind::willSleep, std::nullopt, QStringLiteral("willSleep"));
        // Assigning an empty descriptor closes the held one, which tells logind that sleep may go
        // ahead.
        sleepLock_ = QDBusUnixFileDescriptor();
    } else {
        send(EventKind::didWake, std::nullopt, QStringLiteral("didWake"));
        // The lock was given up before the sleep, so the next one needs a new lock.
        takeSleepLock();
    }
}

// ---- Screen saver ----

void LinuxWorkspace::watchScreenSaver() {
    if (!sessionBus_) {
        log::line(QStringLiteral("Workspace: no screen saver service (no session bus); the screen saver is not reported"));
        return;
    }
    // On each connection of the bus: whether the service runs is asked without waiting.
    sessionBus_->whenConnected(this, [this](QDBusConnection bus) {
        // What was known from an earlier connection no longer holds; the flag stays false until
        // the signal is connected on this one.
        followsScreenSaver_ = false;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(nameHasOwner(screenSaverService)), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, bus](QDBusPendingCallWatcher* finished) mutable {
            finished->deleteLater();
            const QDBusPendingReply<bool> reply = *finished;
            if (reply.isError() || !reply.value()) {
                // Said once in the life of this object, however often the bus reconnects.
                if (!std::exchange(saidNoScreenSaver_, true))
                    log::line(QStringLiteral("Workspace: no screen saver service (%1); the screen saver is not reported")
                                  .arg(reply.isError() ? reply.error().message()
                                                       : QStringLiteral("no %1 on the session bus").arg(screenSaverService)));
                return;
            }
            screenSaverSignal_ = BusSignal(bus, screenSaverService, screenSaverPath, screenSaverService, QStringLiteral("ActiveChanged"),
                                           [this](const QDBusMessage& message) {
                                               screenSaverActiveChanged(message.arguments().value(0).toBool());
                                           });
            followsScreenSaver_ = screenSaverSignal_.isConnected();
        });
    });
}

// The start carries the program in front at that moment; the stop carries none.
void LinuxWorkspace::screenSaverActiveChanged(bool active) {
    if (active)
        send(EventKind::screenSaverDidStart, frontmostApplication(), QStringLiteral("screenSaverDidStart"));
    else
        send(EventKind::screenSaverDidStop, std::nullopt, QStringLiteral("screenSaverDidStop"));
}

// ---- Observers ----

Subscription LinuxWorkspace::observe(Handler handler) {
    // Numbers are not reused, so ending an old subscription cannot remove a newer handler.
    const int id = nextHandler_++;
    handlers_[id] = std::move(handler);
    // Holds a plain pointer to this object, so the removal must not run after the workspace is
    // gone.
    return Subscription([this, id] { handlers_.erase(id); });
}

void LinuxWorkspace::send(EventKind kind, std::optional<RunningApplication> application, const QString& description) {
    const Event event{kind, std::move(application), description};
    // Works on a copy, so a handler may subscribe or unsubscribe while it runs without upsetting
    // the loop. A handler removed during the round is still called in it; one added hears the next
    // event.
    const auto handlers = handlers_;
    for (const auto& [id, handler] : handlers)
        if (handler) handler(event);
}

}  // namespace lumivex
