#pragma once

#include "platform/Clock.h"
#include "platform/EventStore.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

#include "platform/Subscription.h"

#include <QStringList>

#include <map>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

class Break;

// The one gateway to the user's calendars for calendar breaks: finds a break's calendar (healing
// a stale identifier by title and account), searches its next matching event into the break's
// state, says whether such a break may start, and finds a calendar's busy window. Main thread only.
class CalendarManager {
public:
    struct CalendarBusyEvents {
        // The latest end among matching events in progress now.
        std::optional<Date> untilDate;
        // The start of the first matching event after now within 24 hours.
        std::optional<Date> fromDate;
    };

    // Break status texts.
    static inline const QString readyStatus = QStringLiteral("ready");
    static inline const QString noMoreEventsStatus = QStringLiteral("no more events");
    static inline const QString unavailableStatus = QStringLiteral("calendar unavailable");

    CalendarManager(std::shared_ptr<EventStore> store, std::shared_ptr<Clock> clock);

    // The program's instance; one over no calendars until the program sets its own.
    static std::shared_ptr<CalendarManager> shared();
    static void setShared(std::shared_ptr<CalendarManager> manager);

    const std::shared_ptr<EventStore>& store() const { return store_; }
    // Another set of calendars takes effect at once (the user chose other calendar files): the
    // observers of a change hear of it.
    void setStore(std::shared_ptr<EventStore> store);
    [[nodiscard]] Subscription observeStoreChanges(std::function<void()> changed);

    // The calendar files and folders the user chose, in their own user default.
    static inline const QString calendarFilesKey = QStringLiteral("CalendarFiles");
    static QStringList calendarFiles(const UserDefaults& defaults);
    // Where the choice is kept and how a store over chosen files is opened; until this is set,
    // adding files changes nothing.
    using StoreOpener = std::function<std::shared_ptr<EventStore>(const QStringList& paths)>;
    void setCalendarFilesHandling(std::shared_ptr<UserDefaults> defaults, StoreOpener openStore);
    // Adds files and folders to the choice (each once), keeps it and opens the calendars again.
    // False when nothing could be kept.
    bool addCalendarFiles(const QStringList& paths);
    // Takes one file or folder out of the choice, keeps it and opens the calendars again. False when
    // it was not chosen or nothing could be kept.
    bool removeCalendarFile(const QString& path);
    // Whether files can be chosen here (the program said where the choice is kept).
    bool handlesCalendarFiles() const { return calendarDefaults_ && openStore_; }
    // The files and folders chosen so far, in the order they were added; none until handled.
    QStringList chosenCalendarFiles() const;
    // Where a dialog for more calendar files starts: the folder of the last one chosen while it
    // exists, else the home folder.
    QString calendarFilesFolder() const;

    // The answer comes on the main queue, always after this call has returned.
    void requestFullAccess(std::function<void(const EventStoreAccess& access)> completion) const;
    // Where answers are delivered; the default main queue until the program sets one.
    void setQueue(std::shared_ptr<MainQueue> queue) { queue_ = std::move(queue); }

    // The calendar of the break's schedule, found by identifier, else by its title and account
    // when exactly one calendar has both; a found calendar is written back into the schedule.
    std::optional<EventCalendar> calendarForBreak(const Break& breakModel) const;
    // Stores the choice: the identifier, with the titles filled in when it names a calendar.
    void selectCalendar(const Break& breakModel, const QString& identifier) const;
    bool hasCalendarFor(const Break& breakModel) const { return calendarForBreak(breakModel).has_value(); }
    // The calendar exists and the event found by the last search has not ended yet.
    bool canStartScheduledBreak(const Break& breakModel) const;

    // Fills the break's nextDue, nextEnd, nextEventStart and status from its calendar's next two
    // matching events, then calls the completion (before returning) with whether one was found.
    // A request made while a search runs is dropped without calling its completion. Only the
    // search itself sets the guard; callers may read it.
    void findNextEvent(const Break& breakModel, bool fromNow, const std::function<void(bool found)>& completion);
    bool isFindingNextEvent() const { return isFindingNextEvent_; }

    CalendarBusyEvents findBusyEvents(const QString& calendarIdentifier, const QString& filter) const;

    // Case- and accent-insensitive; an absent or empty filter accepts every event.
    static bool eventMatchesFilter(const CalendarEvent& event, const std::optional<QString>& filter);

private:
    void keepCalendarFiles(const QStringList& chosen);

    std::shared_ptr<EventStore> store_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<MainQueue> queue_;
    std::shared_ptr<UserDefaults> calendarDefaults_;
    StoreOpener openStore_;
    bool isFindingNextEvent_ = false;
    std::map<int, std::function<void()>> storeObservers_;
    int nextStoreObserver_ = 0;
};

}  // namespace lumivex
