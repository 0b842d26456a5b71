#pragma once

#include "platform/desktop/BusSignal.h"

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace lumivex {

// The program's connection to the session bus, the one that everything of ours on that bus asks
// for (the automation service, the tray host watcher, notifications). Qt's own session-bus
// connection never comes back once the bus has gone (after a crash or a restart of the bus); this
// one notices the loss, logs it, and connects anew by name as soon as a bus answers at the
// session address again. Connecting happens off the main thread: a bus that does not answer
// never holds up the program, and once it has not answered for answerLimitMilliseconds it counts as
// missing (its users go on without it) until it does; the attempt keeps waiting for its answer, so
// the bus is joined as soon as it goes on, however long it hung.
//
// While a connection is being made, Qt holds its bus lock: the main thread must then not look up a
// connection by name, connect or disconnect one (the system bus's included). Everything of that kind
// is done here, on a worker; users take the connection from connection().
class SessionBus final : public QObject {
    Q_OBJECT
public:
    // The session bus at $DBUS_SESSION_BUS_ADDRESS, or the bus at `address` when one is given.
    explicit SessionBus(QString address = {}, QObject* parent = nullptr);
    ~SessionBus() override;

    // Starts the first connection; connected() follows once it is up.
    void start();
    // The connection of the moment; a connection that is not connected before the first one is up
    // and while the bus is gone.
    QDBusConnection connection() const { return connection_; }
    bool isConnected() const { return connection_.isConnected(); }
    // No bus answered the last attempt, or the bus went away: known to be missing (until it is
    // back), rather than not asked yet.
    bool isMissing() const { return missing_; }

    // The wait before the next attempt while nothing listens at the address: doubled after each
    // failure, from the first to the longest. Kept short: an attempt is one refused connect, and the
    // program must not stay deaf for long once a bus is back.
    static constexpr int firstRetryMilliseconds = 1000;
    static constexpr int longestRetryMilliseconds = 2000;
    // How long the bus may take to accept a connection before its users go on without it.
    static constexpr int answerLimitMilliseconds = 1500;
    // How long an attempt goes on waiting, in the background, for a bus that took the connection but
    // does not answer (its daemon stopped): it answers that attempt the moment it goes on.
    static constexpr int hangPatienceMilliseconds = 10 * 60 * 1000;

    // Calls `up` with the connection now if there is one, and with each new one after the bus came
    // back, while `context` lives: what one registers or asks on the bus is done again on each.
    void whenConnected(QObject* context, std::function<void(QDBusConnection)> up);

signals:
    // A connection is up: the first, or a new one after the bus came back.
    void connected();
    // The bus went away; everything registered on it went with it.
    void disconnected();

private:
    void attempt();
    void attempted(const QDBusConnection& made, const QString& failure);
    void noAnswer();
    void lost();
    // Lets a connection go on a worker: that may wait for Qt's bus lock.
    static void letGo(const QString& name);

    const QString address_;
    // The stand-in while no connection is up: no name, so making it takes no lock of Qt's.
    const QDBusConnection none_;
    QDBusConnection connection_;
    // Counts the connections made, so each has a name of its own (a name already used hands back
    // the old, dead connection).
    int generation_ = 0;
    bool attempting_ = false;
    bool everConnected_ = false;
    bool loggedUnreachable_ = false;
    bool missing_ = false;
    int nextRetryMilliseconds_ = firstRetryMilliseconds;
    QTimer retry_;
    QTimer answerLimit_;
    // The connection of the moment is up (its loss not handled yet).
    bool up_ = false;
    // Its end, as the bus tells it.
    BusSignal ended_;
};

}  // namespace lumivex
