/*
 * Checks how a wall-clock time is printed, compared, read from JSON, taken from a date and placed
 * on a day. The zone-dependent tests first pin a zone, because converting between a date and a
 * time goes through the current zone; the expected instants are written in UTC, so each
 * expectation also fixes the offset used. Out-of-range components are legal values here: they can
 * be stored and encoded, and only placing them on a day treats them specially.
 */
#include "core/CalendarContext.h"
#include "core/Time.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace lumivex;

namespace {

using lumivex::testkit::at;
using lumivex::testkit::parse;

}  // namespace

TEST(Time, Description) {
    EXPECT_EQ(Time(9, 5, 0).description(), QStringLiteral("Time: 09:05:00"));
    EXPECT_EQ(Time(23, 59, 59).description(), QStringLiteral("Time: 23:59:59"));
    // Hour 25 is printed as it stands, neither wrapped to 01 nor rejected.
    EXPECT_EQ(Time(25, 0, 7).description(), QStringLiteral("Time: 25:00:07"));
}

TEST(Time, EqualityComparesSecondsToo) {
    EXPECT_EQ(Time(8, 0, 0), Time(8, 0, 0));
    EXPECT_NE(Time(8, 0, 0), Time(8, 0, 1));
    EXPECT_NE(Time(8, 0, 0), Time(8, 1, 0));
}

TEST(Time, JsonNeedsAllThreeIntegers) {
    QJsonObject object;
    Time(7, 30, 15).encode(object);
    EXPECT_EQ(object, parse(R"({"hour": 7, "minute": 30, "second": 15})"));
    EXPECT_EQ(Time{JsonReader(object)}, Time(7, 30, 15));
    // Unchecked values survive a round trip.
    EXPECT_EQ(Time{JsonReader(parse(R"({"hour": 25, "minute": -1, "second": 99})"))}, Time(25, -1, 99));
    // Two objects lack a key, one holds a number as a string and one has a fractional hour. Each
    // must throw, so 7.5 is not cut down to 7.
    for (const char* json : {R"({"hour": 7, "minute": 30})", R"({"minute": 30, "second": 0})",
                             R"({"hour": 7, "minute": "30", "second": 0})", R"({"hour": 7.5, "minute": 30, "second": 0})"}) {
        EXPECT_THROW(Time{JsonReader(parse(json))}, DecodingError) << json;
    }
}

TEST(Time, ComponentsOfADateInTheCurrentZone) {
    const CalendarContext::Pin pin("Europe/Berlin");
    EXPECT_EQ(Time(at("2024-01-15T22:59:59Z")), Time(23, 59, 59));
    // Berlin is two hours ahead of UTC in July, so this instant falls at 00:59:59 on the next day;
    // in January the offset is one hour.
    EXPECT_EQ(Time(at("2024-07-15T22:59:59Z")), Time(0, 59, 59));
    // The first pin is still in scope, so the later one has to take precedence.
    const CalendarContext::Pin utc("UTC");
    EXPECT_EQ(Time(at("2024-07-15T22:59:59Z")), Time(22, 59, 59));
}

TEST(Time, DateOnADayAcrossDaylightSavingChanges) {
    struct Case {
        const char* zone;
        const char* day;
        Time time;
        const char* expected;
    };
    // In the Tokyo row, 20:00Z on 1 May is already 05:00 on 2 May locally, so 08:00 on that day is
    // 23:00Z on 1 May.
    const Case cases[] = {
        // An ordinary winter and summer day.
        {"Europe/Berlin", "2024-01-10T08:00:00Z", Time(23, 59, 59), "2024-01-10T22:59:59Z"},
        {"Europe/Berlin", "2024-07-10T08:00:00Z", Time(9, 0, 0), "2024-07-10T07:00:00Z"},
        // The day that skips 02:00-03:00: 02:30 is the first moment after the gap, 03:00 CEST.
        {"Europe/Berlin", "2024-03-31T10:00:00Z", Time(2, 30, 0), "2024-03-31T01:00:00Z"},
        {"Europe/Berlin", "2024-03-31T10:00:00Z", Time(3, 0, 0), "2024-03-31T01:00:00Z"},
        {"Europe/Berlin", "2024-03-31T10:00:00Z", Time(1, 59, 59), "2024-03-31T00:59:59Z"},
        {"Europe/Berlin", "2024-03-31T10:00:00Z", Time(12, 0, 0), "2024-03-31T10:00:00Z"},
        // The day that repeats 02:00-03:00: the first occurrence (still CEST).
        {"Europe/Berlin", "2024-10-27T10:00:00Z", Time(2, 30, 0), "2024-10-27T00:30:00Z"},
        {"Europe/Berlin", "2024-10-27T10:00:00Z", Time(3, 0, 0), "2024-10-27T02:00:00Z"},
        // The same in New York, where 01:00-02:00 repeats.
        {"America/New_York", "2024-11-03T15:00:00Z", Time(1, 30, 0), "2024-11-03T05:30:00Z"},
        {"America/New_York", "2024-03-10T15:00:00Z", Time(2, 15, 0), "2024-03-10T07:00:00Z"},
        // The day is the current zone's day, not UTC's.
        {"Asia/Tokyo", "2024-05-01T20:00:00Z", Time(8, 0, 0), "2024-05-01T23:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.day << " " << c.time.description().toStdString());
        // The pin lives for one iteration and must exist before dateForDay runs, since that call
        // gets no zone argument.
        const CalendarContext::Pin pin(QByteArray(c.zone));
        EXPECT_EQ(c.time.dateForDay(at(c.day)), at(c.expected));
    }
}

TEST(Time, SameTimeOnAnotherDay) {
    const CalendarContext::Pin pin("Europe/Berlin");
    // Taken on a winter day, placed on a summer day: the wall-clock time stays.
    const Time time(at("2024-02-01T22:59:59Z"));
    EXPECT_EQ(time.dateForDay(at("2024-06-20T03:00:00Z")), at("2024-06-20T21:59:59Z"));
}

TEST(Time, ImpossibleTimesGiveTheDayUnchanged) {
    const CalendarContext::Pin pin("Europe/Berlin");
    const Date day = at("2024-05-05T10:11:12Z");
    // Each value breaks just one component, in both directions for the hour. The result keeps even
    // the day's own 10:11:12.
    for (const Time& time : {Time(25, 0, 0), Time(-1, 0, 0), Time(10, 60, 0), Time(10, 0, 60)}) {
        EXPECT_EQ(time.dateForDay(day), day) << time.description().toStdString();
    }
}

TEST(TimeBridge, ReadsItsOwnCopy) {
    const CalendarContext::Pin pin("Europe/Berlin");
    testkit::VirtualClock clock(at("2024-05-05T10:11:12Z"));
    const TimeBridge bridge(25, 0, 0);
    EXPECT_EQ(bridge.hour(), 25);
    // Hour 25 fits no day, so the clock's current instant comes back unchanged.
    EXPECT_EQ(bridge.date(clock), clock.now());

    const auto fromDate = TimeBridge::timeWithDate(at("2024-01-01T06:45:30Z"));
    EXPECT_EQ(fromDate->time(), Time(7, 45, 30));
    // The stored 07:45:30 is placed on the clock's day in May, at UTC+2; the December day below is
    // at UTC+1, hence 06:45:30Z.
    EXPECT_EQ(fromDate->date(clock), at("2024-05-05T05:45:30Z"));
    EXPECT_EQ(fromDate->dateFor(at("2024-12-24T12:00:00Z")), at("2024-12-24T06:45:30Z"));
}
