#include "platform/desktop/X11IdleSource.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/desktop/ApplicationInput.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <limits>

namespace lumivex {

namespace {

constexpr double never = -std::numeric_limits<double>::infinity();
// A release that never happened lies this far back.
constexpr double longAgo = 1.0e9;

Display* asDisplay(void* display) { return static_cast<Display*>(display); }

constexpr std::array<unsigned int, 3> buttonMasks{Button1Mask, Button3Mask, Button2Mask};

// Other programs' input shows only as the idle counter starting again, so the counter is read about
// once a second. It is read when the event loop has woken for something else anyway (the
// scheduler's tick) and is about to sleep again: a timer of its own would wake the program a second
// time every second. The backstop timer reads it when nothing else woke the loop for a while.
class IdleCounterWatch final : public QObject {
public:
    IdleCounterWatch(std::function<double()> idleSeconds, std::function<void()> onEvent)
        : idleSeconds_(std::move(idleSeconds)), onEvent_(std::move(onEvent)), last_(idleSeconds_()) {
        sinceRead_.start();
        backstop_.setTimerType(Qt::CoarseTimer);
        backstop_.setInterval(X11IdleSource::monitorBackstopMs);
        connect(&backstop_, &QTimer::timeout, this, &IdleCounterWatch::read);
        backstop_.start();
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                if (sinceRead_.elapsed() >= X11IdleSource::monitorIntervalMs) read();
            });
    }

private:
    void read() {
        const double elapsed = double(sinceRead_.restart()) / 1000.0;
        backstop_.start();
        const double idle = idleSeconds_();
        // Without input the counter has grown by the time since the last look; anything less means
        // it started again, however late this look comes.
        constexpr double slackSeconds = 0.1;
        const bool input = idle + slackSeconds < last_ + elapsed;
        last_ = idle;
        if (input) onEvent_();
    }

    std::function<double()> idleSeconds_;
    std::function<void()> onEvent_;
    double last_;
    QElapsedTimer sinceRead_;
    QTimer backstop_;
};

}  // namespace

X11IdleSource::X11IdleSource(std::shared_ptr<Clock> clock, const QByteArray& displayName) : clock_(std::move(clock)) {
    releasedAt_.fill(never);
    display_ = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (display_) {
        int eventBase = 0;
        int errorBase = 0;
        hasExtension_ = XScreenSaverQueryExtension(asDisplay(display_), &eventBase, &errorBase);
        if (hasExtension_) info_ = XScreenSaverAllocInfo();
    }
    // Said once, here; the desktop's idle services may still answer.
    if (!isAvailable())
        log::line(QStringLiteral("Idle time: %1 not available (%2)")
                      .arg(name(), display_ ? QStringLiteral("the X server has none") : QStringLiteral("no X display")));
}

X11IdleSource::~X11IdleSource() {
    if (info_) XFree(info_);
    if (display_) XCloseDisplay(asDisplay(display_));
}

bool X11IdleSource::isAvailable() const { return display_ && hasExtension_; }

QString X11IdleSource::name() const { return QStringLiteral("the X server's screen saver extension"); }

double X11IdleSource::secondsSinceLastInput(InputState) const {
    if (!isAvailable() || !info_) return 0;
    auto* info = static_cast<XScreenSaverInfo*>(info_);
    if (!XScreenSaverQueryInfo(asDisplay(display_), DefaultRootWindow(asDisplay(display_)), info)) return 0;
    return static_cast<double>(info->idle) / 1000.0;
}

unsigned int X11IdleSource::readButtons() const {
    if (!display_) return 0;
    Window root = 0;
    Window child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(asDisplay(display_), DefaultRootWindow(asDisplay(display_)), &root, &child, &rootX, &rootY, &x,
                       &y, &mask))
        mask = 0;
    const double now = clock_->uptime();
    for (size_t i = 0; i < buttonMasks.size(); ++i)
        if ((lastMask_ & buttonMasks[i]) && !(mask & buttonMasks[i])) releasedAt_[i] = now;
    lastMask_ = mask;
    return mask;
}

bool X11IdleSource::anyMouseButtonPressed() const {
    const unsigned int mask = readButtons();
    for (const unsigned int button : buttonMasks)
        if (mask & button) return true;
    return false;
}

double X11IdleSource::secondsSinceMouseUp(MouseButton button) const {
    const double released = releasedAt_[static_cast<size_t>(button)];
    return released == never ? longAgo : clock_->uptime() - released;
}

bool X11IdleSource::isTrustedForInputMonitoring(bool) { return isAvailable(); }

Subscription X11IdleSource::monitorInputEvents(MonitorScope scope, std::function<void()> onEvent) {
    if (!onEvent) return {};
    if (scope == MonitorScope::thisApplication) return monitorApplicationInput(std::move(onEvent));
    if (!isAvailable()) return {};
    auto* watch = new IdleCounterWatch([this] { return secondsSinceLastInput(InputState::combinedSession); },
                                       std::move(onEvent));
    return Subscription([watch] { delete watch; });
}

}  // namespace lumivex
