#pragma once

#include "core/Interval.h"
#include "core/JsonReader.h"
#include "core/Time.h"
#include "model/break/Break.h"
#include "platform/Observation.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace lumivex {

// When a break happens: how it is started, how long it lasts and how often it comes, how its next
// due date is derived, on which days and hours it may occur, what idle time does to its countdown,
// how it yields to breaks of higher priority and what happens when it becomes due. Data only; the
// scheduler interprets it. Main thread only.
//
// Setters notify only on a real change. Interval fields compare by object identity: assigning
// another object with the same amount and unit notifies, while a change made in place to the held
// object notifies nobody (the break's encoded document still shows it).
class Break::Schedule : public Observable {
public:
    enum class Kind { manually, once, every, randomly };
    enum class Adjustment { lastDue, lastDone, fixedTime, calendar };
    enum class Availability { everyDay, betweenTimesOnWeekdays, allDayOnWeekdays };
    enum class Idle { ignore, pauseCountdown, countBackwards };
    enum class Due { waitForIdle, startImmediately, ask };

    static constexpr std::array<const char*, 4> kindNames{"manually", "once", "every", "randomly"};
    static constexpr std::array<const char*, 4> adjustmentNames{"lastDue", "lastDone", "fixedTime", "calendar"};
    static constexpr std::array<const char*, 3> availabilityNames{"everyDay", "betweenTimesOnWeekdays",
                                                                  "allDayOnWeekdays"};
    static constexpr std::array<const char*, 3> idleNames{"ignore", "pauseCountdown", "countBackwards"};
    static constexpr std::array<const char*, 3> dueNames{"waitForIdle", "startImmediately", "ask"};

    static QString rawValue(Kind value);
    static QString rawValue(Adjustment value);
    static QString rawValue(Availability value);
    static QString rawValue(Idle value);
    static QString rawValue(Due value);

    // The messages of randomRangesError.
    static inline const QString invalidRangesMessage = QStringLiteral("Enter valid duration and frequency ranges.");
    static inline const QString minimumAboveMaximumMessage =
        QStringLiteral("The minimum must be no greater than the maximum.");
    static inline const QString durationAboveFrequencyMessage =
        QStringLiteral("The maximum break duration must be no greater than the minimum frequency.");

    // All defaults, each interval a new object.
    Schedule();
    // Reads each key on its own and never throws. A key that is missing or null keeps the field's
    // default; a value of another type, a choice that names no case, or an interval or time that
    // cannot be read keeps it too and is noted as read as its default (JsonReader::readAsDefault).
    // A number that is not whole is read as the nearest whole one. The keys read later fall back to
    // what was read before them: hasConfiguredRandomRanges to whether the kind is randomly, the two
    // maxima to the duration and the frequency. Then every value is brought within what the
    // settings window could have written (keepInBounds; clampedWhenRead says whether it was).
    explicit Schedule(const JsonReader& reader);

    // All 25 keys, whatever their values.
    void encode(QJsonObject& object) const;
    // "Info: every false Interval ..." (used in the break's log lines).
    QString description() const;

    // ---- Rules computed from the fields ----

    // every and randomly repeat; manually and once do not.
    bool isRepeating() const;
    // kind every with adjustment fixedTime (a random break never falls at a fixed time).
    bool isFixedTime() const;
    // Whether the break asks the user before it starts (never for a manual break).
    bool asksWhenDue() const;
    // The user's message when the random ranges cannot be used; nullopt when they can (or the
    // break is not random).
    std::optional<QString> randomRangesError() const;
    // The first time a break becomes random, its ranges start as single points at its duration and
    // frequency; later calls keep what the user has set since.
    void configureRandomRanges();
    // Brings every interval into a unit and amount its field in the settings window offers
    // (FieldBounds), a break due never (a frequency of never or forever) to one started by hand,
    // times onto the clock, the excepted weekdays into the form the weekday boxes write, an every
    // break's frequency up to its duration and a random break's ranges in order, as the settings
    // window keeps them. True when anything changed.
    bool keepInBounds();
    // Whether the reader had to bring values within their bounds; such a stored schedule is kept
    // as a backup before it is first overwritten.
    bool clampedWhenRead() const { return clampedWhenRead_; }

    // Fills the fields found in a version-2 "config" dictionary; anything else leaves them.
    void importVersion2(const QJsonValue& config);

    // ---- Fields ----

    Kind kind() const { return kind_; }
    void setKind(Kind value) { setAndNotify(kind_, value, QStringLiteral("kind")); }
    bool deleteWhenDone() const { return deleteWhenDone_; }
    void setDeleteWhenDone(bool value) { setAndNotify(deleteWhenDone_, value, QStringLiteral("deleteWhenDone")); }
    bool hasConfiguredRandomRanges() const { return hasConfiguredRandomRanges_; }
    void setHasConfiguredRandomRanges(bool value) {
        setAndNotify(hasConfiguredRandomRanges_, value, QStringLiteral("hasConfiguredRandomRanges"));
    }
    // The latest change stamp of the schedule and of the intervals it holds (changed in place).
    quint64 contentStamp() const {
        return std::max(changeStamp(), latestChangeStamp(maximumDurationInterval_, maximumFrequencyInterval_,
                                                         durationInterval_, frequencyInterval_, resetWhenIdleInterval_,
                                                         skipForHigherPriorityInterval_, dueAskInterval_));
    }

    const std::shared_ptr<Interval>& maximumDurationInterval() const { return maximumDurationInterval_; }
    void setMaximumDurationInterval(std::shared_ptr<Interval> value) {
        setAndNotify(maximumDurationInterval_, std::move(value), QStringLiteral("maximumDurationInterval"));
    }
    const std::shared_ptr<Interval>& maximumFrequencyInterval() const { return maximumFrequencyInterval_; }
    void setMaximumFrequencyInterval(std::shared_ptr<Interval> value) {
        setAndNotify(maximumFrequencyInterval_, std::move(value), QStringLiteral("maximumFrequencyInterval"));
    }
    const std::shared_ptr<Interval>& durationInterval() const { return durationInterval_; }
    void setDurationInterval(std::shared_ptr<Interval> value) {
        setAndNotify(durationInterval_, std::move(value), QStringLiteral("durationInterval"));
    }
    const std::shared_ptr<Interval>& frequencyInterval() const { return frequencyInterval_; }
    void setFrequencyInterval(std::shared_ptr<Interval> value) {
        setAndNotify(frequencyInterval_, std::move(value), QStringLiteral("frequencyInterval"));
    }
    Adjustment adjustment() const { return adjustment_; }
    void setAdjustment(Adjustment value) { setAndNotify(adjustment_, value, QStringLiteral("adjustment")); }
    qint64 adjustmentMinutes() const { return adjustmentMinutes_; }
    void setAdjustmentMinutes(qint64 value) {
        setAndNotify(adjustmentMinutes_, value, QStringLiteral("adjustmentMinutes"));
    }
    const QString& calendarIdentifier() const { return calendarIdentifier_; }
    void setCalendarIdentifier(QString value) {
        setAndNotify(calendarIdentifier_, std::move(value), QStringLiteral("calendarIdentifier"));
    }
    const QString& calendarTitle() const { return calendarTitle_; }
    void setCalendarTitle(QString value) {
        setAndNotify(calendarTitle_, std::move(value), QStringLiteral("calendarTitle"));
    }
    const QString& calendarSourceTitle() const { return calendarSourceTitle_; }
    void setCalendarSourceTitle(QString value) {
        setAndNotify(calendarSourceTitle_, std::move(value), QStringLiteral("calendarSourceTitle"));
    }
    const QString& calendarEventFilter() const { return calendarEventFilter_; }
    void setCalendarEventFilter(QString value) {
        setAndNotify(calendarEventFilter_, std::move(value), QStringLiteral("calendarEventFilter"));
    }
    Availability availability() const { return availability_; }
    void setAvailability(Availability value) {
        setAndNotify(availability_, value, QStringLiteral("availability"));
    }
    const Time& fromTime() const { return fromTime_; }
    void setFromTime(const Time& value) { setAndNotify(fromTime_, value, QStringLiteral("fromTime")); }
    const Time& toTime() const { return toTime_; }
    void setToTime(const Time& value) { setAndNotify(toTime_, value, QStringLiteral("toTime")); }
    // Weekday numbers (1 Sunday ... 7 Saturday) in ascending order joined by "|".
    const QString& exceptWeekdays() const { return exceptWeekdays_; }
    void setExceptWeekdays(QString value) {
        setAndNotify(exceptWeekdays_, std::move(value), QStringLiteral("exceptWeekdays"));
    }
    Idle idle() const { return idle_; }
    void setIdle(Idle value) { setAndNotify(idle_, value, QStringLiteral("idle")); }
    bool resetWhenIdle() const { return resetWhenIdle_; }
    void setResetWhenIdle(bool value) { setAndNotify(resetWhenIdle_, value, QStringLiteral("resetWhenIdle")); }
    const std::shared_ptr<Interval>& resetWhenIdleInterval() const { return resetWhenIdleInterval_; }
    void setResetWhenIdleInterval(std::shared_ptr<Interval> value) {
        setAndNotify(resetWhenIdleInterval_, std::move(value), QStringLiteral("resetWhenIdleInterval"));
    }
    bool resetWhenFinishingHigherPriority() const { return resetWhenFinishingHigherPriority_; }
    void setResetWhenFinishingHigherPriority(bool value) {
        setAndNotify(resetWhenFinishingHigherPriority_, value, QStringLiteral("resetWhenFinishingHigherPriority"));
    }
    bool skipForHigherPriority() const { return skipForHigherPriority_; }
    void setSkipForHigherPriority(bool value) {
        setAndNotify(skipForHigherPriority_, value, QStringLiteral("skipForHigherPriority"));
    }
    const std::shared_ptr<Interval>& skipForHigherPriorityInterval() const { return skipForHigherPriorityInterval_; }
    void setSkipForHigherPriorityInterval(std::shared_ptr<Interval> value) {
        setAndNotify(skipForHigherPriorityInterval_, std::move(value), QStringLiteral("skipForHigherPriorityInterval"));
    }
    Due due() const { return due_; }
    void setDue(Due value) { setAndNotify(due_, value, QStringLiteral("due")); }
    const std::shared_ptr<Interval>& dueAskInterval() const { return dueAskInterval_; }
    void setDueAskInterval(std::shared_ptr<Interval> value) {
        setAndNotify(dueAskInterval_, std::move(value), QStringLiteral("dueAskInterval"));
    }

private:
    bool clampedWhenRead_ = false;
    Kind kind_ = Kind::every;
    bool deleteWhenDone_ = false;
    bool hasConfiguredRandomRanges_ = false;
    std::shared_ptr<Interval> maximumDurationInterval_;
    std::shared_ptr<Interval> maximumFrequencyInterval_;
    std::shared_ptr<Interval> durationInterval_;
    std::shared_ptr<Interval> frequencyInterval_;
    Adjustment adjustment_ = Adjustment::lastDue;
    qint64 adjustmentMinutes_ = 0;
    QString calendarIdentifier_;
    QString calendarTitle_;
    QString calendarSourceTitle_;
    QString calendarEventFilter_;
    Availability availability_ = Availability::everyDay;
    Time fromTime_{8, 0, 0};
    Time toTime_{17, 0, 0};
    QString exceptWeekdays_;
    Idle idle_ = Idle::countBackwards;
    bool resetWhenIdle_ = false;
    std::shared_ptr<Interval> resetWhenIdleInterval_;
    bool resetWhenFinishingHigherPriority_ = false;
    bool skipForHigherPriority_ = true;
    std::shared_ptr<Interval> skipForHigherPriorityInterval_;
    Due due_ = Due::startImmediately;
    std::shared_ptr<Interval> dueAskInterval_;
};

}  // namespace lumivex
