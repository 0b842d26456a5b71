#pragma once

#include "platform/IdleSource.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDBusMessage;
class QObject;
class QVariant;

namespace lumivex {

class Clock;
class SessionBus;

// Idle time from a desktop service on the session bus. The scheduler reads it once a second; each
// read sends the next call without waiting for it and returns the last answer, so a slow or hung
// service never holds up the scheduler's pass, and no timer of our own wakes the program. While the
// service does not answer the user counts as active; the log says so once, and once more when it
// answers again. No such service tells of mouse buttons or of other programs' single events.
class DBusIdleSource : public IdleSource {
public:
    // The method that answers the idle time; it takes no arguments.
    struct Method {
        QString service;
        QString path;
        QString interface;
        QString member;
    };

    ~DBusIdleSource() override;
    DBusIdleSource(const DBusIdleSource&) = delete;
    DBusIdleSource& operator=(const DBusIdleSource&) = delete;

    // Whether the service answered the first question. It stays so: a service that goes away later
    // (or the whole bus) is asked again at every read, and taken up again when it comes back.
    bool isAvailable() const override { return available_; }
    // Whether the first question waits for its answer (or for the bus), asked without waiting.
    bool isProbing() const { return probing_; }
    // Told once, on the main thread, when the first question has its answer.
    void setProbedHandler(std::function<void()> probed) { probed_ = std::move(probed); }
    double secondsSinceLastInput(InputState state) const override;
    bool anyMouseButtonPressed() const override { return false; }
    double secondsSinceMouseUp(MouseButton button) const override;
    // Other programs' input cannot be watched here; the scheduler then reads the idle time instead.
    bool isTrustedForInputMonitoring(bool prompt) override;
    Subscription monitorInputEvents(MonitorScope scope, std::function<void()> onEvent) override;

    // Whether a call is on its way; a read meanwhile sends no other.
    bool awaitingAnswer() const { return awaiting_; }

    // The first question waits this long for its answer; later calls give up after callTimeoutMs.
    static constexpr int probeTimeoutMs = 1000;
    static constexpr int callTimeoutMs = 2000;

protected:
    DBusIdleSource(std::shared_ptr<SessionBus> bus, Method method, std::shared_ptr<Clock> clock);
    // Asks the first question once the bus is up, without waiting. Called by the subclass's
    // constructor, when idleSecondsIn() can be called.
    void probe();
    // The idle seconds in the answer's first argument, which arrived at `uptime`; nullopt when it
    // is not a count this back end understands.
    virtual std::optional<double> idleSecondsIn(const QVariant& answer, double uptime) const = 0;
    // A whole, non-negative number of any integer type; nullopt otherwise.
    static std::optional<double> count(const QVariant& value);

private:
    QDBusMessage call() const;
    void send() const;
    // Takes in an answer or an error; returns why it is no idle time, or an empty text.
    QString receive(const QDBusMessage& reply) const;
    // Logs when the service stops answering, and when it answers again.
    void noteOutcome(const QString& failure) const;
    void probed(const QString& failure);

    std::shared_ptr<SessionBus> bus_;
    Method method_;
    std::shared_ptr<Clock> clock_;
    bool available_ = false;
    bool probing_ = true;
    std::function<void()> probed_;
    std::unique_ptr<QObject> calls_;  // owns the calls on their way
    mutable bool awaiting_ = false;
    mutable bool answering_ = false;
    mutable double idleSeconds_ = 0;
};

}  // namespace lumivex
