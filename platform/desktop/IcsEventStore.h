#pragma once

#include "platform/EventStore.h"

#include <QSet>
#include <QStringList>

#include <memory>
#include <mutex>

namespace lumivex {

// The user's calendars as iCalendar files: each .ics file (given, or found directly in a given
// folder) is one read-only calendar. Recurring events are expanded; events come sorted by start.
// The files are read once, when the store is made. Nothing is fetched or logged in to.
// A search is bounded in occurrences per event, occurrences in all and time; past a bound the
// earliest occurrences are kept, and the calendar is logged once.
class IcsEventStore final : public EventStore {
public:
    explicit IcsEventStore(const QStringList& paths);
    ~IcsEventStore() override;

    // No path given is access not granted; paths of which none could be read, the problems.
    EventStoreAccess fullAccess() const override;
    QList<EventCalendar> calendars() const override;
    std::optional<EventCalendar> calendarWithIdentifier(const QString& identifier) const override;
    QList<CalendarEvent> events(const QString& calendarIdentifier, Date start, Date end) const override;

    // The files that could not be read, each with why (for the log and the settings).
    const QStringList& problems() const { return problems_; }

    // A calendar colour for an identifier: the same one every time.
    static QString derivedColor(const QString& calendarIdentifier);

private:
    struct Calendar;
    void load(const QString& filePath, const QString& sourceTitle);

    std::vector<std::unique_ptr<Calendar>> calendars_;
    QStringList problems_;
    bool hasPaths_ = false;
    mutable std::mutex boundsMutex_;
    mutable QSet<QString> boundsLogged_;
};

}  // namespace lumivex
