/*
 * Builds, parses, shifts, compares and formats dates, with most calendar work done on the wall
 * clock of CalendarContext::current(), which the functions fetch afresh when called. Day, month
 * and year steps turn a date into a local day, move that day and go back through withLocalDay;
 * minute and hour steps add elapsed seconds. The difference functions for days, months and years
 * make an estimate from calendar fields and correct it with the matching adding function, so the
 * two agree. Failure shows in two ways: building and parsing give nullopt, while calendar steps
 * that cannot be taken hand back the date they were given. The only state kept between calls is
 * constant: locale, calendar, formatter and patterns.
 */
#include "core/DateHelpers.h"

#include "core/CalendarContext.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace lumivex {

namespace {

constexpr qint64 secondsPerDay = 86400;
// Beyond this the calendar types cannot hold the result; such dates are treated as impossible.
constexpr qint64 largestYearSpan = 1000000;

// floor rather than truncation keeps the result in 0-1 for times before 1970 too: -0.25 gives
// 0.75, not -0.25.
double fraction(Date date) {
    const double seconds = date.timeIntervalSince1970();
    return seconds - std::floor(seconds);
}

// The same wall-clock time on another day, through the context calendar; a skipped time moves on by
// the gap's length, like calendar arithmetic does. The fraction of a second is kept.
Date withLocalDay(const CalendarContext& context, Date date, QDate day) {
    const QDateTime local = context.local(date);
    const auto result = context.date(day, local.time());
    // With no instant for that day and time the caller gets its own date back, so a failed step
    // looks the same as a step of zero.
    if (!result) return date;
    return result->addingTimeInterval(fraction(date));
}

// Twelve elapsed hours after the day's start, not the wall-clock reading 12:00: where the clock
// goes forward that morning the result reads 13:00. Every date of one local day still gives the
// same instant, which is what the comparisons built on this need.
Date noonOf(const CalendarContext& context, Date date) {
    return context.startOfDay(date).addingTimeInterval(12 * 3600);
}

template <typename Add>
qint64 wholeUnitsBetween(Date from, Date to, qint64 estimate, Add add) {
    // The estimate comes from calendar fields and ignores the time of day, so it can be one unit
    // too far from zero. From 10:00 to 09:00 the next day the estimate is 1, but adding one day
    // passes the target, so the result is 0. Going backwards is the mirror case.
    qint64 units = estimate;
    if (units > 0 && add(from, units) > to) --units;
    else if (units < 0 && add(from, units) < to) ++units;
    return units;
}

// The bound is tested before the cast to int, which could otherwise cut the number. An invalid
// QDate tells the caller that the step is impossible. QDate keeps the day inside the shorter
// month, so 31 January plus one month is the last day of February.
QDate addMonthsClamped(QDate day, qint64 months) {
    if (months > largestYearSpan * 12 || months < -largestYearSpan * 12) return {};
    return day.addMonths(static_cast<int>(months));
}

// Date patterns as the formatter reads them (yyyy-MM-dd'T'HH:mm) in Qt's format language.
QString qtFormatFromPattern(const QString& pattern) {
    // The pattern in the comment above comes out as yyyy'-'MM'-'dd'T'HH':'mm: separators are
    // quoted as well, so that Qt cannot take any literal character for a field.
    QString out;
    // Literal text is gathered and written as one quoted run, since two quoted runs side by side
    // would read as an escaped quote.
    QString pending;
    // Has to run before a field is written and once more at the end, or literal text would land
    // after the field that follows it or be lost.
    const auto flush = [&out, &pending] {
        if (pending.isEmpty()) return;
        // Inside quotes a quote of the text itself is written twice.
        pending.replace(QLatin1Char('\''), QStringLiteral("''"));
        out += QLatin1Char('\'') + pending + QLatin1Char('\'');
        pending.clear();
    };
    const auto field = [&out, &flush](const QString& qtField) {
        flush();
        out += qtField;
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted text; '' is a quote, inside quotes or out.
            qsizetype j = i + 1;
            // A doubled quote outside a quoted run is one literal quote and opens nothing, so it
            // has to be tested before the quoted run is read.
            if (j < pattern.size() && pattern.at(j) == QLatin1Char('\'')) {
                pending += QLatin1Char('\'');
                i = j + 1;
                continue;
            }
            while (j < pattern.size()) {
                if (pattern.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < pattern.size() && pattern.at(j + 1) == QLatin1Char('\'')) {
                        pending += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                pending += pattern.at(j++);
            }
            // Steps over the closing quote. If there was none, j is at the end of the pattern, i
            // lands beyond it and the outer loop stops, so an unclosed quote takes the rest as
            // literal text.
            i = j + 1;
            continue;
        }
        // Only ASCII letters can be fields; digits, blanks, punctuation and letters of other
        // scripts are copied as text.
        if (!c.isLetter() || c.unicode() > 127) {
            pending += c;
            ++i;
            continue;
        }
        // The length of a run of one letter chooses the form of the field, so the whole run is
        // taken at once.
        qsizetype n = 1;
        while (i + n < pattern.size() && pattern.at(i + n) == c) ++n;
        i += n;
        switch (c.toLatin1()) {
        // Only a run of exactly two gives the two-digit year; y and yyy give the four-digit form.
        case 'y': case 'u': field(n == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy")); break;
        // Capped at four, since Qt has no longer month field and would read a fifth M as a second
        // month.
        case 'M': case 'L': field(QString(std::min<qsizetype>(n, 4), QLatin1Char('M'))); break;
        case 'd': field(n >= 2 ? QStringLiteral("dd") : QStringLiteral("d")); break;
        // Qt has no field here for a weekday number, so e and c give a day name like E does.
        case 'E': case 'e': case 'c': field(n >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd")); break;
        case 'H': field(n >= 2 ? QStringLiteral("HH") : QStringLiteral("H")); break;
        case 'h': field(n >= 2 ? QStringLiteral("hh") : QStringLiteral("h")); break;
        case 'm': field(n >= 2 ? QStringLiteral("mm") : QStringLiteral("m")); break;
        case 's': field(n >= 2 ? QStringLiteral("ss") : QStringLiteral("s")); break;
        // A run of any length becomes three digits of milliseconds.
        case 'S': field(QStringLiteral("zzz")); break;
        // Qt counts h from 1 to 12 only when the format also holds AP, so this field changes what
        // the h case above produces.
        case 'a': field(QStringLiteral("AP")); break;
        // The several ways of writing a zone all fall together into Qt's single zone field.
        case 'z': case 'Z': case 'x': case 'X': case 'v': case 'V': case 'O': field(QStringLiteral("t")); break;
        // Letters without a counterpart are kept as literal text and get quoted by flush, so Qt
        // does not read them as something else.
        default: pending += QString(n, c); break;
        }
    }
    flush();
    return out;
}

// A fixed locale for dates with an explicit pattern, so that month names and AM/PM are written and
// read the same whatever the user's locale is. The display styles use the context's locale
// instead.
const QLocale& englishLocale() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// ---- time spans ----

struct SpanUnit {
    // The table below has to run from the largest unit to the smallest and end with 1 second,
    // because decompose hands each remainder on to the next entry.
    qint64 seconds;
    // Names for style 4 and for styles without a case of their own; the plural is used for every
    // count except 1, zero included.
    const char* full;
    const char* fullPlural;
    // Names for styles 2 and 5, which differ only in the blank between number and name.
    const char* shortName;
    const char* shortPlural;
    // Used by style 1, with one form for all counts.
    const char* abbreviated;
};

// Years of 365 days and months of 30; a span has no calendar position.
constexpr std::array<SpanUnit, 7> spanUnits = {{
    {31536000, "year", "years", "yr", "yr", "y"},
    {2592000, "month", "months", "mth", "mth", "mo"},
    {604800, "week", "weeks", "wk", "wk", "w"},
    {86400, "day", "days", "day", "days", "d"},
    {3600, "hour", "hours", "hr", "hr", "h"},
    {60, "minute", "minutes", "min", "min", "m"},
    {1, "second", "seconds", "sec", "sec", "s"},
}};
// Index of the hour entry in spanUnits; it has to follow any change to the order or number of
// entries.
constexpr std::size_t firstHourUnit = 4;

// Words for 0 to 99 and digits for anything else. For 42, tens[4] gives "forty" and the remainder
// 2 adds "-two". The first two entries of tens are empty so that n / 10 can be the index directly.
QString spelledOut(qint64 n) {
    static const char* ones[] = {"zero",    "one",     "two",       "three",    "four",     "five",    "six",
                                 "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
                                 "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
    static const char* tens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    if (n < 0 || n >= 100) return QString::number(n);
    if (n < 20) return QString::fromLatin1(ones[n]);
    QString text = QString::fromLatin1(tens[n / 10]);
    if (n % 10) text += QLatin1Char('-') + QString::fromLatin1(ones[n % 10]);
    return text;
}

// Units before firstUnit stay 0 and their time goes into the first one used. 90061 seconds is 1
// day, 1 hour, 1 minute and 1 second from index 0, but 25 hours, 1 minute and 1 second from
// firstHourUnit. The total is expected not to be negative.
std::vector<qint64> decompose(qint64 total, std::size_t firstUnit) {
    std::vector<qint64> values(spanUnits.size(), 0);
    for (std::size_t i = firstUnit; i < spanUnits.size(); ++i) {
        values[i] = total / spanUnits[i].seconds;
        total %= spanUnits[i].seconds;
    }
    return values;
}

// The leading number is not padded and the others have two digits: 3725 gives 1:02:05 and 65 gives
// 1:05, or 0:01:05 when hours are asked for.
QString positional(qint64 total, bool hoursMinutesSeconds) {
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    if (hours > 0 || hoursMinutesSeconds)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
}

// Works on the magnitude rounded to whole seconds and puts the sign in front at the end. A
// maximumUnits of 0 or less means no limit.
QString formatSpan(double interval, int style, qint64 maximumUnits, bool keepZero, bool hoursMinutesSeconds) {
    const bool negative = interval < 0;
    const double magnitude = std::fabs(interval);
    qint64 total = static_cast<qint64>(std::llround(magnitude));
    // The sign depends on the rounded total, so -0.4 does not come out as a negative zero.
    const QString sign = negative && total > 0 ? QStringLiteral("-") : QString();
    // The clock form returns here, so maximumUnits and keepZero have no effect on style 0.
    if (style == 0) return sign + positional(total, hoursMinutesSeconds);

    const std::size_t firstUnit = hoursMinutesSeconds ? firstHourUnit : 0;
    constexpr std::size_t lastUnit = spanUnits.size() - 1;
    std::vector<qint64> values = decompose(total, firstUnit);
    // An empty span falls back to seconds, so there is a unit to show even for zero.
    const auto firstNonZero = [&values, firstUnit] {
        for (std::size_t i = firstUnit; i <= lastUnit; ++i)
            if (values[i] != 0) return i;
        return lastUnit;
    };
    std::size_t first = firstNonZero();
    std::size_t last = lastUnit;
    // 3599 seconds with one unit starts at minutes: 59 shown, a rest of 59 seconds. Twice the rest
    // is at least 60, so the total goes from 3540 to 3600 and is split again, giving 1 hour and
    // not 60 minutes.
    if (maximumUnits > 0 && first + static_cast<std::size_t>(maximumUnits) - 1 < lastUnit) {
        last = first + static_cast<std::size_t>(maximumUnits) - 1;
        // Round what the shown units leave out into the last one, half up, and carry.
        qint64 rest = 0;
        for (std::size_t i = last + 1; i <= lastUnit; ++i) rest += values[i] * spanUnits[i].seconds;
        total -= rest;
        if (rest * 2 >= spanUnits[last].seconds) total += spanUnits[last].seconds;
        values = decompose(total, firstUnit);
        // The carry can move the first unit to a larger one, as in that example, so both ends of
        // the shown range are worked out again.
        first = firstNonZero();
        last = std::min(lastUnit, first + static_cast<std::size_t>(maximumUnits) - 1);
    }
    // Separates zeros between shown units from zeros at the end, which keepZero treats
    // differently.
    std::size_t lastNonZero = first;
    for (std::size_t i = first; i <= last; ++i)
        if (values[i] != 0) lastNonZero = i;

    QStringList parts;
    for (std::size_t i = first; i <= last; ++i) {
        // With keepZero and no limit, 3600 gives "1 hour, 0 minutes, 0 seconds" in the default
        // style, while 3605 gives "1 hour, 5 seconds": a zero in the middle is left out either
        // way.
        const bool zero = values[i] == 0;
        // Zero units go, except the trailing ones when zeros are kept and a lone zero for an empty span.
        if (zero && total != 0 && !(keepZero && i > lastNonZero)) continue;
        if (zero && total == 0 && i != lastUnit) continue;
        const SpanUnit& unit = spanUnits[i];
        const qint64 v = values[i];
        const bool one = v == 1;
        // Two hours come out as "2h" in style 1, "2 hr" in 2, "two hours" in 4, "2hr" in 5 and "2
        // hours" in the rest.
        switch (style) {
        case 1: parts << QString::number(v) + QString::fromLatin1(unit.abbreviated); break;
        case 2: parts << QString::number(v) + QLatin1Char(' ') + QString::fromLatin1(one ? unit.shortName : unit.shortPlural); break;
        case 4: parts << spelledOut(v) + QLatin1Char(' ') + QString::fromLatin1(one ? unit.full : unit.fullPlural); break;
        case 5: parts << QString::number(v) + QString::fromLatin1(one ? unit.shortName : unit.shortPlural); break;
        default: parts << QString::number(v) + QLatin1Char(' ') + QString::fromLatin1(one ? unit.full : unit.fullPlural); break;
        }
    }
    const QString separator = (style == 1 || style == 5) ? QStringLiteral(" ") : QStringLiteral(", ");
    return sign + parts.join(separator);
}

// ---- display styles ----

// Qt knows a short and a long form: short and medium styles use the short one, long and full the long one.
QLocale::FormatType formatType(int style) { return style >= 3 ? QLocale::LongFormat : QLocale::ShortFormat; }

QString datePart(const CalendarContext& context, const QDateTime& local, int dateStyle) {
    return context.locale().toString(local.date(), formatType(dateStyle));
}

// The short time style is hours and minutes everywhere; a few locales (C among them) give Qt a short
// format with seconds, and a time of day shown with seconds changes every second where it is shown.
QString withoutSeconds(const QString& format) {
    // Drops each unquoted run of s together with the colon or full stop before it: "h:mm:ss AP"
    // becomes "h:mm AP". An s inside quotes is literal text and stays.
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') quoted = !quoted;
        if (quoted || c != u's') {
            result += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == u's') ++i;
        if (result.endsWith(u':') || result.endsWith(u'.')) result.chop(1);
    }
    return result;
}

QString timePart(const CalendarContext& context, const QDateTime& local, int timeStyle) {
    QString format = context.locale().timeFormat(formatType(timeStyle));
    // Only style 1 loses its seconds. Style 2 starts from the same short format but keeps whatever
    // the locale puts there.
    if (timeStyle == 1) format = withoutSeconds(format);
    return context.locale().toString(local, format);
}

// Puts a blank only between two parts that are both there, so a missing date or time leaves no
// stray space.
QString joinParts(const QString& date, const QString& time) {
    if (date.isEmpty()) return time;
    if (time.isEmpty()) return date;
    return date + QLatin1Char(' ') + time;
}

}  // namespace

// ---- InternetDateFormatter ----

QString InternetDateFormatter::string(Date date) const { return date.toISOString(); }

// Takes only whole seconds in UTC with a closing Z. A fraction or a numeric offset gives nullopt,
// which is why zarvo_dateWithJSONString brings its text into this shape first.
std::optional<Date> InternetDateFormatter::date(const QString& text) const {
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$)"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    return Date::fromISOString(text);
}

const InternetDateFormatter& zarvo_internetDateFormatter() {
    // Function-local statics are created exactly once even when first calls race.
    static const InternetDateFormatter formatter;
    return formatter;
}

// ---- building dates ----

QCalendar zarvo_gregorianCalendar() {
    static const QCalendar calendar(QCalendar::System::Gregorian);
    return calendar;
}

std::optional<Date> zarvo_dateWithYear(qint64 year, qint64 month, qint64 day, bool localTimeZone) {
    return zarvo_dateWithYear(year, month, day, 0, 0, 0, localTimeZone);
}

std::optional<Date> zarvo_dateWithYear(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute,
                                       qint64 second, bool localTimeZone) {
    // One span bounds all the parts, each in its own unit: this is it in seconds, and the hour and
    // minute tests divide it by 3600 and 60.
    constexpr qint64 limit = largestYearSpan * 366 * secondsPerDay;
    if (std::abs(year) > largestYearSpan || std::abs(month) > largestYearSpan * 12 ||
        std::abs(day) > largestYearSpan * 366 || std::abs(hour) > limit / 3600 || std::abs(minute) > limit / 60 ||
        std::abs(second) > limit)
        return std::nullopt;
    // Out-of-range parts roll over into the larger ones, as a calendar does.
    const qint64 months = year * 12 + (month - 1);
    // Rounds down, where plain division would round towards zero. Month 0 of year 2000 is 23999
    // months, so year 1999 and remainder 11, which is December. For -1 months the year is -1 and
    // the month again 12.
    const qint64 normalYear = months >= 0 ? months / 12 : -((-months + 11) / 12);
    const int normalMonth = static_cast<int>(months - normalYear * 12) + 1;
    const qint64 seconds = hour * 3600 + minute * 60 + second;
    // Rounds down as well, so the second of the day is never negative: 25 hours is one extra day
    // and 3600 seconds, and -1 second is the day before at second 86399.
    const qint64 extraDays = seconds >= 0 ? seconds / secondsPerDay : -((-seconds + secondsPerDay - 1) / secondsPerDay);
    const qint64 secondOfDay = seconds - extraDays * secondsPerDay;
    const QDate first(static_cast<int>(normalYear), normalMonth, 1);
    // QDate has no year 0, so parts that come to that year give nullopt.
    if (!first.isValid()) return std::nullopt;
    // Counting on from the first of the month lets any day number roll over: day 0 is the last day
    // of the month before, and day 31 of a 30-day month is the first of the next.
    const QDate date = first.addDays(day - 1 + extraDays);
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(secondOfDay));
    if (!date.isValid()) return std::nullopt;
    if (!localTimeZone) return Date::fromQDateTime(QDateTime(date, time, QTimeZone::utc()));
    return CalendarContext::current().date(date, time);
}

std::optional<Date> zarvo_dateWithString(const QString& text) {
    // A formatter with no format and no styles matches no text at all.
    Q_UNUSED(text);
    return std::nullopt;
}

std::optional<Date> zarvo_dateWithString(const QString& text, const std::optional<QString>& format) {
    if (text.isEmpty() || !format || format->isEmpty()) return std::nullopt;
    const QDateTime parsed = englishLocale().toDateTime(text, qtFormatFromPattern(*format));
    if (!parsed.isValid()) return std::nullopt;
    // A zone read from the text already fixes the instant, so the context's zone must not be
    // applied on top of it.
    if (parsed.timeSpec() != Qt::LocalTime) return Date::fromQDateTime(parsed);
    // Without a zone in the text the context's zone holds.
    return CalendarContext::current().date(parsed.date(), parsed.time());
}

QString zarvo_stringWithFormat(Date date, const std::optional<QString>& format) {
    if (!format || format->isEmpty()) return {};
    // The wall clock is the context's, but names are English. Without a format the result is empty
    // text, not a default style.
    return englishLocale().toString(CalendarContext::current().local(date), qtFormatFromPattern(*format));
}

Date zarvo_dateWithoutTime(Date now) { return zarvo_dateAsDateWithoutTime(now); }

// A date without a time is noon of its local day, not midnight. Other functions compare these
// values for equality, so they all have to come from here.
Date zarvo_dateAsDateWithoutTime(Date date) { return noonOf(CalendarContext::current(), date); }

// The time is carried as its signed distance from its own day's noon: 09:30 is 2.5 hours before
// noon, and the result lies 2.5 hours before the noon of the other day. The day of the second
// argument does not matter.
Date zarvo_dateWithTime(Date date, Date time) {
    const CalendarContext context = CalendarContext::current();
    return noonOf(context, date).addingTimeInterval(time.timeIntervalSince(noonOf(context, time)));
}

// ---- JSON dates ----

double zarvo_localTimeOffset(Date at) { return -static_cast<double>(CalendarContext::current().standardOffset(at)); }

std::optional<Date> zarvo_dateWithJSONString(const QJsonValue& value, bool allowPlaceholder) {
    if (!value.isString()) return std::nullopt;
    QString text = value.toString();
    if (text.isEmpty()) return std::nullopt;
    // Looks at the text as written, before any zone shift, and only at its day, so any time on
    // these two days is refused unless placeholders are allowed.
    if (!allowPlaceholder &&
        (text.startsWith(QLatin1String("1899-12-30")) || text.startsWith(QLatin1String("0001-01-01"))))
        return std::nullopt;
    static const QLatin1String oldPrefix("/Date(");
    if (text.startsWith(oldPrefix)) {
        // The closing mark may be missing, and whatever follows the leading digits is ignored:
        // "/Date(1500+0200)/" is 1500 milliseconds, thus 1.5 seconds after the start of 1970.
        QString number = text.mid(oldPrefix.size());
        const qsizetype end = number.indexOf(QLatin1String(")/"));
        if (end >= 0) number.truncate(end);
        // Lenient: optional blanks and sign, then the leading digits; no digits read as 0.
        static const QRegularExpression leading(QStringLiteral(R"(^\s*([+-]?\d+))"));
        const QRegularExpressionMatch match = leading.match(number);
        qint64 milliseconds = 0;
        if (match.hasMatch()) {
            bool ok = false;
            milliseconds = match.captured(1).toLongLong(&ok);
            // The pattern has already matched digits, so failure here means overflow; the number
            // then goes to the end of the range on the side of its sign.
            if (!ok)
                milliseconds = match.captured(1).startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                                                              : std::numeric_limits<qint64>::max();
        }
        return Date::fromTimeIntervalSince1970(static_cast<double>(milliseconds) / 1000.0);
    }
    // Has to be noted before the cut below: in "10:20:30.5Z" the Z goes away with the fraction,
    // and the Z put back afterwards serves only the strict formatter and says nothing about the
    // source.
    const bool zoned = text.endsWith(QLatin1Char('Z'));
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0) text.truncate(dot);
    if (!text.endsWith(QLatin1Char('Z'))) text += QLatin1Char('Z');
    const auto date = zarvo_internetDateFormatter().date(text);
    if (!date) return std::nullopt;
    // Without a zone the digits were read as UTC and still need shifting. zarvo_localTimeOffset is
    // standardOffset with its sign reversed, so an offset of 3600 turns a written 10:00 into 09:00
    // UTC.
    if (zoned) return date;
    // A time without a zone is local standard time.
    return date->addingTimeInterval(zarvo_localTimeOffset(*date));
}

QString zarvo_JSONStringValue(Date date) { return zarvo_internetDateFormatter().string(date); }

QString zarvo_oldStyleJSONStringValue(Date date) {
    char buffer[64];
    // %.0f writes whole milliseconds without an exponent.
    std::snprintf(buffer, sizeof buffer, "/Date(%.0f)/",
                  (date.timeIntervalSince1970() + zarvo_localTimeOffset(date)) * 1000.0);
    return QString::fromLatin1(buffer);
}

// ---- tests and parts ----

bool zarvo_includesTime(Date date) { return date != zarvo_dateAsDateWithoutTime(date); }

bool zarvo_isToday(Date date, Date now) { return zarvo_dateAsDateWithoutTime(date) == zarvo_dateAsDateWithoutTime(now); }

bool zarvo_isBetweenDaysBefore(Date date, qint64 daysBefore, qint64 daysAfter, Date now) {
    // Both dates are moved to noon first, so their times of day cannot change the count. A
    // negative number means the date lies before now.
    const qint64 days = zarvo_differenceInDaysTo(zarvo_dateAsDateWithoutTime(now), zarvo_dateAsDateWithoutTime(date));
    // With daysBefore 2 and daysAfter 0, a date two days ago passes (2 <= 2) and so does today (0
    // <= 0), but tomorrow does not.
    if (days < 0) return -days <= daysBefore;
    return days <= daysAfter;
}

namespace {

// Week of the year by the locale's first weekday: ISO rules (four days in the first week) where weeks
// start on Monday, otherwise the week holding 1 January is the first.
qint64 weekOfYear(const CalendarContext& context, QDate day) {
    const int firstWeekday = static_cast<int>(context.locale().firstDayOfWeek());  // 1 Monday ... 7 Sunday
    const int minimumDays = firstWeekday == Qt::Monday ? 4 : 1;
    const auto firstWeekStart = [&](int year) {
        const QDate january1(year, 1, 1);
        // Days from the start of the week holding 1 January to that day. With weeks from Monday
        // and 1 January on a Friday this is 4, so only 3 days of that week are in the new year.
        // That is below the minimum of 4, and the first week starts seven days later, on 4
        // January.
        const int back = (january1.dayOfWeek() - firstWeekday + 7) % 7;
        const QDate start = january1.addDays(-back);
        return (7 - back) >= minimumDays ? start : start.addDays(7);
    };
    QDate start = firstWeekStart(day.year());
    // The days at either end of a year can belong to a week of the neighbouring year: early
    // January to the last week of the year before, late December to week 1 of the next.
    if (day < start) start = firstWeekStart(day.year() - 1);
    else if (const QDate next = firstWeekStart(day.year() + 1); day >= next) start = next;
    return start.daysTo(day) / 7 + 1;
}

}  // namespace

// Only the units asked for are filled in; the others stay empty. Asking for several at once reads
// them all from one context and one local time, which separate calls to the single-part functions
// below do not.
DateComponents zarvo_components(Date date, quint64 units) {
    const CalendarContext context = CalendarContext::current();
    const QDateTime local = context.local(date);
    const QDate day = local.date();
    const QTime time = local.time();
    DateComponents parts;
    if (units & CalendarUnit::era) parts.era = day.year() > 0 ? 1 : 0;
    // The year has no sign and needs the era to be clear: year -1 in QDate is era 0, year 1.
    if (units & CalendarUnit::year) parts.year = day.year() > 0 ? day.year() : -day.year();
    if (units & CalendarUnit::month) parts.month = day.month();
    if (units & CalendarUnit::day) parts.day = day.day();
    if (units & CalendarUnit::hour) parts.hour = time.hour();
    if (units & CalendarUnit::minute) parts.minute = time.minute();
    if (units & CalendarUnit::second) parts.second = time.second();
    // Qt counts Monday 1 to Sunday 7, while the result counts Sunday 1 to Saturday 7: 7 % 7 + 1 is
    // 1, and Monday becomes 2.
    if (units & CalendarUnit::weekday) parts.weekday = day.dayOfWeek() % 7 + 1;
    if (units & CalendarUnit::weekOfYear) parts.weekOfYear = weekOfYear(context, day);
    return parts;
}

// Here and in the next functions the unit read is the one asked for, so the 0 only satisfies the
// optional.
qint64 zarvo_second(Date date) { return zarvo_components(date, CalendarUnit::second).second.value_or(0); }
qint64 zarvo_minute(Date date) { return zarvo_components(date, CalendarUnit::minute).minute.value_or(0); }
qint64 zarvo_hour(Date date) { return zarvo_components(date, CalendarUnit::hour).hour.value_or(0); }
qint64 zarvo_weekday(Date date) { return zarvo_components(date, CalendarUnit::weekday).weekday.value_or(0); }
qint64 zarvo_day(Date date) { return zarvo_components(date, CalendarUnit::day).day.value_or(0); }
qint64 zarvo_month(Date date) { return zarvo_components(date, CalendarUnit::month).month.value_or(0); }
qint64 zarvo_year(Date date) { return zarvo_components(date, CalendarUnit::year).year.value_or(0); }
qint64 zarvo_dayOfYear(Date date) { return CalendarContext::current().day(date).dayOfYear(); }

// ---- arithmetic ----

Date zarvo_dateByAddingMinutes(Date date, qint64 minutes) {
    // Elapsed time, as for hours: across a clock change the wall-clock time shifts, whereas adding
    // days keeps it.
    return date.addingTimeInterval(static_cast<double>(minutes) * 60.0);
}

Date zarvo_dateByAddingHours(Date date, qint64 hours) {
    return date.addingTimeInterval(static_cast<double>(hours) * 3600.0);
}

Date zarvo_dateByAddingDays(Date date, qint64 days) {
    if (std::abs(days) > largestYearSpan * 366) return date;
    const CalendarContext context = CalendarContext::current();
    return withLocalDay(context, date, context.day(date).addDays(days));
}

Date zarvo_dateByAddingWeeks(Date date, qint64 weeks) {
    if (std::abs(weeks) > largestYearSpan * 53) return date;
    return zarvo_dateByAddingDays(date, weeks * 7);
}

Date zarvo_dateByAddingMonths(Date date, qint64 months) {
    const CalendarContext context = CalendarContext::current();
    // The day is limited to the month's length at each call, so steps do not add up: 31 January
    // plus two months is 31 March, but plus one month twice is the 28th or 29th of March.
    const QDate day = addMonthsClamped(context.day(date), months);
    if (!day.isValid()) return date;
    return withLocalDay(context, date, day);
}

Date zarvo_dateByAddingYears(Date date, qint64 years) {
    if (std::abs(years) > largestYearSpan) return date;
    const CalendarContext context = CalendarContext::current();
    // From 29 February, a year without that day gives 28 February.
    const QDate day = context.day(date).addYears(static_cast<int>(years));
    if (!day.isValid()) return date;
    return withLocalDay(context, date, day);
}

qint64 zarvo_differenceInMinutesTo(Date date, Date other) {
    // Cut towards zero: 90 seconds is 1 minute and -90 seconds is -1.
    return static_cast<qint64>(std::trunc(other.timeIntervalSince(date) / 60.0));
}

qint64 zarvo_differenceInHoursTo(Date date, Date other) {
    return static_cast<qint64>(std::trunc(other.timeIntervalSince(date) / 3600.0));
}

qint64 zarvo_differenceInDaysTo(Date date, Date other) {
    const CalendarContext context = CalendarContext::current();
    // The estimate counts midnights crossed, so 23:00 to 01:00 the next day starts at 1 and is
    // corrected to 0.
    return wholeUnitsBetween(date, other, context.day(date).daysTo(context.day(other)), zarvo_dateByAddingDays);
}

// Also cut towards zero, so 6 days in either direction is 0 weeks.
qint64 zarvo_differenceInWeeksTo(Date date, Date other) { return zarvo_differenceInDaysTo(date, other) / 7; }

qint64 zarvo_differenceInMonthsTo(Date date, Date other) {
    const CalendarContext context = CalendarContext::current();
    const QDate from = context.day(date);
    const QDate to = context.day(other);
    // From 31 January to 30 March the estimate is 2, but two months added give 31 March, which is
    // too late at the same time of day, so the result is 1.
    const qint64 estimate = (qint64(to.year()) * 12 + to.month()) - (qint64(from.year()) * 12 + from.month());
    return wholeUnitsBetween(date, other, estimate, zarvo_dateByAddingMonths);
}

qint64 zarvo_differenceInYearsTo(Date date, Date other) {
    const CalendarContext context = CalendarContext::current();
    const qint64 estimate = context.day(other).year() - context.day(date).year();
    return wholeUnitsBetween(date, other, estimate, zarvo_dateByAddingYears);
}

Date zarvo_dateByAligningToMinuteIncrement(Date date, qint64 minutes) {
    // An increment below 1 means going back to the start of the hour: 10:47:12.5 loses 47 minutes
    // and 12.5 seconds.
    if (minutes < 1) {
        const QTime time = CalendarContext::current().timeOfDay(date);
        return date.addingTimeInterval(-(fraction(date) + time.minute() * 60.0 + time.second()));
    }
    const qint64 step = minutes * 60;
    // The steps are counted from the reference date, not from local midnight, and the fraction of
    // a second is dropped.
    const qint64 seconds = static_cast<qint64>(std::trunc(date.timeIntervalSinceReferenceDate()));
    qint64 base = (seconds / step) * step;
    // minutes * 30 is half a step in seconds. With 15 minutes a remainder of 450 stays down and
    // 451 goes up.
    if (seconds - base > minutes * 30) base += step;
    return Date(static_cast<double>(base));
}

Date zarvo_dateOfMonthStartWithOffset(Date date, qint64 months) {
    const CalendarContext context = CalendarContext::current();
    const QDate day = context.day(date);
    // Moving from the first of the month means the day never has to be shortened to fit.
    const QDate first = addMonthsClamped(QDate(day.year(), day.month(), 1), months);
    if (!first.isValid()) return date;
    // Some zones change their clocks at midnight, so the start of a day may not exist on the
    // clock; the context is then asked for the end of the gap.
    return context.date(first, QTime(0, 0), CalendarContext::SkippedTime::endOfGap).value_or(date);
}

Date zarvo_dateOfMonthEndWithOffset(Date date, qint64 months) {
    // The last whole second of the month, found from the start of the following one, so month
    // lengths need no handling here.
    return zarvo_dateOfMonthStartWithOffset(date, months + 1).addingTimeInterval(-1);
}

// ---- display ----

QString zarvo_formattedShortDateString(Date date) { return zarvo_formattedStringUsingDateStyle(date, 1, 0); }

QString zarvo_formattedDateString(Date date) { return zarvo_formattedStringUsingDateStyle(date, 3, 0); }

QString zarvo_formattedStringUsingDateStyle(Date date, int dateStyle, int timeStyle) {
    const CalendarContext context = CalendarContext::current();
    const QDateTime local = context.local(date);
    // A style of 0 or less leaves its part out, so one function serves date only, time only and
    // both.
    return joinParts(dateStyle > 0 ? datePart(context, local, dateStyle) : QString(),
                     timeStyle > 0 ? timePart(context, local, timeStyle) : QString());
}

QString zarvo_formattedStringUsingDateStyle(Date date, int dateStyle, int timeStyle, bool allowRelative, Date now) {
    // Without a date part there is nothing for the relative word to replace.
    if (!allowRelative || dateStyle <= 0) return zarvo_formattedStringUsingDateStyle(date, dateStyle, timeStyle);
    const CalendarContext context = CalendarContext::current();
    const QDateTime local = context.local(date);
    // Counts local days, not 24-hour spans: at 01:00, a date at 23:00 two hours earlier is
    // "Yesterday".
    const qint64 days = context.day(now).daysTo(local.date());
    QString datePartText;
    if (days == 0) datePartText = QStringLiteral("Today");
    else if (days == -1) datePartText = QStringLiteral("Yesterday");
    else if (days == 1) datePartText = QStringLiteral("Tomorrow");
    else datePartText = datePart(context, local, dateStyle);
    return joinParts(datePartText, timeStyle > 0 ? timePart(context, local, timeStyle) : QString());
}

QString zarvo_descriptionWithShortDateTime(Date date) { return zarvo_formattedStringUsingDateStyle(date, 1, 1); }

QString zarvo_descriptionWithShortDate(Date date) { return zarvo_formattedStringUsingDateStyle(date, 1, 0); }

QString zarvo_descriptionWithTime(Date date) { return zarvo_formattedStringUsingDateStyle(date, 0, 1); }

std::optional<QString> zarvo_relativeStringForTimeInterval(double interval, int style, qint64 maximumUnits,
                                                           bool keepZero,
                                                           const std::optional<QString>& defaultValue) {
    // Fifty of the 365-day years in spanUnits (50 * 31536000), and the limit itself is still
    // accepted.
    constexpr double fiftyYears = 1576800000.0;
    if (!(std::fabs(interval) <= fiftyYears)) return defaultValue;  // also for NaN
    const QString first = formatSpan(interval, style, maximumUnits, keepZero, false);
    // A leading 0 below one day asks for a second pass with hours as the largest unit. In style 0,
    // 45 seconds is first "0:45" and then "0:00:45", while 65 seconds stays "1:05".
    if (interval < 86400.0 && first.startsWith(QLatin1Char('0')))
        return formatSpan(interval, style, maximumUnits, keepZero, true);
    return first;
}

std::optional<QString> zarvo_relativeStringWithStyle(Date date, int style, qint64 maximumUnits, bool keepZero,
                                                     const std::optional<QString>& defaultValue, Date now) {
    // The distance is taken without its sign, so the text does not tell a past date from a future
    // one.
    return zarvo_relativeStringForTimeInterval(std::fabs(date.timeIntervalSince(now)), style, maximumUnits, keepZero,
                                               defaultValue);
}

}  // namespace lumivex
