#pragma once

#include "breakhelper/BreakMessageTeaser.h"
#include "breakhelper/BreakSessionDelegate.h"
#include "breakhelper/HelperServices.h"
#include "model/break/Action.h"
#include "model/break/Break.h"
#include "model/settings/Settings.h"
#include "platform/Date.h"
#include "platform/Observation.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace lumivex {

// The one break the helper shows: its mode, clock texts and progress, the flags of the control
// panel's buttons, the message teaser and the manual actions. It owns the break's timing (fade-in,
// the wait for the user, the 0.1 second clock, the end) and reports through its delegate, which it
// holds weakly. Main thread only; made with std::make_shared (its waits reach it weakly).
//
// Lengths that are no finite number of seconds ("forever") have no automatic end or start; their
// texts say "no time limit".
class BreakSession : public Observable, public std::enable_shared_from_this<BreakSession> {
public:
    enum class Mode { normal, preview, waitingToStart };

    // What the end of a break carries besides finishing (0): -2 preview ended, -1 skipped, more than 0
    // postponed by that many minutes; a stop request's value passes through unchanged.
    static constexpr qint64 previewEnded = -2;
    static constexpr qint64 skipped = -1;
    static constexpr qint64 finished = 0;

    // The clock steps this often.
    static constexpr double stepInterval = 0.1;
    static inline const QString noTimeLimitText = QStringLiteral("no time limit");

    BreakSession(HelperServices services, std::shared_ptr<Break> breakItem, std::shared_ptr<Settings> settings,
                 bool isPreview, std::optional<BreakMessageTeaser> message, std::weak_ptr<BreakSessionDelegate> delegate);
    ~BreakSession();

    // ---- Fields ----
    const std::shared_ptr<Break>& breakItem() const { return breakItem_; }
    const std::shared_ptr<Settings>& settings() const { return settings_; }
    bool isPreview() const { return isPreview_; }
    bool hadMessage() const { return hadMessage_; }
    const std::optional<BreakMessageTeaser>& message() const { return message_; }
    bool messageAcknowledged() const { return messageAcknowledged_; }
    bool messageDismissing() const { return messageDismissing_; }
    Mode mode() const { return mode_; }
    const QString& elapsedText() const { return elapsedText_; }
    const QString& remainingText() const { return remainingText_; }
    double progress() const { return progress_; }
    bool readyToEndBreak() const { return readyToEndBreak_; }
    bool controlsEnabled() const { return controlsEnabled_; }
    bool isEnding() const { return isEnding_; }
    const std::set<QString>& runningActions() const { return runningActions_; }
    const std::set<QString>& completedActions() const { return completedActions_; }
    const std::map<QString, QString>& actionErrors() const { return actionErrors_; }
    const std::map<QString, QString>& actionRequests() const { return actionRequests_; }
    double manualActionsContentHeight() const { return manualActionsContentHeight_; }
    // How much taller than one line the counters line is where it wraps at the panel's width.
    double countersOverflowHeight() const { return countersOverflowHeight_; }
    Date startDate() const { return startDate_; }
    // The break's own "now": the wall-clock date at its creation moved on by the real time passed
    // since (continuous time, counting sleep), so setting the wall clock neither stretches nor cuts
    // a break; dates read from it are still wall-clock dates.
    Date now() const;
    // Whether the break's lines go to the log (the settings' logChanges).
    bool logsChanges() const;

    // ---- Clock texts ----
    // Whole seconds of a length, truncated towards zero; none for one that is not a finite number
    // that fits (no time limit).
    static std::optional<qint64> wholeSeconds(double seconds);
    // "0 seconds", "1 second", "1 minute, 1 second", "2 minutes"; never hours.
    static QString durationText(std::optional<qint64> seconds);
    // Whole minutes once past 59 seconds: "45 seconds", "1 minute", "2 minutes".
    static QString shortDurationText(std::optional<qint64> seconds);
    void updateTexts(std::optional<qint64> elapsed, std::optional<qint64> remaining, bool overtime);

    // ---- Timing ----
    void start();
    void detach();
    void panelsShown(double opacity);
    void beginBreak();
    // The user's start of a break that waits for it.
    void startBreak();
    void tick();
    void waitingTick();
    void end(qint64 deferMinutes);
    void complete(qint64 deferMinutes);

    // ---- Teaser and manual actions ----
    void acknowledgeMessage();
    void dismissMessage();
    void performManualAction(const Break::Action& action);
    void manualActionFinished(std::optional<QString> error, const QString& actionIdentifier, const QString& requestIdentifier);
    void updateManualActionsContentHeight(double height);
    void updateCountersOverflowHeight(double height);

    // ---- Control panel ----
    std::vector<std::shared_ptr<Break::Action>> manualActions() const;
    bool showsControlButtons() const;
    bool showsDeferCounters() const;
    std::optional<QString> startButtonTitle() const;
    bool showsPostpone1() const;
    bool showsPostpone2() const;
    static QString postponeButtonTitle(qint64 minutes);
    std::optional<QString> endButtonTitle() const;
    bool endButtonEnabled() const;
    double messageAreaHeight() const;
    double controlPanelHeight() const;

private:
    template <typename T>
    void set(T& field, T value, const char* name) {
        if (field == value) return;  // most calls during a break change nothing: spare the name's QString
        setAndNotify(field, std::move(value), QString::fromLatin1(name));
    }
    std::shared_ptr<BreakSessionDelegate> delegate() const { return delegate_.lock(); }
    BreakWindowCoordinator* coordinator() const;
    // Animates the panels, or without windows waits as long, then calls `then` with the session.
    void fadePanels(double alpha, double duration, std::function<void(BreakSession&)> then);
    void runCycle(void (BreakSession::*step)());
    void cancelCycle();
    bool manuallyScheduled() const;
    bool calendarEventIsOver() const;
    double askIntervalSeconds() const;

    HelperServices services_;
    std::shared_ptr<Break> breakItem_;
    std::shared_ptr<Settings> settings_;
    bool isPreview_;
    // Its length has been served (and said so once).
    bool served_ = false;
    std::optional<BreakMessageTeaser> message_;
    bool messageAcknowledged_ = false;
    // A teaser clicked while the break waits for its start: reported once the break windows are
    // up (or the break ends first), so the message opens after the break as the card says.
    std::optional<QString> heldMessageClick_;
    bool messageDismissing_ = false;
    bool hadMessage_;
    Mode mode_ = Mode::normal;
    QString elapsedText_;
    QString remainingText_;
    double progress_ = 0;
    bool readyToEndBreak_ = false;
    bool controlsEnabled_ = true;
    bool isEnding_ = false;
    std::set<QString> runningActions_;
    std::set<QString> completedActions_;
    std::map<QString, QString> actionErrors_;
    std::map<QString, QString> actionRequests_;
    double manualActionsContentHeight_ = 34.0;
    double countersOverflowHeight_ = 0.0;
    // Request identifiers only need to differ within the session.
    qint64 lastRequestNumber_ = 0;
    std::weak_ptr<BreakSessionDelegate> delegate_;
    std::unique_ptr<Timer> cycleTimer_;
    std::unique_ptr<Wait> cycleWait_;
    std::unique_ptr<Wait> deferDelayWait_;
    std::unique_ptr<Wait> messageDismissWait_;
    std::vector<std::unique_ptr<Wait>> acknowledgeWaits_;
    std::unique_ptr<Wait> fadeWait_;
    Date clockOriginDate_;
    double clockOriginTime_;
    Date startDate_;
};

}  // namespace lumivex
