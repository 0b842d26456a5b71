/*
 * Orders version strings and does calendar-day arithmetic for the message rules. Both date
 * functions take the current calendar context afresh on each call, so their answers follow
 * whatever context is in force at that moment.
 */
#include "messages/MessageSelectionContext.h"

#include "core/CalendarContext.h"

#include <optional>

namespace lumivex {

int compareVersions(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            // Compare by value without overflow: leading zeros off, then length, then digits.
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            while (x.size() > 1 && x.front() == QLatin1Char('0')) x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0')) y = y.mid(1);
            // With leading zeros gone, more digits means a larger number, so 10 beats 9 without
            // either being parsed.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // Everything compared so far was equal, so the string with text left over is the greater: 3.1
    // comes before 3.1.0.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

std::optional<Date> addingCalendarDays(Date date, qint64 days) {
    if (days > 3'650'000 || days < -3'650'000) return std::nullopt;
    const QDateTime local = CalendarContext::current().local(date);
    // Adding days rather than multiples of 86,400 seconds keeps the local time of day across a
    // clock change.
    const QDateTime later = local.addDays(days);
    if (!later.isValid()) return std::nullopt;
    return Date::fromQDateTime(later);
}

bool isSameCalendarDay(Date a, Date b) {
    const CalendarContext context = CalendarContext::current();
    return context.day(a) == context.day(b);
}

}  // namespace lumivex
