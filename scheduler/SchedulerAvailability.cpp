// Moving a computed due date to where the break's schedule allows it: fixed minutes past the hour,
// the available weekdays, the daily windows between two times.
#include "core/CalendarContext.h"
#include "model/break/Info.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerDueDates.h"
#include "scheduler/SchedulerIntegration.h"
#include "scheduler/SchedulerPersistence.h"
#include "scheduler/SchedulerText.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <tuple>

namespace lumivex {

namespace {

constexpr double secondsPerDay = 86400.0;

bool isExcepted(const QStringList& exceptWeekdays, Date date, const CalendarContext& calendar) {
    // Qt numbers Monday 1 ... Sunday 7; ours are Sunday 1 ... Saturday 7.
    const int weekday = calendar.day(date).dayOfWeek() % 7 + 1;
    return exceptWeekdays.contains(QString::number(weekday));
}

bool listsEveryWeekday(const QStringList& exceptWeekdays) {
    for (int day = 1; day <= 7; ++day)
        if (!exceptWeekdays.contains(QString::number(day))) return false;
    return true;
}

// The start of the day after the day of `date`.
std::optional<Date> nextDayStart(Date date, const CalendarContext& calendar) {
    const auto noon = calendar.date(calendar.day(date).addDays(1), QTime(12, 0));
    if (!noon) return std::nullopt;
    return calendar.startOfDay(*noon);
}

bool isFinitePositive(double value) { return std::isfinite(value) && value > 0; }

// The moment the wall clock shows hour:minute:00 on the day of `day`; a skipped time moves to the
// next existing time and a repeated one counts at its first occurrence. None for an impossible time.
std::optional<Date> timeOnDay(Date day, qint64 hour, qint64 minute, const CalendarContext& calendar) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    return calendar.date(calendar.day(day), QTime(static_cast<int>(hour), static_cast<int>(minute), 0),
                         CalendarContext::SkippedTime::endOfGap);
}

bool insideWindow(Date date, const SchedulerDueDates::AvailabilityWindow& window) {
    return date >= window.start && (date < window.end || (date == window.end && window.endsAtToTime));
}

}  // namespace

void SchedulerDueDates::adjustDueDateUsingAvailability(const std::shared_ptr<Break>& breakModel) {
    if (!breakModel || !breakModel->schedule()->isRepeating()) return;
    repairSchedule(breakModel);
    const auto& schedule = *breakModel->schedule();
    auto& state = *breakModel->state();
    auto& dates = *state.dates();
    using Availability = Break::Schedule::Availability;
    // Out of "no available time" once the availability no longer rules out every time. A frequency
    // that reaches past the distant future leaves the break due never: the reset would give never
    // again and come back here. Nor does a reset from here try again, whatever it met.
    if (schedule.availability() != Availability::betweenTimesOnWeekdays && !breakModel->isCalendarBased() &&
        dates.nextDue.isDistantFuture()) {
        if (!recoveringAvailability_ && !offsetDate(scheduler_.now(), breakModel->frequencyTimeInterval()).isDistantFuture()) {
            recoveringAvailability_ = true;
            resetBreak(breakModel, QStringLiteral("ready"));
            recoveringAvailability_ = false;
        }
        return;
    }
    if (schedule.availability() == Availability::everyDay) return;

    const CalendarContext calendar = CalendarContext::current();
    const Date due = dates.nextDue;
    const QStringList excepted = schedule.exceptWeekdays().split(QLatin1Char('|'));
    const double frequency = breakModel->frequencyTimeInterval();
    Date result = due;
    if (schedule.availability() == Availability::allDayOnWeekdays) {
        result = adjustForAllDayOnWeekdays(due, calendar, excepted, frequency);
    } else {
        const auto units = schedule.frequencyInterval()->units();
        const bool subDay = units == Interval::Units::second || units == Interval::Units::minute ||
                            units == Interval::Units::hour;
        const std::optional<qint64> minutes =
            schedule.isFixedTime() ? std::optional<qint64>(schedule.adjustmentMinutes()) : std::nullopt;
        result = adjustForTimesOnWeekdays(due, scheduler_.now(), subDay, minutes, schedule.fromTime(), schedule.toTime(),
                                          calendar, excepted, frequency)
                     .value_or(Date::distantFuture());
    }
    if (result == due) return;
    dates.nextDue = result;
    state.setStatusString(result.isDistantFuture() ? QStringLiteral("no available time")
                                                   : QStringLiteral("adjusted availability"));
    if (scheduler_.logChanges())
        logLine(QStringLiteral("adjusted availability for ") + breakModel->info()->name() + QStringLiteral(", due at ") +
                text::shortDateTime(result));
    scheduler_.postRescheduled(breakModel);
}

Date SchedulerDueDates::adjustForAllDayOnWeekdays(Date due, const CalendarContext& calendar,
                                                  const QStringList& exceptWeekdays, double frequency) {
    if (!isFinitePositive(frequency) || listsEveryWeekday(exceptWeekdays)) return due;
    const QTimeZone zone = calendar.timeZone();
    const bool transitionAhead = zone.hasTransitions() && zone.nextTransition(due.toQDateTime()).atUtc.isValid();

    using Key = std::tuple<int, int, int, int, int, int, int>;
    std::set<Key> seen;
    Date date = due;
    // Only a frequency of whole weeks stays on excepted days, and then only a daylight-saving shift
    // across midnight could lead it out: a year and a bit of steps shows every shift there is,
    // where waiting for the 400-year cycle would hold the main thread for seconds.
    constexpr int stepLimit = 60;
    for (int step = 0; step < stepLimit && isExcepted(exceptWeekdays, date, calendar); ++step) {
        // The wall clock in the offset that holds at this moment.
        const QDateTime wall = date.toQDateTime().toOffsetFromUtc(calendar.offsetFromUtc(date));
        const QDate day = wall.date();
        const QTime time = wall.time();
        Key key{day.dayOfWeek(), time.hour(), time.minute(), time.second(), 0, 0, 0};
        if (transitionAhead) {
            std::get<4>(key) = day.year() % 400;
            std::get<5>(key) = day.month();
            std::get<6>(key) = day.day();
        }
        if (!seen.insert(key).second) break;
        const auto next = nextDayStart(date, calendar);
        if (!next) return date;
        const double steps = std::max(1.0, std::trunc(next->timeIntervalSince(date) / frequency));
        const Date candidate = offsetDate(date, frequency * steps);
        if (candidate <= date || candidate.isDistantFuture()) break;
        date = candidate;
    }
    if (!isExcepted(exceptWeekdays, date, calendar)) return date;

    // Stuck on excepted days (a frequency of whole weeks): the first allowed day at the same time.
    date = due;
    for (int added = 0; added < 7; ++added) {
        const QDateTime wall = calendar.local(date);
        const auto moved = calendar.date(wall.date().addDays(1), wall.time());
        if (!moved) break;
        date = *moved;
        if (!isExcepted(exceptWeekdays, date, calendar)) return date;
    }
    return date;
}

std::vector<SchedulerDueDates::AvailabilityWindow> SchedulerDueDates::availabilityWindowsOfDay(
    Date dayStart, qint64 fromSeconds, qint64 toSeconds, const CalendarContext& calendar) {
    std::vector<AvailabilityWindow> windows;
    const auto next = nextDayStart(dayStart, calendar);
    if (!next) return windows;

    std::vector<std::pair<double, double>> ranges;
    if (fromSeconds == toSeconds) {
        ranges.emplace_back(0, secondsPerDay);
    } else if (fromSeconds < toSeconds) {
        ranges.emplace_back(fromSeconds, toSeconds);
    } else {
        ranges.emplace_back(0, toSeconds);
        ranges.emplace_back(fromSeconds, secondsPerDay);
    }

    // Cut the day at each daylight-saving change: the clock's midnight differs on either side.
    std::vector<Date> bounds{dayStart};
    for (const auto& transition : calendar.timeZone().transitions(dayStart.toQDateTime(), next->toQDateTime())) {
        const Date at = Date::fromQDateTime(transition.atUtc);
        if (at > dayStart && at < *next) bounds.push_back(at);
    }
    bounds.push_back(*next);

    const QDate day = calendar.day(dayStart);
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const Date segmentStart = bounds[i];
        const Date segmentEnd = bounds[i + 1];
        const QDateTime midnightTime(day, QTime(0, 0), Qt::OffsetFromUTC, calendar.offsetFromUtc(segmentStart));
        if (!midnightTime.isValid()) continue;
        const Date midnight = Date::fromQDateTime(midnightTime);
        for (const auto& [low, high] : ranges) {
            const Date start = std::max(segmentStart, midnight.addingTimeInterval(low));
            const Date end = std::min(segmentEnd, midnight.addingTimeInterval(high));
            const bool endsAtToTime = midnight.addingTimeInterval(high) < segmentEnd;
            if (start < end || (start == end && endsAtToTime)) windows.push_back({start, end, endsAtToTime});
        }
    }
    std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    return windows;
}

std::optional<Date> SchedulerDueDates::adjustForTimesOnWeekdays(Date due, Date now, bool subDayFrequency,
                                                                std::optional<qint64> adjustmentMinutes,
                                                                const Time& fromTime, const Time& toTime,
                                                                const CalendarContext& calendar,
                                                                const QStringList& exceptWeekdays, double frequency) {
    if (!isFinitePositive(frequency)) return std::nullopt;
    for (const Time* time : {&fromTime, &toTime})
        if (time->hour() > 23 || time->minute() >= 60 || time->second() >= 60) return std::nullopt;
    const auto secondsOfDay = [](const Time& t) { return t.hour() * 3600 + t.minute() * 60 + t.second(); };

    const Date base = due.isDistantFuture() ? now : due;
    const Date start = std::max(now, base);

    std::vector<AvailabilityWindow> windows;
    std::optional<Date> day = calendar.startOfDay(start);
    for (int i = 0; i < 9 && day; ++i) {
        if (!isExcepted(exceptWeekdays, *day, calendar)) {
            for (const auto& window : availabilityWindowsOfDay(*day, secondsOfDay(fromTime), secondsOfDay(toTime), calendar)) {
                if (!windows.empty() && windows.back().end == window.start) {
                    windows.back().end = window.end;
                    windows.back().endsAtToTime = window.endsAtToTime;
                } else {
                    windows.push_back(window);
                }
            }
        }
        day = nextDayStart(*day, calendar);
    }

    for (const auto& window : windows) {
        if (start > window.end || (start == window.end && !window.endsAtToTime)) continue;
        if (insideWindow(due, window)) return due;
        const Date candidate = std::max(start, window.start);
        if (!adjustmentMinutes) {
            const Date x = subDayFrequency ? offsetDate(window.start, frequency) : window.start;
            const Date y = insideWindow(x, window) ? x : window.start;
            return std::max(y, candidate);
        }
        const qint64 minute = wrappedAdjustmentMinutes(*adjustmentMinutes, frequency);
        std::optional<Date> t = timeOnDay(candidate, calendar.timeOfDay(candidate).hour(), minute, calendar);
        while (t && *t < candidate) {
            const Date later = offsetDate(*t, frequency);
            if (later <= *t) t.reset();
            else t = later;
        }
        if (t && insideWindow(*t, window)) return t;
    }
    return std::nullopt;
}

qint64 SchedulerDueDates::wrappedAdjustmentMinutes(qint64 setting, double frequency) {
    if (!std::isfinite(frequency) || frequency < 60) return 0;
    const qint64 perFrequency = static_cast<qint64>(frequency / 60);
    const qint64 minutes = std::max<qint64>(0, setting);
    return minutes <= perFrequency ? minutes : minutes % perFrequency;
}

void SchedulerDueDates::adjustForFixedTime(const std::shared_ptr<Break>& breakModel, Date anchor) {
    const double frequency = breakModel->frequencyTimeInterval();
    const qint64 setting = breakModel->schedule()->adjustmentMinutes();
    const qint64 minute = wrappedAdjustmentMinutes(setting, frequency);
    const Date now = scheduler_.now();
    const Date base = anchor.isDistantFuture() ? now : anchor;
    const CalendarContext calendar = CalendarContext::current();

    qint64 jumps = 0;
    std::optional<Date> result;
    if (isFinitePositive(frequency)) {
        std::optional<Date> t = timeOnDay(base, calendar.timeOfDay(base).hour(), minute, calendar);
        while (t) {
            const double d = t->timeIntervalSince(now);
            if (d >= 0 && d >= frequency / 2) {
                result = t;
                break;
            }
            const double steps = std::max(1.0, std::trunc((frequency / 2 - d) / frequency));
            if (!std::isfinite(steps) || steps > 1e15 || jumps > std::numeric_limits<qint64>::max() - qint64(steps)) break;
            const Date later = offsetDate(*t, frequency * steps);
            if (later <= *t || later.isDistantFuture()) break;
            t = later;
            jumps += static_cast<qint64>(steps);
        }
    }
    if (result) breakModel->state()->dates()->setNextDueToClock(*result);
    if (scheduler_.logChanges()) {
        QString line = QStringLiteral("fixed time adjustment for %1 minutes past the hour").arg(minute);
        if (minute != setting) line += QStringLiteral(" (wrapped from setting of %1)").arg(setting);
        line += QStringLiteral("; jumped %1 time%2").arg(jumps).arg(jumps == 1 ? QString() : QStringLiteral("s"));
        logLine(line);
    }
}

void SchedulerDueDates::moveToSlotAfterClockChange(const std::shared_ptr<Break>& breakModel, double jump) {
    if (!breakModel) return;
    if (breakModel->isCalendarBased()) {
        requestCalendarSearch(breakModel, true, false);
        return;
    }
    if (!breakModel->schedule()->isFixedTime()) return;
    repairSchedule(breakModel);
    auto& dates = *breakModel->state()->dates();
    const double frequency = breakModel->frequencyTimeInterval();
    if (!isFinitePositive(frequency)) return;
    const qint64 minute = wrappedAdjustmentMinutes(breakModel->schedule()->adjustmentMinutes(), frequency);
    const Date now = scheduler_.now();
    const Date before = now.addingTimeInterval(-jump);
    const CalendarContext calendar = CalendarContext::current();
    const Date due = dates.nextDue;
    // The grid of its slots: its minute past the hour of its due date, a frequency apart.
    const std::optional<Date> origin = timeOnDay(due, calendar.timeOfDay(due).hour(), minute, calendar);
    if (!origin) return;
    const auto slotsUpTo = [&](Date date) { return std::floor(date.timeIntervalSince(*origin) / frequency); };
    // As many slots ahead of the new time as it was of the old one: the next slot when it was
    // the next, and back where it was when the clock is set back again.
    const double ahead = std::max(1.0, slotsUpTo(due) - slotsUpTo(before));
    Date slot = offsetDate(*origin, frequency * (slotsUpTo(now) + ahead));
    if (slot <= now) slot = offsetDate(slot, frequency);
    if (!std::isfinite(ahead) || slot.isDistantFuture() || slot.isDistantPast()) return;
    moveToSlot(breakModel, slot, QStringLiteral("the clock set"));
}

void SchedulerDueDates::moveToSlot(const std::shared_ptr<Break>& breakModel, Date slot, const QString& cause) {
    breakModel->state()->dates()->setNextDueToClock(slot);
    if (scheduler_.logChanges())
        logLine(QStringLiteral("rescheduled ") + breakModel->info()->name() + QStringLiteral(" break (for ") + cause +
                QStringLiteral(", next due at ") + text::shortDateTime(slot) + QStringLiteral(" in ") +
                relativeDueText(slot) + QStringLiteral(")"));
    adjustDueDateUsingAvailability(breakModel);
    scheduler_.persistence().saveBreak(breakModel);
    scheduler_.integration().updateStatusItem();
    scheduler_.postRescheduled(breakModel);
}

void SchedulerDueDates::moveToSlotAfterZoneChange(const std::shared_ptr<Break>& breakModel,
                                                  const std::optional<QTimeZone>& previous) {
    if (!breakModel) return;
    auto& dates = *breakModel->state()->dates();
    const Date now = scheduler_.now();
    const Date due = dates.nextDue;
    // A break already due stays due (the change starts none), never stays never, and a date set as
    // a span from now is no time of the clock.
    if (dates.nextDueIsSpan() || due <= now || due.isDistantFuture()) return;
    if (breakModel->isCalendarBased()) {
        // At launch every calendar break looks for its event anew anyway.
        if (previous) requestCalendarSearch(breakModel, true, false);
        return;
    }
    if (!breakModel->schedule()->isFixedTime()) return;
    const double frequency = breakModel->frequencyTimeInterval();
    if (!isFinitePositive(frequency)) return;
    const CalendarContext calendar = CalendarContext::current();

    // How far the slot moves: its reading of the clock stays, so by as much as the old zone was
    // ahead of the new one there.
    double shift = 0;
    if (previous) {
        const QDateTime at = due.toQDateTime();
        shift = previous->offsetFromUtc(at) - calendar.timeZone().offsetFromUtc(at);
    } else {
        const qint64 minute = wrappedAdjustmentMinutes(breakModel->schedule()->adjustmentMinutes(), frequency);
        // Only where the minute alone places the slots: frequencies of whole hours, or of whole
        // parts of one.
        qint64 period = 0;
        if (std::fmod(frequency, 3600) == 0) period = 3600;
        else if (frequency < 3600 && std::fmod(3600, frequency) == 0) period = static_cast<qint64>(frequency);
        const double seconds = due.timeIntervalSinceReferenceDate();
        if (period == 0 || minute > 59 || std::floor(seconds) != seconds) return;
        const QTime time = calendar.timeOfDay(due);
        const qint64 off = ((time.minute() * 60 + time.second() - minute * 60) % period + period) % period;
        // A due date set off its minute by a command is no slot of another zone; zones lie whole
        // quarter hours apart.
        if (off % std::gcd<qint64>(900, period) != 0) return;
        shift = -static_cast<double>(off);
    }
    if (std::fmod(shift, frequency) == 0) return;

    // The grid of its slots in the new zone, and as many of them after now as there were before.
    const Date base = offsetDate(due, shift);
    const double ahead = std::ceil(due.timeIntervalSince(now) / frequency);
    const double first = std::floor(now.timeIntervalSince(base) / frequency) + 1;
    Date slot = offsetDate(base, frequency * (first + ahead - 1));
    if (slot <= now) slot = offsetDate(slot, frequency);
    if (!std::isfinite(ahead) || !std::isfinite(first) || slot <= now || slot.isDistantFuture() || slot == due) return;
    moveToSlot(breakModel, slot, QStringLiteral("the time zone"));
}

}  // namespace lumivex
