#pragma once

#include "actions/ActionsHost.h"

#include <functional>
#include <memory>

namespace lumivex {

class HelperConnector;
class MainQueue;
class SchedulerHelperSession;
class SchedulerSessions;

// A flash asked for while a break runs travels on that break's own connection to lumivex-break.
// Stopping it does nothing: the break's session belongs to the scheduler.
class RunningBreakFlashSession final : public HelperFlashSession {
public:
    explicit RunningBreakFlashSession(std::weak_ptr<SchedulerHelperSession> session);
    void flashScreen(const QByteArray& flashJSON, Reply reply) override;
    void stop() override {}

private:
    std::weak_ptr<SchedulerHelperSession> session_;
};

// With no break running, a flash opens a connection of its own (starting lumivex-break when
// nothing answers). Requests made before it is open wait for it; stop() closes it a second later,
// so the helper is not cut off while it answers.
class TemporaryFlashSession final : public HelperFlashSession {
public:
    static constexpr double closeDelaySeconds = 1.0;

    TemporaryFlashSession(std::shared_ptr<HelperConnector> connector, std::shared_ptr<MainQueue> queue);
    ~TemporaryFlashSession() override;
    void flashScreen(const QByteArray& flashJSON, Reply reply) override;
    void stop() override;

private:
    struct State;
    std::shared_ptr<MainQueue> queue_;
    std::shared_ptr<State> state_;
};

// Where break actions find their sessions: the running break's own when one runs (a session that has
// ended counts as none), else a new connection through `connector`.
struct FlashSessionSources {
    std::function<std::shared_ptr<HelperFlashSession>()> running;
    std::function<std::shared_ptr<HelperFlashSession>()> temporary;
};
FlashSessionSources flashSessionSources(const std::shared_ptr<SchedulerSessions>& starter,
                                        std::shared_ptr<HelperConnector> connector, std::shared_ptr<MainQueue> queue);

}  // namespace lumivex
