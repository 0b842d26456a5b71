#pragma once

#include "platform/Date.h"
#include "platform/Workspace.h"

#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <optional>

namespace lumivex {

class Break;
class Scheduler;

// The scheduler's part for the life of a break session: which break runs, the due check that asks
// breaks to start, the runaway check, priorities between breaks, and the commands that defer or
// postpone a break. The start itself and the helper's stage reports go through the BreakStarter.
class SchedulerLifecycle {
public:
    // Idle time above which a waiting due break is asked to start.
    static constexpr double dueIdleSeconds = 15.0;
    // Time since the wait began after which a due break is asked to start although the user is busy.
    static constexpr double dueWaitSeconds = 60.0;
    // A mouse button released less than this long ago still counts as busy.
    static constexpr double mouseUpSeconds = 2.0;
    // Margin beyond the planned session length after which a session counts as runaway.
    static constexpr double runawayMarginSeconds = 60.0;
    // Resolving priorities gives up on a break after this many attempts in one pass.
    static constexpr int priorityAttemptCap = 100;

    enum class Running { yes, no, decide };

    explicit SchedulerLifecycle(Scheduler& scheduler) : scheduler_(scheduler) {}

    // ---- Due checks ----
    void checkDueBreaks(double idleSeconds);
    void checkRunawayBreak();
    double currentSessionDuration() const;
    bool isEvaluatingRules() const { return pendingRuleEvaluationIdentifier.has_value(); }
    bool isMouseBusy() const;

    // ---- Priorities ----
    void resolvePriorities();
    std::shared_ptr<Break> higherPriorityBreak(const std::shared_ptr<Break>& breakModel);
    void resetOtherBreaksAfterFinish(const std::shared_ptr<Break>& finished);

    // ---- Start and session ----
    void requestStart(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview);
    // Ends the running session; `ended` is true when the helper reported the end. Without that
    // report the break's session state is undone and it is ready again.
    void endSession(bool ended);

    // ---- Defer commands ----
    // Choices: 0 skip, 1 first postpone button, 2 second. 0 minutes means "not offered".
    qint64 deferMinutesForChoice(quint64 choice, const Break& breakModel) const;
    void stopBreak(quint64 choice);
    void deferBreak(const std::shared_ptr<Break>& breakModel, quint64 choice, Running running);
    void postponeBreak(const std::shared_ptr<Break>& breakModel, qint64 minutes, Running running);
    void cancelRuleEvaluation(const Break& breakModel);
    static QString postponeReason(qint64 minutes);

    const std::shared_ptr<Break>& currentBreak() const { return currentBreak_; }
    void setCurrentBreak(std::shared_ptr<Break> breakModel);

    // Session fields, shared with the break start and the stage reports.
    std::optional<QUuid> activeCallbackIdentifier;
    std::optional<RunningApplication> frontAppBeforeBreak;
    std::optional<Date> currentCalendarEndDate;
    std::optional<Date> currentOnceDueDate;
    std::optional<QVariant> presentationOptionsBeforeBreak;
    std::optional<QUuid> pendingRuleEvaluationIdentifier;
    std::optional<QString> pendingRuleEvaluationBreakIdentifier;
    std::optional<Date> pendingRuleEvaluationDueDate;
    bool currentBreakIsPreview = false;
    bool currentBreakWaitsForEnd = false;
    std::optional<QString> preparedMessageIdentifier;
    QSet<QString> runningManualActionIdentifiers;
    std::optional<Date> breakDueDate;

private:
    bool isRunning(const std::shared_ptr<Break>& breakModel, Running running) const;
    // Moves a deferred break `minutes` on: from now for the running break, else from its due date,
    // or from now when that has already passed.
    void postponeDueDate(const std::shared_ptr<Break>& breakModel, qint64 minutes, bool running);

    Scheduler& scheduler_;
    std::shared_ptr<Break> currentBreak_;
};

}  // namespace lumivex
