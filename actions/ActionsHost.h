#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// A connection to the break helper over which a flash is asked for.
class HelperFlashSession {
public:
    // nullopt when the helper answered; else why no answer can come (connection failed or closed).
    using Reply = std::function<void(std::optional<QString> error)>;

    virtual ~HelperFlashSession() = default;
    // Sends the flash request with the action's JSON. The reply comes at most once, on the main thread.
    virtual void flashScreen(const QByteArray& flashJSON, Reply reply) = 0;
    // Ends a session opened for one flash (its connection closes a second later).
    virtual void stop() = 0;
};

// What break actions need of the rest of the program: the scheduler's running break session and
// its logging flag, a session of their own to the helper, and the scripts folder kept in the
// settings. The program gives ActionsManager one; tests give a double (actions/testing).
class ActionsHost {
public:
    virtual ~ActionsHost() = default;

    // The settings' change logging (Changes group's logChanges).
    virtual bool logChanges() const = 0;
    // The helper session of the break that runs now; null when no break runs.
    virtual std::shared_ptr<HelperFlashSession> runningBreakSession() = 0;
    // A new session to the break helper for one request; null when none can be opened.
    virtual std::shared_ptr<HelperFlashSession> openTemporaryHelperSession() = 0;

    // The scripts folder stored in the settings (Other group); none without one.
    virtual std::optional<QUrl> scriptsURL() const = 0;
    // Stores the folder in the settings and asks for them to be saved. False when there are no
    // settings to store it in.
    virtual bool setScriptsURL(const QUrl& url) = 0;
};

}  // namespace lumivex
