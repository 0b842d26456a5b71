/*
 * Checks the rules a Schedule works out from its own fields, and the import of version 2 settings
 * into it. The rule tests set fields through the setters and then ask the schedule for a verdict,
 * mostly from tables of cases. The import tests start from a default schedule, so an entry that is
 * missing or malformed shows up as a default left in place. Several tests attach a recorder to see
 * which fields are reported as changed, and in what order.
 */
#include "model/break/Schedule.h"
#include "platform/testing/NotificationRecorder.h"
#include "platform/testing/Printers.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Schedule = Break::Schedule;
using Units = Interval::Units;

// Gives a new object on each call, so equal bounds such as 5 and 5 minutes are still two separate
// intervals in the schedule.
std::shared_ptr<Interval> minutes(qint64 amount) { return std::make_shared<Interval>(amount, Units::minute); }

// Version 2 writes the unit as a number, and the amount counts that unit whatever the key says: 90
// with unit 0 reads back as 90 seconds, and 2 with unit 2 is in hours.
QJsonObject v2Interval(qint64 amount, qint64 units) {
    return QJsonObject{{QStringLiteral("secondAmount"), amount}, {QStringLiteral("units"), units}};
}

using Recorder = lumivex::testkit::NotificationRecorder;

TEST(ScheduleRulesTest, RandomRangesErrorChecksTheRangesInOrder) {
    struct Case {
        const char* label;
        Schedule::Kind kind;
        std::shared_ptr<Interval> minDuration, maxDuration, minFrequency, maxFrequency;
        // Empty when the ranges are usable or the rule does not apply to the kind; otherwise the
        // exact message.
        std::optional<QString> expected;
    };
    const auto forever = std::make_shared<Interval>(1, Units::forever);
    // Usable ranges keep minimum duration <= maximum duration <= minimum frequency <= maximum
    // frequency, and equality is allowed at each step. A break of up to 40 minutes therefore fails
    // against a shortest gap of 30. The order of checks shows where two rules are broken: with a
    // minimum frequency of 0 the maximum duration of 10 is above it as well, yet the invalid
    // ranges message is the one expected.
    const std::vector<Case> cases{
        {"usable ranges", Schedule::Kind::randomly, minutes(5), minutes(10), minutes(30), minutes(60), std::nullopt},
        {"maximum duration equals minimum frequency", Schedule::Kind::randomly, minutes(5), minutes(30), minutes(30),
         minutes(60), std::nullopt},
        {"equal bounds", Schedule::Kind::randomly, minutes(5), minutes(5), minutes(30), minutes(30), std::nullopt},
        {"zero minimum duration", Schedule::Kind::randomly, minutes(0), minutes(10), minutes(30), minutes(60),
         std::nullopt},
        {"duration range reversed", Schedule::Kind::randomly, minutes(10), minutes(5), minutes(30), minutes(60),
         Schedule::minimumAboveMaximumMessage},
        {"frequency range reversed", Schedule::Kind::randomly, minutes(5), minutes(10), minutes(60), minutes(30),
         Schedule::minimumAboveMaximumMessage},
        {"longest break outlasts shortest gap", Schedule::Kind::randomly, minutes(5), minutes(40), minutes(30),
         minutes(60), Schedule::durationAboveFrequencyMessage},
        {"forever maximum frequency", Schedule::Kind::randomly, minutes(5), minutes(10), minutes(30), forever,
         Schedule::invalidRangesMessage},
        {"zero minimum frequency", Schedule::Kind::randomly, minutes(5), minutes(10), minutes(0), minutes(60),
         Schedule::invalidRangesMessage},
        {"negative minimum duration", Schedule::Kind::randomly, minutes(-1), minutes(10), minutes(30), minutes(60),
         Schedule::invalidRangesMessage},
        {"never is zero length", Schedule::Kind::randomly, minutes(5), minutes(10),
         std::make_shared<Interval>(3, Units::never), minutes(60), Schedule::invalidRangesMessage},
        {"invalid ranges of a break that is not random", Schedule::Kind::every, minutes(10), minutes(5), minutes(0),
         forever, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Schedule schedule;
        schedule.setKind(c.kind);
        // The setters take values such as 0 and -1 as they are, so unusable ranges can sit in a
        // schedule until randomRangesError is asked.
        schedule.setDurationInterval(c.minDuration);
        schedule.setMaximumDurationInterval(c.maxDuration);
        schedule.setFrequencyInterval(c.minFrequency);
        schedule.setMaximumFrequencyInterval(c.maxFrequency);
        EXPECT_EQ(schedule.randomRangesError(), c.expected);
    }
}

TEST(ScheduleRulesTest, KindAdjustmentAndDueDecideTheRules) {
    using K = Schedule::Kind;
    using A = Schedule::Adjustment;
    using D = Schedule::Due;
    struct Case {
        K kind;
        A adjustment;
        D due;
        bool repeating, fixedTime, asks;
    };
    // The last three columns follow from the first three. Kinds every and randomly repeat. A fixed
    // time needs both the kind every and that adjustment, so the randomly row with fixedTime gives
    // false. Asking needs due to be ask and a break that comes due by itself, so the manual row
    // gives false although its due is ask.
    const std::vector<Case> cases{
        {K::manually, A::fixedTime, D::ask, false, false, false},
        {K::once, A::lastDue, D::ask, false, false, true},
        {K::every, A::fixedTime, D::startImmediately, true, true, false},
        {K::every, A::calendar, D::ask, true, false, true},
        {K::randomly, A::fixedTime, D::waitForIdle, true, false, false},
    };
    for (const Case& c : cases) {
        // No two rows share both kind and adjustment, so these two names are enough to identify a
        // failing row.
        SCOPED_TRACE(Schedule::rawValue(c.kind).toStdString() + " " + Schedule::rawValue(c.adjustment).toStdString());
        Schedule schedule;
        schedule.setKind(c.kind);
        schedule.setAdjustment(c.adjustment);
        schedule.setDue(c.due);
        EXPECT_EQ(schedule.isRepeating(), c.repeating);
        EXPECT_EQ(schedule.isFixedTime(), c.fixedTime);
        EXPECT_EQ(schedule.asksWhenDue(), c.asks);
    }
}

TEST(ScheduleRulesTest, RandomRangesAreConfiguredOnlyTheFirstTime) {
    Schedule schedule;
    // 15 and 45 minutes differ from the default maximums of 10 minutes and 1 hour, so a copy into
    // the maximums can be told from an untouched default.
    schedule.setDurationInterval(minutes(15));
    schedule.setFrequencyInterval(minutes(45));

    schedule.configureRandomRanges();  // kind every: nothing happens
    EXPECT_FALSE(schedule.hasConfiguredRandomRanges());
    EXPECT_EQ(schedule.maximumDurationInterval()->amount(), 10);

    schedule.setKind(Schedule::Kind::randomly);
    // Attached after setKind, so the change of kind does not appear in the expected list.
    Recorder recorder(schedule);
    // Copies the minimums into the maximums, 15 and 45 minutes, and then raises the flag, which is
    // also the order of the notifications.
    schedule.configureRandomRanges();
    EXPECT_EQ(recorder.properties,
              (QStringList{"maximumDurationInterval", "maximumFrequencyInterval", "hasConfiguredRandomRanges"}));
    EXPECT_TRUE(schedule.hasConfiguredRandomRanges());
    EXPECT_EQ(schedule.maximumDurationInterval()->amount(), 15);
    EXPECT_EQ(schedule.maximumFrequencyInterval()->amount(), 45);
    // The maximum has to be an object of its own; if it were shared, editing the minimum in place
    // would move the maximum with it.
    EXPECT_NE(schedule.maximumDurationInterval(), schedule.durationInterval());

    // With the flag set, a further call leaves the user's 20 alone; copying again would have put
    // 15 back.
    schedule.setMaximumDurationInterval(minutes(20));
    schedule.configureRandomRanges();
    EXPECT_EQ(schedule.maximumDurationInterval()->amount(), 20);
}

TEST(ScheduleRulesTest, Version2ImportReadsEveryKnownEntry) {
    // Enumerations are plain numbers in this form: adjustment 3 is calendar, availability 1 is
    // betweenTimesOnWeekdays, idle 0 is ignore and due 2 is ask. The values differ from the
    // defaults, so an entry that was not read would be noticed below.
    const QJsonObject config{
        {"durationInterval", v2Interval(90, 0)},
        {"frequencyInterval", v2Interval(2, 2)},
        {"adjustment", 3},
        {"adjustmentMinutes", 15},
        {"calendarIdentifier", "cal-7"},
        {"calendarEventFilter", "lunch"},
        {"availability", 1},
        {"fromTime", QJsonObject{{"hour", 9}, {"minute", 15}, {"second", 0}}},
        {"toTime", QJsonObject{{"hour", 16}, {"minute", 0}, {"second", 30}}},
        {"exceptWeekdays", "1|7"},
        {"idle", 0},
        {"resetWhenIdle", true},
        {"resetWhenIdleInterval", v2Interval(20, 1)},
        {"resetWhenFinishingHigherPriority", true},
        {"skipForHigherPriority", false},
        {"skipForHigherPriorityInterval", v2Interval(1, 2)},
        {"due", 2},
        {"dueAskInterval", v2Interval(3, 1)},
        {"kind", 3},  // version 2 had no kind: ignored
    };
    Schedule schedule;
    schedule.importVersion2(config);
    EXPECT_EQ(schedule.kind(), Schedule::Kind::every);
    EXPECT_EQ(schedule.durationInterval()->amount(), 90);
    EXPECT_EQ(schedule.durationInterval()->units(), Units::second);
    EXPECT_EQ(schedule.frequencyInterval()->units(), Units::hour);
    EXPECT_EQ(schedule.adjustment(), Schedule::Adjustment::calendar);
    EXPECT_EQ(schedule.adjustmentMinutes(), 15);
    EXPECT_EQ(schedule.calendarIdentifier(), QStringLiteral("cal-7"));
    EXPECT_EQ(schedule.calendarEventFilter(), QStringLiteral("lunch"));
    EXPECT_EQ(schedule.availability(), Schedule::Availability::betweenTimesOnWeekdays);
    EXPECT_EQ(schedule.fromTime(), Time(9, 15, 0));
    EXPECT_EQ(schedule.toTime(), Time(16, 0, 30));
    EXPECT_EQ(schedule.exceptWeekdays(), QStringLiteral("1|7"));
    EXPECT_EQ(schedule.idle(), Schedule::Idle::ignore);
    EXPECT_TRUE(schedule.resetWhenIdle());
    EXPECT_EQ(schedule.resetWhenIdleInterval()->amount(), 20);
    EXPECT_TRUE(schedule.resetWhenFinishingHigherPriority());
    EXPECT_FALSE(schedule.skipForHigherPriority());
    EXPECT_EQ(schedule.skipForHigherPriorityInterval()->units(), Units::hour);
    EXPECT_EQ(schedule.due(), Schedule::Due::ask);
    EXPECT_EQ(schedule.dueAskInterval()->amount(), 3);
    // The settings carry a calendar identifier but no title, and the import does not fill one in.
    EXPECT_TRUE(schedule.calendarTitle().isEmpty());
}

TEST(ScheduleRulesTest, Version2EntriesOfTheWrongFormLeaveTheirFields) {
    // Each object holds a known key with a value of the wrong type, out of range or incomplete.
    // Nothing is converted or rounded: the text "3" is not taken as 3, nor 1.5 as 1. A time that
    // lacks its second is dropped whole, so hour 9 does not replace the default 8. The text
    // "false" is a telling case, because the flag's default is true.
    const std::vector<std::pair<const char*, QJsonObject>> configs{
        {"adjustment past the last case", {{"adjustment", 5}}},
        {"adjustment as text", {{"adjustment", "3"}}},
        {"negative availability", {{"availability", -1}}},
        {"fractional idle", {{"idle", 1.5}}},
        {"due past the last case", {{"due", 3}}},
        {"interval with unit 12", {{"durationInterval", v2Interval(5, 12)}}},
        {"interval without amount", {{"durationInterval", QJsonObject{{"units", 1}}}}},
        {"time missing its second", {{"fromTime", QJsonObject{{"hour", 9}, {"minute", 0}}}}},
        {"flag as text", {{"skipForHigherPriority", "false"}}},
        {"weekdays as a number", {{"exceptWeekdays", 17}}},
    };
    Schedule defaults;
    QJsonObject expected;
    // Comparing whole encodings also catches a bad entry that disturbs some field other than its
    // own.
    defaults.encode(expected);
    for (const auto& [label, config] : configs) {
        SCOPED_TRACE(label);
        Schedule schedule;
        schedule.importVersion2(config);
        QJsonObject json;
        schedule.encode(json);
        EXPECT_EQ(json, expected);
    }
}

TEST(ScheduleRulesTest, Version2ImportOfSomethingElseThanADictionaryChangesNothing) {
    // An array, a missing value, null and a text are turned away before any field is touched. That
    // is why nothing at all is reported, whereas an object with hardly any entries still reports
    // many fields, as the next test shows.
    for (const QJsonValue& config : {QJsonValue(QJsonArray{1, 2}), QJsonValue(QJsonValue::Undefined),
                                     QJsonValue(QJsonValue::Null), QJsonValue("config")}) {
        Schedule schedule;
        Recorder recorder(schedule);
        schedule.importVersion2(config);
        EXPECT_TRUE(recorder.properties.isEmpty());
        EXPECT_EQ(schedule.durationInterval()->amount(), 10);
    }
}

TEST(ScheduleRulesTest, Version2ImportReportsEveryFieldItReadsButEnumerationsOnlyWhenChanged) {
    Schedule schedule;
    Recorder recorder(schedule);
    // Number 2 is the default countBackwards, so idle is present but unchanged. Number 0 is
    // waitForIdle, which differs from the default startImmediately, so due is the one enumeration
    // reported.
    schedule.importVersion2(QJsonObject{{"idle", 2}, {"due", 0}});
    // Every reader-read field is reported even when nothing was found for it.
    for (const char* field : {"durationInterval", "frequencyInterval", "adjustmentMinutes", "calendarIdentifier",
                              "calendarEventFilter", "fromTime", "toTime", "exceptWeekdays", "resetWhenIdle",
                              "resetWhenIdleInterval", "resetWhenFinishingHigherPriority", "skipForHigherPriority",
                              "skipForHigherPriorityInterval", "dueAskInterval"})
        EXPECT_TRUE(recorder.properties.contains(QLatin1String(field))) << field;
    EXPECT_FALSE(recorder.properties.contains(QStringLiteral("idle")));  // already countBackwards
    EXPECT_FALSE(recorder.properties.contains(QStringLiteral("adjustment")));
    EXPECT_TRUE(recorder.properties.contains(QStringLiteral("due")));
    EXPECT_EQ(schedule.due(), Schedule::Due::waitForIdle);
}

}  // namespace
}  // namespace lumivex
