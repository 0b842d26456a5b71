/*
 * Works out idle time from two compositor events, "idled" and "resumed", and the clock. Connection
 * does all the Wayland work: its constructor binds the seat and an idle protocol, asks for one
 * notification, and hands the display's socket to the event loop. From then on readEvents()
 * dispatches what arrives, and the listeners set or clear idleSince, the one value the idle time
 * is computed from. WaylandIdleSource itself only reads that state. A failed setup leaves
 * Protocol::none, and a connection lost later makes the user count as active.
 */
#include "platform/desktop/WaylandIdleSource.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/desktop/ApplicationInput.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <cerrno>
#include <cstring>

namespace lumivex {

// Must stay at one address for its whole life: libwayland holds `this` as listener data and the
// socket's handler captures it. The owner therefore keeps it behind a unique_ptr.
struct WaylandIdleSource::Connection {
    std::shared_ptr<Clock> clock;
    QByteArray displayName;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    ext_idle_notifier_v1* notifier = nullptr;
    org_kde_kwin_idle* kdeIdle = nullptr;
    ext_idle_notification_v1* notification = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout = nullptr;
    Protocol protocol = Protocol::none;
    std::unique_ptr<QSocketNotifier> socket;
    // Uptime at which the last input came, while the compositor says the user is idle.
    std::optional<double> idleSince;
    bool lost = false;

    Connection(std::shared_ptr<Clock> c, const Options& options) : clock(std::move(c)) {
        displayName = options.display.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : options.display;
        const QString failure = connect(options.only);
        if (failure.isEmpty()) return;
        // Logged before the protocol is reset, so that the line names the protocol that failed.
        // isAvailable() then sees `none`.
        log::line(QStringLiteral("Idle time: %1 not available (%2)").arg(nameOf(protocol), failure));
        release();
        protocol = Protocol::none;
    }
    ~Connection() { release(); }

    static QString nameOf(Protocol protocol) {
        return protocol == Protocol::kdeIdle ? QStringLiteral("KWin's idle protocol")
                                             : QStringLiteral("the Wayland idle protocol");
    }

    QString connect(Protocol only) {
        // A null name lets libwayland choose its default, which is "wayland-0" here because
        // $WAYLAND_DISPLAY was empty too; the failure text names the same one.
        display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
        if (!display)
            return QStringLiteral("no Wayland compositor at \"%1\"")
                .arg(QString::fromLocal8Bit(displayName.isEmpty() ? QByteArrayLiteral("wayland-0") : displayName));
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &registryListener, this);
        // The globals are announced through the registry listener during this round trip. Before
        // it, seat, notifier and kdeIdle are all still null.
        if (wl_display_roundtrip(display) < 0) return QStringLiteral("the compositor did not answer");
        // The standard protocol where the compositor has both; KWin's older one otherwise.
        if (notifier && only != Protocol::kdeIdle)
            protocol = Protocol::extIdleNotify;
        else if (kdeIdle && only != Protocol::extIdleNotify)
            protocol = Protocol::kdeIdle;
        if (protocol == Protocol::none) return QStringLiteral("the compositor offers no idle protocol");
        if (!seat) return QStringLiteral("the compositor offers no seat");
        if (protocol == Protocol::extIdleNotify) {
            notification = ext_idle_notifier_v1_get_idle_notification(notifier, notificationTimeoutMs, seat);
            ext_idle_notification_v1_add_listener(notification, &notificationListener, this);
        } else {
            kdeTimeout = org_kde_kwin_idle_get_idle_timeout(kdeIdle, seat, notificationTimeoutMs);
            org_kde_kwin_idle_timeout_add_listener(kdeTimeout, &kdeTimeoutListener, this);
        }
        // A compositor that refuses the request says so at once, not in the middle of a pass.
        if (wl_display_roundtrip(display) < 0) return QStringLiteral("the compositor refused the idle notification");
        // Made last, once both round trips have succeeded, so the event loop never watches a
        // connection whose setup failed.
        socket = std::make_unique<QSocketNotifier>(wl_display_get_fd(display), QSocketNotifier::Read);
        QObject::connect(socket.get(), &QSocketNotifier::activated, socket.get(), [this] { readEvents(); });
        return {};
    }

    // Runs after a failed setup and again in the destructor, hence the null checks and the resets
    // at the end. The notifier goes first because it watches a descriptor that disconnecting
    // closes; the proxies go before the display they belong to.
    void release() {
        socket.reset();
        if (notification) ext_idle_notification_v1_destroy(notification);
        if (kdeTimeout) org_kde_kwin_idle_timeout_release(kdeTimeout);
        if (notifier) ext_idle_notifier_v1_destroy(notifier);
        if (kdeIdle) org_kde_kwin_idle_destroy(kdeIdle);
        if (seat) wl_seat_destroy(seat);
        if (registry) wl_registry_destroy(registry);
        if (display) {
            // The destroy requests are only queued until now; this sends them before the
            // connection closes.
            wl_display_flush(display);
            wl_display_disconnect(display);
        }
        notification = nullptr;
        kdeTimeout = nullptr;
        notifier = nullptr;
        kdeIdle = nullptr;
        seat = nullptr;
        registry = nullptr;
        display = nullptr;
    }

    // Called when the socket has something to read: the events are read and handled, no more.
    void readEvents() {
        if (lost || !display) return;
        // libwayland refuses to prepare a read while events are still queued, so these are
        // dispatched first. Once prepared, the read has to be carried out or cancelled;
        // wl_display_read_events() below does that.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return lose();
        wl_display_flush(display);
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) return lose();
        // Handlers may have queued requests, and nothing else would send them before the next
        // wake.
        wl_display_flush(display);
    }

    // Ends the use of the connection but does not release it, since this may run inside the
    // socket's own signal. The protocol stays set, so isAvailable() remains true while the idle
    // time reads 0.
    void lose() {
        if (lost) return;
        lost = true;
        idleSince.reset();
        const int error = display ? wl_display_get_error(display) : 0;
        // The connection is dead: without this its socket would stay readable and wake us for ever.
        if (socket) socket->setEnabled(false);
        log::line(QStringLiteral("Idle time: the Wayland compositor closed the connection (%1); the user counts as "
                                 "active from now on")
                      .arg(error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("no error given")));
    }

    void idled() {
        // The event comes one timeout after the last input, so that second is taken off: told at
        // uptime 50, idleSince is 49, and at uptime 60 the user has been idle for 11 seconds. A
        // repeated event keeps the first moment.
        if (!idleSince) idleSince = clock->uptime() - notificationTimeoutMs / 1000.0;
    }
    void resumed() { idleSince.reset(); }

    // Called once for each global the compositor announces. The first seat and the first of each
    // idle protocol are kept, so with several seats only the first one's input counts. Version 1
    // is bound, which limits the events to those the listeners handle.
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* self = static_cast<Connection*>(data);
        if (!self->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
            self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (!self->notifier && std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
            self->notifier = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        else if (!self->kdeIdle && std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
            self->kdeIdle =
                static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
    // A removed global changes nothing here, but libwayland needs a handler for the event.
    static void globalRemove(void*, wl_registry*, uint32_t) {}
    // libwayland keeps the pointer to a listener, not a copy, so the tables are static and outlive
    // the proxies.
    static constexpr wl_registry_listener registryListener{&global, &globalRemove};

    static void onIdled(void* data, ext_idle_notification_v1*) { static_cast<Connection*>(data)->idled(); }
    static void onResumed(void* data, ext_idle_notification_v1*) { static_cast<Connection*>(data)->resumed(); }
    static constexpr ext_idle_notification_v1_listener notificationListener{&onIdled, &onResumed};

    static void onKdeIdle(void* data, org_kde_kwin_idle_timeout*) { static_cast<Connection*>(data)->idled(); }
    static void onKdeResumed(void* data, org_kde_kwin_idle_timeout*) { static_cast<Connection*>(data)->resumed(); }
    static constexpr org_kde_kwin_idle_timeout_listener kdeTimeoutListener{&onKdeIdle, &onKdeResumed};
};

WaylandIdleSource::WaylandIdleSource(std::shared_ptr<Clock> clock) : WaylandIdleSource(std::move(clock), Options{}) {}

WaylandIdleSource::WaylandIdleSource(std::shared_ptr<Clock> clock, const Options& options)
    : connection_(std::make_unique<Connection>(std::move(clock), options)) {}

WaylandIdleSource::~WaylandIdleSource() = default;

bool WaylandIdleSource::isAvailable() const { return connection_->protocol != Protocol::none; }

QString WaylandIdleSource::name() const { return Connection::nameOf(connection_->protocol); }

WaylandIdleSource::Protocol WaylandIdleSource::protocol() const { return connection_->protocol; }

bool WaylandIdleSource::idled() const { return connection_->idleSince.has_value(); }

// Reads 0 until the compositor reports idleness, then goes on from about 1 second, so values
// between 0 and 1 are not to be relied on. The InputState makes no difference.
double WaylandIdleSource::secondsSinceLastInput(InputState) const {
    const auto& since = connection_->idleSince;
    if (!since) return 0;
    return std::max(0.0, connection_->clock->uptime() - *since);
}

double WaylandIdleSource::secondsSinceMouseUp(MouseButton) const {
    // Never seen released: as long ago as the X11 back end says of a button never used.
    return 1.0e9;
}

bool WaylandIdleSource::isTrustedForInputMonitoring(bool) { return false; }

// For any scope but this application the callback is dropped and the subscription is empty, so the
// caller gets no events from it.
Subscription WaylandIdleSource::monitorInputEvents(MonitorScope scope, std::function<void()> onEvent) {
    if (scope == MonitorScope::thisApplication) return monitorApplicationInput(std::move(onEvent));
    return {};
}

}  // namespace lumivex
