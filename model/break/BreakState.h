#pragma once

#include "model/break/BreakPartBridge.h"
#include "platform/Date.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace lumivex {

// The selector-based layer's face of a break's run state. Every call reads the break's current run
// state, so one the store has replaced is followed at once. Phases and idle states cross as their
// positions (an integer that names no case becomes the first case). Setters of the run state's own
// fields notify as its setters do; dates and counters are written in place and notify nobody.
class BreakState : public BreakPartBridge {
public:
    using BreakPartBridge::BreakPartBridge;

    // A bridge over a new break holding the decoded run state, or a new run state when the data is
    // not one. Never fails.
    static std::shared_ptr<BreakState> decodeFromJSON(const QByteArray& data);

    std::optional<QByteArray> json() const;
    bool pendingDeletion() const;
    // The break's automatic actions are tracked while it is to be deleted.
    bool tracksAutomaticActions() const;
    qint64 runningAutomaticActions() const;
    void setRunningAutomaticActions(qint64 value);

    Date nextDueDate() const;
    void setNextDueDate(Date value);
    Date lastPreparingDate() const;
    void setLastPreparingDate(Date value);
    Date lastStartedDate() const;
    void setLastStartedDate(Date value);
    Date lastDeferredDate() const;
    void setLastDeferredDate(Date value);
    Date lastDoneDate() const;
    void setLastDoneDate(Date value);
    Date lastMessagedDate() const;
    void setLastMessagedDate(Date value);
    Date pausedUntilDate() const;
    void setPausedUntilDate(Date value);
    Date nextEndDate() const;
    void setNextEndDate(Date value);
    Date nextEventStartDate() const;
    void setNextEventStartDate(Date value);
    Date lastCheckedDate() const;
    void setLastCheckedDate(Date value);

    qint64 lastPhase() const;
    void setLastPhase(qint64 index);
    qint64 idle() const;
    void setIdle(qint64 index);
    QString statusString() const;
    void setStatusString(const QString& value);
    bool isEnabled() const;
    void setIsEnabled(bool value);

    qint64 todayStartCount() const;
    void setTodayStartCount(qint64 value);
    qint64 totalStartCount() const;
    void setTotalStartCount(qint64 value);
    qint64 breakPostponeCount() const;
    void setBreakPostponeCount(qint64 value);
    qint64 hourPostponeCount() const;
    void setHourPostponeCount(qint64 value);
    qint64 todayPostponeCount() const;
    void setTodayPostponeCount(qint64 value);
    qint64 totalPostponeCount() const;
    void setTotalPostponeCount(qint64 value);
    qint64 breakSkipCount() const;
    void setBreakSkipCount(qint64 value);
    qint64 hourSkipCount() const;
    void setHourSkipCount(qint64 value);
    qint64 todaySkipCount() const;
    void setTodaySkipCount(qint64 value);
    qint64 totalSkipCount() const;
    void setTotalSkipCount(qint64 value);
    qint64 todayDoneCount() const;
    void setTodayDoneCount(qint64 value);
    qint64 totalDoneCount() const;
    void setTotalDoneCount(qint64 value);
    qint64 todayDurationCount() const;
    void setTodayDurationCount(qint64 value);
    qint64 totalDurationCount() const;
    void setTotalDurationCount(qint64 value);

    qint64 currentPhase() const;
    void setCurrentPhase(qint64 index);
    // The phases' raw values ("postponed").
    QString currentPhaseDescription() const;
    QString lastPhaseDescription() const;
    QString nextDueRelativeDescription() const;
    Date lastEnded() const;
    double lastDuration() const;
    bool isPaused() const;

    void resetHourCounts();
    void resetTodayCounts();
    void incrementStartCounts();
    void incrementPostponeCounts();
    void incrementSkipCounts();
    void incrementDoneCounts();
    void addDuration(qint64 seconds);

private:
    Break::State& state() const;
};

}  // namespace lumivex
