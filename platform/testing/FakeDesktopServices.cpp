/*
 * Holds the longer bodies of the in-memory fakes. They answer from plain state that the test sets,
 * and they call completions and handlers directly on the caller's stack, so the effects are
 * visible as soon as the call returns.
 */
#include "platform/testing/FakeDesktopServices.h"

namespace lumivex::testkit {

void FakeEventStore::removeCalendar(const QString& identifier) {
    calendars_.removeIf([&](const EventCalendar& c) { return c.calendarIdentifier == identifier; });
    // The events go too, so adding the same identifier again starts with none.
    events_.remove(identifier);
}

std::optional<EventCalendar> FakeEventStore::calendarWithIdentifier(const QString& identifier) const {
    for (const auto& calendar : calendars_)
        if (calendar.calendarIdentifier == identifier) return calendar;
    return std::nullopt;
}

QList<CalendarEvent> FakeEventStore::events(const QString& calendarIdentifier, Date start, Date end) const {
    ++eventQueries;
    QList<CalendarEvent> result;
    // Touching ends do not overlap: an event from 9 to 10 is left out of a query from 10 to 11,
    // but found by one from 9:59.
    for (const auto& event : events_.value(calendarIdentifier))
        if (event.startDate < end && event.endDate > start) result.append(event);
    return result;
}

CalendarEvent makeEvent(const QString& title, Date start, Date end) {
    CalendarEvent event;
    event.title = title;
    event.startDate = start;
    event.endDate = end;
    return event;
}

void FakeHealthStore::saveMindfulSession(Date start, Date end, Completion completion) {
    if (saveError) {
        completion(false, saveError);
        return;
    }
    saved.push_back({start, end});
    completion(true, std::nullopt);
}

void FakeDoNotDisturbSource::change(bool value) {
    // Set before the handler runs, so a handler that asks isOn() sees the new value. An unchanged
    // value is announced as well.
    on = value;
    if (handler_) handler_(value);
}

void FakeScriptRunner::finishNext(const QByteArray& output) {
    ScriptResult outcome;
    outcome.status = ScriptResult::Status::finished;
    outcome.exitCode = 0;
    outcome.standardOutput = output;
    finishNext(outcome);
}

// Needs at least one pending run. The entry leaves the queue before its completion is called, so a
// completion may start another run, which joins the end.
void FakeScriptRunner::finishNext(const ScriptResult& outcome) {
    auto next = std::move(pending.front());
    pending.pop_front();
    next.completion(outcome);
}

}  // namespace lumivex::testkit
