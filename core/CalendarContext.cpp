/*
 * Converts between moments and wall-clock readings in one time zone, and holds the process-wide
 * override that current() prefers to the system's settings. One mutex guards the override, and
 * current() returns a copy, so a context already obtained is unaffected by later changes. Moments
 * become readings through local(); the way back, date(), must search, because a reading can occur
 * twice or not at all.
 */
#include "core/CalendarContext.h"

#include "platform/SystemTimeZone.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace lumivex {

namespace {

std::mutex& contextMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<CalendarContext>& currentOverride() {
    static std::optional<CalendarContext> context;
    return context;
}

// Floor rather than a plain cast, which rounds towards zero: -0.5 must become -1, or moments
// before 1970 would move forward.
qint64 wholeSecondsSince1970(Date date) { return static_cast<qint64>(std::floor(date.timeIntervalSince1970())); }

}  // namespace

// An invalid zone is replaced by UTC, so a Pin given an unknown zone name runs in UTC.
CalendarContext::CalendarContext(QTimeZone timeZone, QLocale locale)
    : timeZone_(timeZone.isValid() ? std::move(timeZone) : QTimeZone::utc()), locale_(std::move(locale)) {}

CalendarContext CalendarContext::current() {
    const std::scoped_lock lock(contextMutex());
    if (currentOverride()) return *currentOverride();
    return CalendarContext(SystemTimeZone::current(), QLocale());
}

void CalendarContext::setCurrent(const CalendarContext& context) {
    const std::scoped_lock lock(contextMutex());
    currentOverride() = context;
}

void CalendarContext::resetCurrent() {
    const std::scoped_lock lock(contextMutex());
    currentOverride().reset();
}

// Saves the override itself, possibly empty, rather than the result of current(), so the outermost
// pin can lead back to the live system settings. Nested pins must end in reverse order of
// creation.
CalendarContext::Pin::Pin(const QTimeZone& timeZone, const QLocale& locale) {
    const std::scoped_lock lock(contextMutex());
    previous_ = currentOverride();
    currentOverride() = CalendarContext(timeZone, locale);
}

CalendarContext::Pin::Pin(const QByteArray& ianaId, const QLocale& locale) : Pin(QTimeZone(ianaId), locale) {}

// A setCurrent or resetCurrent made while the pin lives is undone here.
CalendarContext::Pin::~Pin() {
    const std::scoped_lock lock(contextMutex());
    currentOverride() = previous_;
}

QDateTime CalendarContext::local(Date date) const {
    return QDateTime::fromSecsSinceEpoch(wholeSecondsSince1970(date), timeZone_);
}

QDate CalendarContext::day(Date date) const { return local(date).date(); }

QTime CalendarContext::timeOfDay(Date date) const { return local(date).time(); }

int CalendarContext::offsetFromUtc(Date date) const {
    return timeZone_.offsetFromUtc(QDateTime::fromSecsSinceEpoch(wholeSecondsSince1970(date), QTimeZone::utc()));
}

int CalendarContext::standardOffset(Date date) const {
    return timeZone_.standardTimeOffset(QDateTime::fromSecsSinceEpoch(wholeSecondsSince1970(date), QTimeZone::utc()));
}

std::optional<Date> CalendarContext::date(QDate day, QTime time, SkippedTime skipped) const {
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    // The wall-clock reading as if it were UTC; each offset in force around it gives one candidate.
    const qint64 wall = QDateTime(day, time, QTimeZone::utc()).toSecsSinceEpoch();
    const auto offsetAt = [this](qint64 utc) {
        return timeZone_.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc()));
    };
    // A day either way reaches past a nearby change, giving the offsets on both of its sides.
    const int before = offsetAt(wall - 86400);
    const int after = offsetAt(wall + 86400);
    std::optional<qint64> found;
    for (int offset : {before, after}) {
        const qint64 candidate = wall - offset;
        // A candidate counts only if its offset really holds at that moment. When +2h falls back
        // to +1h at 01:00 UTC, 02:30 fits both 00:30 and 01:30 UTC, and the earlier wins. When +1h
        // jumps to +2h at 01:00 UTC, 02:30 fits neither.
        if (offsetAt(candidate) == offset) found = found ? std::min(*found, candidate) : candidate;
    }
    if (!found) {
        // Skipped by a change to a larger offset.
        if (skipped == SkippedTime::endOfGap) {
            // Subtracting the larger offset starts the search before the change: 02:30 less 2h is
            // 00:30 UTC, and the next transition is 01:00 UTC, shown as 03:00.
            const QDateTime transition = timeZone_.nextTransition(
                QDateTime::fromSecsSinceEpoch(wall - std::max(before, after) - 1, QTimeZone::utc())).atUtc;
            if (transition.isValid()) found = transition.toSecsSinceEpoch();
        }
        // Keeps counting with the old offset: 02:30 less 1h is 01:30 UTC, which the clock shows as
        // 03:30. Also serves endOfGap when no transition is found.
        if (!found) found = wall - before;
    }
    return Date::fromTimeIntervalSince1970(static_cast<double>(*found));
}

Date CalendarContext::startOfDay(Date date) const {
    // The parameter hides the member function date, hence this->. The given moment comes back
    // unchanged only if no valid day can be formed from it.
    return this->date(day(date), QTime(0, 0), SkippedTime::endOfGap).value_or(date);
}

}  // namespace lumivex
