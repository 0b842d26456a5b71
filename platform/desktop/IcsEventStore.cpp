#include "platform/desktop/IcsEventStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <libical/ical.h>

#include <algorithm>

namespace lumivex {
namespace {

constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

struct ComponentDeleter {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPointer = std::unique_ptr<icalcomponent, ComponentDeleter>;

std::optional<QString> text(const char* value) {
    if (!value) return std::nullopt;
    return QString::fromUtf8(value);
}

std::optional<QString> propertyText(icalcomponent* event, icalproperty_kind kind) {
    icalproperty* property = icalcomponent_get_first_property(event, kind);
    if (!property) return std::nullopt;
    if (kind == ICAL_URL_PROPERTY) return text(icalproperty_get_url(property));
    return text(icalproperty_get_value_as_string(property));
}

// A floating time (no zone) is the user's local wall-clock time.
Date dateOf(const icaltimetype& time) {
    if (time.is_date || (!time.zone && !icaltime_is_utc(time))) {
        const QDateTime local(QDate(time.year, time.month, time.day),
                              time.is_date ? QTime(0, 0) : QTime(time.hour, time.minute, time.second), Qt::LocalTime);
        return Date::fromTimeIntervalSince1970(static_cast<double>(local.toSecsSinceEpoch()));
    }
    return Date::fromTimeIntervalSince1970(static_cast<double>(icaltime_as_timet_with_zone(time, time.zone)));
}

icaltimetype utcTime(Date date) {
    return icaltime_from_timet_with_zone(static_cast<time_t>(date.timeIntervalSince1970()), 0,
                                         icaltimezone_get_utc_timezone());
}

// A TZID that names no VTIMEZONE of the file is looked up in the system's zone database, and
// the zone added to the calendar, so such times are not read as UTC.
void addMissingTimeZones(icalcomponent* calendar) {
    QSet<QByteArray> missing;
    for (auto* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
        for (auto kind : {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_RECURRENCEID_PROPERTY}) {
            icalproperty* property = icalcomponent_get_first_property(event, kind);
            if (!property) continue;
            icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
            if (!parameter) continue;
            const char* tzid = icalparameter_get_tzid(parameter);
            if (tzid && !icalcomponent_get_timezone(calendar, tzid)) missing.insert(QByteArray(tzid));
        }
    }
    for (const QByteArray& tzid : missing) {
        icaltimezone* zone = icaltimezone_get_builtin_timezone(tzid.constData());
        if (!zone) continue;
        icalcomponent* zoneComponent = icalcomponent_new_clone(icaltimezone_get_component(zone));
        icalproperty* idProperty = icalcomponent_get_first_property(zoneComponent, ICAL_TZID_PROPERTY);
        if (idProperty) icalproperty_set_tzid(idProperty, tzid.constData());
        icalcomponent_add_component(calendar, zoneComponent);
    }
}

// The occurrence an overriding event replaces, in the zone its TZID names.
icaltimetype recurrenceId(icalcomponent* calendar, icalcomponent* event) {
    icalproperty* property = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
    icaltimetype time = icalproperty_get_recurrenceid(property);
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (parameter && icalparameter_get_tzid(parameter))
        if (icaltimezone* zone = icalcomponent_get_timezone(calendar, icalparameter_get_tzid(parameter)))
            time = icaltime_set_timezone(&time, zone);
    return time;
}

}  // namespace

struct IcsEventStore::Calendar {
    EventCalendar description;
    ComponentPointer root;
};

IcsEventStore::IcsEventStore(const QStringList& paths) {
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            for (const QFileInfo& file :
                 QDir(path).entryInfoList({QStringLiteral("*.ics")}, QDir::Files | QDir::Readable, QDir::Name))
                load(file.absoluteFilePath(), info.fileName());
        } else {
            load(info.absoluteFilePath(), info.absoluteDir().dirName());
        }
    }
}

IcsEventStore::~IcsEventStore() = default;

void IcsEventStore::load(const QString& filePath, const QString& sourceTitle) {
    QFile file(filePath);
    if (file.size() > maximumFileSize) {
        problems_.append(filePath + QStringLiteral(": the file is too large"));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        problems_.append(filePath + QStringLiteral(": ") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    ComponentPointer root(icalparser_parse_string(bytes.constData()));
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        problems_.append(filePath + QStringLiteral(": not an iCalendar file"));
        return;
    }
    addMissingTimeZones(root.get());

    auto calendar = std::make_unique<Calendar>();
    calendar->description.calendarIdentifier = QFileInfo(filePath).canonicalFilePath();
    calendar->description.sourceTitle = sourceTitle;
    QString title = QFileInfo(filePath).completeBaseName();
    for (auto* property = icalcomponent_get_first_property(root.get(), ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(root.get(), ICAL_X_PROPERTY)) {
        if (qstrcmp(icalproperty_get_x_name(property), "X-WR-CALNAME") == 0 && icalproperty_get_x(property))
            title = QString::fromUtf8(icalproperty_get_x(property));
    }
    calendar->description.title = title;
    calendar->root = std::move(root);
    calendars_.push_back(std::move(calendar));
}

QList<EventCalendar> IcsEventStore::calendars() const {
    QList<EventCalendar> list;
    for (const auto& calendar : calendars_) list.append(calendar->description);
    return list;
}

std::optional<EventCalendar> IcsEventStore::calendarWithIdentifier(const QString& identifier) const {
    for (const auto& calendar : calendars_)
        if (calendar->description.calendarIdentifier == identifier) return calendar->description;
    return std::nullopt;
}

QList<CalendarEvent> IcsEventStore::events(const QString& calendarIdentifier, Date start, Date end) const {
    const auto found = std::find_if(calendars_.begin(), calendars_.end(), [&](const auto& calendar) {
        return calendar->description.calendarIdentifier == calendarIdentifier;
    });
    if (found == calendars_.end()) return {};
    icalcomponent* root = (*found)->root.get();

    // Occurrences that were moved or changed on their own replace the expanded ones.
    QSet<QPair<QByteArray, double>> overridden;
    for (auto* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        if (!icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) continue;
        overridden.insert({QByteArray(icalcomponent_get_uid(event)),
                           dateOf(recurrenceId(root, event)).timeIntervalSinceReferenceDate()});
    }

    struct Context {
        QList<CalendarEvent>* list;
        const QSet<QPair<QByteArray, double>>* overridden;
        bool isOverride;
        Date start;
        Date end;
    };
    QList<CalendarEvent> list;
    const icaltimetype rangeStart = utcTime(start);
    const icaltimetype rangeEnd = utcTime(end);
    for (auto* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) continue;
        const icaltimetype dtstart = icalcomponent_get_dtstart(event);
        if (icaltime_is_null_time(dtstart)) continue;
        Context context{&list, &overridden,
                        icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr, start, end};
        icalcomponent_foreach_recurrence(
            event, rangeStart, rangeEnd,
            [](icalcomponent* component, icaltime_span* span, void* data) {
                auto& context = *static_cast<Context*>(data);
                const icaltimetype dtstart = icalcomponent_get_dtstart(component);
                CalendarEvent event;
                event.isAllDay = dtstart.is_date;
                // The span is computed in UTC; recompute floating and all-day times as local ones.
                const double length = std::max<double>(0, static_cast<double>(span->end - span->start));
                if (event.isAllDay || (!dtstart.zone && !icaltime_is_utc(dtstart))) {
                    const icaltimetype occurrence =
                        icaltime_from_timet_with_zone(span->start, dtstart.is_date, icaltimezone_get_utc_timezone());
                    icaltimetype floating = occurrence;
                    floating.zone = nullptr;
                    event.startDate = dateOf(floating);
                    event.endDate = event.startDate.addingTimeInterval(length);
                } else {
                    event.startDate = Date::fromTimeIntervalSince1970(static_cast<double>(span->start));
                    event.endDate = Date::fromTimeIntervalSince1970(static_cast<double>(span->end));
                }
                if (!context.isOverride &&
                    context.overridden->contains({QByteArray(icalcomponent_get_uid(component)),
                                                  event.startDate.timeIntervalSinceReferenceDate()}))
                    return;
                if (!(event.startDate < context.end && event.endDate > context.start)) return;
                event.title = propertyText(component, ICAL_SUMMARY_PROPERTY);
                event.location = propertyText(component, ICAL_LOCATION_PROPERTY);
                event.notes = propertyText(component, ICAL_DESCRIPTION_PROPERTY);
                event.url = propertyText(component, ICAL_URL_PROPERTY);
                context.list->append(event);
            },
            &context);
    }
    // Events in progress must come before later ones, whatever order the file has.
    std::stable_sort(list.begin(), list.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
        return a.startDate != b.startDate ? a.startDate < b.startDate : a.endDate < b.endDate;
    });
    return list;
}

}  // namespace lumivex
