/*
 * Checks that an amount and a unit give the expected names, length in seconds, description and
 * JSON, and that a bridge which knows units as integers edits such an interval. JSON comparisons
 * put encoded(), which collects what an interval writes, against objects parsed from text. The
 * bridge shares its Interval with whoever holds it, so changes on either side show on the other
 * until a copy is made.
 */
#include "core/Interval.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <cmath>
#include <limits>

using namespace lumivex;
using Units = Interval::Units;

namespace {

QJsonObject encoded(const Interval& interval) {
    QJsonObject object;
    interval.encode(object);
    return object;
}

using lumivex::testkit::parse;

}  // namespace

TEST(Interval, NamesAndLengths) {
    struct Case {
        qint64 amount;
        Units units;
        const char* brief;
        const char* full;
        const char* withBrief;
        const char* withFull;
        double seconds;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Only an amount of exactly 1 takes the singular name, so 0 and -1 are plural. The units never
    // and forever ignore the amount altogether: 5 never is still 0 seconds and -3 forever is still
    // positive infinity.
    const Case cases[] = {
        {1, Units::second, "sec", "second", "1 sec", "1 second", 1},
        {1, Units::hour, "hr", "hour", "1 hr", "1 hour", 3600},
        {0, Units::hour, "hrs", "hours", "0 hrs", "0 hours", 0},
        {-1, Units::minute, "mins", "minutes", "-1 mins", "-1 minutes", -60},
        {2, Units::day, "days", "days", "2 days", "2 days", 172800},
        {1, Units::week, "wk", "week", "1 wk", "1 week", 604800},
        {1, Units::month, "mo", "month", "1 mo", "1 month", 2628000},
        {2, Units::quarter, "qtrs", "quarters", "2 qtrs", "2 quarters", 15768000},
        {1, Units::year, "yr", "year", "1 yr", "1 year", 31536000},
        {5, Units::never, "never", "never", "never", "never", 0},
        {1, Units::forever, "forever", "forever", "forever", "forever", inf},
        {-3, Units::forever, "forever", "forever", "forever", "forever", inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " " << Interval::rawValue(c.units).toStdString());
        const Interval interval(c.amount, c.units);
        EXPECT_EQ(interval.briefUnitsName(), QString::fromUtf8(c.brief));
        EXPECT_EQ(interval.fullUnitsName(), QString::fromUtf8(c.full));
        EXPECT_EQ(interval.amountWithBriefUnitsName(), QString::fromUtf8(c.withBrief));
        EXPECT_EQ(interval.amountWithFullUnitsName(), QString::fromUtf8(c.withFull));
        EXPECT_EQ(interval.timeInterval(), c.seconds);
    }
}

TEST(Interval, CalendarUnitsAgree) {
    // These hold exactly because a month is a twelfth of a 365-day year: 31536000 / 12 = 2628000
    // seconds. Three months make the 7884000 of a quarter, and four quarters make the year again.
    EXPECT_EQ(Interval(3, Units::month).timeInterval(), Interval(1, Units::quarter).timeInterval());
    EXPECT_EQ(Interval(12, Units::month).timeInterval(), Interval(1, Units::year).timeInterval());
    EXPECT_EQ(Interval(4, Units::quarter).timeInterval(), 31536000.0);
}

TEST(Interval, BareNumberIsMinutes) {
    // Without a unit the amount counts minutes, so 15 gives 15 * 60 = 900 seconds.
    const Interval interval(15);
    EXPECT_EQ(interval.units(), Units::minute);
    EXPECT_EQ(interval.timeInterval(), 900.0);
}

TEST(Interval, Description) {
    // The last case needs the product to be taken in floating point: 1000000000000 * 31536000 is
    // about 3.15e19, beyond the roughly 9.22e18 that a qint64 can hold.
    const struct {
        Interval interval;
        const char* text;
    } cases[] = {
        {Interval(5, Units::minute), "Interval 5 mins = 300.0 seconds"},
        {Interval(1, Units::hour), "Interval 1 hr = 3600.0 seconds"},
        {Interval(5, Units::never), "Interval never = 0.0 seconds"},
        {Interval(1, Units::forever), "Interval forever = inf seconds"},
        {Interval(-2, Units::hour), "Interval -2 hrs = -7200.0 seconds"},
        {Interval(1000000000000, Units::year), "Interval 1000000000000 yrs = 3.1536e+19 seconds"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.interval.description(), QString::fromUtf8(c.text));
}

TEST(Interval, ShortestDecimalText) {
    // Whole values keep a ".0", negative zero keeps its sign, and very large or small values
    // change to an exponent of at least two digits, as in "5e-05".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {300, "300.0"}, {0.5, "0.5"},     {0.1, "0.1"},        {-0.0, "-0.0"},
        {1e16, "1e+16"}, {0.00005, "5e-05"}, {123456.789, "123456.789"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortestDecimalText(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST(Interval, JsonRoundTripForEveryUnit) {
    // Amount and unit are compared one by one, since the length in seconds does not depend on the
    // amount for every unit and could hide a lost 7.
    for (Units units : Interval::allUnits()) {
        const Interval original(7, units);
        const QJsonObject object = encoded(original);
        EXPECT_EQ(object.value(QStringLiteral("units")).toString(), Interval::rawValue(units));
        const Interval decoded{JsonReader(object)};
        EXPECT_EQ(decoded.amount(), 7);
        EXPECT_EQ(decoded.units(), units);
    }
    EXPECT_EQ(encoded(Interval(5, Units::minute)), parse(R"({"amount": 5, "units": "minute"})"));
}

TEST(Interval, DecodingFailsAsAWhole) {
    // Each case breaks one rule. Both keys are required; the unit must match a raw value exactly,
    // so neither a plural nor a capital letter passes; the amount must be a whole JSON number, so
    // the text "5", 1.5 and null are refused and not converted.
    const char* cases[] = {
        R"({"units": "minute"})",
        R"({"amount": 5})",
        R"({"amount": 5, "units": "minutes"})",
        R"({"amount": 5, "units": "Minute"})",
        R"({"amount": "5", "units": "minute"})",
        R"({"amount": 1.5, "units": "minute"})",
        R"({"amount": 5, "units": 1})",
        R"({"amount": null, "units": "minute"})",
    };
    for (const char* json : cases) {
        EXPECT_THROW(Interval{JsonReader(parse(json))}, DecodingError) << json;
    }
    // The error names the key path of the owner.
    try {
        Interval{JsonReader(parse(R"({"amount": 5, "units": "fortnight"})"), QStringLiteral("schedule.frequency"))};
        // Reached only if nothing was thrown. An exception of another type would pass the handler
        // below and fail the test as well.
        FAIL();
    } catch (const DecodingError& error) {
        // The reader starts from the owner's path and adds the key that failed, so
        // "schedule.frequency" becomes "schedule.frequency.units".
        EXPECT_EQ(error.keyPath(), QStringLiteral("schedule.frequency.units"));
    }
}

TEST(IntervalBridge, UnitsFromIntegers) {
    // The integers 0 to 9 name units; anything outside, below or above, falls back to second.
    const struct {
        qint64 integer;
        Units units;
    } cases[] = {
        {0, Units::second}, {1, Units::minute}, {5, Units::month},   {8, Units::never},
        {9, Units::forever}, {10, Units::second}, {-1, Units::second}, {12, Units::second},
    };
    for (const auto& c : cases) {
        IntervalBridge bridge(3, c.integer);
        EXPECT_EQ(bridge.interval()->units(), c.units) << c.integer;
        // The bridge reports the unit it settled on and not the integer it was given, so after 12
        // it returns the value of second.
        EXPECT_EQ(bridge.units(), IntervalBridge::unitsToBridge(c.units));
    }
    IntervalBridge bridge(3, IntervalBridge::hour);
    // The setter uses the same fallback as the constructor: an unknown integer replaces the hour
    // with second and does not leave it as it was.
    bridge.setUnits(12);
    EXPECT_EQ(bridge.units(), IntervalBridge::second);
    bridge.setUnits(IntervalBridge::forever);
    EXPECT_EQ(bridge.interval()->units(), Units::forever);
    EXPECT_EQ(IntervalBridge::intervalWithAmount(2, 10)->interval()->units(), Units::second);
}

TEST(IntervalBridge, EditsTheHoldersObjectAndCopiesDeeply) {
    // A model object's interval, handed to a bridge.
    auto held = std::make_shared<Interval>(10, Units::minute);
    // The bridge takes the shared pointer without copying the interval, which is why the two
    // setters below change what held points to.
    IntervalBridge bridge(held);
    bridge.setAmount(20);
    bridge.setUnits(IntervalBridge::hour);
    EXPECT_EQ(held->amount(), 20);
    EXPECT_EQ(held->units(), Units::hour);
    EXPECT_EQ(bridge.description(), QStringLiteral("Interval 20 hrs = 72000.0 seconds"));

    const auto copy = bridge.copy();
    // This compares pointers and not values: the copy must own another Interval, or the change to
    // held below would reach it too.
    EXPECT_NE(copy->interval(), held);
    held->setAmount(1);
    EXPECT_EQ(copy->amount(), 20);
    EXPECT_EQ(copy->units(), IntervalBridge::hour);
    // The bridge still follows held, so it now reads 1 with the hour set earlier, and the name
    // turns singular.
    EXPECT_EQ(bridge.amountWithFullUnitsName(), QStringLiteral("1 hour"));
}
