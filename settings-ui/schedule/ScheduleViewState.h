#pragma once

#include "model/break/Schedule.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QLocale;

namespace lumivex {

class BreakBridge;
class CalendarManager;

// What each section of the Schedule page shows for a break, worked out without any widget: which
// rows show, their labels, enabled states, help tags, notes and menus. The widgets apply these.

// One entry of a pop-up: its title and the enumeration value it stands for.
struct SchedulePopUpItem {
    QString title;
    int value = 0;
    bool enabled = true;
};

struct ScheduleBasicsState {
    using Kind = Break::Schedule::Kind;
    Kind kind = Kind::every;
    // "Break for:"
    bool durationEnabled = true;
    QString durationHelp;
    bool showsMaximumDuration = false;
    // Beside the kind pop-up: a note (manual), the delete check box (once), or the frequency.
    QString manualNote;
    bool showsDeleteWhenDone = false;
    bool showsFrequency = false;
    bool frequencyEnabled = true;
    QString frequencyHelp;
    bool showsMaximumFrequency = false;
    std::optional<QString> workNote;
    // "From:" and "Available:"
    bool showsRepeatingRows = false;
    bool availabilityEnabled = true;
    bool showsAdjustmentDetailsBeside = false;
    bool showsAdjustmentDetailsBelow = false;
    // The due row.
    bool showsDueRow = false;
    QString dueLabel;
    bool showsNotScheduled = false;
    // With "not scheduled": the button that schedules a one-time break again.
    bool showsSetDue = false;
    bool duePickerEnabled = true;
    QString duePickerHelp;
    std::optional<QString> calendarStatus;
    bool showsReloadButton = false;
    bool showsProgress = false;
    // Under the grid.
    bool showsDisabledMessage = false;
    std::optional<QString> footer;
    bool footerIsError = false;

    static const QString disabledMessage;
    static std::vector<SchedulePopUpItem> kindItems();
};

struct ScheduleAdjustmentState {
    std::vector<SchedulePopUpItem> items;
    int selected = 0;
    enum class Details { none, minutes, calendar };
    Details details = Details::none;
    bool minutesEnabled = true;
};

struct ScheduleAvailabilityState {
    std::vector<SchedulePopUpItem> items;
    int selected = 0;
    bool showsTimes = false;
    bool showsWeekdays = false;
};

// One weekday button: the stored weekday number (1 Sunday ... 7 Saturday), its title and tags.
struct ScheduleWeekdayButton {
    int weekday = 1;
    QString title;
    QString accessibleName;
    QString help;
};

struct ScheduleChoiceState {
    std::vector<SchedulePopUpItem> items;
    int selected = 0;
    QString help;
};

// Section builders.
ScheduleBasicsState scheduleBasicsState(const BreakBridge& item, const CalendarManager* calendar, bool isReloading);
ScheduleAdjustmentState scheduleAdjustmentState(const BreakBridge& item);
ScheduleAvailabilityState scheduleAvailabilityState(const Break::Schedule& schedule);
// In the order of the locale's week, starting with its first day.
std::vector<ScheduleWeekdayButton> scheduleWeekdayButtons(const QLocale& locale);
ScheduleChoiceState scheduleDueState(const Break::Schedule& schedule);
ScheduleChoiceState scheduleIdleState(const Break::Schedule& schedule);
// "(work for 50 minutes)" for an every break; none when it does not apply.
std::optional<QString> scheduleWorkNote(const BreakBridge& item);
// A work time in words: its largest unit, with a half as "½" and another rest in the next unit.
QString workTimeText(qint64 seconds);
// The due row's calendar line for a calendar break.
QString scheduleCalendarStatus(const BreakBridge& item, const CalendarManager* calendar);

}  // namespace lumivex
