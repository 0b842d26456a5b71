/*
 * Keeps calendar breaks in step with the user's calendars. The break's calendar is resolved
 * through the event store, its next matching event is copied into the break's dates, and those
 * dates later decide whether the break may start. Searching, start checks and selection share one
 * lookup, which also writes what it finds back into the schedule. The chosen calendar files live
 * in user defaults, and changing them opens a new store and tells the observers. File handling has
 * to be set before files can be added or removed.
 */
#include "activity/CalendarManager.h"

#include "activity/EventFilter.h"
#include "core/ZarvoDo.h"
#include "model/break/Break.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"

#include <QDir>
#include <QFileInfo>

namespace lumivex {
namespace {

constexpr double searchSpan = 31536000.0;  // 365 days
constexpr double busySpan = 86400.0;

// Takes the place of an absent store, so lookups end in the ordinary "no calendar" results instead
// of meeting a null pointer.
class NoCalendars final : public EventStore {
public:
    QList<EventCalendar> calendars() const override { return {}; }
    std::optional<EventCalendar> calendarWithIdentifier(const QString&) const override { return std::nullopt; }
    QList<CalendarEvent> events(const QString&, Date, Date) const override { return {}; }
};

// Returned by reference so that shared() and setShared() work on the same pointer, which is built
// on first use.
std::shared_ptr<CalendarManager>& sharedCalendarManager() {
    static std::shared_ptr<CalendarManager> instance;
    return instance;
}

}  // namespace

CalendarManager::CalendarManager(std::shared_ptr<EventStore> store, std::shared_ptr<Clock> clock)
    : store_(std::move(store)), clock_(std::move(clock)) {}

std::shared_ptr<CalendarManager> CalendarManager::shared() {
    auto& instance = sharedCalendarManager();
    // A null left by setShared counts as unset, so the next call builds a fresh manager without
    // calendars.
    if (!instance) instance = std::make_shared<CalendarManager>(std::make_shared<NoCalendars>(), Clock::system());
    return instance;
}

void CalendarManager::setShared(std::shared_ptr<CalendarManager> manager) { sharedCalendarManager() = std::move(manager); }

void CalendarManager::setStore(std::shared_ptr<EventStore> store) {
    store_ = store ? std::move(store) : std::make_shared<NoCalendars>();
    // The callbacks are copied before the first one runs: an observer may subscribe or unsubscribe
    // while being called, which would change the map under the loop. The new store is already in
    // place, so observers that look at it see the new calendars.
    std::vector<std::function<void()>> observers;
    for (const auto& entry : storeObservers_) observers.push_back(entry.second);
    for (const auto& observer : observers) observer();
}

Subscription CalendarManager::observeStoreChanges(std::function<void()> changed) {
    // Keys count upwards and are not handed out again, so ending an old subscription cannot remove
    // a newer observer. The map's order also makes observers run in the order they subscribed.
    const int key = nextStoreObserver_++;
    storeObservers_.emplace(key, std::move(changed));
    return Subscription([this, key] { storeObservers_.erase(key); });
}

QStringList CalendarManager::calendarFiles(const UserDefaults& defaults) {
    return defaults.stringArrayForKey(calendarFilesKey).value_or(QStringList());
}

void CalendarManager::setCalendarFilesHandling(std::shared_ptr<UserDefaults> defaults, StoreOpener openStore) {
    calendarDefaults_ = std::move(defaults);
    openStore_ = std::move(openStore);
}

bool CalendarManager::addCalendarFiles(const QStringList& paths) {
    if (!calendarDefaults_ || !openStore_) return false;
    QStringList chosen = calendarFiles(*calendarDefaults_);
    // The list grows as it is checked, so repeats within the new paths are dropped too: with "a"
    // chosen, adding "b", "a", "b" gives "a", "b". The store is opened again even when nothing new
    // was added.
    for (const QString& path : paths)
        if (!path.isEmpty() && !chosen.contains(path)) chosen.append(path);
    keepCalendarFiles(chosen);
    return true;
}

bool CalendarManager::removeCalendarFile(const QString& path) {
    if (!calendarDefaults_ || !openStore_) return false;
    QStringList chosen = calendarFiles(*calendarDefaults_);
    // A path that was not chosen leaves the stored list and the open store untouched.
    if (chosen.removeAll(path) == 0) return false;
    keepCalendarFiles(chosen);
    return true;
}

void CalendarManager::keepCalendarFiles(const QStringList& chosen) {
    // Kept before the store is replaced, so an observer called by setStore already reads the new
    // choice.
    calendarDefaults_->setObject(chosen, calendarFilesKey);
    setStore(openStore_(chosen));
}

QStringList CalendarManager::chosenCalendarFiles() const {
    return calendarDefaults_ ? calendarFiles(*calendarDefaults_) : QStringList();
}

QString CalendarManager::calendarFilesFolder() const {
    const QStringList chosen = chosenCalendarFiles();
    if (!chosen.isEmpty())
        if (const QFileInfo last(chosen.last()); last.absoluteDir().exists()) return last.absolutePath();
    return QDir::homePath();
}

void CalendarManager::requestFullAccess(std::function<void(const EventStoreAccess& access)> completion) const {
    // The access is read during the call; just its delivery is put off to the queue.
    const EventStoreAccess access = store_->fullAccess();
    const auto queue = queue_ ? queue_ : ZarvoDo::defaultDo()->mainQueue();
    queue->async([access, completion = std::move(completion)] {
        if (completion) completion(access);
    });
}

std::optional<EventCalendar> CalendarManager::calendarForBreak(const Break& breakModel) const {
    auto& schedule = *breakModel.schedule();
    std::optional<EventCalendar> found = store_->calendarWithIdentifier(schedule.calendarIdentifier());
    if (!found) {
        // Both titles are needed for the second attempt. Matching on one alone could pick a
        // calendar of the same name from another account.
        if (schedule.calendarTitle().isEmpty() || schedule.calendarSourceTitle().isEmpty()) return std::nullopt;
        // A calendar made again under the same title in the same account is found again; an
        // ambiguous title is never guessed.
        int matches = 0;
        // The loop runs on after a match so that a second one is counted; with two matches the
        // value in found is discarded.
        for (const auto& calendar : store_->calendars()) {
            if (calendar.title == schedule.calendarTitle() && calendar.sourceTitle == schedule.calendarSourceTitle()) {
                found = calendar;
                ++matches;
            }
        }
        if (matches != 1) return std::nullopt;
    }
    // Written back after a match by identifier as well, so a renamed calendar's new title is there
    // for a later search by title.
    schedule.setCalendarIdentifier(found->calendarIdentifier);
    schedule.setCalendarTitle(found->title);
    schedule.setCalendarSourceTitle(found->sourceTitle);
    return found;
}

void CalendarManager::selectCalendar(const Break& breakModel, const QString& identifier) const {
    auto& schedule = *breakModel.schedule();
    schedule.setCalendarIdentifier(identifier);
    // The old titles must go before the lookup. Otherwise an unknown identifier could fall back to
    // the previously chosen calendar and be overwritten by it.
    schedule.setCalendarTitle(QString());
    schedule.setCalendarSourceTitle(QString());
    calendarForBreak(breakModel);
}

bool CalendarManager::canStartScheduledBreak(const Break& breakModel) const {
    if (!calendarForBreak(breakModel)) return false;
    const Date nextEnd = breakModel.state()->dates()->nextEnd;
    // An event ending exactly now counts as over. The distant future passes this test, so the next
    // line rules it out as the mark of "no event found".
    if (!(nextEnd > clock_->now())) return false;
    return !nextEnd.isDistantFuture();
}

void CalendarManager::findNextEvent(const Break& breakModel, bool fromNow,
                                    const std::function<void(bool found)>& completion) {
    if (isFindingNextEvent_) return;
    isFindingNextEvent_ = true;

    auto& state = *breakModel.state();
    auto& dates = *state.dates();
    // Read before the reset below, because the search may continue from the old due date.
    const Date previousDue = dates.nextDue;
    // Distant future means "none" in all three dates, so an early exit cannot leave an earlier
    // event behind.
    dates.nextDue = Date::distantFuture();
    dates.nextEnd = Date::distantFuture();
    dates.nextEventStart = Date::distantFuture();

    const auto finish = [&](const QString& status, bool found) {
        state.setStatusString(status);
        // Lowered before the completion, which may therefore start another search at once.
        isFindingNextEvent_ = false;
        if (completion) completion(found);
    };

    const auto calendar = calendarForBreak(breakModel);
    if (!calendar) {
        finish(unavailableStatus, false);
        return;
    }

    const Date now = clock_->now();
    Date searchStart = now;
    // Moves on past the event already held. At 10:00 with a previous due date of 11:00 and events
    // at 11:00 and 14:00, the strict comparison below skips 11:00 and takes 14:00; with fromNow
    // the search takes 11:00.
    if (!fromNow && !previousDue.isDistantFuture() && previousDue > now) searchStart = previousDue;
    const QString filter = breakModel.schedule()->calendarEventFilter();

    bool found = false;
    for (const auto& event :
         store_->events(calendar->calendarIdentifier, searchStart, searchStart.addingTimeInterval(searchSpan))) {
        if (event.isAllDay) continue;
        if (!(event.startDate > searchStart)) continue;
        if (!(event.endDate > event.startDate)) continue;
        if (!eventMatchesFilter(event, filter)) continue;
        if (!found) {
            dates.nextDue = event.startDate;
            dates.nextEnd = event.endDate;
            found = true;
            continue;
        }
        // The second match gives just its start and ends the loop. With a single match this date
        // stays in the distant future.
        dates.nextEventStart = event.startDate;
        break;
    }
    finish(found ? readyStatus : noMoreEventsStatus, found);
}

CalendarManager::CalendarBusyEvents CalendarManager::findBusyEvents(const QString& calendarIdentifier,
                                                                    const QString& filter) const {
    CalendarBusyEvents result;
    const Date now = clock_->now();
    if (!store_->calendarWithIdentifier(calendarIdentifier)) return result;
    for (const auto& event : store_->events(calendarIdentifier, now, now.addingTimeInterval(busySpan))) {
        if (event.isAllDay) continue;
        if (event.startDate < now) {
            // Overlapping events extend the window to the latest end: at 10:00, events from 9:00
            // to 10:30 and from 9:30 to 11:00 give 11:00.
            if (event.endDate > now && eventMatchesFilter(event, filter) &&
                (!result.untilDate || *result.untilDate < event.endDate))
                result.untilDate = event.endDate;
            continue;
        }
        if (event.startDate > now && eventMatchesFilter(event, filter) && !result.fromDate) {
            result.fromDate = event.startDate;
            break;
        }
    }
    return result;
}

bool CalendarManager::eventMatchesFilter(const CalendarEvent& event, const std::optional<QString>& filter) {
    if (!filter || filter->isEmpty()) return true;
    return EventFilter::accepts(event, *filter, EventFilter::Comparison::caseAndDiacriticInsensitive);
}

}  // namespace lumivex
