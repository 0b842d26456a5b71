/*
 * Checks how moments turn into ISO text and back, and what happens at the two ends of the
 * supported range. A Date counts seconds from the start of 2001 in UTC, and finite values are held
 * between distantPast (year 1) and distantFuture (year 4001). The same limits apply on
 * construction, in arithmetic and when text is parsed, so a clamped moment survives a trip through
 * its text. Infinities and NaN stay outside this scheme.
 */
#include "platform/Date.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using lumivex::Date;

TEST(Date, SentinelsRoundTripThroughText) {
    EXPECT_EQ(Date::distantPast().toISOString(), QStringLiteral("0001-01-01T00:00:00Z"));
    EXPECT_EQ(Date::distantFuture().toISOString(), QStringLiteral("4001-01-01T00:00:00Z"));
    EXPECT_EQ(Date::fromISOString(QStringLiteral("0001-01-01T00:00:00Z")), Date::distantPast());
    EXPECT_EQ(Date::fromISOString(QStringLiteral("4001-01-01T00:00:00Z")), Date::distantFuture());
    EXPECT_EQ(Date(0).toISOString(), QStringLiteral("2001-01-01T00:00:00Z"));
}

TEST(Date, TextForms) {
    struct Case { const char* text; std::optional<double> since1970; };
    // The first three rows are one moment: 10:30 at +01:00 and 04:30 at -0500 are both 09:30 UTC.
    // The offset may be written with or without its colon, while 30 February is refused rather
    // than rolled over into March.
    const Case cases[] = {
        {"2025-03-01T09:30:00Z", 1740821400.0},
        {"2025-03-01T10:30:00+01:00", 1740821400.0},
        {"2025-03-01T04:30:00-0500", 1740821400.0},
        {"2025-03-01T09:30:00.500Z", std::nullopt},  // fractions are refused
        {"2025-03-01T09:30:00", std::nullopt},       // a zone is required
        {"2025-02-30T09:30:00Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto d = Date::fromISOString(QString::fromLatin1(c.text));
        // Stops the test on a mismatch, so the next line can dereference the expected value once
        // the parsed one exists.
        ASSERT_EQ(d.has_value(), c.since1970.has_value()) << c.text;
        if (d) { EXPECT_DOUBLE_EQ(d->timeIntervalSince1970(), *c.since1970) << c.text; }
    }
}

TEST(Date, FractionIsDroppedWhenWritten) {
    const Date d = Date::fromTimeIntervalSince1970(1740821400.75);
    EXPECT_EQ(d.toISOString(), QStringLiteral("2025-03-01T09:30:00Z"));
    EXPECT_EQ(Date::fromISOString(d.toISOString())->timeIntervalSince1970(), 1740821400.0);
}

TEST(Date, MomentsBeyondTheSentinelsAreKeptAtThemAndReadBack) {
    // Year 10000 lies past the year 4001 limit, so the Date made from it equals distantFuture.
    const double year10000 = 253402300800.0;  // 10000-01-01T00:00:00Z, since 1970
    const struct {
        const char* name;
        Date made;
        Date expected;
    } cases[] = {
        {"year 10000", Date::fromTimeIntervalSince1970(year10000), Date::distantFuture()},
        {"far future", Date(1e300), Date::distantFuture()},
        {"just after", Date::distantFuture().addingTimeInterval(1), Date::distantFuture()},
        {"before year 1", Date::distantPast().addingTimeInterval(-1), Date::distantPast()},
        {"far past", Date(-1e300), Date::distantPast()},
        {"inside", Date(1e9), Date(1e9)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.made, c.expected) << c.name;
        // The expected moments fall on whole seconds; a fraction would be lost in the text and the
        // comparison would fail.
        EXPECT_EQ(Date::fromISOString(c.made.toISOString()), c.expected) << c.name;
    }
}

TEST(Date, TextsOfYearsOutsideTheCalendarReadAsTheSentinels) {
    const struct {
        const char* text;
        std::optional<Date> expected;
    } cases[] = {
        // As earlier builds wrote them.
        {"10000-01-01T00:00:00Z", Date::distantFuture()},
        {"-0001-01-01T00:00:00Z", Date::distantPast()},
        {"0000-06-01T00:00:00Z", Date::distantPast()},
        {"9999-12-31T23:59:59Z", Date::distantFuture()},
        {"99999999999999999999-01-01T00:00:00Z", Date::distantFuture()},
        {"-99999999999999999999-01-01T00:00:00Z", Date::distantPast()},
        {"0001-01-01T00:00:00+01:00", Date::distantPast()},
        // Still no date: the rest of the text must be one.
        {"10000-02-30T00:00:00Z", std::nullopt},
        {"10000-01-01T25:00:00Z", std::nullopt},
        {"10000-01-01T00:00:00+24:00", std::nullopt},
        {"+2025-03-01T09:30:00Z", std::nullopt},
    };
    // A year out of range does not excuse the other fields: 10000-02-30 is refused, while
    // 10000-01-01 gives distantFuture. The twenty-digit years do not fit a 64-bit integer, so the
    // sign and size of the year have to decide without an overflow.
    for (const auto& c : cases) EXPECT_EQ(Date::fromISOString(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(Date, NonFiniteMomentsStayAsTheyAreAndHaveNoText) {
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(Date(infinity).timeIntervalSinceReferenceDate(), infinity);
    EXPECT_EQ(Date(0).addingTimeInterval(-infinity).timeIntervalSinceReferenceDate(), -infinity);
    // NaN is unequal even to itself, so this needs isnan rather than EXPECT_EQ.
    EXPECT_TRUE(std::isnan(Date(std::nan("")).timeIntervalSinceReferenceDate()));
    EXPECT_TRUE(Date(infinity).toISOString().isEmpty());
    EXPECT_TRUE(Date(std::nan("")).toISOString().isEmpty());
    EXPECT_FALSE(Date(infinity).toQDateTime().isValid());
}

TEST(Date, AClockSetMovesADateButNeverNever) {
    EXPECT_EQ(Date(1000).followingClockSet(-3600), Date(-2600));
    EXPECT_EQ(Date(1000).followingClockSet(5400), Date(6400));
    // The inward shifts are the telling ones: a day added to distantPast or taken from
    // distantFuture would give an ordinary date, whereas clamping would already undo the outward
    // shifts.
    for (const double seconds : {-86400.0, 86400.0}) {
        EXPECT_TRUE(Date::distantPast().followingClockSet(seconds).isDistantPast()) << seconds;
        EXPECT_EQ(Date::distantFuture().followingClockSet(seconds), Date::distantFuture()) << seconds;
    }
}
