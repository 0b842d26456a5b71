#include "model/break/State.h"

#include "core/CalendarContext.h"
#include "core/DateHelpers.h"
#include "core/Version2Import.h"
#include "model/break/EnumText.h"
#include "model/break/FieldBounds.h"
#include "platform/BundleInfo.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace lumivex {
namespace {

std::mutex clockMutex;
std::shared_ptr<Clock> stateClock;

Date now() { return Break::State::clock()->now(); }

// Counters stop at the ends of their range instead of wrapping around.
qint64 saturatingAdd(qint64 value, qint64 amount) {
    qint64 result = 0;
    if (!__builtin_add_overflow(value, amount, &result)) return result;
    return amount > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

void increment(qint64& counter) { counter = saturatingAdd(counter, 1); }

// The program's name as log lines qualify type names with it.
QString moduleName() {
    const QString name = BundleInfo::main().bundleName();
    return name.isEmpty() ? QStringLiteral("Lumivex") : name;
}

// A value that was there but could not be used; absent and null hold nothing to lose.
void noteDamage(const QJsonValue& value, bool* damaged) {
    if (damaged && !value.isUndefined() && !value.isNull()) *damaged = true;
}

// A stored date: absent, null, another type or a text that is no date all give the distant past.
Date lenientDate(const JsonReader& reader, const QString& key, bool* damaged) {
    const QJsonValue value = reader.object().value(key);
    if (value.isString())
        if (const auto date = Date::fromISOString(value.toString())) return *date;
    noteDamage(value, damaged);
    return Date::distantPast();
}

qint64 lenientInteger(const JsonReader& reader, const QString& key, bool* damaged) {
    const QJsonValue value = reader.object().value(key);
    if (value.isDouble()) {
        try {
            return JsonReader::toInteger(value, reader.pathOf(key));
        } catch (const DecodingError&) {
        }
    }
    noteDamage(value, damaged);
    return 0;
}

// A count as counting keeps it, from 0 to the largest 64-bit integer: a whole number out of that
// range is read as the nearest one (`clamped` set); anything else as lenientInteger reads it.
qint64 countWithinBounds(const JsonReader& reader, const QString& key, bool* damaged, bool* clamped) {
    const QJsonValue value = reader.object().value(key);
    const double number = value.toDouble();
    // Integers that fit 64 bits are kept as such by the parser; a double this large lies past them.
    const bool exact = value.toVariant().typeId() == QMetaType::LongLong;
    const bool whole = value.isDouble() && std::isfinite(number) && std::trunc(number) == number;
    if (!exact && whole && number >= 0x1p63) {
        if (clamped) *clamped = true;
        return std::numeric_limits<qint64>::max();
    }
    const qint64 count = lenientInteger(reader, key, damaged);
    if (count >= 0) return count;
    if (clamped) *clamped = true;
    return 0;
}

std::optional<double> finiteOnly(std::optional<double> value) {
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The stored keys of Dates and Counts, in document order.
struct DateKey {
    const char* key;
    Date Break::State::Dates::*field;
};
const std::array<DateKey, 8> dateKeys{{
    {"nextDue", &Break::State::Dates::nextDue},
    {"lastPreparing", &Break::State::Dates::lastPreparing},
    {"lastStarted", &Break::State::Dates::lastStarted},
    {"lastDeferred", &Break::State::Dates::lastDeferred},
    {"lastDone", &Break::State::Dates::lastDone},
    {"lastMessaged", &Break::State::Dates::lastMessaged},
    {"pausedUntil", &Break::State::Dates::pausedUntil},
    // The day and hour the day's and hour's counters belong to: without it a launch could not tell
    // today's counts from yesterday's, for a break that was postponed or skipped but not started today.
    {"lastChecked", &Break::State::Dates::lastChecked},
}};

// What nextDue is, stored beside it: a time of the clock (a slot of the schedule) or a span from when
// it was set (a postponement, a command). Only a slot moves when the zone changes.
const QString nextDueKindKey = QStringLiteral("nextDueKind");
const QString slotKind = QStringLiteral("slot");
const QString spanKind = QStringLiteral("span");
const QString timeZoneKey = QStringLiteral("timeZone");
const QString earlierHoursKey = QStringLiteral("earlierHours");

struct CountKey {
    const char* key;
    const char* version2Key;
    qint64 Break::State::Counts::*field;
};
const std::array<CountKey, 14> countKeys{{
    {"todayStart", "todayStartCount", &Break::State::Counts::todayStart},
    {"totalStart", "totalStartCount", &Break::State::Counts::totalStart},
    {"breakPostpone", "breakPostponeCount", &Break::State::Counts::breakPostpone},
    {"hourPostpone", "hourPostponeCount", &Break::State::Counts::hourPostpone},
    {"todayPostpone", "todayPostponeCount", &Break::State::Counts::todayPostpone},
    {"totalPostpone", "totalPostponeCount", &Break::State::Counts::totalPostpone},
    {"breakSkip", "breakSkipCount", &Break::State::Counts::breakSkip},
    {"hourSkip", "hourSkipCount", &Break::State::Counts::hourSkip},
    {"todaySkip", "todaySkipCount", &Break::State::Counts::todaySkip},
    {"totalSkip", "totalSkipCount", &Break::State::Counts::totalSkip},
    {"todayDone", "todayDoneCount", &Break::State::Counts::todayDone},
    {"totalDone", "totalDoneCount", &Break::State::Counts::totalDone},
    {"todayDuration", "todayDuration", &Break::State::Counts::todayDuration},
    {"totalDuration", "totalDuration", &Break::State::Counts::totalDuration},
}};

}  // namespace

QString Break::State::rawValue(Phase phase) { return EnumText::raw(phase, phaseNames); }
QString Break::State::rawValue(Idle idle) { return EnumText::raw(idle, idleNames); }

std::shared_ptr<Clock> Break::State::clock() {
    std::lock_guard lock(clockMutex);
    if (!stateClock) stateClock = Clock::system();
    return stateClock;
}

void Break::State::setClock(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(clockMutex);
    stateClock = std::move(clock);
}

// ---- Dates ----

Date Break::State::Dates::addingHours(Date date, qint64 hours) { return zarvo_dateByAddingHours(date, hours); }

Date Break::State::Dates::startOfHour(Date date) {
    const CalendarContext context = CalendarContext::current();
    const QTime time = context.timeOfDay(date);
    if (!time.isValid()) return date;
    return context.date(context.day(date), QTime(time.hour(), 0, 0), CalendarContext::SkippedTime::endOfGap)
        .value_or(date);
}

Date Break::State::Dates::firstDueDate(Date now) { return startOfHour(addingHours(now, 1)); }

Break::State::Dates::DueAfterClockChange Break::State::Dates::followClockChange(const ClockChange& change) {
    const auto shift = [&](Date& date, bool follows) {
        if (follows) date = date.followingClockSet(change.seconds);
    };
    // Counted from now: a break due an interval on, a due date a command or a postponement set a
    // span from now, a pause of so many minutes. A break that was already due stays due. A due
    // time of the clock that has not come is worked out again from the break's schedule.
    const Date before = change.now.addingTimeInterval(-change.seconds);
    const bool dueMoves = !change.dueFollowsTheClock || nextDueIsSpan() || nextDue <= before ||
                          nextDue.isDistantFuture();
    const bool spanWasDue = nextDueIsSpan();
    shift(nextDue, dueMoves);
    spanNextDue = spanWasDue ? nextDue : Date::distantPast();
    shift(pausedUntil, true);
    // The running session keeps its real length: its start moves (a start older than the
    // preparation belongs to an earlier session and stays), and its end unless an event sets it.
    if (change.running) {
        shift(lastStarted, lastStarted >= lastPreparing);
        shift(lastPreparing, true);
        shift(nextEnd, !change.endsWithEvent);
    }
    // A calendar event's start is a time of the clock.
    shift(nextEventStart, false);
    // What happened stays when it happened; what counts from it counts a span.
    for (auto [record, span] : {std::pair{&lastDone, &doneSpan}, std::pair{&lastDeferred, &deferredSpan}}) {
        if (span->of != *record) *span = {*record, *record};
        shift(span->moved, true);
    }
    shift(lastDeferred, false);
    shift(lastDone, false);
    shift(lastMessaged, false);
    shift(lastChecked, false);
    return dueMoves ? DueAfterClockChange::moved : DueAfterClockChange::toSlot;
}

Break::State::Dates::Dates() : Dates(now()) {}

Break::State::Dates::Dates(Date now) : nextDue(firstDueDate(now)), timeZone(currentTimeZone()) {}

Break::State::Dates::Dates(const JsonReader& reader, bool* damaged) : Dates() {
    for (const DateKey& entry : dateKeys)
        this->*entry.field = lenientDate(reader, QLatin1String(entry.key), damaged);
    // Absent in older files: the launch then has to work out what the due date was.
    timeZone.clear();
    const QJsonValue zone = reader.object().value(timeZoneKey);
    if (zone.isString() && !zone.toString().isEmpty() && QTimeZone(zone.toString().toUtf8()).isValid())
        timeZone = zone.toString().toUtf8();
    else
        noteDamage(zone, damaged);
    const QJsonValue kind = reader.object().value(nextDueKindKey);
    if (kind == QJsonValue(spanKind))
        spanNextDue = nextDue;
    else if (kind != QJsonValue(slotKind))
        noteDamage(kind, damaged);
}

void Break::State::Dates::encode(QJsonObject& object) const {
    for (const DateKey& entry : dateKeys) object.insert(QLatin1String(entry.key), jsonDate(this->*entry.field));
    object.insert(nextDueKindKey, nextDueIsSpan() ? spanKind : slotKind);
    if (!timeZone.isEmpty()) object.insert(timeZoneKey, QString::fromUtf8(timeZone));
}

bool Break::State::Dates::storesSameAs(const Dates& other) const {
    return nextDueIsSpan() == other.nextDueIsSpan() && timeZone == other.timeZone &&
           std::all_of(dateKeys.begin(), dateKeys.end(),
                       [&](const DateKey& entry) { return this->*entry.field == other.*entry.field; });
}

QByteArray Break::State::Dates::currentTimeZone() { return CalendarContext::current().timeZone().id(); }

std::optional<QTimeZone> Break::State::Dates::knownTimeZone() const {
    if (timeZone.isEmpty()) return std::nullopt;
    QTimeZone zone(timeZone);
    if (!zone.isValid()) return std::nullopt;
    return zone;
}

Date Break::State::Dates::lastEnded() const { return lastDone > lastDeferred ? lastDone : lastDeferred; }

double Break::State::Dates::lastDuration() const { return lastEnded().timeIntervalSince(lastStarted); }

// ---- Counts ----

Break::State::Counts::Counts(const JsonReader& reader, bool* damaged, bool* clamped) {
    for (const CountKey& entry : countKeys)
        this->*entry.field = countWithinBounds(reader, QLatin1String(entry.key), damaged, clamped);
    // Absent in older files: no hour left earlier is known.
    const QJsonValue hours = reader.object().value(earlierHoursKey);
    if (!hours.isArray()) {
        noteDamage(hours, damaged);
        return;
    }
    const QJsonArray array = hours.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject()) {
            noteDamage(array.at(i), damaged);
            continue;
        }
        const JsonReader hour(array.at(i).toObject(), reader.pathOf(earlierHoursKey) + QStringLiteral("[%1]").arg(i));
        bool hourDamaged = false;
        HourCounts counts{lenientDate(hour, QStringLiteral("hour"), &hourDamaged),
                          countWithinBounds(hour, QStringLiteral("postpone"), &hourDamaged, clamped),
                          countWithinBounds(hour, QStringLiteral("skip"), &hourDamaged, clamped)};
        // An hour that cannot be told is no hour: it could never be met again.
        if (hourDamaged && damaged) *damaged = true;
        if (!counts.hour.isDistantPast()) earlierHours.push_back(counts);
    }
}

void Break::State::Counts::encode(QJsonObject& object) const {
    for (const CountKey& entry : countKeys) object.insert(QLatin1String(entry.key), this->*entry.field);
    if (earlierHours.empty()) return;
    QJsonArray hours;
    for (const HourCounts& hour : earlierHours)
        hours.append(QJsonObject{{QStringLiteral("hour"), jsonDate(hour.hour)},
                                 {QStringLiteral("postpone"), hour.postpone},
                                 {QStringLiteral("skip"), hour.skip}});
    object.insert(earlierHoursKey, hours);
}

// ---- State ----

Break::State::State() : dates_(std::make_shared<Dates>()), counts_(std::make_shared<Counts>()) {}

Break::State::State(const JsonReader& reader) : State() {
    setOnceConsumed(reader.optionalBoolean(QStringLiteral("onceConsumed")).value_or(false));
    setRandomFrequency(reader.optionalNumber(QStringLiteral("randomFrequency")));
    setPendingDeletion(reader.optionalBoolean(QStringLiteral("pendingDeletion")).value_or(false));

    const QJsonValue dates = reader.object().value(QStringLiteral("dates"));
    bool datesDamaged = false;
    setDates(dates.isObject()
                 ? std::make_shared<Dates>(JsonReader(dates.toObject(), reader.pathOf(QStringLiteral("dates"))),
                                           &datesDamaged)
                 : std::make_shared<Dates>());
    if (!dates.isObject()) noteDamage(dates, &datesDamaged);
    if (datesDamaged) noteFellBack(QStringLiteral("dates"));

    setLastPhase(EnumText::required<Phase>(reader, QStringLiteral("lastPhase"), phaseNames, "Phase"));
    setIdle(EnumText::required<Idle>(reader, QStringLiteral("idle"), idleNames, "Idle"));
    setStatusString(reader.string(QStringLiteral("statusString")));
    setIsEnabled(reader.boolean(QStringLiteral("isEnabled")));

    const QJsonValue counts = reader.object().value(QStringLiteral("counts"));
    bool countsDamaged = false;
    bool countsClamped = false;
    setCounts(counts.isObject()
                  ? std::make_shared<Counts>(JsonReader(counts.toObject(), reader.pathOf(QStringLiteral("counts"))),
                                             &countsDamaged, &countsClamped)
                  : std::make_shared<Counts>());
    if (!counts.isObject()) noteDamage(counts, &countsDamaged);
    if (countsDamaged) noteFellBack(QStringLiteral("counts"));
    else if (countsClamped) noteBroughtWithinBounds(QStringLiteral("counts"));

    const QString identifiersKey = QStringLiteral("pendingDeletionActionIdentifiers");
    if (const auto array = reader.optionalArray(identifiersKey)) {
        QStringList identifiers;
        for (int i = 0; i < array->size(); ++i)
            identifiers.append(
                JsonReader::toString(array->at(i), reader.pathOf(identifiersKey) + QStringLiteral("[%1]").arg(i)));
        setPendingDeletionActionIdentifiers(std::move(identifiers));
    }

    // A damaged mark is no mark: the rest of the run state is still good, and the file is kept.
    const QJsonValue served = reader.object().value(QStringLiteral("served"));
    if (served.isObject()) {
        const JsonReader mark(served.toObject(), reader.pathOf(QStringLiteral("served")));
        bool damaged = false;
        const Date date = lenientDate(mark, QStringLiteral("date"), &damaged);
        const QJsonValue shown = mark.object().value(QStringLiteral("shownSeconds"));
        std::optional<double> shownSeconds;
        bool clamped = false;
        if (shown.isDouble() && std::isfinite(shown.toDouble()) && shown.toDouble() >= 0) {
            shownSeconds = std::min(shown.toDouble(), longestShownSeconds());
            clamped = shownSeconds != shown.toDouble();
        } else {
            noteDamage(shown, &damaged);
        }
        if (!date.isDistantPast()) setServed(Served{date, shownSeconds});
        if (damaged) noteFellBack(QStringLiteral("served"));
        else if (clamped) noteBroughtWithinBounds(QStringLiteral("served"));
    } else if (!served.isUndefined() && !served.isNull()) {
        noteFellBack(QStringLiteral("served"));
    }

    if (pendingDeletion()) setCurrentPhase(Phase::done);
}

Break::State::~State() = default;

void Break::State::encode(QJsonObject& object) const {
    object.insert(QStringLiteral("onceConsumed"), onceConsumed_);
    if (randomFrequency_) object.insert(QStringLiteral("randomFrequency"), *randomFrequency_);
    object.insert(QStringLiteral("pendingDeletion"), pendingDeletion_);
    if (pendingDeletionActionIdentifiers_)
        object.insert(QStringLiteral("pendingDeletionActionIdentifiers"),
                      QJsonArray::fromStringList(*pendingDeletionActionIdentifiers_));
    QJsonObject dates;
    dates_->encode(dates);
    object.insert(QStringLiteral("dates"), dates);
    object.insert(QStringLiteral("lastPhase"), rawValue(lastPhase_));
    object.insert(QStringLiteral("idle"), rawValue(idle_));
    object.insert(QStringLiteral("statusString"), statusString_);
    object.insert(QStringLiteral("isEnabled"), isEnabled_);
    QJsonObject counts;
    counts_->encode(counts);
    object.insert(QStringLiteral("counts"), counts);
    if (served_) {
        QJsonObject served{{QStringLiteral("date"), jsonDate(served_->date)}};
        if (served_->shownSeconds) served.insert(QStringLiteral("shownSeconds"), *served_->shownSeconds);
        object.insert(QStringLiteral("served"), served);
    }
}

bool Break::State::mayHaveChangedSince(quint64 stamp) const {
    // Dates and counts are written in place, without a stamp: their values tell.
    return changeStamp() > stamp || !comparedDates_ || !dates_->storesSameAs(*comparedDates_) || !comparedCounts_ ||
           !(*counts_ == *comparedCounts_);
}

void Break::State::rememberComparedValues() {
    comparedDates_ = *dates_;
    comparedCounts_ = *counts_;
}

QString Break::State::description() const {
    const QString module = moduleName();
    return QStringLiteral("Status: %1.Break.State.Dates, last phase: %2, idle: %3, status: %4, enabled: %5, "
                          "counts: %1.Break.State.Counts")
        .arg(module, rawValue(lastPhase()), rawValue(idle()), statusString(),
             isEnabled() ? QStringLiteral("true") : QStringLiteral("false"));
}

bool Break::State::keepOriginalAsBackup(const QString& path) {
    if (partsFellBack_.isEmpty()) return true;
    const QString both = QStringLiteral(" and ");
    QStringList replaced = partsFellBack_;
    for (const QString& part : partsBroughtWithinBounds_) replaced.removeAll(part);
    QStringList why;
    if (!replaced.isEmpty()) why.append(QStringLiteral("its %1 fell back to defaults").arg(replaced.join(both)));
    if (!partsBroughtWithinBounds_.isEmpty())
        why.append(QStringLiteral("its %1 held values out of range, read as the nearest ones allowed")
                       .arg(partsBroughtWithinBounds_.join(both)));
    if (!Break::keepBackup(path, why.join(QStringLiteral("; ")))) return false;
    partsFellBack_.clear();
    partsBroughtWithinBounds_.clear();
    return true;
}

void Break::State::setRandomFrequency(std::optional<double> value) {
    setAndNotify(randomFrequency_, finiteOnly(value), QStringLiteral("randomFrequency"));
}

void Break::State::setServed(std::optional<Served> value) {
    if (value && value->shownSeconds && (!std::isfinite(*value->shownSeconds) || *value->shownSeconds < 0))
        value->shownSeconds.reset();
    if (value && value->shownSeconds) value->shownSeconds = std::min(*value->shownSeconds, longestShownSeconds());
    setAndNotify(served_, std::move(value), QStringLiteral("served"));
}

double Break::State::longestShownSeconds() {
    return double(FieldBounds::duration.highest) * Interval::secondsPerUnit.back() +
           2.0 * double(FieldBounds::fadeSeconds.highest);
}

void Break::State::importVersion2(const QJsonValue& state) {
    if (!state.isObject()) return;
    const QJsonObject dictionary = state.toObject();
    Dates& d = *dates();
    Version2Import::readDate(d.nextDue, QStringLiteral("nextDue"), dictionary);
    Version2Import::readDate(d.lastPreparing, QStringLiteral("lastPreparing"), dictionary);
    Version2Import::readDate(d.lastStarted, QStringLiteral("lastStarted"), dictionary);
    Version2Import::readDate(d.lastDeferred, QStringLiteral("lastDeferred"), dictionary);
    Version2Import::readDate(d.lastDone, QStringLiteral("lastDone"), dictionary);
    Version2Import::readDate(d.lastMessaged, QStringLiteral("lastAds"), dictionary);
    Version2Import::readDate(d.pausedUntil, QStringLiteral("pausedUntil"), dictionary);

    qint64 phase = -1;
    Version2Import::readInt(phase, QStringLiteral("lastPhase"), dictionary);
    if (const auto known = EnumText::fromIndex<Phase>(phase, phaseNames)) setLastPhase(*known);

    // These two are reported to observers whether or not the file held them.
    Version2Import::readString(statusString_, QStringLiteral("statusString"), dictionary);
    notifyChanged(QStringLiteral("statusString"));
    Version2Import::readBool(isEnabled_, QStringLiteral("enabled"), dictionary);
    notifyChanged(QStringLiteral("isEnabled"));

    Counts& c = *counts();
    for (const CountKey& entry : countKeys) Version2Import::readInt(c.*entry.field, QLatin1String(entry.version2Key), dictionary);
}

void Break::State::resetTodayCounts() {
    Counts& c = *counts();
    c.todayStart = 0;
    c.hourPostpone = 0;
    c.todayPostpone = 0;
    c.hourSkip = 0;
    c.todaySkip = 0;
    c.todayDone = 0;
    c.todayDuration = 0;
}

QDate Break::State::countsDay(Date now) const {
    const Dates& d = *dates();
    const CalendarContext current = CalendarContext::current();
    if (d.lastChecked.isDistantPast()) {
        // Files from before lastChecked was stored: the counters are of the day the break started.
        return d.lastStarted.isDistantPast() ? current.day(now) : current.day(d.lastStarted);
    }
    // Read where it was checked: a day in Berlin is not over because Kolkata is ahead.
    const auto zone = d.knownTimeZone();
    const CalendarContext then = zone ? CalendarContext(*zone, current.locale()) : current;
    return then.day(d.lastChecked);
}

namespace {

// The moment the clock hour of `date` began, in `calendar`'s zone, to the whole second: the hour a
// daylight-saving night repeats begins at another moment than the first.
Date startOfClockHour(const CalendarContext& calendar, Date date) {
    const QTime time = calendar.timeOfDay(date);
    return Date(std::floor(date.timeIntervalSinceReferenceDate()) - (time.minute() * 60 + time.second()));
}

void keepHourCounts(Break::State::Counts& counts, Date hour, qint64 postpone, qint64 skip) {
    std::erase_if(counts.earlierHours, [&](const Break::State::Counts::HourCounts& known) { return known.hour == hour; });
    if (postpone || skip) counts.earlierHours.push_back({hour, postpone, skip});
}

}  // namespace

Break::State::RollOver Break::State::rollOverCounts(Date now) {
    Dates& d = *dates();
    const CalendarContext current = CalendarContext::current();
    const QDate today = current.day(now);
    bool sameDay = false;
    bool sameHour = false;
    if (d.lastChecked.isDistantPast()) {
        // Files from before lastChecked was stored: today's counters are today's when the break
        // started today.
        sameDay = !d.lastStarted.isDistantPast() && countsDay(now) == today;
    } else {
        const auto zone = d.knownTimeZone();
        const CalendarContext then = zone ? CalendarContext(*zone, current.locale()) : current;
        sameDay = countsDay(now) == today;
        // An hour of the clock is the stretch of time it reads that hour, not the number on it: the
        // hour a daylight-saving night repeats (02:00 summer time, then 02:00 winter time) is a new
        // one, told apart by its offset from UTC.
        sameHour = sameDay && then.timeOfDay(d.lastChecked).hour() == current.timeOfDay(now).hour() &&
                   then.offsetFromUtc(d.lastChecked) == current.offsetFromUtc(now);
    }
    if (sameDay && sameHour) return RollOver::none;
    Counts& c = *counts();
    // The hour left keeps what was used in it, should the clock come back to it.
    if (!d.lastChecked.isDistantPast()) {
        const auto zone = d.knownTimeZone();
        const CalendarContext then = zone ? CalendarContext(*zone, current.locale()) : current;
        keepHourCounts(c, startOfClockHour(then, d.lastChecked), c.hourPostpone, c.hourSkip);
    }
    // A reading of this zone's clock now.
    d.lastChecked = now;
    d.timeZone = current.timeZone().id();
    const RollOver rolled = sameDay ? RollOver::hour : RollOver::day;
    if (sameDay)
        resetHourCounts();
    else
        resetTodayCounts();
    // An hour met again goes on from what was used in it.
    const Date hour = startOfClockHour(current, now);
    const auto met = std::find_if(c.earlierHours.begin(), c.earlierHours.end(),
                                  [&](const Counts::HourCounts& known) { return known.hour == hour; });
    if (met != c.earlierHours.end()) {
        c.hourPostpone = met->postpone;
        c.hourSkip = met->skip;
        c.earlierHours.erase(met);
    }
    std::erase_if(c.earlierHours, [&](const Counts::HourCounts& known) {
        return std::abs(now.timeIntervalSince(known.hour)) > Counts::earlierHoursKept;
    });
    return rolled;
}

void Break::State::incrementStartCounts(std::optional<Date> at) {
    rollOverCounts(at.value_or(now()));
    Counts& c = *counts();
    increment(c.todayStart);
    increment(c.totalStart);
}

void Break::State::incrementPostponeCounts(std::optional<Date> at) {
    rollOverCounts(at.value_or(now()));
    Counts& c = *counts();
    increment(c.breakPostpone);
    increment(c.hourPostpone);
    increment(c.todayPostpone);
    increment(c.totalPostpone);
}

void Break::State::incrementSkipCounts(std::optional<Date> at) {
    rollOverCounts(at.value_or(now()));
    Counts& c = *counts();
    increment(c.breakSkip);
    increment(c.hourSkip);
    increment(c.todaySkip);
    increment(c.totalSkip);
}

void Break::State::incrementDoneCounts(std::optional<Date> at) {
    rollOverCounts(at.value_or(now()));
    Counts& c = *counts();
    c.breakPostpone = 0;
    c.breakSkip = 0;
    increment(c.todayDone);
    increment(c.totalDone);
}

void Break::State::addDuration(qint64 seconds, std::optional<Date> at) {
    rollOverCounts(at.value_or(now()));
    Counts& c = *counts();
    c.todayDuration = saturatingAdd(c.todayDuration, seconds);
    c.totalDuration = saturatingAdd(c.totalDuration, seconds);
}

void Break::State::resetHourCounts() {
    Counts& c = *counts();
    c.hourPostpone = 0;
    c.hourSkip = 0;
}

bool Break::State::isPaused() const { return dates()->pausedUntil > now(); }

QString Break::State::nextDueRelativeDescription() const {
    const QString never = QStringLiteral("never");
    const double seconds = std::fabs(dates()->nextDue.timeIntervalSince(now()));
    constexpr double tenYears = 315360000.0;
    if (!(seconds <= tenYears)) return never;
    return zarvo_relativeStringForTimeInterval(seconds, 2, 2, false, never).value_or(never);
}

}  // namespace lumivex
