/*
 * Checks the date helpers against tables of cases, with expected moments written as GMT texts that
 * iso() turns into dates. Where a result depends on the process's time zone, a ScopedTimeZone is
 * created before the call under test, since the helpers look the zone up on each call. Later tests
 * cover the formatter itself: its independence from other formatters, its own zone, and use from
 * several threads at once.
 */
#include "foundation/DateHelpers.h"

#include "FoundationTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

using lumivex::Date;
using zarvo::testkit::ScopedTimeZone;
namespace zones = zarvo::testkit;

namespace {

// Reports a malformed fixture without ending the test: ADD_FAILURE is non-fatal, so it can be used
// in a function that returns a value, while the fatal macros need a void one. The test then goes
// on with a default Date.
Date iso(const char* text) {
    const std::optional<Date> date = Date::fromISOString(QString::fromLatin1(text));
    if (!date) ADD_FAILURE() << "bad fixture date " << text;
    return date.value_or(Date());
}

}  // namespace

// A text without "Z" gets one appended, is read as GMT and is then shifted by localTimeOffset().
// For New York 03:04:05 becomes 03:04:05 + 18000 s = 08:04:05 GMT, in July too, because daylight
// saving is left out of the offset.
TEST(DateHelpers, ReadsJsonDates) {
    struct Case {
        const char* zone;
        // No value stands for an absent JSON text and is a different input from ""; both must give
        // no date.
        std::optional<const char*> text;
        std::optional<const char*> expected;  // ISO in GMT, or no date
    } cases[] = {
        {zones::utc, "2024-01-02T03:04:05Z", "2024-01-02T03:04:05Z"},
        {zones::newYork, "2024-01-02T03:04:05Z", "2024-01-02T03:04:05Z"},  // "Z" ignores the zone
        // No "Z": local standard time, in winter and in summer alike.
        {zones::plusOne, "2024-01-02T03:04:05", "2024-01-02T02:04:05Z"},
        {zones::centralEurope, "2024-01-02T03:04:05", "2024-01-02T02:04:05Z"},
        {zones::centralEurope, "2024-07-02T03:04:05", "2024-07-02T02:04:05Z"},
        {zones::newYork, "2024-07-02T03:04:05", "2024-07-02T08:04:05Z"},
        // A wall time that the local zone skips still reads: the offset is a fixed amount.
        {zones::centralEurope, "2024-03-31T02:30:00", "2024-03-31T01:30:00Z"},
        {zones::utc, "0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {zones::utc, "4001-01-01T00:00:00Z", "4001-01-01T00:00:00Z"},
        {zones::utc, std::nullopt, std::nullopt},
        {zones::utc, "", std::nullopt},
        {zones::utc, "Z", std::nullopt},
        {zones::utc, "2024-01-02", std::nullopt},
        {zones::utc, "2024-01-02T03:04:05.5Z", std::nullopt},
        {zones::utc, "2024-01-02T03:04:05+01:00", std::nullopt},
        {zones::utc, "2024-01-02 03:04:05Z", std::nullopt},
        {zones::utc, "2024-02-30T03:04:05Z", std::nullopt},
        {zones::utc, "2024-01-02T24:00:00Z", std::nullopt},
        {zones::utc, " 2024-01-02T03:04:05Z", std::nullopt},
        {zones::utc, "2024-01-02T03:04:05ZZ", std::nullopt},
    };
    for (const Case& c : cases) {
        // A named object lasts until the end of the iteration; an unnamed temporary would be
        // destroyed before the call under test.
        ScopedTimeZone zone(c.zone);
        const std::optional<QString> text =
            c.text ? std::optional<QString>(QString::fromLatin1(*c.text)) : std::nullopt;
        const std::optional<Date> date = zarvo::dateFromJSON(text);
        const std::string label = std::string(c.zone) + " / " + (c.text ? *c.text : "(none)");
        if (!c.expected) {
            // The streamed message is evaluated only when the check fails, so an empty optional is
            // not dereferenced here.
            EXPECT_FALSE(date.has_value()) << label << " gave " << date->toISOString().toStdString();
        } else {
            // Must be the fatal form: it leaves the test before the next line dereferences an
            // empty optional.
            ASSERT_TRUE(date.has_value()) << label;
            EXPECT_EQ(*date, iso(*c.expected)) << label;
        }
    }
}

TEST(DateHelpers, WritesJsonDatesInGmtWithWholeSeconds) {
    ScopedTimeZone zone(zones::plusFive);  // the local zone must not show
    struct Case {
        Date date;
        const char* expected;
    } cases[] = {
        {iso("2024-01-02T03:04:05Z"), "2024-01-02T03:04:05Z"},
        {iso("2024-01-02T03:04:05Z").addingTimeInterval(0.999), "2024-01-02T03:04:05Z"},
        {Date::fromTimeIntervalSince1970(-0.5), "1969-12-31T23:59:59Z"},  // the fraction is dropped, not rounded toward 1970
        {Date::distantPast(), "0001-01-01T00:00:00Z"},
        {Date::distantFuture(), "4001-01-01T00:00:00Z"},
        {Date(std::numeric_limits<double>::quiet_NaN()), ""},
        {Date(std::numeric_limits<double>::infinity()), ""},
        {Date(1e300), "4001-01-01T00:00:00Z"},  // kept at the distant future
    };
    // The NaN and infinity rows end at the validity check in DateFormatter::string, which returns
    // an empty text.
    for (const Case& c : cases) EXPECT_EQ(zarvo::json(c.date), QString::fromLatin1(c.expected));

    // What is written reads back as the same instant.
    const Date date = iso("2031-11-30T23:59:59Z");
    // Holds only for a date on a whole second, since writing drops the fraction. An empty optional
    // compares unequal to a date, so a failed parse fails the check too.
    EXPECT_EQ(zarvo::dateFromJSON(zarvo::json(date)), date);
}

TEST(DateHelpers, LocalTimeOffsetIsMinusTheStandardOffset) {
    const Date winter = iso("2024-01-15T12:00:00Z");
    const Date summer = iso("2024-07-15T12:00:00Z");
    // Both columns agree in every row because the daylight part is subtracted. That lets the check
    // of the overload without a moment use either column, whatever day the test runs.
    struct Case {
        const char* zone;
        double winter;
        double summer;
    } cases[] = {
        {zones::utc, 0, 0},
        {zones::plusOne, -3600, -3600},
        {zones::plusFive, -18000, -18000},
        {zones::centralEurope, -3600, -3600},
        {zones::newYork, 18000, 18000},  // summer: -(-14400 - 3600)
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(zarvo::localTimeOffset(winter), c.winter) << c.zone;
        EXPECT_EQ(zarvo::localTimeOffset(summer), c.summer) << c.zone;
        EXPECT_EQ(zarvo::localTimeOffset(), c.winter) << c.zone;  // now, whatever the season
    }
}

// Trace of the skipped 02:30 in central Europe: less 3600 s it is 01:30 GMT, when the offset is
// already 7200; less 7200 s it is 00:30 GMT, when the offset is still 3600. Neither candidate is
// real, so the change itself, 01:00 GMT, is returned. In October both candidates, 00:30 and 01:30
// GMT, are real and the earlier wins.
TEST(DateHelpers, SettingTimeOfDay) {
    struct Case {
        const char* zone;
        const char* date;
        int hour, minute, second;
        const char* expected;
    } cases[] = {
        {zones::utc, "2024-01-02T03:04:05Z", 15, 30, 0, "2024-01-02T15:30:00Z"},
        {zones::utc, "2024-01-02T03:04:05Z", 0, 0, 0, "2024-01-02T00:00:00Z"},
        {zones::utc, "2024-01-02T03:04:05Z", 23, 59, 59, "2024-01-02T23:59:59Z"},
        // The day is the local day: 22:00 GMT is already 3 January at +5.
        {zones::plusFive, "2024-01-02T22:00:00Z", 10, 0, 0, "2024-01-03T05:00:00Z"},
        {zones::centralEurope, "2024-07-10T12:00:00Z", 8, 0, 0, "2024-07-10T06:00:00Z"},
        // Skipped by the spring change: the first moment after the gap.
        {zones::centralEurope, "2024-03-31T10:00:00Z", 2, 30, 0, "2024-03-31T01:00:00Z"},
        {zones::newYork, "2024-03-10T15:00:00Z", 2, 15, 0, "2024-03-10T07:00:00Z"},
        // Repeated by the autumn change: the first occurrence (still summer time).
        {zones::centralEurope, "2024-10-27T10:00:00Z", 2, 30, 0, "2024-10-27T00:30:00Z"},
        {zones::newYork, "2024-11-03T15:00:00Z", 1, 30, 0, "2024-11-03T05:30:00Z"},
        // The hours next to a change are ordinary.
        {zones::centralEurope, "2024-03-31T10:00:00Z", 3, 0, 0, "2024-03-31T01:00:00Z"},
        {zones::centralEurope, "2024-03-31T10:00:00Z", 1, 59, 59, "2024-03-31T00:59:59Z"},
        {zones::centralEurope, "2024-10-27T10:00:00Z", 3, 0, 0, "2024-10-27T02:00:00Z"},
    };
    for (const Case& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(zarvo::settingTime(iso(c.date), c.hour, c.minute, c.second), iso(c.expected))
            << c.zone << " " << c.date << " at " << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST(DateHelpers, SettingTimeThatDoesNotExistLeavesTheDate) {
    ScopedTimeZone zone(zones::centralEurope);
    // The quarter second shows that the original date came back: a computed result would fall on a
    // whole second.
    const Date date = iso("2024-01-02T03:04:05Z").addingTimeInterval(0.25);
    // Each row has one component just outside its range or further out, so QTime is invalid and
    // settingTime returns before it looks at the zone.
    const int times[][3] = {{25, 0, 0}, {24, 0, 0}, {-1, 0, 0}, {0, 60, 0}, {0, 0, 60}, {0, -1, 0}};
    for (const auto& t : times)
        EXPECT_EQ(zarvo::settingTime(date, t[0], t[1], t[2]), date) << t[0] << ":" << t[1] << ":" << t[2];
    // Here the time of day is valid, and it is the date that has no calendar day. The result needs
    // isnan because NaN does not compare equal to itself.
    const Date nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(zarvo::settingTime(nan, 1, 0, 0).timeIntervalSinceReferenceDate()));
}

TEST(DateHelpers, ComponentsInTheCurrentZone) {
    // Five hours ahead this is 01:30:15 on 1 January 2025, so year, month, day and hour all differ
    // from the GMT fields. In New York it is 15:30:15 on the same day.
    const Date date = iso("2024-12-31T20:30:15Z");
    {
        ScopedTimeZone zone(zones::plusFive);
        EXPECT_EQ(zarvo::year(date), 2025);
        EXPECT_EQ(zarvo::month(date), 1);
        EXPECT_EQ(zarvo::day(date), 1);
        EXPECT_EQ(zarvo::hour(date), 1);
        EXPECT_EQ(zarvo::minute(date), 30);
        EXPECT_EQ(zarvo::second(date), 15);
    }
    {
        ScopedTimeZone zone(zones::newYork);
        EXPECT_EQ(zarvo::year(date), 2024);
        EXPECT_EQ(zarvo::day(date), 31);
        EXPECT_EQ(zarvo::hour(date), 15);
    }
}

TEST(DateHelpers, EachInternetDateFormatterIsNew) {
    zarvo::DateFormatter first = zarvo::internetDateFormatter();
    EXPECT_EQ(first.dateFormat(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    EXPECT_EQ(first.timeZone().offsetFromUtc(iso("2024-07-01T00:00:00Z").toQDateTime()), 0);
    EXPECT_EQ(first.locale().language(), QLocale::English);

    // If these settings were shared, the second formatter would show it: the pattern would leave
    // just a year, and the zone would move 20:30:15 to 01:30:15 on the next day.
    first.setDateFormat(QStringLiteral("yyyy"));
    first.setTimeZone(QTimeZone(5 * 3600));
    first.setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));

    const zarvo::DateFormatter second = zarvo::internetDateFormatter();
    EXPECT_EQ(second.dateFormat(), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    const Date date = iso("2024-12-31T20:30:15Z");
    EXPECT_EQ(second.string(date), QStringLiteral("2024-12-31T20:30:15Z"));
    EXPECT_EQ(second.date(QStringLiteral("2024-12-31T20:30:15Z")), date);
}

TEST(DateHelpers, FormatterReadsItsFieldsInItsOwnZone) {
    zarvo::DateFormatter formatter = zarvo::internetDateFormatter();
    formatter.setDateFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    // In this POSIX form the sign is reversed: "CET-1" is one hour ahead of GMT. Summer time adds
    // an hour, so 14:00 in July is 12:00 GMT. No ScopedTimeZone is set, as the formatter's own
    // zone must decide.
    formatter.setTimeZone(QTimeZone(QByteArrayLiteral("CET-1CEST,M3.5.0,M10.5.0/3")));
    ASSERT_TRUE(formatter.timeZone().isValid());
    EXPECT_EQ(formatter.date(QStringLiteral("2024-07-01 14:00")), iso("2024-07-01T12:00:00Z"));
    EXPECT_EQ(formatter.string(iso("2024-01-01T12:00:00Z")), QStringLiteral("2024-01-01 13:00"));
    // dateFromJSON accepts this same wall time, because its formatter works in GMT, which has no
    // gap.
    EXPECT_FALSE(formatter.date(QStringLiteral("2024-03-31 02:30")).has_value());  // skipped there
    // Without a pattern, date() returns before any parsing.
    formatter.setDateFormat(QString());
    EXPECT_FALSE(formatter.date(QStringLiteral("2024-07-01 14:00")).has_value());
}

TEST(DateHelpers, GregorianCalendarIsMadeOnceForAllThreads) {
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<const QCalendar*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &zarvo::gregorianCalendar(); });
    // The joins must come before the reads below; they make the threads' writes visible here.
    for (std::thread& t : threads) t.join();
    for (const QCalendar* calendar : seen) EXPECT_EQ(calendar, &zarvo::gregorianCalendar());
    EXPECT_TRUE(zarvo::gregorianCalendar().isGregorian());
}

TEST(DateHelpers, JsonDatesFromManyThreadsAtOnce) {
    // Every call makes its own formatter, so concurrent use shares nothing.
    const Date base = iso("2020-02-29T12:00:00Z");
    // Eight threads may add to the count, so it is atomic; it is read after all of them are
    // joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The loop counter is copied because it changes while the thread runs. The base date and
        // the count are taken by reference and outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Every thread gets its own range of days, and the added i seconds vary the time
                // of day: t = 7, i = 199 is 7199 days and 199 seconds after the base. Whole
                // seconds keep the round trip exact.
                const Date date = base.addingTimeInterval(86400.0 * (t * 1000 + i) + i);
                const QString text = zarvo::json(date);
                if (zarvo::dateFromJSON(text) != date || zarvo::internetDateFormatter().string(date) != text)
                    ++wrong;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}
