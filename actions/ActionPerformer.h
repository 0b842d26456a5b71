#pragma once

#include "actions/ActionError.h"
#include "platform/NotificationCenter.h"

#include <QString>

#include <memory>

namespace lumivex {

class BreakAction;

// What every performer answers. Performers are made once by the program (ActionPerformers) and
// are called on the main thread.
class ActionPerformer {
public:
    static inline const QString startedNotification = QStringLiteral("actionPerformStartedNotification");
    static inline const QString stoppedNotification = QStringLiteral("actionPerformStoppedNotification");

    virtual ~ActionPerformer() = default;

    // Starts the action; returns at once and reports nothing.
    virtual void performAction(const std::shared_ptr<BreakAction>& action) = 0;
    // Whether an action of this kind runs.
    virtual bool performing() const { return false; }
    // Stops the running action of this kind, if any.
    virtual void stop() {}
    // Lets go of the action when it was taken but has not begun to sound yet (the speech engine or
    // the audio output is still being readied, or it waits behind an earlier sound), as the break
    // it belongs to, named here, has ended: one log line says so, and its stopped notice goes out.
    // False when it has begun or ended, or this performer never had it.
    virtual bool dropIfNotBegun(const QString& actionIdentifier, const QString& breakName) {
        (void)actionIdentifier;
        (void)breakName;
        return false;
    }
};

// Performers that report the end of each action through a completion.
class CompletionActionPerformer : public ActionPerformer {
public:
    using ActionPerformer::performAction;
    // Calls the completion exactly once, on the main thread.
    virtual void performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) = 0;
    void performAction(const std::shared_ptr<BreakAction>& action) override {
        performAction(action, [](std::optional<ActionError>) {});
    }
};

// Posts the started and stopped notices of the performers that have no completion, with the
// action's identifier as the object.
// A stopped notice of an action that was taken but then could not play or speak (the audio output
// or the speech server was found gone) carries failedKey = true in its user info.
void postActionNotice(NotificationCenter& center, const QString& name, const QString& actionIdentifier, bool failed = false);
inline const QString actionFailedKey = QStringLiteral("ActionFailed");
// The identifier carried by such a notice; empty for any other object.
QString actionNoticeIdentifier(const Notification& notification);

}  // namespace lumivex
