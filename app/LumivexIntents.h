#pragma once

#include "app/IntentLimits.h"
#include "app/SchedulerControl.h"
#include "platform/Clock.h"
#include "platform/Date.h"
#include "platform/MainQueue.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

// A break as automation sees it: a copy of its values when it was made, never updated.
struct LumivexBreakEntity {
    QString id;
    QString name;
    bool isActive = false;
    bool isPaused = false;
    bool isEnabled = false;
    std::optional<Date> nextDueDate;
    // While paused: until when (the distant future for until resumed).
    std::optional<Date> pausedUntil;

    static LumivexBreakEntity make(const SchedulerControl::BreakRef& breakItem, const SchedulerControl& scheduler,
                                   Date now);
    // One sentence on the break's state; `now` words the due date relative to the present.
    QString statusSentence(Date reference, Date now) const;
    static QString typeDisplayName() { return QStringLiteral("Lumivex Break"); }
};

// The outcome of one intent: the dialog text, or the refusal's message; Get Break Status also
// carries the break.
struct IntentResult {
    std::optional<QString> error;
    // The run was cancelled while it waited; nothing was changed and no message of its own.
    bool cancelled = false;
    QString dialog;
    std::optional<LumivexBreakEntity> entity;
    std::vector<LumivexBreakEntity> entities;
    bool ok() const { return !error && !cancelled; }
};

// The automation intents and the break query. Every run waits for the scheduler to be ready (up to
// 100 pauses of 0.1 s), then makes every check that can refuse before it changes anything.
// Everything runs on the main queue.
class LumivexIntents {
public:
    using Done = std::function<void(const IntentResult&)>;
    // Set to true to cancel runs still waiting for the scheduler.
    using Cancellation = std::shared_ptr<bool>;

    static inline const QString stillStarting =
        QStringLiteral("Lumivex is still starting. Complete setup in Lumivex, then try again.");
    static inline const QString alreadyRunning = QStringLiteral("A break is already running.");
    static inline const QString evaluatingRules =
        QStringLiteral("Lumivex is still evaluating the start rules for another break request.");
    static inline const QString reachingBreakWindow =
        QStringLiteral("Another break is starting: its break window is being opened.");
    static inline const QString cannotStart =
        QStringLiteral("This break cannot start with its current schedule or access settings.");
    static inline const QString durationFrom1 = QStringLiteral("Enter a duration from 1 to 525,600 minutes.");
    static inline const QString durationFrom0 = QStringLiteral("Enter a duration from 0 to 525,600 minutes.");
    static inline const QString cannotPostpone =
        QStringLiteral("This break cannot be postponed with its current schedule or postpone limits.");
    // A switched-off break waits for nothing: postponing it would only count a postpone.
    static QString postponeDisabled(const QString& name) {
        return QStringLiteral("%1 is disabled, so it has no due date to postpone.").arg(name);
    }
    static inline const QString manualOnly =
        QStringLiteral("Manual-only breaks do not have a due date. Use Start Break instead.");
    static inline const QString noBreakRunning = QStringLiteral("There is no break running.");
    // A new due date for the running break would not last: its end sets when it is next due.
    static QString runningItself(const QString& name) {
        return QStringLiteral("%1 is running now, and its end sets when it is next due. Make it due once it has ended.")
            .arg(name);
    }
    // Due at once during another break, a break is skipped to its next time.
    static QString dueDuringAnother(const QString& running, const QString& name) {
        return QStringLiteral("The %1 break is running now, and a break that comes due during it is skipped. Make %2 "
                              "due once it has ended.")
            .arg(running, name);
    }
    static inline const QString skipUnavailable = QStringLiteral("Skipping is unavailable for this break.");
    static inline const QString noApplicableBreak =
        QStringLiteral("There is no applicable break. Choose a break or configure one in Lumivex.");
    static inline const QString breakGone = QStringLiteral("This break no longer exists in Lumivex. Choose another break.");
    // For a name or identifier that names no break at all.
    static QString noSuchBreak(const QString& text) {
        return QStringLiteral("There is no break named \u201c%1\u201d in Lumivex. Choose another break.").arg(text);
    }
    // For an identifier that is no break's.
    static QString noBreakWithIdentifier(const QString& identifier) {
        return QStringLiteral("There is no break with the identifier \u201c%1\u201d in Lumivex. Choose another break.")
            .arg(identifier);
    }
    static inline const QString noBreaks = QStringLiteral("There are no breaks in Lumivex.");
    // "until 14:30", "until Tue 14:30" past today, "until resumed".
    static QString untilText(Date until, Date now);

    static constexpr qint64 maximumMinutes = intentlimits::maximumMinutes;
    static constexpr int waitTries = 100;
    static constexpr double waitPause = 0.1;
    // Parameter defaults.
    static constexpr qint64 defaultPauseMinutes = 30;
    static constexpr qint64 defaultPostponeMinutes = 5;
    static constexpr qint64 defaultMakeDueMinutes = 5;

    LumivexIntents(std::shared_ptr<SchedulerControl> scheduler, std::shared_ptr<Clock> clock,
                   std::shared_ptr<MainQueue> queue);

    // ---- Intents (an empty break identifier means none was chosen) ----
    void startBreak(std::optional<QString> breakItem, Done done, Cancellation cancel = {});
    void pauseBreaks(std::optional<QString> breakItem, qint64 minutes, bool indefinitely, Done done,
                     Cancellation cancel = {});
    void resumeBreaks(std::optional<QString> breakItem, Done done, Cancellation cancel = {});
    void postponeBreak(std::optional<QString> breakItem, qint64 minutes, Done done, Cancellation cancel = {});
    void makeBreakDueIn(std::optional<QString> breakItem, qint64 minutes, Done done, Cancellation cancel = {});
    void skipCurrentBreak(Done done, Cancellation cancel = {});
    void resetBreakSchedule(std::optional<QString> breakItem, Done done, Cancellation cancel = {});
    void getBreakStatus(std::optional<QString> breakItem, Done done, Cancellation cancel = {});

    // ---- Query ----
    void entities(const QStringList& identifiers, Done done, Cancellation cancel = {});
    void suggestedEntities(Done done, Cancellation cancel = {});
    // Names containing the text, ignoring case and accents.
    void entitiesMatching(const QString& text, Done done, Cancellation cancel = {});

    // "1 hour, 30 minutes": hours and minutes only, zero parts left out.
    static QString durationText(qint64 minutes);
    static bool nameMatches(const QString& name, const QString& text);

private:
    struct Refusal {
        QString message;
    };
    using Body = std::function<IntentResult()>;
    void perform(Body body, Done done, Cancellation cancel);
    void waitThenRun(int tries, Body body, Done done, Cancellation cancel);
    SchedulerControl::BreakRef resolveBreak(const std::optional<QString>& breakItem,
                                            const SchedulerControl::BreakRef& fallback) const;
    SchedulerControl::Breaks resolveBreaks(const std::optional<QString>& breakItem) const;
    std::vector<LumivexBreakEntity> suggested() const;
    // Notes the identifiers of the breaks there are now (in upper case), so that one of a break
    // deleted since is told from one that never named a break.
    void rememberIdentifiers() const;

    std::shared_ptr<SchedulerControl> scheduler_;
    mutable QSet<QString> seenIdentifiers_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<MainQueue> queue_;
};

}  // namespace lumivex
