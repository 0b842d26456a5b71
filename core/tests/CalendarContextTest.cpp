/*
 * Checks the conversion between moments and wall-clock time in a given zone, and the scoped pins
 * that replace the current calendar context. A pin holds from its construction to the end of its
 * block and then gives back what was current before, so the placement of the braces matters. With
 * no pin in force, the current context follows the TZ variable of the process.
 */
#include "core/CalendarContext.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

using namespace lumivex;
using Skipped = CalendarContext::SkippedTime;

namespace {
using lumivex::testkit::at;
}  // namespace

TEST(CalendarContext, PinsNestAndRestore) {
    const QTimeZone before = CalendarContext::current().timeZone();
    {
        const CalendarContext::Pin berlin("Europe/Berlin", QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(CalendarContext::current().timeZone().id(), QByteArray("Europe/Berlin"));
        EXPECT_EQ(CalendarContext::current().locale().language(), QLocale::German);
        {
            const CalendarContext::Pin tokyo("Asia/Tokyo");
            // The inner pin does not carry a German locale, and just its zone is checked. When it
            // ends, Berlin must return, not the system zone.
            EXPECT_EQ(CalendarContext::current().timeZone().id(), QByteArray("Asia/Tokyo"));
        }
        EXPECT_EQ(CalendarContext::current().timeZone().id(), QByteArray("Europe/Berlin"));
    }
    EXPECT_EQ(CalendarContext::current().timeZone(), before);
    // A zone the system does not know falls back to UTC rather than to an invalid zone.
    const CalendarContext::Pin unknown("Nowhere/Atlantis");
    EXPECT_EQ(CalendarContext::current().offsetFromUtc(at("2024-07-01T00:00:00Z")), 0);
}

TEST(CalendarContext, TheSystemZoneFollowsAChangedTZAtOnce) {
    // TZ belongs to the whole process, so the old value is kept and put back for later tests. No
    // pin may be active here, as it would hide the system zone.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Asia/Tokyo");
    EXPECT_EQ(CalendarContext::current().offsetFromUtc(at("2024-07-01T00:00:00Z")), 9 * 3600);
    qputenv("TZ", "America/New_York");
    // New York is on summer time in July, hence four hours behind UTC and not five.
    EXPECT_EQ(CalendarContext::current().offsetFromUtc(at("2024-07-01T00:00:00Z")), -4 * 3600);
    qputenv("TZ", previous);
    // This holds only where the former TZ value gives no offset in July.
    EXPECT_EQ(CalendarContext::current().offsetFromUtc(at("2024-07-01T00:00:00Z")), 0);
}

TEST(CalendarContext, WallClockToMoment) {
    const CalendarContext context(QTimeZone("Europe/Berlin"), QLocale::c());
    // On 31 March 2024 Berlin clocks jump from 02:00 to 03:00, so 02:30 does not exist. Shifting
    // it by the gap gives 03:30 summer time, which is 01:30 UTC.
    const struct {
        QDate day;
        QTime time;
        Skipped skipped;
        const char* expected;
    } cases[] = {
        {QDate(2024, 1, 10), QTime(8, 0), Skipped::shiftedByGap, "2024-01-10T07:00:00Z"},
        {QDate(2024, 3, 31), QTime(2, 30), Skipped::shiftedByGap, "2024-03-31T01:30:00Z"},
        // Skipped and repeated times asked for as the first moment after the gap are the table of
        // Time.DateOnADayAcrossDaylightSavingChanges, which reaches this through Time::dateForDay.
    };
    for (const auto& c : cases) {
        EXPECT_EQ(context.date(c.day, c.time, c.skipped), at(c.expected)) << c.expected;
    }
    // An impossible day or time gives nothing and does not roll over: 30 February does not become
    // 1 March.
    EXPECT_FALSE(context.date(QDate(2024, 2, 30), QTime(1, 0)));
    EXPECT_FALSE(context.date(QDate(2024, 2, 1), QTime(24, 0)));
}

TEST(CalendarContext, StartOfDayWhenMidnightIsSkipped) {
    // Sao Paulo moved its clocks from 00:00 to 01:00 on 4 November 2018.
    const CalendarContext context(QTimeZone("America/Sao_Paulo"), QLocale::c());
    // The day's first moment is 01:00 local time, already two hours behind UTC, which makes 03:00
    // UTC. The next day starts at midnight as usual, at 02:00 UTC.
    EXPECT_EQ(context.startOfDay(at("2018-11-04T15:00:00Z")), at("2018-11-04T03:00:00Z"));
    EXPECT_EQ(context.startOfDay(at("2018-11-05T15:00:00Z")), at("2018-11-05T02:00:00Z"));
    // December is summer time there, so the standard offset and the offset in force differ by an
    // hour.
    EXPECT_EQ(context.standardOffset(at("2018-12-01T00:00:00Z")), -3 * 3600);
    EXPECT_EQ(context.offsetFromUtc(at("2018-12-01T00:00:00Z")), -2 * 3600);
}
