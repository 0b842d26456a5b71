#pragma once

#include "model/break/Break.h"
#include "model/break/Schedule.h"
#include "model/ipc/Messages.h"
#include "platform/Date.h"
#include "scheduler/BreakStarter.h"
#include "scheduler/SchedulerHelperSession.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class Break;
class HelperConnector;
class Scheduler;
class SchedulerHelperSession;

// The start of breaks and their sessions with lumivex-break: the schedule and rule checks of a
// start request (waiting for script rules when they could defer it), the decision to start, wait,
// postpone or skip, the opening of a session (a break of zero length runs its stages at once), the
// stage reports of the helper and what each stage does to the break, and the helper's requests.
// Reports are accepted only for the running session and, for the stages, its break. Main thread only.
class SchedulerSessions final : public BreakStarter {
public:
    // After the helper could not be reached, no new session tries before this long, doubled after
    // each further failure up to the maximum.
    static constexpr double firstBackoffSeconds = 30.0;
    static constexpr double maximumBackoffSeconds = 15.0 * 60.0;
    // A helper lost in the middle of a break (it crashed or was killed) is started again sooner,
    // but the wait doubles the same way until a session ends as it should.
    static constexpr double firstLostHelperBackoffSeconds = 5.0;
    // A break window that was given a break and says nothing of it for this long (beyond the time
    // it may ask the user first) has stopped answering: it is stopped and started again like one that died.
    static constexpr double showDeadlineSeconds = 15.0;
    // A break that cannot run over and comes to more than its fades and its length by this much
    // counts those: the reports of a busy machine come a little late, those of a stopped one far later.
    static constexpr double shownSlackSeconds = 5.0;
    // How many helpers on their way out a session passes on before that counts as losing the helper.
    static constexpr int maximumHandOvers = 3;
    // A session is forgotten this long after it ended (a newer one is left alone).
    static constexpr double forgetSessionSeconds = 2.0;
    // Within this long of the request, a script rule answer is taken without asking the other rules again.
    static constexpr double freshRuleAnswerSeconds = 1.0;
    // How long the launch waits at most for a break window left from before to end its break.
    static constexpr double staleBreakSeconds = 5.0;
    // The lock-down while a break runs with termination disabled: no dock, no switching, no force
    // quit, no logout. The helper does what the desktop allows of it.
    static constexpr quint32 lockedPresentationOptions = 226;

    explicit SchedulerSessions(std::shared_ptr<HelperConnector> connector);
    ~SchedulerSessions() override;
    SchedulerSessions(const SchedulerSessions&) = delete;
    SchedulerSessions& operator=(const SchedulerSessions&) = delete;

    // The scheduler whose breaks start here; set once, right after it is made.
    void attach(Scheduler& scheduler) { scheduler_ = &scheduler; }
    // How sessions reach the break window from now on.
    void setConnector(std::shared_ptr<HelperConnector> connector) { connector_ = std::move(connector); }

    // ---- BreakStarter ----
    void requestStart(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview) override;
    bool hasSession() const override { return session_ != nullptr; }
    bool isReachingBreakWindow() const override;
    bool sendStop(qint64 deferMinutes) override;
    void sessionEnding() override;
    void stopSession(bool ended) override;
    void endStaleBreak() override;
    void clockChanged(double seconds) override;
    void programEnding() override;
    void countBreaksServedBeforeLaunch() override;
    double helperStoppedSeconds() const override { return helperStoppedSeconds_; }

    // Tells whether the process of that number is stopped (tests put a double in place of /proc).
    using StoppedProbe = std::function<bool(qint64 processIdentifier)>;
    void setStoppedProbe(StoppedProbe probe) { stoppedProbe_ = std::move(probe); }
    // How often the running session's window program is looked at for being stopped.
    static constexpr double stopSampleSeconds = 1.0;

    // ---- Start ----
    bool canStartWithSchedule(const Break& breakModel, bool isManual, bool isPreview) const;
    // Defer minutes: 0 start, above 0 postpone, below 0 skip; `reason` with a deferral.
    qint64 canStartBreak(const Break& breakModel, bool isManual, std::optional<QString>& reason);
    void finishRuleEvaluation(const QUuid& evaluation, const std::shared_ptr<Break>& breakModel, bool isManual,
                              bool isPreview, bool logging, double requestUptime, qint64 scriptMinutes,
                              const std::optional<QString>& scriptReason);
    void startBreak(double deferMinutes, const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview,
                    const std::optional<QString>& reason);
    double durationForNewSession(const Break& breakModel, bool isPreview);

    // ---- Stages (the helper's reports, or a break of zero length) ----
    void startingBreak(const std::shared_ptr<Break>& breakModel);
    void beginningBreak(const std::shared_ptr<Break>& breakModel);
    void endingBreak(const std::shared_ptr<Break>& breakModel, bool finished);
    // `shownSeconds`: how long the window says it showed the break, by a clock that leaves out the time
    // either program stood still; none from an older window (or a break run here).
    void endedBreak(const std::shared_ptr<Break>& breakModel, qint64 deferMinutes,
                    std::optional<double> shownSeconds = std::nullopt);
    void helperUnavailable(const QUuid& session);
    void messageClicked(const QString& messageIdentifier);
    using Reply = std::function<void(const std::optional<QString>& error)>;
    void performManualAction(const QString& actionIdentifier, const QString& breakIdentifier, Reply reply);

    // ---- State ----
    const std::shared_ptr<SchedulerHelperSession>& breakSession() const { return session_; }
    // The options this program holds while a break locks the desktop (0 when none).
    quint32 presentationOptions() const { return presentationOptions_; }
    // Helper failures in a row, and the uptime before which no new session tries to reach it.
    int helperFailures() const { return helperFailures_; }
    double retryNotBefore() const { return retryNotBefore_; }

private:
    struct StaleCheck;
    bool attached(const char* operation) const;
    // Runs `work` (a session reaching for the break window) once the launch's stale break is ended.
    void afterStaleBreak(std::function<void()> work);
    void staleBreakEnded(const std::shared_ptr<StaleCheck>& check);
    void startProper(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview);
    void runLocally(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview);
    void openSession(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview, double duration);
    void sessionOpened(const std::shared_ptr<SchedulerHelperSession>& session,
                       const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview, double duration);
    void connectionFailed(const QUuid& session, const std::shared_ptr<Break>& breakModel, bool isPreview,
                          const QString& error);
    void helperLost(const QUuid& session, const QString& reason);
    // The running break, when its length has been served, is counted done as it ends `why`: it is
    // not given again. False (nothing done) for a break not yet served.
    bool countServedBreak(const QString& why);
    // The running session's break has had its whole length shown (`shownSeconds` by the window's
    // count, when it gave one): kept for its end, and marked on disk at once.
    void noteServed(const std::shared_ptr<Break>& breakModel, std::optional<double> shownSeconds);
    // The helper was quitting when the session's break reached it: a fresh one gets the break.
    void helperQuitting(const QUuid& session, const QString& reason);
    // Gives the window the session's break was just sent to its time to report it: the time it may
    // ask the user first and the show deadline, counted from now. A later send (to a fresh window)
    // starts the count again.
    void armShowDeadline(const QUuid& session, const Break& breakModel);
    // Starts counting the time the session's window program spends stopped, afresh.
    void watchHelperStops();
    void sampleHelperStop(quint64 watch);
    // The running session's window has not reported the break it was given by `dueUptime`: it is stuck.
    // `check` tells the count it belongs to: one that was started again since is over.
    void checkShown(const QUuid& session, quint64 check, const QString& breakName, double deadline, double dueUptime);
    // Counts one more failure of the helper in a row and holds new sessions back; the wait in seconds.
    double backOff(double firstBackoff);
    void prepareBreakState(const std::shared_ptr<Break>& breakModel, bool isPreview, double duration);
    void beginStartActions(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview);
    void deferral(const std::shared_ptr<Break>& breakModel, double deferMinutes, const std::optional<QString>& reason);
    void handleMessage(const QUuid& session, const ipc::Message& message,
                       const std::function<void(qint64, const std::optional<QString>&)>& answer);
    // The running break, when the report comes from the running session and names its break.
    std::shared_ptr<Break> validatedBreak(const QUuid& session, const QString& breakIdentifier) const;
    bool isRunningSession(const QUuid& session) const;
    void recordStatistics(const std::shared_ptr<Break>& breakModel);
    // A break done at `doneAt`, however it is counted (as it ends, or at the launch after a kill):
    // its dates and status; then its next due date (an interval from when it was done), its mindful
    // minutes, a one-time break no longer scheduled and one to delete marked for it.
    void markDone(const std::shared_ptr<Break>& breakModel, Date doneAt);
    void scheduleAfterDone(const std::shared_ptr<Break>& breakModel, Date doneAt, Break::Schedule::Kind kind, bool started,
                           bool deleteWhenDone);
    // The longest the running break can show, in seconds.
    std::optional<double> longestShown(const Break& breakModel) const;
    Date reportedEnd(const Break& breakModel, bool started, std::optional<double> shownSeconds) const;
    void restorePresentationOptions();
    void handBackFrontApplication();
    void logLine(const QString& line);
    QString describe(const std::shared_ptr<Break>& breakModel);

    std::shared_ptr<HelperConnector> connector_;
    Scheduler* scheduler_ = nullptr;
    std::shared_ptr<SchedulerHelperSession> session_;
    quint32 presentationOptions_ = 0;
    // The running break's due date from before its start moved it on: a break whose window was
    // lost gets it back, so it is given again once the helper can be reached.
    std::optional<Date> dueBeforeStart_;
    // A break whose window was lost while it showed it, and its outcome counts then: given to a
    // fresh window before any of them moves, it goes on as the same break (one start, one Activity
    // entry), not as a second one.
    struct LostBreak {
        QString identifier;
        qint64 postponed = 0, skipped = 0, done = 0;
    };
    std::optional<LostBreak> lostBreak_;
    bool resumesLostBreak(const Break& breakModel);
    int helperFailures_ = 0;
    double retryNotBefore_ = 0;
    // The wait (its end) that a waiting break has already been logged for.
    double waitLogged_ = 0;
    std::shared_ptr<StaleCheck> staleCheck_;
    // The running break's length has been served: what the window said it had shown by then, and
    // this program's uptime at that moment.
    struct Served {
        std::optional<double> shownSeconds;
        double uptime = 0;
        // How long the window program had been stopped by then: its stops since are no overtime.
        double helperStopped = 0;
    };
    std::optional<Served> served_;
    // The session whose window has been given its break and has not said a word since.
    std::optional<QUuid> silentSession_;
    // Which count of the show deadline is running.
    quint64 showCheck_ = 0;
    // The time the running session's window program has spent stopped, sampled every second, and
    // how much of it the show deadline has already been moved by.
    double helperStoppedSeconds_ = 0;
    double showStoppedCounted_ = 0;
    double lastStopSample_ = 0;
    quint64 stopWatch_ = 0;
    StoppedProbe stoppedProbe_ = &SchedulerHelperSession::isProcessStopped;
    // Lets late callbacks (connections, delayed work) find out that this object is gone.
    std::shared_ptr<SchedulerSessions*> self_;
};

}  // namespace lumivex
