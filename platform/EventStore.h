#pragma once

#include "platform/Date.h"

#include <QList>
#include <QString>

#include <optional>

namespace lumivex {

// One calendar of events, as the user's calendar files describe it.
struct EventCalendar {
    QString calendarIdentifier;
    QString title;
    // The account, here the folder or collection the calendar came from.
    QString sourceTitle;
    // "#rrggbb": the file's own calendar colour, else one derived from the identifier, so a
    // calendar keeps its colour from one run to the next.
    QString color;

    bool operator==(const EventCalendar&) const = default;
};

// One occurrence of an event (a recurring event gives one per occurrence).
struct CalendarEvent {
    std::optional<QString> title;
    std::optional<QString> location;
    std::optional<QString> notes;
    // The event's URL as absolute text.
    std::optional<QString> url;
    Date startDate;
    Date endDate;
    bool isAllDay = false;
};

// Whether the user's calendars can be read: not granted when the user has chosen none; an error
// (why, for the user) when none of the chosen ones could be read.
struct EventStoreAccess {
    bool granted = true;
    std::optional<QString> error;

    bool operator==(const EventStoreAccess&) const = default;
};

// Read-only access to the user's calendars and their events.
class EventStore {
public:
    virtual ~EventStore() = default;

    virtual EventStoreAccess fullAccess() const { return {}; }

    // Every calendar of events, in the store's order.
    virtual QList<EventCalendar> calendars() const = 0;
    // None when no calendar has that identifier.
    virtual std::optional<EventCalendar> calendarWithIdentifier(const QString& identifier) const = 0;
    // The occurrences of one calendar's events that overlap [start, end), sorted by start date
    // (then by end date). Events already in progress at `start` are included.
    virtual QList<CalendarEvent> events(const QString& calendarIdentifier, Date start, Date end) const = 0;
};

}  // namespace lumivex
