#pragma once

#include "breakhelper/BreakSession.h"
#include "breakhelper/BreakSessionDelegate.h"
#include "breakhelper/BreakWindowCoordinator.h"
#include "breakhelper/FlashScreenPresenter.h"
#include "breakhelper/HelperServices.h"
#include "model/ipc/HelperConnection.h"
#include "model/ipc/Messages.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// What the delegate asks of the application around it.
struct BreakAppHooks {
    // Ends the program (returns; the program quits on the next turn of its event loop).
    std::function<void()> terminate;
    // Hides or shows the Quit item of the program's menu and its separator.
    std::function<void(bool hidden)> setQuitItemsHidden;
    // The application's presentation options: read, and set.
    std::function<quint32()> presentationOptions;
    std::function<void(quint32)> setPresentationOptions;
    // Stops taking new connections (and removes the socket), before the program quits.
    std::function<void()> stopListening;
};

// The helper program's delegate: it receives the requests of every accepted connection, keeps the
// one current break session and its windows, sends the session's progress to the connection that
// started it, and quits the program at its idle limit or one second after a break has ended, never
// during a screen flash. Main thread only; made with std::make_shared.
class BreakAppDelegate final : public BreakSessionDelegate, public std::enable_shared_from_this<BreakAppDelegate> {
public:
    // Hide the dock, no process switching, no force quit, no logging out: while a break runs with
    // termination disabled.
    static constexpr quint32 lockedPresentationOptions = 226;
    static inline const QString unableToConnectText = QStringLiteral("Unable to connect to Lumivex. Try again.");

    struct Options {
        // The idle limit at launch and the slack added to each planned stage.
        double idleLimit = 30;
        // How long after a break ended the program quits.
        double terminationDelay = 1;
        // How long a program started while another still holds the socket waits for that one to go
        // (it may be quitting after its break), and how often it looks again.
        double heldSocketWaitSeconds = 5;
        double heldSocketRetrySeconds = 0.1;
    };

    // Why the listener could not start; `held` when another program still listens at the socket.
    struct ListenError {
        ListenError(QString reason, bool held = false) : reason(std::move(reason)), held(held) {}
        QString reason;
        bool held;
    };
    using ListenerStart = std::function<std::optional<ListenError>()>;

    BreakAppDelegate(HelperServices services, BreakAppHooks hooks, BreakWindowCoordinatorFactory coordinators,
                     std::shared_ptr<FlashScreenPresenter> flashes, Options options);
    BreakAppDelegate(HelperServices services, BreakAppHooks hooks, BreakWindowCoordinatorFactory coordinators,
                     std::shared_ptr<FlashScreenPresenter> flashes)
        : BreakAppDelegate(std::move(services), std::move(hooks), std::move(coordinators), std::move(flashes),
                           Options()) {}
    ~BreakAppDelegate() override;

    // The launch: the launch line, the idle limit, then the listener (`startListener` answers why it
    // could not listen; the program then ends). A socket held by another program is tried again until
    // that one has gone, for a while.
    void applicationDidFinishLaunching(const ListenerStart& startListener);
    void logLaunch();
    // Takes over a connection whose peer was accepted: its requests come here from now on.
    void acceptConnection(HelperConnection* connection);

    void resetTimeoutForInterval(double seconds);

    // ---- Requests ----
    void startBreak(HelperConnection* connection, const ipc::StartBreak& request);
    void stopBreak(HelperConnection* connection, qint64 deferMinutes);
    // A main program that has just started ends the break an earlier one left; replied once it ends.
    void endStaleBreak(HelperConnection* connection, qint64 requestId);
    // Replies once the flash is over (at once when the options do not decode).
    void flashScreen(HelperConnection* connection, qint64 requestId, const std::optional<QByteArray>& options);

    // ---- BreakSessionDelegate ----
    void notifyStartingBreak(const std::shared_ptr<Break>& breakItem) override;
    void notifyBeginningBreak(const std::shared_ptr<Break>& breakItem) override;
    void notifyEndingBreak(const std::shared_ptr<Break>& breakItem, bool finished) override;
    void notifyEndedBreak(const std::shared_ptr<Break>& breakItem, qint64 deferMinutes) override;
    void notifyServedBreak(const std::shared_ptr<Break>& breakItem) override;
    void scheduleTermination() override;
    void requestManualAction(const QString& actionIdentifier,
                             std::function<void(std::optional<QString> error)> completion) override;
    void notifyMessageClicked(const QString& messageIdentifier) override;
    void notifyMessageDismissed(const QString& messageIdentifier) override;
    void announce(const QString& text) override;
    BreakWindowCoordinator* windowCoordinator() override { return windowCoordinator_.get(); }

    // ---- State ----
    const std::shared_ptr<BreakSession>& session() const { return session_; }
    HelperConnection* progressConnection() const { return xpcConnection_.data(); }
    qint64 flashCount() const { return flashCount_; }
    bool hasIdleLimit() const { return timeoutWait_ != nullptr; }
    const std::optional<quint32>& presentationOptionsBeforeBreak() const { return presentationOptionsBeforeBreak_; }
    // Quitting: no connection is taken and no request carried out any more.
    bool isQuitting() const { return quitting_; }
    // What the program is doing, for the log: the break shown and its stage, or none.
    QString stateDescription() const;

private:
    void startListening(const ListenerStart& startListener, double deadline, bool waited);
    void handle(HelperConnection* connection, const ipc::Message& message);
    // A connection has closed: when it started the current break, the break ends.
    void connectionClosed(HelperConnection* connection, const QString& reason);
    // Whether a refused break was dealt with (reported skipped, or its connection closed).
    bool refuseUndecodableBreak(HelperConnection* connection, const ipc::StartBreak& request,
                                std::shared_ptr<Break>& decoded);
    bool isCurrent(const std::shared_ptr<Break>& breakItem) const;
    bool logsChanges() const;
    void restorePresentationOptions();
    void send(ipc::Message message);
    // The idle limit or the quit after a break has come: quits unless a flash is showing.
    void quitWhenNoFlash(std::unique_ptr<Wait>& slot, const QString& line, const QString& why);
    // Quits for good: first stops listening and tells every open connection, so that a break sent
    // meanwhile is known not taken (and given to a fresh program) instead of lost with the program.
    void quit(const QString& why);

    HelperServices services_;
    BreakAppHooks hooks_;
    BreakWindowCoordinatorFactory coordinators_;
    std::shared_ptr<FlashScreenPresenter> flashes_;
    Options options_;
    QObject context_;
    QPointer<HelperConnection> xpcConnection_;
    // Every connection taken and not yet closed.
    std::vector<QPointer<HelperConnection>> connections_;
    bool quitting_ = false;
    std::unique_ptr<Wait> timeoutWait_;
    std::unique_ptr<Wait> terminationWait_;
    std::unique_ptr<Wait> listenWait_;
    qint64 flashCount_ = 0;
    std::shared_ptr<BreakSession> session_;
    std::shared_ptr<BreakWindowCoordinator> windowCoordinator_;
    std::optional<quint32> presentationOptionsBeforeBreak_;
    // Continuous time on this program's clock when the current break reported its start: how long it
    // was on screen is told with its end, since the main program may have stood still meanwhile.
    std::optional<double> startedTime_;
};

}  // namespace lumivex
