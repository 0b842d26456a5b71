#pragma once

#include "core/Time.h"
#include "platform/Date.h"

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class Break;
class CalendarContext;
class Scheduler;

// Every change of a break's due date goes through here: from now or from the previous due date, a
// reset from the break's own schedule, the step after a break, the retirement of a one-time break,
// and the adjustments to fixed minutes past the hour, to the break's available days and hours and
// to calendar events. Each change sets the break's status text to its reason, logs when change
// logging is on, saves, refreshes the tray item and posts "breakRescheduledNotification".
class SchedulerDueDates {
public:
    // Passed as seconds: the break's own frequency.
    static constexpr double frequencySentinel = -3.0;

    // One span in which a break may fall. A date equal to `end` lies inside only when the end is the
    // schedule's to-time (not a cut at midnight or at a daylight-saving change).
    struct AvailabilityWindow {
        Date start;
        Date end;
        bool endsAtToTime = false;
        bool operator==(const AvailabilityWindow&) const = default;
    };

    explicit SchedulerDueDates(Scheduler& scheduler) : scheduler_(scheduler) {}

    // Due at times of the clock (calendar events, minutes past the hour), not a span after something.
    static bool isSetToTheClock(const Break& breakModel);

    // `seconds` after `base`; an offset that is not finite or leads past the sentinels ("forever")
    // gives the distant future (or past), never a date that cannot be written.
    static Date offsetDate(Date base, double seconds);

    void setNextDueDate(const std::shared_ptr<Break>& breakModel, bool fromNow, bool limit,
                        const std::optional<QString>& reason, double seconds);
    // "reset" when no reason is given.
    void resetBreak(const std::shared_ptr<Break>& breakModel, const std::optional<QString>& reason = std::nullopt);
    void rescheduleAfterBreak(const std::shared_ptr<Break>& breakModel, const QString& reason);
    void markNotScheduled(const std::shared_ptr<Break>& breakModel);
    void chooseRandomFrequency(const std::shared_ptr<Break>& breakModel);
    void repairSchedule(const std::shared_ptr<Break>& breakModel);
    // The text that replaces a natural-break status once the natural break is over.
    static std::optional<QString> hadNaturalBreakStatus(const QString& status);
    QString relativeDueText(Date date) const;

    // ---- Adjustments ----

    void adjustDueDateUsingAvailability(const std::shared_ptr<Break>& breakModel);
    static Date adjustForAllDayOnWeekdays(Date due, const CalendarContext& calendar, const QStringList& exceptWeekdays,
                                          double frequency);
    static std::optional<Date> adjustForTimesOnWeekdays(Date due, Date now, bool subDayFrequency,
                                                        std::optional<qint64> adjustmentMinutes, const Time& fromTime,
                                                        const Time& toTime, const CalendarContext& calendar,
                                                        const QStringList& exceptWeekdays, double frequency);
    static std::vector<AvailabilityWindow> availabilityWindowsOfDay(Date dayStart, qint64 fromSeconds,
                                                                    qint64 toSeconds, const CalendarContext& calendar);
    static qint64 wrappedAdjustmentMinutes(qint64 setting, double frequency);
    void adjustForFixedTime(const std::shared_ptr<Break>& breakModel, Date anchor);
    // After the wall clock was set by `jump` seconds, for a break due at a time of the clock that
    // had not come: its slot after the new time (its next calendar event; its minute past the hour
    // on the grid of its due date, as many slots ahead as before), earlier or later than before.
    void moveToSlotAfterClockChange(const std::shared_ptr<Break>& breakModel, double jump);
    // After the time zone changed from `previous`, for a break due at a time of the clock that has
    // not come: its slot in the new zone, as many slots ahead as before, earlier or later than
    // before; a calendar break looks for its next event again. Without `previous` (a file written
    // before the zone and what the due date is were stored), a minutes-past-the-hour due date that
    // lies off its minute by what a change of zone makes (whole quarter hours) is taken for one
    // worked out in another zone.
    void moveToSlotAfterZoneChange(const std::shared_ptr<Break>& breakModel, const std::optional<QTimeZone>& previous);
    void rescheduleForCalendarEvent(const std::shared_ptr<Break>& breakModel);
    void rescheduleAfterCalendarEnd(const std::shared_ptr<Break>& breakModel);
    void restoreDueDatesAfterAbsence();

private:
    // The end of both moves above: due at `slot`, a time of the clock, for `cause` ("the clock set").
    void moveToSlot(const std::shared_ptr<Break>& breakModel, Date slot, const QString& cause);
    void setOnceDueDate(const std::shared_ptr<Break>& breakModel, bool fromNow, const std::optional<QString>& reason,
                        double seconds);
    void requestCalendarSearch(const std::shared_ptr<Break>& breakModel, bool fromNow, bool afterEnd);
    void finishCalendarReschedule(const std::shared_ptr<Break>& breakModel, const QString& lead);
    void logLine(const QString& line);

    Scheduler& scheduler_;
    // A reset out of "no available time" is under way.
    bool recoveringAvailability_ = false;
};

}  // namespace lumivex
