/*
 * Works out what the Schedule page shows, as plain values that need no widget. Each builder reads
 * the break's schedule, and where needed its state and dates, and returns a fresh structure; none
 * of them writes to the break. scheduleBasicsState is the widest one and takes in the work note
 * and the calendar line from their own functions, while the adjustment, availability, due and idle
 * builders each cover one pop-up and what depends on its choice. Menu values are the enumerations'
 * integers, and weekdays are converted between the stored numbering and Qt's.
 */
#include "settings-ui/schedule/ScheduleViewState.h"

#include "activity/CalendarManager.h"
#include "model/break/BreakBridge.h"
#include "model/break/FieldBounds.h"
#include "model/break/State.h"
#include "platform/SystemTimeZone.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace lumivex {

namespace {

using Schedule = Break::Schedule;
using Kind = Schedule::Kind;

// The calendar adjustment counts only together with the "every" kind. A random break that still
// stores it is not treated as a calendar break.
bool isCalendarBreak(const Schedule& schedule) {
    return schedule.kind() == Kind::every && schedule.adjustment() == Schedule::Adjustment::calendar;
}

// Sunday-is-1 weekday to Qt's Monday-is-1 numbering, and back.
int qtDayOfWeek(int weekday) { return weekday == 1 ? 7 : weekday - 1; }
// Sunday is 7 in Qt and gives 7 % 7 + 1 = 1; Saturday is 6 and gives 7.
int storedWeekday(int qtDay) { return qtDay % 7 + 1; }

}  // namespace

// A manual break shows this text as its note. For the other kinds the state sets
// showsDisabledMessage instead.
const QString ScheduleBasicsState::disabledMessage =
    QStringLiteral("This break is disabled. Enable it from the Options menu in the sidebar or from the tray icon.");

std::vector<SchedulePopUpItem> ScheduleBasicsState::kindItems() {
    // The values are the enumeration's own, so a picked entry can be written through the model's
    // enumBinding as it is.
    return {{QStringLiteral("Manually"), int(Kind::manually)},
            {QStringLiteral("Once"), int(Kind::once)},
            {QStringLiteral("Every"), int(Kind::every)},
            {QStringLiteral("Randomly"), int(Kind::randomly)}};
}

// Starts from the structure's defaults and sets only what the break's kind calls for, so a field
// not touched here keeps its default. The calendar may be null; the status line then says that it
// is unavailable.
ScheduleBasicsState scheduleBasicsState(const BreakBridge& item, const CalendarManager* calendar, bool isReloading) {
    const Schedule& schedule = *item.document()->schedule();
    const auto& state = *item.document()->state();
    const auto& dates = *state.dates();
    const bool calendarBased = isCalendarBreak(schedule);
    const bool random = schedule.kind() == Kind::randomly;
    ScheduleBasicsState s;
    s.kind = schedule.kind();
    // A calendar break has its duration, frequency and availability controls disabled, here and
    // further down.
    s.durationEnabled = !calendarBased;
    s.durationHelp = random ? QStringLiteral("Minimum duration for random breaks. A new duration is chosen within the "
                                             "range when each break starts.")
                            : QStringLiteral("Duration of the break. Use Tab or arrow keys to move between the amount "
                                             "and units; type or use the up/down arrows to change them.");
    // Appended to whichever text was chosen above, so random and other breaks both name the
    // permitted range.
    s.durationHelp += QStringLiteral("\n\nFrom %1 to %2: a break needs a length.")
                          .arg(FieldBounds::duration.lowest)
                          .arg(FieldBounds::duration.highest);
    s.showsMaximumDuration = random;
    // Manual and one-time breaks leave the frequency hidden. "Every" shows one frequency field,
    // and "randomly" shows a second one for the upper end.
    switch (schedule.kind()) {
    case Kind::manually:
        s.manualNote = state.isEnabled()
                           ? QStringLiteral("Start this break from the sidebar, the tray icon, or a keyboard shortcut.")
                           : ScheduleBasicsState::disabledMessage;
        break;
    case Kind::once: s.showsDeleteWhenDone = true; break;
    case Kind::every:
        s.showsFrequency = true;
        s.frequencyEnabled = !calendarBased;
        s.frequencyHelp = QStringLiteral("Frequency of the break, including the break duration.\n\nTip: tab/arrow "
                                         "between components; arrow up/down or type to change values; click a "
                                         "selected component to show a menu of options.\n\nFrom %1 to %2; a break "
                                         "that lasts longer is shortened to fit.")
                              .arg(FieldBounds::frequency.lowest)
                              .arg(FieldBounds::frequency.highest);
        s.workNote = scheduleWorkNote(item);
        break;
    case Kind::randomly:
        s.showsFrequency = true;
        s.showsMaximumFrequency = true;
        s.frequencyHelp = QStringLiteral("Minimum interval between random breaks, including the break duration. A new "
                                         "interval is chosen for each occurrence.\n\n") +
                          FieldBounds::frequency.rangeText();
        break;
    }
    s.showsRepeatingRows = schedule.isRepeating();
    s.availabilityEnabled = schedule.isRepeating() && !calendarBased;
    // The details of a fixed time go beside the adjustment pop-up, those of a calendar go below
    // it.
    s.showsAdjustmentDetailsBeside = schedule.isFixedTime();
    s.showsAdjustmentDetailsBelow = calendarBased;

    s.showsDueRow = schedule.kind() != Kind::manually;
    s.dueLabel = schedule.kind() == Kind::once ? QStringLiteral("Due:") : QStringLiteral("Next due:");
    // A due date in the distant future (a calendar break with no calendar or no event) is no date
    // to show.
    s.showsNotScheduled = (schedule.kind() == Kind::once && state.onceConsumed()) || dates.nextDue.isDistantFuture();
    // Only a one-time break can be scheduled again by hand. A calendar break without an event is
    // also shown as not scheduled, but gets no button.
    s.showsSetDue = s.showsNotScheduled && schedule.kind() == Kind::once;
    // Only a calendar break lacking a real due or end date locks the picker. A one-time break that
    // is already done keeps it, since editing the date schedules it again.
    s.duePickerEnabled = !(calendarBased && (dates.nextDue.isDistantFuture() || dates.nextEnd.isDistantFuture()));
    s.duePickerHelp = schedule.kind() == Kind::once
                          ? QStringLiteral("Date and time for this one-time break. Editing Due schedules another "
                                           "occurrence if the previous one is done or skipped.")
                          : QStringLiteral("When the break is next due; can be edited if desired.");
    // The progress indicator and the reload button exclude each other: while the search runs the
    // button is gone, so it cannot be pressed twice.
    if (calendarBased) {
        s.calendarStatus = scheduleCalendarStatus(item, calendar);
        s.showsProgress = isReloading;
        s.showsReloadButton = !isReloading;
    }
    s.showsDisabledMessage = schedule.kind() != Kind::manually && !state.isEnabled();
    // An error in the random ranges takes the footer before the general hint, as there is room for
    // only one of them.
    if (const auto error = schedule.randomRangesError()) {
        s.footer = *error;
        s.footerIsError = true;
    } else if (random) {
        s.footer = QStringLiteral("Frequency includes the break duration and is subject to availability and deferrals.");
    }
    return s;
}

// Subtracts the duration from the frequency, which includes it: 3600 seconds with a break of 600
// leaves 3000, shown as "(work for 50 minutes)". Calendar breaks and breaks counted from the last
// one done get no note.
std::optional<QString> scheduleWorkNote(const BreakBridge& item) {
    const Schedule& schedule = *item.document()->schedule();
    if (schedule.kind() != Kind::every || isCalendarBreak(schedule) ||
        schedule.adjustment() == Schedule::Adjustment::lastDone)
        return std::nullopt;
    const double work = schedule.frequencyInterval()->timeInterval() - schedule.durationInterval()->timeInterval();
    // An infinite or undefined result must stop here, because converting it to an integer below
    // has no defined result.
    if (!std::isfinite(work)) return std::nullopt;
    // Said, not left out: a break that takes its whole frequency leaves no time to work.
    if (work < 0) return QStringLiteral("(the break is longer than its frequency: no time to work)");
    // Less than a second would be cut to 0 by the conversion and read "work for 0 seconds".
    if (work < 1) return QStringLiteral("(the break takes its whole frequency: no time to work)");
    return QStringLiteral("(work for %1)").arg(workTimeText(qint64(work)));
}

// Uses at most two units and drops what is smaller. 5400 gives "1½ hours", 3660 gives "1 hour 1
// minute", and 3605 gives "1 hour" because 5 seconds do not fill a minute.
QString workTimeText(qint64 seconds) {
    struct Unit {
        qint64 seconds;
        const char* one;
        const char* many;
    };
    static const Unit units[] = {{3600, "hour", "hours"}, {60, "minute", "minutes"}, {1, "second", "seconds"}};
    const auto named = [](qint64 amount, const Unit& unit) {
        return QStringLiteral("%1 %2").arg(amount).arg(QLatin1String(amount == 1 ? unit.one : unit.many));
    };
    for (std::size_t i = 0; i < std::size(units); ++i) {
        const Unit& unit = units[i];
        // Skips units larger than the time, but never the last one, so 0 still comes out as "0
        // seconds".
        if (seconds < unit.seconds && i + 1 < std::size(units)) continue;
        const qint64 whole = seconds / unit.seconds;
        const qint64 rest = seconds % unit.seconds;
        if (rest == 0) return named(whole, unit);
        // A half is one word; any other rest is its own unit beside the whole ones.
        if (rest * 2 == unit.seconds) return QStringLiteral("%1½ %2").arg(whole).arg(QLatin1String(unit.many));
        // There is always a next unit here: in the seconds row the rest is 0 and the function has
        // already returned.
        const Unit& next = units[i + 1];
        const qint64 restAmount = rest / next.seconds;
        if (restAmount == 0) return named(whole, unit);
        return named(whole, unit) + QLatin1Char(' ') + named(restAmount, next);
    }
    return named(seconds, units[std::size(units) - 1]);
}

QString scheduleCalendarStatus(const BreakBridge& item, const CalendarManager* calendar) {
    const Break& breakModel = *item.document();
    // The null test has to come first, since the second half calls through the pointer.
    if (!calendar || !calendar->calendarForBreak(breakModel))
        return QStringLiteral("⚠️ calendar unavailable; select a calendar");
    const auto& dates = *breakModel.state()->dates();
    if (dates.nextEnd.isDistantFuture() || dates.nextDue.isDistantFuture()) return QStringLiteral("⚠️ no more events");
    const QLocale locale;
    // Both dates are moved to the system time zone before their days are compared, because the
    // zone decides on which day a moment falls.
    const QDateTime end = dates.nextEnd.toQDateTime().toTimeZone(SystemTimeZone::current());
    const QDateTime due = dates.nextDue.toQDateTime().toTimeZone(SystemTimeZone::current());
    QString text = locale.toString(end.time(), QLocale::ShortFormat);
    // The date is added only if the event ends on another day than it starts. Due at 23:30 and
    // ending at 00:15 shows the date; 14:00 to 15:00 shows only the time.
    if (end.date() != due.date()) text = locale.toString(end.date(), QLocale::ShortFormat) + QLatin1Char(' ') + text;
    return QStringLiteral("ends: ") + text;
}

ScheduleAdjustmentState scheduleAdjustmentState(const BreakBridge& item) {
    const Schedule& schedule = *item.document()->schedule();
    using Adjustment = Schedule::Adjustment;
    const bool random = schedule.kind() == Kind::randomly;
    ScheduleAdjustmentState s;
    s.items = {{QStringLiteral("Last Due"), int(Adjustment::lastDue)},
               {QStringLiteral("Last Done"), int(Adjustment::lastDone)},
               {QStringLiteral("Fixed Time"), int(Adjustment::fixedTime), !random},
               {QStringLiteral("Calendar"), int(Adjustment::calendar), !random}};
    const Adjustment adjustment = schedule.adjustment();
    const bool onlyForEvery = adjustment == Adjustment::fixedTime || adjustment == Adjustment::calendar;
    // A random break cannot use the two disabled entries, so a stored one is displayed as "Last
    // Due". Only the display changes; the schedule keeps its value.
    s.selected = int(random && onlyForEvery ? Adjustment::lastDue : adjustment);
    if (adjustment == Adjustment::fixedTime) {
        s.details = ScheduleAdjustmentState::Details::minutes;
        // The minutes can be set only for a frequency above one minute: 60 seconds disables them,
        // 120 enables them.
        s.minutesEnabled = schedule.frequencyInterval()->timeInterval() > 60;
    } else if (isCalendarBreak(schedule)) {
        s.details = ScheduleAdjustmentState::Details::calendar;
    }
    return s;
}

ScheduleAvailabilityState scheduleAvailabilityState(const Schedule& schedule) {
    using Availability = Schedule::Availability;
    ScheduleAvailabilityState s;
    s.items = {{QStringLiteral("Every Day"), int(Availability::everyDay)},
               {QStringLiteral("All Day"), int(Availability::allDayOnWeekdays)},
               {QStringLiteral("Between"), int(Availability::betweenTimesOnWeekdays)}};
    s.selected = int(schedule.availability());
    // "Between" shows both the times and the weekdays, "All Day" only the weekdays, and "Every
    // Day" neither.
    s.showsTimes = schedule.availability() == Availability::betweenTimesOnWeekdays;
    s.showsWeekdays = schedule.availability() != Availability::everyDay;
    return s;
}

std::vector<ScheduleWeekdayButton> scheduleWeekdayButtons(const QLocale& locale) {
    const int first = storedWeekday(int(locale.firstDayOfWeek()));
    std::vector<ScheduleWeekdayButton> buttons;
    for (int i = 0; i < 7; ++i) {
        ScheduleWeekdayButton button;
        // Counts on from the first day and wraps after 7. With a week starting on Monday, first is
        // 2, so i = 5 gives 7 (Saturday) and i = 6 gives 7 % 7 + 1 = 1 (Sunday).
        button.weekday = (first + i - 1) % 7 + 1;
        const int day = qtDayOfWeek(button.weekday);
        // Narrow names can repeat, as with the English T for Tuesday and Thursday, so the full
        // name goes into the accessible name and the help.
        button.title = locale.standaloneDayName(day, QLocale::NarrowFormat);
        button.accessibleName = locale.standaloneDayName(day, QLocale::LongFormat);
        button.help = button.accessibleName +
                      QStringLiteral(". Toggle days to choose on which days of the week to have this break.");
        buttons.push_back(button);
    }
    return buttons;
}

ScheduleChoiceState scheduleDueState(const Schedule& schedule) {
    using Due = Schedule::Due;
    ScheduleChoiceState s;
    s.items = {{QStringLiteral("Start Immediately"), int(Due::startImmediately)},
               {QStringLiteral("Wait for a Natural Break"), int(Due::waitForIdle)},
               {QStringLiteral("Ask When to Start"), int(Due::ask)}};
    s.selected = int(schedule.due());
    // The help describes the selected choice, not the whole menu, so it has to be built again
    // after each change.
    switch (schedule.due()) {
    case Due::startImmediately:
        s.help = QStringLiteral("Start the break when due, without waiting for the computer to be idle.");
        break;
    case Due::waitForIdle:
        s.help = QStringLiteral("Wait for 15 seconds idle before starting; start anyway if still busy after a minute.");
        break;
    case Due::ask:
        s.help = QStringLiteral("Show a panel with a button to start the break when you're ready; automatically start "
                                "after a specified interval if no response.");
        break;
    }
    return s;
}

ScheduleChoiceState scheduleIdleState(const Schedule& schedule) {
    using Idle = Schedule::Idle;
    ScheduleChoiceState s;
    s.items = {{QStringLiteral("Continue Countdown"), int(Idle::ignore)},
               {QStringLiteral("Pause Countdown"), int(Idle::pauseCountdown)},
               {QStringLiteral("Count Backwards"), int(Idle::countBackwards)}};
    s.selected = int(schedule.idle());
    // As with the due choices, the help follows the selected value. A new enumeration value needs
    // an entry above and a case here, or its help stays empty.
    switch (schedule.idle()) {
    case Idle::ignore: s.help = QStringLiteral("Ignore idle time."); break;
    case Idle::pauseCountdown: s.help = QStringLiteral("Stop the countdown while idle."); break;
    case Idle::countBackwards:
        s.help = QStringLiteral("Pause briefly, then push the break back while idle until the frequency amount is "
                                "reached.");
        break;
    }
    return s;
}

}  // namespace lumivex
