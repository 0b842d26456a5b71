/*
 * Checks the date helpers: JSON forms, comparison by day, building from parts, calendar
 * arithmetic, differences, rounding, and display texts. The fixture pins Berlin, so wall-clock
 * results do not depend on the machine. Expected moments are written in UTC, one hour behind the
 * local clock in winter and two in summer. A test that needs another zone or locale adds an inner
 * pin, which holds to the end of its scope. Helpers whose answer depends on the present moment are
 * given it as an argument.
 */
#include "core/CalendarContext.h"
#include "core/DateHelpers.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QJsonValue>

#include <limits>
#include <set>
#include <thread>
#include <vector>

using namespace lumivex;

namespace {

using lumivex::testkit::at;

// Placeholder dates are refused unless a test asks for them, so a test that expects one back has
// to pass true.
std::optional<Date> json(const char* text, bool allowPlaceholder = false) {
    return zarvo_dateWithJSONString(QJsonValue(QString::fromLatin1(text)), allowPlaceholder);
}

// The helpers take the style as a plain number. These names make the table of time spans readable
// and must stay in step with the numbers that the helper understands.
constexpr int positional = 0, abbreviated = 1, shortStyle = 2, full = 3, spelledOut = 4, brief = 5;

class DateHelpersTest : public ::testing::Test {
protected:
    // As a member, the pin is in force before the test body starts and is released after it.
    // GoogleTest builds a new fixture for each test.
    CalendarContext::Pin pin{"Europe/Berlin"};
};

}  // namespace

TEST_F(DateHelpersTest, ReadingJSONDates) {
    // A zoneless 14:07:09 in July becomes 13:07:09 UTC, not 12:07:09, because summer time is left
    // out. In the old form the number is divided by 1000, so -1500 is 1.5 seconds before 1970. Its
    // "+0100" is ignored, a missing end is accepted, and text without a number counts as 0.
    const struct {
        const char* text;
        bool allowPlaceholder;
        std::optional<Date> expected;
    } cases[] = {
        {"2024-03-05T14:07:09Z", false, at("2024-03-05T14:07:09Z")},
        {"2024-03-05T14:07:09.250Z", false, at("2024-03-05T14:07:09Z")},
        // Without a zone: local standard time, summer or winter (Berlin is one hour east).
        {"2024-03-05T14:07:09", false, at("2024-03-05T13:07:09Z")},
        {"2024-07-05T14:07:09", false, at("2024-07-05T13:07:09Z")},
        {"2024-07-05T14:07:09.999", false, at("2024-07-05T13:07:09Z")},
        // Placeholders.
        {"1899-12-30T00:00:00Z", false, std::nullopt},
        {"1899-12-30T00:00:00Z", true, at("1899-12-30T00:00:00Z")},
        {"0001-01-01T00:00:00Z", false, std::nullopt},
        {"0001-01-01T00:00:00Z", true, Date::distantPast()},
        // The old form: milliseconds since 1970, no zone adjustment.
        {"/Date(1700000000000)/", false, Date::fromTimeIntervalSince1970(1700000000.0)},
        {"/Date(1700000000123+0100)/", false, Date::fromTimeIntervalSince1970(1700000000.123)},
        {"/Date(-1500)/", false, Date::fromTimeIntervalSince1970(-1.5)},
        {"/Date(1700000000000", false, Date::fromTimeIntervalSince1970(1700000000.0)},
        {"/Date(abc)/", false, Date::fromTimeIntervalSince1970(0)},
        // Not the internet form.
        {"2024-03-05T14:07:09+01:00", false, std::nullopt},
        {"2024-03-05 14:07:09Z", false, std::nullopt},
        {"2024-02-30T14:07:09Z", false, std::nullopt},
        {"yesterday", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(json(c.text, c.allowPlaceholder), c.expected) << c.text;
    // Only text is read as a date. A bare number gives nothing, even one that could be seconds
    // since 1970, and so does JSON null.
    EXPECT_EQ(zarvo_dateWithJSONString(QJsonValue(1700000000)), std::nullopt);
    EXPECT_EQ(zarvo_dateWithJSONString(QJsonValue()), std::nullopt);
}

TEST_F(DateHelpersTest, OldFormIsTheSameInEveryZone) {
    for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata", "Pacific/Chatham"}) {
        // Takes the place of the fixture's Berlin pin for one pass of the loop.
        const CalendarContext::Pin zonePin{QByteArray(zone)};
        EXPECT_EQ(json("/Date(1700000000000)/"), Date::fromTimeIntervalSince1970(1700000000.0)) << zone;
    }
}

TEST_F(DateHelpersTest, WritingJSONDates) {
    // The fraction of 0.75 shows that seconds are cut off and not rounded, which would give
    // 14:07:10.
    const Date date = at("2024-07-05T14:07:09Z").addingTimeInterval(0.75);
    EXPECT_EQ(zarvo_JSONStringValue(date), QStringLiteral("2024-07-05T14:07:09Z"));
    EXPECT_EQ(json(zarvo_JSONStringValue(date).toLatin1().constData()), at("2024-07-05T14:07:09Z"));
    // The old form adds the local standard offset and is not read back with it removed.
    EXPECT_EQ(zarvo_oldStyleJSONStringValue(at("2024-07-05T14:07:09Z")), QStringLiteral("/Date(1720184829000)/"));
    // The sign runs against the usual one: Berlin lies east of UTC and gives -3600. Added to
    // 1720188429, the seconds of 14:07:09 UTC, it gives the 1720184829 expected above. July has
    // the same value as January because summer time is not counted.
    EXPECT_EQ(zarvo_localTimeOffset(at("2024-01-05T00:00:00Z")), -3600.0);
    EXPECT_EQ(zarvo_localTimeOffset(at("2024-07-05T00:00:00Z")), -3600.0);
    const CalendarContext::Pin newYork{"America/New_York"};
    // New York gives five hours although it is four behind UTC in July, again because the standard
    // offset is used.
    EXPECT_EQ(zarvo_localTimeOffset(at("2024-07-05T00:00:00Z")), 18000.0);
}

TEST_F(DateHelpersTest, DatesMadeBeyondTheCalendarAreWrittenAsTheSentinelsAndReadBack) {
    const Date now = at("2024-07-05T14:07:09Z");
    // Turning this many minutes or hours into seconds does not fit in 64 bits. The result must
    // stop at a sentinel and not wrap round to some ordinary date.
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // 3000000 days are about 8200 years, which passes year 10000. The limit comes earlier than
    // that, though: 9999-12-31 still has a four-digit year and already becomes the far future.
    const struct {
        const char* name;
        std::optional<Date> made;
        Date expected;
    } cases[] = {
        {"minutes", zarvo_dateByAddingMinutes(now, most), Date::distantFuture()},
        {"hours", zarvo_dateByAddingHours(now, -most), Date::distantPast()},
        {"years", zarvo_dateByAddingYears(now, 900000), Date::distantFuture()},
        {"months", zarvo_dateByAddingMonths(now, -900000 * 12LL), Date::distantPast()},
        {"days", zarvo_dateByAddingDays(now, 3000000), Date::distantFuture()},
        {"old form", json("/Date(9223372036854775807)/"), Date::distantFuture()},
        {"old form beyond 64 bits", json("/Date(-99999999999999999999)/"), Date::distantPast()},
        {"parts", zarvo_dateWithYear(12000, 1, 1, false), Date::distantFuture()},
        {"parts before year 1", zarvo_dateWithYear(-5, 1, 1, true), Date::distantPast()},
        {"pattern", zarvo_dateWithString(QStringLiteral("9999-12-31"), QStringLiteral("yyyy-MM-dd")),
         Date::distantFuture()},
    };
    for (const auto& c : cases) {
        // Has to stop the test, because the lines below dereference the optional.
        ASSERT_TRUE(c.made) << c.name;
        EXPECT_EQ(*c.made, c.expected) << c.name;
        // Placeholders must be allowed here: the far past is written as 0001-01-01T00:00:00Z,
        // which is otherwise read as no date.
        EXPECT_EQ(json(zarvo_JSONStringValue(*c.made).toLatin1().constData(), true), c.expected) << c.name;
    }
}

TEST_F(DateHelpersTest, InternetFormatterIsCreatedOnceAcrossThreads) {
    std::vector<const InternetDateFormatter*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes to its own slot of a vector that is already full size, so the slots need
    // no lock. They are read after the joins.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &zarvo_internetDateFormatter(); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::set<const InternetDateFormatter*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(zarvo_internetDateFormatter().date(QStringLiteral("2024-03-05T14:07:09Z")), at("2024-03-05T14:07:09Z"));
    // The formatter accepts only the letter Z for UTC. Even an offset of +00:00, which means the
    // same, is refused.
    EXPECT_EQ(zarvo_internetDateFormatter().date(QStringLiteral("2024-03-05T14:07:09+00:00")), std::nullopt);
}

TEST_F(DateHelpersTest, DaysAreComparedAtNoon) {
    const Date now = at("2024-03-05T10:00:00Z");  // 11:00 in Berlin
    // A day without a time is stored as noon local time, here 12:00 in Berlin.
    EXPECT_EQ(zarvo_dateWithoutTime(now), at("2024-03-05T11:00:00Z"));
    // Exact noon is what marks a date as having no time, so a real time of 12:00:00 cannot be told
    // apart from it. Half a second more already counts as a time.
    EXPECT_FALSE(zarvo_includesTime(at("2024-03-05T11:00:00Z")));
    EXPECT_TRUE(zarvo_includesTime(at("2024-03-05T11:00:00Z").addingTimeInterval(0.5)));
    // Noon on the day clocks go forward is 13:00 on the wall: twelve hours after midnight.
    EXPECT_EQ(zarvo_dateAsDateWithoutTime(at("2024-03-31T15:00:00Z")), at("2024-03-31T11:00:00Z"));

    // The window counts calendar days and includes both ends. Seen from 5 March with three days
    // after, the 8th is inside and the 9th is outside.
    const struct {
        const char* date;
        qint64 before, after;
        bool expected;
    } cases[] = {
        {"2024-03-04T23:00:01Z", 0, 0, true},   // 00:00:01 today
        {"2024-03-05T22:59:59Z", 0, 0, true},   // 23:59:59 today
        {"2024-03-04T22:59:59Z", 0, 0, false},  // 23:59:59 yesterday
        {"2024-03-05T23:00:00Z", 0, 0, false},  // midnight tomorrow
        {"2024-03-04T12:00:00Z", 1, 0, true},
        {"2024-03-03T12:00:00Z", 1, 0, false},
        {"2024-03-08T12:00:00Z", 0, 3, true},
        {"2024-03-09T12:00:00Z", 0, 3, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zarvo_isBetweenDaysBefore(at(c.date), c.before, c.after, now), c.expected) << c.date;
        // The check for today must agree with a window of no days before and none after.
        if (c.before == 0 && c.after == 0) {
            EXPECT_EQ(zarvo_isToday(at(c.date), now), c.expected) << c.date;
        }
    }
}

TEST_F(DateHelpersTest, DateWithTimeOfAnotherDay) {
    // The time is taken from the wall clock, not from UTC. 13:30 UTC in June is 15:30 in Berlin,
    // and 15:30 on 1 March is 14:30 UTC.
    EXPECT_EQ(zarvo_dateWithTime(at("2024-03-01T08:00:00Z"), at("2024-06-20T13:30:00Z")), at("2024-03-01T14:30:00Z"));
}

TEST_F(DateHelpersTest, Components) {
    const Date date = at("2024-03-05T13:07:09Z");  // Tuesday 14:07:09 in Berlin
    EXPECT_EQ(zarvo_second(date), 9);
    EXPECT_EQ(zarvo_minute(date), 7);
    EXPECT_EQ(zarvo_hour(date), 14);
    // Weekdays count from Sunday as 1, so Tuesday is 3.
    EXPECT_EQ(zarvo_weekday(date), 3);
    EXPECT_EQ(zarvo_day(date), 5);
    EXPECT_EQ(zarvo_month(date), 3);
    EXPECT_EQ(zarvo_year(date), 2024);
    // January has 31 days and February 29 in this leap year, so 5 March is day 31 + 29 + 5 = 65.
    EXPECT_EQ(zarvo_dayOfYear(date), 65);
    // At 23:30 UTC it is already 00:30 on the 6th in Berlin, so both hour and day must follow
    // local time.
    EXPECT_EQ(zarvo_hour(at("2024-03-05T23:30:00Z")), 0);
    EXPECT_EQ(zarvo_day(at("2024-03-05T23:30:00Z")), 6);

    // Only the units asked for are filled in, so the month stays empty although the date has one.
    const DateComponents parts = zarvo_components(date, CalendarUnit::era | CalendarUnit::year | CalendarUnit::weekOfYear);
    EXPECT_EQ(parts.era, 1);
    EXPECT_EQ(parts.year, 2024);
    EXPECT_FALSE(parts.month);
    // 5 March 2024 is in week 10 with US weeks (Sunday first) and ISO weeks alike.
    EXPECT_EQ(parts.weekOfYear, 10);
    // German weeks start on Monday, and the first week of a year needs at least four days in it.
    // Saturday 2 January 2021 therefore still belongs to week 53 of 2020.
    const CalendarContext::Pin germany{"Europe/Berlin", QLocale(QLocale::German, QLocale::Germany)};
    EXPECT_EQ(zarvo_components(at("2021-01-02T12:00:00Z"), CalendarUnit::weekOfYear).weekOfYear, 53);
}

TEST_F(DateHelpersTest, BuildingDatesFromParts) {
    // The last argument chooses how the parts are read: true takes them as local time, and false
    // as UTC.
    EXPECT_EQ(zarvo_dateWithYear(2024, 3, 5, 14, 7, 9, true), at("2024-03-05T13:07:09Z"));
    EXPECT_EQ(zarvo_dateWithYear(2024, 3, 5, 14, 7, 9, false), at("2024-03-05T14:07:09Z"));
    EXPECT_EQ(zarvo_dateWithYear(2024, 3, 5, true), at("2024-03-04T23:00:00Z"));
    // Parts out of range roll over.
    EXPECT_EQ(zarvo_dateWithYear(2024, 13, 1, false), at("2025-01-01T00:00:00Z"));
    // Day 0 is the day before the 1st, which is 29 February in a leap year.
    EXPECT_EQ(zarvo_dateWithYear(2024, 3, 0, false), at("2024-02-29T00:00:00Z"));
    EXPECT_EQ(zarvo_dateWithYear(2024, 1, 1, 25, 0, 0, false), at("2024-01-02T01:00:00Z"));
    // Minute -1 carries all the way back through hour, day, month and year.
    EXPECT_EQ(zarvo_dateWithYear(2024, 1, 1, 0, -1, 0, false), at("2023-12-31T23:59:00Z"));
    // A skipped wall-clock time moves on by the gap.
    EXPECT_EQ(zarvo_dateWithYear(2024, 3, 31, 2, 30, 0, true), at("2024-03-31T01:30:00Z"));
    // Year 0 does not roll over like the other parts but gives no date at all.
    EXPECT_EQ(zarvo_dateWithYear(0, 1, 1, false), std::nullopt);
}

TEST_F(DateHelpersTest, ParsingAndWritingWithAFormat) {
    EXPECT_EQ(zarvo_dateWithString(QStringLiteral("2024-03-05 14:07"), QStringLiteral("yyyy-MM-dd HH:mm")),
              at("2024-03-05T13:07:00Z"));
    // Parts that the pattern does not mention start at their lowest value, so a bare day is read
    // as local midnight, 23:00 UTC on the day before.
    EXPECT_EQ(zarvo_dateWithString(QStringLiteral("Mar 5, 2024"), QStringLiteral("MMM d, yyyy")),
              at("2024-03-04T23:00:00Z"));
    // No format, no text, or text that does not fit the default format each give no date.
    EXPECT_EQ(zarvo_dateWithString(QStringLiteral("2024-03-05"), std::nullopt), std::nullopt);
    EXPECT_EQ(zarvo_dateWithString(QString(), QStringLiteral("yyyy")), std::nullopt);
    EXPECT_EQ(zarvo_dateWithString(QStringLiteral("2024-03-05")), std::nullopt);
    // Text in single quotes is copied as it stands, and a doubled quote inside it writes one
    // apostrophe.
    EXPECT_EQ(zarvo_stringWithFormat(at("2024-03-05T13:07:09Z"), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss 'o''clock' EEE")),
              QStringLiteral("2024-03-05T14:07:09 o'clock Tue"));
    EXPECT_EQ(zarvo_stringWithFormat(at("2024-03-05T13:07:09Z"), QStringLiteral("h:mm a")), QStringLiteral("2:07 PM"));
    // With no format the answer is an empty string and not an optional, so the caller has nothing
    // to unwrap.
    EXPECT_EQ(zarvo_stringWithFormat(at("2024-03-05T13:07:09Z"), std::nullopt), QString());
}

TEST_F(DateHelpersTest, CalendarArithmeticKeepsTheWallClock) {
    // One day after noon before the spring change is noon again, 23 hours later.
    EXPECT_EQ(zarvo_dateByAddingDays(at("2024-03-30T11:00:00Z"), 1), at("2024-03-31T10:00:00Z"));
    EXPECT_EQ(zarvo_dateByAddingDays(at("2024-03-30T01:30:00Z"), 1), at("2024-03-31T01:30:00Z"));  // 02:30 -> 03:30
    EXPECT_EQ(zarvo_dateByAddingWeeks(at("2024-03-25T11:00:00Z"), -1), at("2024-03-18T11:00:00Z"));
    // Hours are elapsed time and days are calendar steps. Twenty-four hours after noon on 30 March
    // it is 13:00 in Berlin, while one day after is noon again.
    EXPECT_EQ(zarvo_dateByAddingHours(at("2024-03-30T11:00:00Z"), 24), at("2024-03-31T11:00:00Z"));
    EXPECT_EQ(zarvo_dateByAddingMinutes(at("2024-03-30T11:00:00Z"), -90), at("2024-03-30T09:30:00Z"));
    // February has no 31st, so the day is held at the last one of the month and does not spill
    // into March. The next line does the same for 29 February.
    EXPECT_EQ(zarvo_dateByAddingMonths(at("2024-01-31T11:00:00Z"), 1), at("2024-02-29T11:00:00Z"));
    EXPECT_EQ(zarvo_dateByAddingYears(at("2024-02-29T11:00:00Z"), 1), at("2025-02-28T11:00:00Z"));
    // The calendar step works on whole seconds of wall-clock time, so the fraction has to be
    // carried over to the result.
    const Date withFraction = at("2024-01-10T11:00:00Z").addingTimeInterval(0.25);
    EXPECT_EQ(zarvo_dateByAddingDays(withFraction, 2), at("2024-01-12T11:00:00Z").addingTimeInterval(0.25));
}

TEST_F(DateHelpersTest, DifferencesAreWholeUnitsTowardZero) {
    // Parts of a unit are dropped in both directions. Thirteen days are one week, and thirteen
    // days back are -1, where rounding down would give -2. One second short of two months is still
    // one month.
    const struct {
        const char* from;
        const char* to;
        qint64 (*difference)(Date, Date);
        qint64 expected;
    } cases[] = {
        {"2024-03-05T10:00:00Z", "2024-03-06T09:59:00Z", zarvo_differenceInDaysTo, 0},
        {"2024-03-05T10:00:00Z", "2024-03-06T10:00:00Z", zarvo_differenceInDaysTo, 1},
        {"2024-03-06T09:59:00Z", "2024-03-05T10:00:00Z", zarvo_differenceInDaysTo, 0},
        {"2024-03-06T10:00:00Z", "2024-03-04T10:00:00Z", zarvo_differenceInDaysTo, -2},
        // Across the spring change a calendar day is 23 hours.
        {"2024-03-30T11:00:00Z", "2024-03-31T10:00:00Z", zarvo_differenceInDaysTo, 1},
        {"2024-03-01T12:00:00Z", "2024-03-14T12:00:00Z", zarvo_differenceInWeeksTo, 1},
        {"2024-03-14T12:00:00Z", "2024-03-01T12:00:00Z", zarvo_differenceInWeeksTo, -1},
        {"2024-01-15T12:00:00Z", "2024-03-15T11:59:59Z", zarvo_differenceInMonthsTo, 1},
        {"2024-01-15T12:00:00Z", "2024-03-15T12:00:00Z", zarvo_differenceInMonthsTo, 2},
        {"2020-06-01T00:00:00Z", "2024-05-31T23:59:59Z", zarvo_differenceInYearsTo, 3},
        {"2024-05-31T23:59:59Z", "2020-06-01T00:00:00Z", zarvo_differenceInYearsTo, -3},
        {"2024-03-05T10:00:00Z", "2024-03-05T11:59:59Z", zarvo_differenceInHoursTo, 1},
        {"2024-03-05T10:00:00Z", "2024-03-05T09:58:30Z", zarvo_differenceInMinutesTo, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.difference(at(c.from), at(c.to)), c.expected) << c.from << " " << c.to;
}

TEST_F(DateHelpersTest, AligningToMinuteIncrements) {
    // 7:30 is exactly half of 15 minutes and goes down, while one second more goes up.
    EXPECT_EQ(zarvo_dateByAligningToMinuteIncrement(at("2024-03-05T09:07:30Z"), 15), at("2024-03-05T09:00:00Z"));
    EXPECT_EQ(zarvo_dateByAligningToMinuteIncrement(at("2024-03-05T09:07:31Z"), 15), at("2024-03-05T09:15:00Z"));
    // 52:31 is past the middle between 45 and 60, so the result moves into the next hour.
    EXPECT_EQ(zarvo_dateByAligningToMinuteIncrement(at("2024-03-05T09:52:31Z"), 15), at("2024-03-05T10:00:00Z"));
    // The fraction is dropped before the middle is tested, so 7:30.9 counts as 7:30 and still goes
    // down.
    EXPECT_EQ(zarvo_dateByAligningToMinuteIncrement(at("2024-03-05T09:07:30Z").addingTimeInterval(0.9), 15),
              at("2024-03-05T09:00:00Z"));
    // An increment of zero or less cannot divide the hour. The answer is then the start of the
    // hour, even one second before its end.
    for (qint64 increment : {0, -5})
        EXPECT_EQ(zarvo_dateByAligningToMinuteIncrement(at("2024-03-05T09:59:59Z").addingTimeInterval(0.5), increment),
                  at("2024-03-05T09:00:00Z"));
    // Start of the hour follows the wall clock in a half-hour zone.
    const CalendarContext::Pin kolkata{"Asia/Kolkata"};
    // 09:07:30 UTC is 14:37:30 in Kolkata. The hour began there at 14:00, which is 08:30 UTC and
    // not a full hour in UTC.
    EXPECT_EQ(zarvo_dateByAligningToMinuteIncrement(at("2024-03-05T09:07:30Z"), 0), at("2024-03-05T08:30:00Z"));
}

TEST_F(DateHelpersTest, MonthStartsAndEnds) {
    const Date february = at("2024-02-15T12:00:00Z");
    // The offset counts months from that of the date. The start is local midnight on the 1st,
    // which in winter is 23:00 UTC on the day before.
    EXPECT_EQ(zarvo_dateOfMonthStartWithOffset(february, 0), at("2024-01-31T23:00:00Z"));
    EXPECT_EQ(zarvo_dateOfMonthStartWithOffset(february, -1), at("2023-12-31T23:00:00Z"));
    // The end is the last whole second of the month, 23:59:59 local time, and not the start of the
    // next month.
    EXPECT_EQ(zarvo_dateOfMonthEndWithOffset(february, 0), at("2024-02-29T22:59:59Z"));
    // By the end of March Berlin is on summer time, so the same 23:59:59 is 21:59:59 UTC.
    EXPECT_EQ(zarvo_dateOfMonthEndWithOffset(february, 1), at("2024-03-31T21:59:59Z"));
    EXPECT_EQ(zarvo_dateOfMonthEndWithOffset(february, 11), at("2025-01-31T22:59:59Z"));
}

TEST_F(DateHelpersTest, DisplayTexts) {
    const Date date = at("2024-03-05T13:07:09Z");
    EXPECT_EQ(zarvo_descriptionWithShortDateTime(date), QStringLiteral("3/5/24 2:07 PM"));
    EXPECT_EQ(zarvo_descriptionWithShortDate(date), QStringLiteral("3/5/24"));
    EXPECT_EQ(zarvo_descriptionWithTime(date), QStringLiteral("2:07 PM"));
    EXPECT_EQ(zarvo_formattedShortDateString(date), QStringLiteral("3/5/24"));
    EXPECT_EQ(zarvo_formattedDateString(date), QStringLiteral("Tuesday, March 5, 2024"));
    // Style 0 leaves a part out. With both date and time left out, the text is empty.
    EXPECT_EQ(zarvo_formattedStringUsingDateStyle(date, 0, 0), QString());
    // The words go by calendar days in Berlin and not by elapsed hours. From noon UTC on the 4th
    // the date is more than 25 hours ahead and still reads "Tomorrow". Three days away, the plain
    // date is used.
    const struct {
        const char* now;
        const char* text;
    } relative[] = {
        {"2024-03-05T22:00:00Z", "Today 2:07 PM"},
        {"2024-03-06T00:30:00Z", "Yesterday 2:07 PM"},
        {"2024-03-04T12:00:00Z", "Tomorrow 2:07 PM"},
        {"2024-03-08T12:00:00Z", "3/5/24 2:07 PM"},
    };
    for (const auto& c : relative)
        EXPECT_EQ(zarvo_formattedStringUsingDateStyle(date, 1, 1, true, at(c.now)), QString::fromLatin1(c.text)) << c.now;
    // Without the relative flag the same present moment gives the plain date, not "Today".
    EXPECT_EQ(zarvo_formattedStringUsingDateStyle(date, 1, 1, false, at("2024-03-05T22:00:00Z")),
              QStringLiteral("3/5/24 2:07 PM"));
    // The C locale's short time format carries seconds; the short style never shows them.
    const CalendarContext::Pin posix{"Europe/Berlin", QLocale::c()};
    EXPECT_EQ(zarvo_descriptionWithTime(date), QStringLiteral("14:07"));
    // The next longer time style does show seconds, so they must be removed for the short style
    // alone.
    EXPECT_EQ(zarvo_formattedStringUsingDateStyle(date, 0, 2), QStringLiteral("14:07:09"));
}

TEST_F(DateHelpersTest, RelativeTextOfTimeSpans) {
    const std::optional<QString> fallback = QStringLiteral("long ago");
    // 7500 seconds are 2 hours and 5 minutes, and the third column limits how many units are
    // written. 90061 seconds are a day, an hour, a minute and a second, so two units give "1 day,
    // 1 hour". Units that are zero are left out unless keepZero is set, but a span of zero still
    // gives "0 seconds".
    const struct {
        double interval;
        int style;
        qint64 units;
        bool keepZero;
        std::optional<QString> expected;
    } cases[] = {
        {7500, full, 2, false, QStringLiteral("2 hours, 5 minutes")},
        {7500, shortStyle, 2, false, QStringLiteral("2 hr, 5 min")},
        {7500, abbreviated, 2, false, QStringLiteral("2h 5m")},
        {7500, brief, 2, false, QStringLiteral("2hr 5min")},
        {7500, spelledOut, 2, false, QStringLiteral("two hours, five minutes")},
        {7530, full, 1, false, QStringLiteral("2 hours")},
        {3599, full, 1, false, QStringLiteral("1 hour")},       // the dropped minutes round up
        {3540, full, 2, false, QStringLiteral("59 minutes")},
        {90061, full, 2, false, QStringLiteral("1 day, 1 hour")},
        {864000, full, 2, false, QStringLiteral("1 week, 3 days")},
        {3601, full, 2, false, QStringLiteral("1 hour")},
        {3660, full, 3, false, QStringLiteral("1 hour, 1 minute")},
        {7200, full, 2, false, QStringLiteral("2 hours")},
        {7200, full, 2, true, QStringLiteral("2 hours, 0 minutes")},
        {0, full, 2, false, QStringLiteral("0 seconds")},
        {1, full, 1, false, QStringLiteral("1 second")},
        // Positional text beginning with 0 is written again with hours, minutes and seconds.
        {300, positional, 2, false, QStringLiteral("5:00")},
        {30, positional, 2, false, QStringLiteral("0:00:30")},
        {3700, positional, 2, false, QStringLiteral("1:01:40")},
        // Fifty years of 365 days is the limit.
        {1576800000, full, 1, false, QStringLiteral("50 years")},
        {1576800001, full, 1, false, fallback},
        {-1576800001, full, 1, false, fallback},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zarvo_relativeStringForTimeInterval(c.interval, c.style, c.units, c.keepZero, fallback), c.expected)
            << c.interval << " style " << c.style;
    }
    // Beyond the limit the fallback is returned as given, so without one the caller gets no text.
    EXPECT_EQ(zarvo_relativeStringForTimeInterval(1576800001, full, 1, false, std::nullopt), std::nullopt);
    // Past and future read alike.
    const Date now = at("2024-03-05T12:00:00Z");
    // The sign of the span is dropped, so the caller has to add words such as "ago" or "in".
    // Passing the present moment keeps the result independent of the clock.
    EXPECT_EQ(zarvo_relativeStringWithStyle(now.addingTimeInterval(-7500), full, 2, false, std::nullopt, now),
              QStringLiteral("2 hours, 5 minutes"));
    EXPECT_EQ(zarvo_relativeStringWithStyle(now.addingTimeInterval(7500), full, 2, false, std::nullopt, now),
              QStringLiteral("2 hours, 5 minutes"));
}
