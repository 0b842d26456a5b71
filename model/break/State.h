#pragma once

#include "core/AbstractJSON.h"
#include "core/JsonReader.h"
#include "model/break/Break.h"
#include "model/break/Schedule.h"
#include "platform/Clock.h"
#include "platform/Date.h"
#include "platform/Observation.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

// The run state of one break: when it is next due, what happened in its last session, its counters,
// its status line and the bookkeeping of the session in progress. A document of its own ("State.json"
// in the break's package) so the frequent changes of a running break never rewrite its definition.
//
// Setters notify only on a real change (dates and counts by object identity). The Dates and Counts
// objects are shared with every reader: writing one of their fields changes the document without
// notifying anybody; the next save still sees it, as their values are compared with those the
// document last had on disk. Main thread only.
class Break::State : public AbstractJSON, public Observable {
public:
    enum class Phase { pending, preparing, starting, started, finishing, done, postponed, skipped };
    enum class Idle { inactive, pausedCountdown, countingBackwards, reset };

    static constexpr std::array<const char*, 8> phaseNames{"pending",  "preparing", "starting",  "started",
                                                           "finishing", "done",     "postponed", "skipped"};
    static constexpr std::array<const char*, 4> idleNames{"inactive", "pausedCountdown", "countingBackwards",
                                                          "reset"};

    static QString rawValue(Phase phase);
    static QString rawValue(Idle idle);

    // The break's dates. The eight stored ones are written to the document; nextEnd and nextEventStart
    // describe only the running process.
    class Dates {
    public:
        // nextDue at the start of the next clock hour from now (the run-state clock); the others at
        // their sentinels.
        Dates();
        explicit Dates(Date now);
        // Each stored key that is missing or not a valid date text gives the distant past; only a
        // value that is not an object throws. `damaged` is set when a key held something else than
        // a date (absent and null are no damage).
        explicit Dates(const JsonReader& reader, bool* damaged = nullptr);
        void encode(QJsonObject& object) const;

        // Whether the eight stored dates are the same.
        bool storesSameAs(const Dates& other) const;
        // The later of lastDone and lastDeferred (lastDeferred when neither is later).
        Date lastEnded() const;
        // Seconds from lastStarted to lastEnded; negative when the break started after it last ended.
        double lastDuration() const;

        // One hour on from `now`, then back to the start of that clock hour in the current calendar.
        static Date firstDueDate(Date now);
        // `hours` whole hours later, without wrapping.
        static Date addingHours(Date date, qint64 hours);
        // Minute and second 0 in the date's hour of the current calendar: an hour that a daylight-saving
        // change skips moves on to the next existing time, an hour that occurs twice is taken at its
        // first occurrence.
        static Date startOfHour(Date date);

        // How a kept date follows a change of the wall clock.
        struct ClockChange {
            double seconds = 0;
            // The clock's reading after the change.
            Date now;
            // The break is due at a time of the clock (a calendar event, minutes past the hour).
            bool dueFollowsTheClock = false;
            // The break is in a session: its start and end keep the session's real length.
            bool running = false;
            // A calendar event's end (not the session's length) ends the running session.
            bool endsWithEvent = false;
        };
        // What became of nextDue.
        enum class DueAfterClockChange {
            // Moved with the clock: a span from now keeps what is left of it.
            moved,
            // A time of the clock that has not come yet: the scheduler works it out again from the
            // break's schedule, as the first slot after the new time.
            toSlot,
        };
        // Moves every date that is a span from now (a due date counted from now, a pause, the
        // running session's start and end, the ends that actions count from) by the change; a date
        // of the clock (a fixed time, a calendar event) and the record of what happened stay. A
        // break already due stays due. The one place that decides this for each date this object
        // keeps; a new date field must be added here (the size check below fails until it is).
        DueAfterClockChange followClockChange(const ClockChange& change);

        // nextDue set as a span from now (a command, a postponement): it follows a change of the
        // clock as a span, also for a break whose schedule is set to the clock. A later write of
        // nextDue that does not go through here sets a time of the clock again.
        void setNextDueAsSpan(Date date) { nextDue = spanNextDue = date; }
        // nextDue set to a time of the clock.
        void setNextDueToClock(Date date) {
            nextDue = date;
            spanNextDue = Date::distantPast();
        }
        bool nextDueIsSpan() const { return nextDue == spanNextDue; }
        // The zone the current calendar uses now.
        static QByteArray currentTimeZone();
        // timeZone as a zone, when known and one this machine has.
        std::optional<QTimeZone> knownTimeZone() const;
        // lastDone and lastDeferred as spans: the moment the break ended, as the clock reads it
        // now. Actions that run a while after an end count from these.
        Date lastDoneAsSpan() const { return asSpan(lastDone, doneSpan); }
        Date lastDeferredAsSpan() const { return asSpan(lastDeferred, deferredSpan); }

        Date nextDue;
        Date lastPreparing = Date::distantPast();
        Date lastStarted = Date::distantPast();
        Date lastDeferred = Date::distantPast();
        Date lastDone = Date::distantPast();
        Date lastMessaged = Date::distantPast();
        Date pausedUntil = Date::distantPast();
        Date nextEnd = Date::distantFuture();
        Date nextEventStart = Date::distantFuture();
        Date lastChecked = Date::distantPast();

        // Process only: the span versions above. A record's span is its value while the record
        // is unchanged since a clock change moved the span.
        struct Span {
            Date of = Date::distantPast();
            Date moved = Date::distantPast();
        };
        Date spanNextDue = Date::distantPast();
        Span doneSpan;
        Span deferredSpan;

        // The time zone the dates that are readings of the clock were read in: a slot of nextDue (its
        // minute past the hour) and the day and hour of lastChecked. The zone current when the dates
        // were made; the scheduler moves the slot and sets the new zone when the zone changes. Empty
        // when not known (files written before it was stored).
        QByteArray timeZone;

    private:
        static Date asSpan(Date record, const Span& span) { return span.of == record ? span.moved : record; }
    };
    static_assert(sizeof(Dates) == 15 * sizeof(Date) + sizeof(QByteArray),
                  "a new date in Break::State::Dates must be given its rule in Dates::followClockChange");

    // The break's counters. Each key that is missing or not an integer reads as 0.
    class Counts {
    public:
        Counts() = default;
        // `damaged` is set when a key held something else than an integer (absent and null are no
        // damage). A count is never below 0 nor past the largest 64-bit integer, as counting keeps
        // it: one out of that range is read as the nearest, and `clamped` is set.
        explicit Counts(const JsonReader& reader, bool* damaged = nullptr, bool* clamped = nullptr);
        void encode(QJsonObject& object) const;
        bool operator==(const Counts&) const = default;

        qint64 todayStart = 0;
        qint64 totalStart = 0;
        qint64 breakPostpone = 0;
        qint64 hourPostpone = 0;
        qint64 todayPostpone = 0;
        qint64 totalPostpone = 0;
        qint64 breakSkip = 0;
        qint64 hourSkip = 0;
        qint64 todaySkip = 0;
        qint64 totalSkip = 0;
        qint64 todayDone = 0;
        qint64 totalDone = 0;
        qint64 todayDuration = 0;
        qint64 totalDuration = 0;

        // The postpones and skips of clock hours the counters have left, kept while the hour may be
        // met again (the clock set back within it): it then goes on from what was used in it, as a
        // date met again goes on from its statistics record. An hour is known by the moment it
        // began; hours with none are not kept. Stored as "earlierHours" in "counts", only when any.
        struct HourCounts {
            Date hour;
            qint64 postpone = 0;
            qint64 skip = 0;
            bool operator==(const HourCounts&) const = default;
        };
        std::vector<HourCounts> earlierHours;
        // How long a left hour is kept: longer than any day and its zone changes.
        static constexpr double earlierHoursKept = 2 * 86400;
    };

    // The clock that new run states read for their first due date and that the day and pause
    // questions compare with. The system clock unless set; nullptr puts it back.
    static std::shared_ptr<Clock> clock();
    static void setClock(std::shared_ptr<Clock> clock);

    State();
    // Throws DecodingError when "lastPhase", "idle", "statusString" or "isEnabled" is missing or
    // malformed, or when an optional key holds a value of the wrong type. A damaged "dates" or
    // "counts" part falls back on its own and never fails the document.
    explicit State(const JsonReader& reader);
    ~State() override;

    void encode(QJsonObject& object) const override;
    // "Status: Lumivex.Break.State.Dates, last phase: pending, idle: inactive, ..."
    QString description() const;

    // Fills the run state from the "state" dictionary of a version-2 break file; changes only what it
    // finds in a usable form. Anything but a dictionary changes nothing.
    void importVersion2(const QJsonValue& state);

    // ---- Reading back what could not be read ----

    // What of the stored document was not read as it is stored: "dates", "counts" or "served" (a
    // damaged part or key replaced by defaults, or values out of range read as the nearest ones
    // allowed), or "run state" when the whole file could not be used. While any is listed the stored
    // file still holds the user's values, so the store keeps a copy of it before it first writes
    // over it.
    const QStringList& partsFellBack() const { return partsFellBack_; }
    void noteFellBack(const QString& part) {
        if (!partsFellBack_.contains(part)) partsFellBack_.append(part);
        partsBroughtWithinBounds_.removeAll(part);
    }
    // Those of them whose values were only brought within bounds, nothing replaced by defaults.
    const QStringList& partsBroughtWithinBounds() const { return partsBroughtWithinBounds_; }
    void noteBroughtWithinBounds(const QString& part) {
        if (partsFellBack_.contains(part)) return;
        partsFellBack_.append(part);
        partsBroughtWithinBounds_.append(part);
    }
    // Before the first overwrite of such a file: copies it beside itself as "<path>.backup" and
    // forgets the fallback. False when the copy could not be made; the file must then not be
    // overwritten.
    bool keepOriginalAsBackup(const QString& path);

    // ---- Counters ----

    // What a roll-over of the counters cleared.
    enum class RollOver { none, hour, day };
    // The day's and the hour's counters belong to the day and clock hour of lastChecked, read in the
    // zone the dates were read in; without a lastChecked (older files), to the day of lastStarted.
    // A clock hour is the stretch of time the clock reads it: the hour a daylight-saving night
    // repeats is another one.
    // When that day (hour) is over at `now`, in the current zone, its counters are cleared; lastChecked
    // then says `now`. Every count goes through here first, so a count never joins an earlier day's.
    // A date met again (the clock or the zone set back across midnight) is a new day to the counters
    // as much as the next one is: its counts are the day record's (the scheduler starts them from it).
    RollOver rollOverCounts(Date now);
    // The calendar day the day's counters belong to, as rollOverCounts reads it; now's day when the
    // counters carry no date yet.
    QDate countsDay(Date now) const;
    void resetTodayCounts();
    // Each count first clears the counters of a day or hour that is over (rollOverCounts) at `at`:
    // now, or when the counted thing happened when it is counted later (a break served before the
    // launch, an end reported late).
    void incrementStartCounts(std::optional<Date> at = std::nullopt);
    void incrementPostponeCounts(std::optional<Date> at = std::nullopt);
    void incrementSkipCounts(std::optional<Date> at = std::nullopt);
    // A finished break clears the postpones and skips counted since it last finished.
    void incrementDoneCounts(std::optional<Date> at = std::nullopt);
    void addDuration(qint64 seconds, std::optional<Date> at = std::nullopt);
    void resetHourCounts();

    // Whether the break is paused: pausedUntil lies after now (a pause ending exactly now is over).
    bool isPaused() const;
    // How far off nextDue is, past or future alike ("2 hrs, 5 mins"), or "never" beyond ten years.
    QString nextDueRelativeDescription() const;

    // ---- Fields ----
    const std::shared_ptr<Dates>& dates() const { return dates_; }
    void setDates(std::shared_ptr<Dates> value) { setAndNotify(dates_, std::move(value), QStringLiteral("dates")); }
    Phase lastPhase() const { return lastPhase_; }
    void setLastPhase(Phase value) { setAndNotify(lastPhase_, value, QStringLiteral("lastPhase")); }
    Idle idle() const { return idle_; }
    void setIdle(Idle value) { setAndNotify(idle_, value, QStringLiteral("idle")); }
    const QString& statusString() const { return statusString_; }
    void setStatusString(QString value) {
        setAndNotify(statusString_, std::move(value), QStringLiteral("statusString"));
    }
    bool isEnabled() const { return isEnabled_; }
    void setIsEnabled(bool value) { setAndNotify(isEnabled_, value, QStringLiteral("isEnabled")); }
    bool onceConsumed() const { return onceConsumed_; }
    void setOnceConsumed(bool value) { setAndNotify(onceConsumed_, value, QStringLiteral("onceConsumed")); }
    const std::optional<double>& randomFrequency() const { return randomFrequency_; }
    // A value that is not finite is stored as absent: it could not be written to the document, and a
    // document that cannot be written would never be saved again.
    void setRandomFrequency(std::optional<double> value);
    bool pendingDeletion() const { return pendingDeletion_; }
    void setPendingDeletion(bool value) { setAndNotify(pendingDeletion_, value, QStringLiteral("pendingDeletion")); }
    const std::optional<QStringList>& pendingDeletionActionIdentifiers() const {
        return pendingDeletionActionIdentifiers_;
    }
    void setPendingDeletionActionIdentifiers(std::optional<QStringList> value) {
        setAndNotify(pendingDeletionActionIdentifiers_, std::move(value),
                     QStringLiteral("pendingDeletionActionIdentifiers"));
    }
    const std::shared_ptr<Counts>& counts() const { return counts_; }
    void setCounts(std::shared_ptr<Counts> value) {
        setAndNotify(counts_, std::move(value), QStringLiteral("counts"));
    }

    // The running session's break had its whole length shown: when, and how many seconds the window
    // said it had shown by then (none when it did not say). On disk while the session runs, so that a
    // main program killed in overtime still counts the break done at its next launch; gone once the
    // break is counted. Absent in older files: no such break.
    struct Served {
        Date date;
        std::optional<double> shownSeconds;
        bool operator==(const Served&) const = default;
    };
    const std::optional<Served>& served() const { return served_; }
    // A shown time that is not finite or below zero is stored as absent; one longer than any break
    // can last is stored as that longest (longestShownSeconds).
    void setServed(std::optional<Served> value);
    // The longest a break can be shown: the longest length the schedule allows with both fades.
    static double longestShownSeconds();

    // Session fields: never stored.
    const std::optional<double>& sessionDuration() const { return sessionDuration_; }
    void setSessionDuration(std::optional<double> value) {
        setAndNotify(sessionDuration_, value, QStringLiteral("sessionDuration"));
    }
    const std::optional<Break::Schedule::Kind>& sessionKind() const { return sessionKind_; }
    void setSessionKind(std::optional<Break::Schedule::Kind> value) {
        setAndNotify(sessionKind_, value, QStringLiteral("sessionKind"));
    }
    bool sessionDeleteWhenDone() const { return sessionDeleteWhenDone_; }
    void setSessionDeleteWhenDone(bool value) {
        setAndNotify(sessionDeleteWhenDone_, value, QStringLiteral("sessionDeleteWhenDone"));
    }
    qint64 runningAutomaticActions() const { return runningAutomaticActions_; }
    void setRunningAutomaticActions(qint64 value) {
        setAndNotify(runningAutomaticActions_, value, QStringLiteral("runningAutomaticActions"));
    }
    qint64 runningManualActions() const { return runningManualActions_; }
    void setRunningManualActions(qint64 value) {
        setAndNotify(runningManualActions_, value, QStringLiteral("runningManualActions"));
    }
    Phase currentPhase() const { return currentPhase_; }
    void setCurrentPhase(Phase value) { setAndNotify(currentPhase_, value, QStringLiteral("currentPhase")); }

protected:
    bool mayHaveChangedSince(quint64 stamp) const override;
    void rememberComparedValues() override;

private:
    std::shared_ptr<Dates> dates_;
    Phase lastPhase_ = Phase::pending;
    Idle idle_ = Idle::inactive;
    QString statusString_ = QStringLiteral("click to configure");
    bool isEnabled_ = true;
    bool onceConsumed_ = false;
    std::optional<double> randomFrequency_;
    bool pendingDeletion_ = false;
    std::optional<QStringList> pendingDeletionActionIdentifiers_;
    std::shared_ptr<Counts> counts_;
    std::optional<Served> served_;
    std::optional<double> sessionDuration_;
    std::optional<Break::Schedule::Kind> sessionKind_;
    bool sessionDeleteWhenDone_ = false;
    qint64 runningAutomaticActions_ = 0;
    qint64 runningManualActions_ = 0;
    Phase currentPhase_ = Phase::pending;
    QStringList partsFellBack_;
    QStringList partsBroughtWithinBounds_;
    // The dates and counts as they were when the document last equalled its file.
    std::optional<Dates> comparedDates_;
    std::optional<Counts> comparedCounts_;
};

}  // namespace lumivex
