#pragma once

#include "model/break/Schedule.h"
#include "platform/Date.h"
#include "platform/MainQueue.h"
#include "settings-ui/base/AbstractPageController.h"
#include "settings-ui/interval/IntervalBinding.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>

#include <memory>

namespace lumivex {

class BreakBridge;
class CalendarManager;
class NotificationCenter;
class Scheduler;
class UserDefaults;

// The schedule fields that the page edits; each edit runs the follow-up of its field.
enum class ScheduleField {
    kind,
    deleteWhenDone,
    durationInterval,
    maximumDurationInterval,
    frequencyInterval,
    maximumFrequencyInterval,
    adjustment,
    adjustmentMinutes,
    calendarIdentifier,
    calendarEventFilter,
    availability,
    fromTime,
    toTime,
    exceptWeekdays,
    idle,
    resetWhenIdle,
    resetWhenIdleInterval,
    resetWhenFinishingHigherPriority,
    skipForHigherPriority,
    skipForHigherPriorityInterval,
    due,
    dueAskInterval,
};

// The Schedule page's model: the break shown, whether the further options are open, and the
// bindings through which the page's controls read and write the break's schedule. Every write runs
// its follow-up at once: linked fields, a reset or availability adjustment of the countdown by the
// scheduler (with the page's break as its boundary break), a calendar search, a save, and
// "breakRescheduledNotification". Main thread only.
class SchedulePageModel final : public QObject {
    Q_OBJECT
public:
    static inline const QString showsMoreOptionsKey = QStringLiteral("ScheduleShowsMoreOptions");
    // Highlight paths under the further options: a request for one opens them.
    static const QStringList& moreOptionsPaths();

    SchedulePageModel(std::shared_ptr<Scheduler> scheduler, std::shared_ptr<CalendarManager> calendar,
                      std::shared_ptr<NotificationCenter> center, std::shared_ptr<UserDefaults> defaults,
                      QObject* parent = nullptr);

    // Asked to maintain its controls after each edit; held weakly.
    void setController(AbstractPageController* controller) { controller_ = controller; }
    AbstractPageController* controller() const { return controller_; }
    const std::shared_ptr<Scheduler>& scheduler() const { return scheduler_; }
    const std::shared_ptr<CalendarManager>& calendar() const { return calendar_; }
    // The queue the page's later steps run on (the program's main queue until one is set).
    void setQueue(std::shared_ptr<MainQueue> queue) { queue_ = std::move(queue); }
    std::shared_ptr<MainQueue> queue() const;

    const std::shared_ptr<BreakBridge>& breakItem() const { return breakItem_; }
    void setBreakItem(const std::shared_ptr<BreakBridge>& item);
    // The break's schedule; only while a break is shown.
    Break::Schedule& schedule() const;
    int revision() const { return revision_; }
    int calendarRevision() const { return calendarRevision_; }
    bool isReloading() const { return isReloading_; }
    bool showsMoreOptions() const { return showsMoreOptions_; }
    // Always stored, also when unchanged.
    void setShowsMoreOptions(bool shows);

    // Shows the break (or none) anew; a calendar break whose event is over looks for the next one.
    void refresh(const std::shared_ptr<BreakBridge>& item);
    // A highlight request for one of the further options opens them; nothing closes them.
    void handleHighlightRequest(const QString& path);

    // ---- Bindings ----
    IntervalBinding intervalBinding(ScheduleField field);
    Binding<bool> boolBinding(ScheduleField field);
    // kind, adjustment, availability, idle and due, as their enumerations' values.
    Binding<int> enumBinding(ScheduleField field);
    // Kept within 0 to 59; an unchanged value is not written, but still followed up.
    Binding<qint64> adjustmentMinutesBinding();
    Binding<QString> eventFilterBinding();
    // fromTime or toTime: the hour, minute and second of a time of day.
    Binding<QTime> timeBinding(ScheduleField field);
    // Whether the break may fall on the weekday (1 Sunday ... 7 Saturday); the last allowed day
    // cannot be turned off.
    Binding<bool> weekdayBinding(int weekday);
    // The break's next due date; a new one goes through the scheduler.
    Binding<Date> nextDueBinding();

    // The calendar picked in the calendar pop-up.
    void chooseCalendar(const QString& identifier);
    // One search at a time, on this page or anywhere in the calendar manager.
    void findNextCalendarEvent(bool fromNow, bool bumpCalendarRevision);
    // After a calendar search: saves the break and tells everyone; the page (if still there) stops
    // reloading and maintains its controls.
    static void rescheduleBreak(QPointer<SchedulePageModel> model, Scheduler& scheduler, NotificationCenter& center,
                                const std::shared_ptr<BreakBridge>& item);
    // The follow-up of an edit of the field.
    void scheduleDidChange(ScheduleField field);

signals:
    // The break shown, the revision, the reload state or the calendar revision changed.
    void changed();
    void showsMoreOptionsChanged();

private:
    void resetCountdown(const QString& reason);
    void adjustForAvailability();
    void maintainController();

    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<CalendarManager> calendar_;
    std::shared_ptr<NotificationCenter> center_;
    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<MainQueue> queue_;
    QPointer<AbstractPageController> controller_;
    std::shared_ptr<BreakBridge> breakItem_;
    int revision_ = 0;
    int calendarRevision_ = 0;
    bool isReloading_ = false;
    bool showsMoreOptions_ = false;
};

}  // namespace lumivex
