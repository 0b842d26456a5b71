#include "platform/desktop/IcsEventStore.h"

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/SystemTimeZone.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <libical/ical.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace lumivex {
namespace {

// What one search may cost. The searches want what comes first (the next event, what is busy near
// a due date), so each bound keeps the earliest occurrences and leaves out later ones: an event
// that repeats every second fills no more than its share, and a file of many such events no more
// than the search's.
constexpr int occurrencesPerEvent = 1000;
constexpr qsizetype occurrencesPerSearch = 20000;
// Measured in the searching thread's own processor time: a busy machine that gives the thread less
// of a processor leaves out no event, only a file that really costs this much does.
constexpr qint64 millisecondsPerSearch = 200;

qint64 threadMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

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
                              time.is_date ? QTime(0, 0) : QTime(time.hour, time.minute, time.second),
                              SystemTimeZone::current());
        return Date::fromTimeIntervalSince1970(static_cast<double>(local.toSecsSinceEpoch()));
    }
    return Date::fromTimeIntervalSince1970(static_cast<double>(icaltime_as_timet_with_zone(time, time.zone)));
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

// A time of `property` in the zone its TZID names (the occurrence an overriding event replaces, an
// extra date of a repeating one).
icaltimetype zonedTime(icalcomponent* calendar, icalproperty* property, icaltimetype time) {
    icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    if (parameter && icalparameter_get_tzid(parameter))
        if (icaltimezone* zone = icalcomponent_get_timezone(calendar, icalparameter_get_tzid(parameter)))
            time = icaltime_set_timezone(&time, zone);
    return time;
}

icaltimetype recurrenceId(icalcomponent* calendar, icalcomponent* event) {
    icalproperty* property = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
    return zonedTime(calendar, property, icalproperty_get_recurrenceid(property));
}

bool hasValues(const short* values) { return values[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// libical steps through a rule one interval at a time inside a single call, dropping every step
// that the rule's day and month parts rule out. A rule that repeats every second or minute on some
// days only, or whose days never come (30 February), keeps that one call busy for hours of steps,
// or centuries: such a rule is not expanded at all.
bool stepsTooSlowly(const icalrecurrencetype& rule) {
    const bool dayParts = hasValues(rule.by_day) || hasValues(rule.by_month_day) || hasValues(rule.by_year_day) ||
                          hasValues(rule.by_week_no) || hasValues(rule.by_month);
    if (rule.freq == ICAL_SECONDLY_RECURRENCE && (dayParts || hasValues(rule.by_hour) || hasValues(rule.by_minute)))
        return true;
    if (rule.freq == ICAL_MINUTELY_RECURRENCE && dayParts) return true;
    if ((rule.freq == ICAL_HOURLY_RECURRENCE || rule.freq == ICAL_DAILY_RECURRENCE) &&
        (hasValues(rule.by_year_day) || hasValues(rule.by_week_no)))
        return true;
    if (!hasValues(rule.by_month_day)) return false;
    // Month days that none of the months has.
    static constexpr int monthLength[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int longest = hasValues(rule.by_month) ? 0 : 31;
    for (int i = 0; i < ICAL_BY_MONTH_SIZE && hasValues(rule.by_month + i); ++i) {
        const int month = icalrecurrencetype_month_month(rule.by_month[i]);
        if (month >= 1 && month <= 12) longest = std::max(longest, monthLength[month - 1]);
    }
    for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && hasValues(rule.by_month_day + i); ++i)
        if (rule.by_month_day[i] != 0 && std::abs(rule.by_month_day[i]) <= longest) return false;
    return true;
}

// The seconds between two steps of a rule that repeats every so many seconds, minutes or hours;
// 0 for the others.
double stepSeconds(const icalrecurrencetype& rule) {
    const double interval = std::max<short>(1, rule.interval);
    switch (rule.freq) {
    case ICAL_SECONDLY_RECURRENCE: return interval;
    case ICAL_MINUTELY_RECURRENCE: return interval * 60;
    case ICAL_HOURLY_RECURRENCE: return interval * 3600;
    default: return 0;
    }
}

// Sorts by start (then end), so events in progress come before later ones whatever order the file
// has, and drops all but the first `count`; answers whether it dropped any.
bool keepEarliest(QList<CalendarEvent>& list, qsizetype count) {
    std::stable_sort(list.begin(), list.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
        return a.startDate != b.startDate ? a.startDate < b.startDate : a.endDate < b.endDate;
    });
    if (list.size() <= count) return false;
    list.resize(count);
    return true;
}

// The occurrences one search gathers, within its bounds.
class Search {
public:
    Search(Date start, Date end) : start_(start), end_(end), startedAt_(threadMilliseconds()) {}

    Date start() const { return start_; }
    // Whether an occurrence that starts then could still be among those kept.
    bool wants(Date start) const { return start < end_ && !(cutoff_ && *cutoff_ < start); }
    bool isOver() {
        if (!timeIsUp_ && threadMilliseconds() - startedAt_ > millisecondsPerSearch) {
            timeIsUp_ = true;
            noteBound(QStringLiteral("reading its events took longer than %1 ms").arg(millisecondsPerSearch));
        }
        return timeIsUp_;
    }
    // Sorting and trimming now and then keeps the list short; past the first trim, what starts
    // after the last occurrence kept is no longer wanted.
    void add(const QList<CalendarEvent>& events) {
        list_ += events;
        if (list_.size() < 2 * occurrencesPerSearch) return;
        trim();
        cutoff_ = list_.last().startDate;
    }
    QList<CalendarEvent> take() {
        trim();
        return std::move(list_);
    }
    void noteBound(const QString& why) {
        if (bound_.isEmpty()) bound_ = why;
    }
    const QString& bound() const { return bound_; }

private:
    void trim() {
        if (keepEarliest(list_, occurrencesPerSearch))
            noteBound(QStringLiteral("more than %1 occurrences fall in the searched span").arg(occurrencesPerSearch));
    }

    Date start_;
    Date end_;
    std::optional<Date> cutoff_;
    qint64 startedAt_;
    bool timeIsUp_ = false;
    QList<CalendarEvent> list_;
    QString bound_;
};

using Overrides = QSet<QPair<QByteArray, double>>;

// `date` as a time of the same kind as `model`: in its zone, or as local wall-clock time when
// floating, so a repeat rule can be started there.
icaltimetype timeLike(Date date, const icaltimetype& model) {
    if (model.zone)
        return icaltime_from_timet_with_zone(static_cast<time_t>(date.timeIntervalSince1970()), model.is_date, model.zone);
    const QDateTime local = date.toQDateTime().toTimeZone(SystemTimeZone::current());
    icaltimetype time = icaltime_null_time();
    time.year = local.date().year();
    time.month = local.date().month();
    time.day = local.date().day();
    time.is_date = model.is_date;
    if (!model.is_date) {
        time.hour = local.time().hour();
        time.minute = local.time().minute();
        time.second = local.time().second();
    }
    return time;
}

// The occurrences of one event that overlap the search's span: its start, those of each repeat
// rule and its extra dates, less the excluded dates and the occurrences that overriding events
// replace. A repeat rule stops at the first occurrence the search does not want: they come in
// order of time.
void expand(icalcomponent* calendar, icalcomponent* event, const Overrides& overrides, Search& search) {
    icaltimetype dtstart = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(dtstart)) return;
    const icaltimetype dtend = icalcomponent_get_dtend(event);
    const Date first = dateOf(dtstart);
    const double length = icaltime_is_null_time(dtend)
                              ? (dtstart.is_date ? 86400.0 : 0.0)
                              : std::max(0.0, dateOf(dtend).timeIntervalSince(first));
    const bool isOverride = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
    const QByteArray uid(icalcomponent_get_uid(event));

    // The texts are the event's; every occurrence shares them.
    CalendarEvent model;
    model.isAllDay = dtstart.is_date;
    model.title = propertyText(event, ICAL_SUMMARY_PROPERTY);
    model.location = propertyText(event, ICAL_LOCATION_PROPERTY);
    model.notes = propertyText(event, ICAL_DESCRIPTION_PROPERTY);
    model.url = propertyText(event, ICAL_URL_PROPERTY);

    QList<CalendarEvent> occurrences;
    // Takes one occurrence if the search wants it; answers whether later ones may still be wanted.
    const auto offer = [&](icaltimetype time) {
        const Date start = dateOf(time);
        if (!search.wants(start)) return false;
        if (icalproperty_recurrence_is_excluded(event, &dtstart, &time)) return true;
        if (!isOverride && overrides.contains({uid, start.timeIntervalSinceReferenceDate()})) return true;
        const Date end = start.addingTimeInterval(length);
        if (end > search.start()) {
            CalendarEvent occurrence = model;
            occurrence.startDate = start;
            occurrence.endDate = end;
            occurrences.append(occurrence);
        }
        return true;
    };

    offer(dtstart);
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); property;
         property = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype rule = icalproperty_get_rrule(property);
        if (stepsTooSlowly(rule)) {
            search.noteBound(QStringLiteral("the repeat rule %1 is not expanded, it would take too long")
                                 .arg(QString::fromUtf8(icalrecurrencetype_as_string(&rule))));
            continue;
        }
        // Without a count the rule can start where an occurrence would still reach into the span.
        // A rule of seconds, minutes or hours starts there on an occurrence of its own rhythm,
        // as its first: libical's own later start does not keep the rhythm its interval keeps
        // from DTSTART.
        const Date reach = search.start().addingTimeInterval(-length);
        const double period = stepSeconds(rule);
        const bool rebased = rule.count == 0 && period > 0 && reach > first;
        const icaltimetype ruleStart =
            rebased ? timeLike(first.addingTimeInterval(std::floor(reach.timeIntervalSince(first) / period) * period), dtstart)
                    : dtstart;
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, ruleStart);
        if (!iterator) continue;
        if (rule.count == 0 && !rebased) icalrecur_iterator_set_start(iterator, timeLike(reach, dtstart));
        const qsizetype before = occurrences.size();
        for (icaltimetype time = icalrecur_iterator_next(iterator); !icaltime_is_null_time(time) && !search.isOver();
             time = icalrecur_iterator_next(iterator)) {
            time.zone = dtstart.zone;
            if (dateOf(time) == first) continue;  // the start itself, taken above
            if (!offer(time)) break;
            if (occurrences.size() - before >= occurrencesPerEvent) {
                search.noteBound(QStringLiteral("an event repeats more than %1 times in the searched span").arg(occurrencesPerEvent));
                break;
            }
        }
        icalrecur_iterator_free(iterator);
    }
    for (icalproperty* property = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
         property && !search.isOver(); property = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype date = icalproperty_get_rdate(property);
        if (icaltime_is_null_time(date.time)) continue;
        const icaltimetype time = zonedTime(calendar, property, date.time);
        if (dateOf(time) != first) offer(time);
    }
    // Several rules and extra dates: still only the event's earliest occurrences.
    if (keepEarliest(occurrences, occurrencesPerEvent))
        search.noteBound(QStringLiteral("an event repeats more than %1 times in the searched span").arg(occurrencesPerEvent));
    search.add(occurrences);
}

// The calendar's own colour ("COLOR", or the widespread X-APPLE-CALENDAR-COLOR) as "#rrggbb",
// else the identifier's derived one.
QString calendarColor(icalcomponent* root, const QString& identifier) {
    QString given;
    if (icalproperty* property = icalcomponent_get_first_property(root, ICAL_COLOR_PROPERTY))
        if (const char* value = icalproperty_get_color(property)) given = QString::fromUtf8(value);
    for (auto* property = icalcomponent_get_first_property(root, ICAL_X_PROPERTY); property && given.isEmpty();
         property = icalcomponent_get_next_property(root, ICAL_X_PROPERTY)) {
        if (qstrcmp(icalproperty_get_x_name(property), "X-APPLE-CALENDAR-COLOR") == 0 && icalproperty_get_x(property))
            given = QString::fromUtf8(icalproperty_get_x(property));
    }
    given = given.trimmed();
    // "#rrggbb" or "#rrggbbaa"; the alpha is dropped, a swatch is opaque.
    static const QRegularExpression hex(QStringLiteral("^#([0-9a-fA-F]{6})([0-9a-fA-F]{2})?$"));
    const QRegularExpressionMatch match = hex.match(given);
    if (match.hasMatch()) return QLatin1Char('#') + match.captured(1).toLower();
    return IcsEventStore::derivedColor(identifier);
}

}  // namespace

struct IcsEventStore::Calendar {
    EventCalendar description;
    ComponentPointer root;
};

IcsEventStore::IcsEventStore(const QStringList& paths) : hasPaths_(!paths.isEmpty()) {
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
    QString error;
    const auto bytes = Files::readAll(filePath, &error);
    if (!bytes) {
        problems_.append(error);
        return;
    }
    ComponentPointer root(icalparser_parse_string(bytes->constData()));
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
    calendar->description.color = calendarColor(root.get(), calendar->description.calendarIdentifier);
    calendar->root = std::move(root);
    calendars_.push_back(std::move(calendar));
}

EventStoreAccess IcsEventStore::fullAccess() const {
    if (!hasPaths_) return {false, std::nullopt};
    if (calendars_.empty() && !problems_.isEmpty()) return {true, problems_.join(QLatin1Char('\n'))};
    return {};
}

QString IcsEventStore::derivedColor(const QString& calendarIdentifier) {
    // Distinct, readable hues; a hash of the identifier picks one.
    static constexpr const char* palette[] = {"#1badf8", "#63da38", "#ff9500", "#cc73e1", "#ff2968",
                                              "#ffcc00", "#a2845e", "#5856d6", "#34c759", "#ff3b30"};
    const QByteArray digest = QCryptographicHash::hash(calendarIdentifier.toUtf8(), QCryptographicHash::Sha1);
    const auto index = static_cast<unsigned char>(digest.at(0)) % std::size(palette);
    return QString::fromLatin1(palette[index]);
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
    Overrides overrides;
    for (auto* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        if (!icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) continue;
        overrides.insert({QByteArray(icalcomponent_get_uid(event)),
                          dateOf(recurrenceId(root, event)).timeIntervalSinceReferenceDate()});
    }

    Search search(start, end);
    for (auto* event = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); event && !search.isOver();
         event = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
        if (icalcomponent_get_status(event) != ICAL_STATUS_CANCELLED) expand(root, event, overrides, search);
    }
    if (!search.bound().isEmpty()) {
        std::lock_guard lock(boundsMutex_);
        if (!boundsLogged_.contains(calendarIdentifier)) {
            boundsLogged_.insert(calendarIdentifier);
            log::line(QStringLiteral("Calendar %1: %2; only its earliest events in the span are used")
                          .arg(calendarIdentifier, search.bound()));
        }
    }
    return search.take();
}

}  // namespace lumivex
