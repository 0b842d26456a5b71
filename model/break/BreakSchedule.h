#pragma once

#include "core/Interval.h"
#include "core/Time.h"
#include "model/break/BreakPartBridge.h"

#include <QString>

#include <memory>

namespace lumivex {

// The selector-based layer's face of a break's schedule. Every call goes through the break's
// current schedule. Enumerations cross as indexes (an index out of range becomes the first case);
// interval getters wrap the schedule's own objects, and interval setters store the given bridge's
// object itself; times cross as copies.
class BreakSchedule : public BreakPartBridge {
public:
    using BreakPartBridge::BreakPartBridge;

    qint64 kind() const;
    void setKind(qint64 index);
    bool deleteWhenDone() const;
    void setDeleteWhenDone(bool value);
    std::shared_ptr<IntervalBridge> maximumDurationInterval() const;
    void setMaximumDurationInterval(const IntervalBridge& interval);
    std::shared_ptr<IntervalBridge> maximumFrequencyInterval() const;
    void setMaximumFrequencyInterval(const IntervalBridge& interval);
    std::shared_ptr<IntervalBridge> durationInterval() const;
    void setDurationInterval(const IntervalBridge& interval);
    std::shared_ptr<IntervalBridge> frequencyInterval() const;
    void setFrequencyInterval(const IntervalBridge& interval);
    qint64 adjustment() const;
    void setAdjustment(qint64 index);
    qint64 adjustmentMinutes() const;
    void setAdjustmentMinutes(qint64 value);
    QString calendarIdentifier() const;
    void setCalendarIdentifier(const QString& value);
    QString calendarEventFilter() const;
    void setCalendarEventFilter(const QString& value);
    qint64 availability() const;
    void setAvailability(qint64 index);
    std::shared_ptr<TimeBridge> fromTime() const;
    void setFromTime(const TimeBridge& time);
    std::shared_ptr<TimeBridge> toTime() const;
    void setToTime(const TimeBridge& time);
    QString exceptWeekdays() const;
    void setExceptWeekdays(const QString& value);
    qint64 idle() const;
    void setIdle(qint64 index);
    bool resetWhenIdle() const;
    void setResetWhenIdle(bool value);
    std::shared_ptr<IntervalBridge> resetWhenIdleInterval() const;
    void setResetWhenIdleInterval(const IntervalBridge& interval);
    bool resetWhenFinishingHigherPriority() const;
    void setResetWhenFinishingHigherPriority(bool value);
    bool skipForHigherPriority() const;
    void setSkipForHigherPriority(bool value);
    std::shared_ptr<IntervalBridge> skipForHigherPriorityInterval() const;
    void setSkipForHigherPriorityInterval(const IntervalBridge& interval);
    qint64 due() const;
    void setDue(qint64 index);
    std::shared_ptr<IntervalBridge> dueAskInterval() const;
    void setDueAskInterval(const IntervalBridge& interval);
};

}  // namespace lumivex
