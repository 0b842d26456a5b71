#pragma once

#include <QDBusContext>
#include <QDBusError>
#include <QObject>

#include <atomic>

namespace lumivex::testkit {

// What a fake idle service does when asked; the test changes it while the service serves from a
// thread of its own.
struct FakeIdleAnswer {
    enum Mode { answer, refuse, hang };
    std::atomic<int> mode{answer};
    std::atomic<qulonglong> count{0};
    std::atomic<int> calls{0};

    template <typename T>
    T reply(const QDBusContext& context) {
        ++calls;
        if (mode == refuse) context.sendErrorReply(QDBusError::NotSupported, QStringLiteral("not on this platform"));
        // Never answered: the caller's own time limit must end the call.
        if (mode == hang) context.setDelayedReply(true);
        return static_cast<T>(count.load());
    }
};

// GNOME's idle monitor: milliseconds as a 64-bit count.
class FakeIdleMonitor final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    explicit FakeIdleMonitor(FakeIdleAnswer& answer) : answer_(answer) {}
public slots:
    qulonglong GetIdletime() { return answer_.reply<qulonglong>(*this); }

private:
    FakeIdleAnswer& answer_;
};

// The screen saver service's session idle time: a 32-bit count, in whichever unit the test plays.
class FakeSessionIdleScreenSaver final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit FakeSessionIdleScreenSaver(FakeIdleAnswer& answer) : answer_(answer) {}
public slots:
    uint GetSessionIdleTime() { return answer_.reply<uint>(*this); }

private:
    FakeIdleAnswer& answer_;
};

}  // namespace lumivex::testkit
