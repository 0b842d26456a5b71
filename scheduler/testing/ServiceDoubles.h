#pragma once

// Stand-ins for the subsystems the scheduler calls, for tests. Each records what it was asked, in
// one shared call list, so a test can check the order of calls across services.

#include "scheduler/SchedulerServices.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumivex::testkit {

using CallLog = std::shared_ptr<QStringList>;

class FakeRules final : public RulesService {
public:
    explicit FakeRules(CallLog calls) : calls_(std::move(calls)) {}

    qint64 deferMinutesForEnvironmentRules(const Break&, const EnvironmentManager&, std::optional<QString>& reason,
                                           bool) override {
        reason = environmentReason;
        return environmentDefer;
    }
    qint64 deferMinutesForAppRules(std::optional<QString>& reason, bool) override {
        reason = appReason;
        return appDefer;
    }
    void refreshScriptRuleResults(const std::shared_ptr<BreakBridge>&, ScriptCompletion completion) override {
        ++scriptRuns;
        if (holdScripts)
            heldScripts.push_back(std::move(completion));
        else if (completion)
            completion(0, std::nullopt);
    }
    bool idleAllowedForEnvironment(const EnvironmentManager&, std::optional<QString>& reason, bool) override {
        ++idleAllowedQuestions;
        if (ignoreIdleReason) reason = ignoreIdleReason;
        return !ignoreIdleReason;
    }
    bool treatAsIdleReasonForEnvironment(const EnvironmentManager&, std::optional<QString>& reason, bool) override {
        ++treatAsIdleQuestions;
        if (treatAsIdle) reason = treatAsIdle;
        return treatAsIdle.has_value();
    }

    qint64 environmentDefer = 0;
    qint64 appDefer = 0;
    std::optional<QString> environmentReason;
    std::optional<QString> appReason;
    // Set: an ignore-natural-break rule matches with this reason.
    std::optional<QString> ignoreIdleReason;
    // Set: a treat-as-natural-break rule matches with this reason.
    std::optional<QString> treatAsIdle;
    // Set: script rules answer only when the test calls the held completions.
    bool holdScripts = false;
    std::vector<ScriptCompletion> heldScripts;
    int scriptRuns = 0;
    int idleAllowedQuestions = 0;
    int treatAsIdleQuestions = 0;

private:
    CallLog calls_;
};

class RecordingActivity final : public ActivityService, public StatisticsRecorder {
public:
    explicit RecordingActivity(CallLog calls) : calls_(std::move(calls)) {}
    void prepare(const QUrl& folder) override { calls_->append(QStringLiteral("prepare ") + folder.fileName()); }
    void startingApp(const std::optional<QString>& name, const std::optional<QString>& filename, bool tracking) override {
        calls_->append(QStringLiteral("app %1 %2 %3")
                           .arg(name.value_or(QStringLiteral("(null)")), filename.value_or(QStringLiteral("(null)")))
                           .arg(tracking));
    }
    void startingIdle() override { calls_->append(QStringLiteral("idle")); }
    void startingScreenOff() override { calls_->append(QStringLiteral("screen off")); }
    void startingMacSleep() override { calls_->append(QStringLiteral("sleep")); }
    void startingScreensaver() override { calls_->append(QStringLiteral("screensaver")); }
    void startBreakActivity(const Break&) override { calls_->append(QStringLiteral("break")); }
    void resumeBreakActivity(const Break&) override { calls_->append(QStringLiteral("break resumed")); }
    void breakShown(const Break&, double seconds) override {
        calls_->append(QStringLiteral("shown %1").arg(seconds));
    }
    void recordBreakStatistics(const Break&) override { calls_->append(QStringLiteral("statistics")); }

private:
    CallLog calls_;
};

class FakeCalendar final : public CalendarService {
public:
    bool isFindingNextEvent() const override { return finding; }
    void setFindingNextEvent(bool value) override { finding = value; }
    void findNextEvent(const std::shared_ptr<Break>& breakModel, bool fromNow,
                       std::function<void(bool)> completion) override;
    bool canStartScheduledBreak(const Break&) const override { return canStart; }
    Subscription observeCalendarsChanged(std::function<void()> changed) override {
        changed_ = std::move(changed);
        return Subscription([this] { changed_ = nullptr; });
    }
    // The set of calendars changed (a file removed from the menu).
    void change() {
        if (changed_) changed_();
    }

    bool finding = false;
    bool canStart = true;
    int searches = 0;
    // The next event the search finds; none: "no more events".
    std::optional<std::pair<Date, Date>> nextEvent;
    // Set: the events of the calendar (start, end) in order of time, searched as the calendar
    // manager does (from now, or from a previous due date still to come) on `now`'s clock.
    std::vector<std::pair<Date, Date>> events;
    std::function<Date()> now;
    // Runs inside the search, before its completion (a search started from inside it must be dropped).
    std::function<void()> duringSearch;

private:
    std::function<void()> changed_;
};

class FakeFocus final : public FocusSource {
public:
    Subscription observe(std::function<void(bool)> callback) override {
        callback_ = std::move(callback);
        callback_(focused_);
        return Subscription([this] { callback_ = nullptr; });
    }
    void set(bool focused) {
        focused_ = focused;
        if (callback_) callback_(focused);
    }

private:
    bool focused_ = false;
    std::function<void(bool)> callback_;
};

// The neighbours that are only prepared at start-up, the actions and the shell.
class RecordingNeighbours final : public MessageService,
                                  public ThemeLibrary,
                                  public AnalyticsService,
                                  public ActionsService,
                                  public AppShell,
                                  public StatusItemController {
public:
    explicit RecordingNeighbours(CallLog calls) : calls_(std::move(calls)) {}

    // Messages
    void prepare() override { calls_->append(QStringLiteral("prepare")); }
    std::optional<QByteArray> teaserJSON(double, bool) override { return teaser; }
    void prepareDetail(const QString& id) override { calls_->append(QStringLiteral("prepare detail ") + id); }
    void activatePreparedDetail(const QString& id) override { calls_->append(QStringLiteral("open detail ") + id); }
    void dismissMessage(const QString& id) override { calls_->append(QStringLiteral("dismiss ") + id); }
    // Actions
    void performActionsForBreaks(const std::vector<std::shared_ptr<BreakBridge>>&, bool) override { ++actionRuns; }
    void performManualAction(const std::shared_ptr<BreakAction>&, std::function<void(std::optional<QString>)> done) override {
        ++manualActionRuns;
        if (holdManualActions)
            heldManualActions.push_back(std::move(done));
        else if (done)
            done(std::nullopt);
    }
    bool isSoundPlaying() const override { return soundPlaying; }
    void stopAllSound() override { calls_->append(QStringLiteral("stop sound")); }
    // Shell
    void rebuildFileMenu() override { ++fileMenuRebuilds; }
    void showSettings() override { calls_->append(QStringLiteral("show settings")); }
    std::shared_ptr<StatusItemController> statusItemController() override {
        ++statusItemRequests;
        return std::shared_ptr<StatusItemController>(std::shared_ptr<void>(), this);
    }
    QVariant pieImage(const Break&) override {
        ++pieImages;
        return QVariant(QStringLiteral("pie"));
    }
    // Tray item
    void showHide(bool show) override { calls_->append(show ? QStringLiteral("show item") : QStringLiteral("hide item")); }
    void updateForBreaks(const std::vector<std::shared_ptr<BreakBridge>>&) override { ++statusUpdates; }

    int actionRuns = 0;
    int manualActionRuns = 0;
    // Set: manual actions wait until the test completes them from heldManualActions.
    bool holdManualActions = false;
    std::vector<std::function<void(std::optional<QString>)>> heldManualActions;
    std::optional<QByteArray> teaser;
    int fileMenuRebuilds = 0;
    int statusItemRequests = 0;
    int statusUpdates = 0;
    int pieImages = 0;
    bool soundPlaying = false;

private:
    CallLog calls_;
};

// Mindful sessions written.
class RecordingHealth final : public MindfulSessionService {
public:
    void saveMindfulness(Date start, Date end) override { sessions.emplace_back(start, end); }
    std::vector<std::pair<Date, Date>> sessions;
};

// An undo stack with names, like the settings window's: undo() runs the last undo and makes what it
// registers the redo.
class UndoStack final : public UndoManager, public SettingsWindowServices {
public:
    void registerUndo(std::function<void()> undo) override;
    void setActionName(const QString& name) override;
    bool isUndoing() const override { return undoing_; }
    std::shared_ptr<UndoManager> undoManager() override {
        return available ? std::shared_ptr<UndoManager>(std::shared_ptr<void>(), this) : nullptr;
    }

    bool undo();
    bool redo();
    QString undoName() const { return undo_.empty() ? QString() : undo_.back().name; }
    int undoCount() const { return static_cast<int>(undo_.size()); }
    bool available = true;

private:
    struct Entry {
        std::function<void()> work;
        QString name;
    };
    std::vector<Entry> undo_;
    std::vector<Entry> redo_;
    bool undoing_ = false;
    bool redoing_ = false;
};

// Records start requests; a session is open while `sessionOpen` is set.
class RecordingStarter final : public BreakStarter {
public:
    void requestStart(const std::shared_ptr<Break>& breakModel, bool isManual, bool isPreview) override;
    bool hasSession() const override { return sessionOpen; }
    bool sendStop(qint64 deferMinutes) override {
        stops.append(deferMinutes);
        return sessionOpen;
    }
    void stopSession(bool ended) override {
        sessionOpen = false;
        sessionStops.append(ended);
    }

    QStringList requests;  // "<name> manual|scheduled [preview]"
    QList<qint64> stops;
    QList<bool> sessionStops;
    bool sessionOpen = false;
    std::function<void(const std::shared_ptr<Break>&)> onRequest;
};

}  // namespace lumivex::testkit
