/*
 * Sends one flash request to the break helper and reports the outcome through a single completion.
 * The action's options are checked first; then the running break's session is used, or a temporary
 * one is opened when the host has none. A shared Pending record ties the reply handler to the
 * time-out and holds the completion, timer and session until one of the two ends the request.
 */
#include "actions/FlashScreenActionPerformer.h"

#include "model/break/BreakFlashScreenAction.h"
#include "platform/Log.h"

namespace lumivex {

FlashScreenActionPerformer::FlashScreenActionPerformer(std::shared_ptr<ActionsHost> host,
                                                       std::shared_ptr<TimerFactory> timers)
    : host_(std::move(host)), timers_(std::move(timers)) {}

void FlashScreenActionPerformer::performAction(const std::shared_ptr<BreakAction>& action, ActionCompletion completion) {
    const auto flash = std::dynamic_pointer_cast<BreakFlashScreenAction>(action);
    const auto json = flash ? flash->flashJSON() : std::nullopt;
    // An action of another type and a flash action without JSON both end here, before a session is
    // touched.
    if (!json) {
        completion(prepareError());
        return;
    }
    std::shared_ptr<HelperFlashSession> session = host_->runningBreakSession();
    // Remembered because finish() may stop only a session opened here; the running break still
    // needs its own.
    const bool temporary = !session;
    if (temporary) session = host_->openTemporaryHelperSession();
    if (!session) {
        log::line(QStringLiteral("Failed to connect to the helper: no session"));
        completion(unreachableError());
        return;
    }

    // Whichever comes first, the reply or the time-out, completes; the other finds nothing left.
    struct Pending {
        ActionCompletion completion;
        std::unique_ptr<Timer> timer;
        std::shared_ptr<HelperFlashSession> session;
        bool temporary = false;
        void finish(std::optional<ActionError> error) {
            if (!completion) return;
            // Taken out and cleared before the steps below, since a moved-from std::function has
            // no guaranteed state and a nested finish() must stop at the guard.
            auto done = std::move(completion);
            completion = nullptr;
            if (timer) timer->invalidate();
            if (temporary && session) session->stop();
            session.reset();
            done(std::move(error));
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->completion = std::move(completion);
    pending->session = session;
    pending->temporary = temporary;
    // Pending owns this timer, so a strong pointer here would close a cycle; the reply handler
    // holds the strong one.
    pending->timer = timers_->scheduledTimer(replyTimeout, false, [weak = std::weak_ptr<Pending>(pending)](Timer&) {
        if (const auto p = weak.lock()) {
            log::line(QStringLiteral("Failed to connect to the helper: no reply to the flash request"));
            p->finish(unreachableError());
        }
    });
    session->flashScreen(*json, [pending](std::optional<QString> error) {
        if (error) {
            log::line(QStringLiteral("Failed to connect to the helper: %1").arg(*error));
            pending->finish(unreachableError());
        } else {
            pending->finish(std::nullopt);
        }
    });
}

}  // namespace lumivex
