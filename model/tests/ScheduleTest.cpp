/*
 * Checks how a Schedule is written to JSON and read back, including what happens to values that
 * are missing, unknown or unworkable. Most tests take the encoding of a default schedule, change a
 * few keys, decode the result and then look at the getters or encode it again. Decoding runs in an
 * order that matters, since some fallbacks and corrections depend on fields read earlier. The last
 * test leaves the schedule itself and checks how a break keeps its original file as a backup.
 */
#include "model/break/Break.h"
#include "model/break/Schedule.h"
#include "platform/testing/NotificationRecorder.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Schedule = Break::Schedule;

// The current form names the unit in words: interval(10, "minute") gives an amount of 10 and the
// units "minute".
QJsonObject interval(qint64 amount, const char* units) {
    return QJsonObject{{QStringLiteral("amount"), amount}, {QStringLiteral("units"), QLatin1String(units)}};
}

QJsonObject time(int hour, int minute, int second) {
    return QJsonObject{{QStringLiteral("hour"), hour}, {QStringLiteral("minute"), minute}, {QStringLiteral("second"), second}};
}

// Encoding fills an object supplied by the caller; starting from an empty one means the result
// holds just what the schedule wrote.
QJsonObject encoded(const Schedule& schedule) {
    QJsonObject object;
    schedule.encode(object);
    return object;
}

// Built anew on each call, so a test may change or remove keys in its own copy.
QJsonObject defaultJson() { return encoded(Schedule()); }

using Recorder = lumivex::testkit::NotificationRecorder;

TEST(ScheduleTest, NewScheduleEncodesAllKeysWithTheirDefaults) {
    const QJsonObject expected{
        {"kind", "every"},
        {"deleteWhenDone", false},
        {"hasConfiguredRandomRanges", false},
        {"maximumDurationInterval", interval(10, "minute")},
        {"maximumFrequencyInterval", interval(1, "hour")},
        {"durationInterval", interval(10, "minute")},
        {"frequencyInterval", interval(1, "hour")},
        {"adjustment", "lastDue"},
        {"adjustmentMinutes", 0},
        {"calendarIdentifier", ""},
        {"calendarTitle", ""},
        {"calendarSourceTitle", ""},
        {"calendarEventFilter", ""},
        {"availability", "everyDay"},
        {"fromTime", time(8, 0, 0)},
        {"toTime", time(17, 0, 0)},
        {"exceptWeekdays", ""},
        {"idle", "countBackwards"},
        {"resetWhenIdle", false},
        {"resetWhenIdleInterval", interval(10, "minute")},
        {"resetWhenFinishingHigherPriority", false},
        {"skipForHigherPriority", true},
        {"skipForHigherPriorityInterval", interval(5, "minute")},
        {"due", "startImmediately"},
        {"dueAskInterval", interval(5, "minute")},
    };
    // QJsonObject compares keys and values regardless of insertion order, so the order of the list
    // above does not matter.
    EXPECT_EQ(defaultJson(), expected);
    EXPECT_EQ(defaultJson().size(), 25);
}

TEST(ScheduleTest, DefaultIntervalsAreSeparateObjects) {
    Schedule a, b;
    EXPECT_NE(a.durationInterval(), a.maximumDurationInterval());
    EXPECT_NE(a.durationInterval(), b.durationInterval());
    // The getter hands out the schedule's own object, so this edits schedule a in place. A default
    // interval shared between fields or schedules would show 99 in the checks below.
    a.durationInterval()->setAmount(99);
    EXPECT_EQ(a.maximumDurationInterval()->amount(), 10);
    EXPECT_EQ(b.durationInterval()->amount(), 10);
}

TEST(ScheduleTest, EveryFieldSurvivesEncodingAndDecoding) {
    // Each setter below gets a value other than the default, so a field that is not read back
    // returns to its default and breaks the comparison. The lengths also have to be workable,
    // because decoding raises those that are not and the two encodings would then differ.
    Schedule original;
    original.setKind(Schedule::Kind::randomly);
    original.setDeleteWhenDone(true);
    original.setHasConfiguredRandomRanges(true);
    original.setMaximumDurationInterval(std::make_shared<Interval>(20, Interval::Units::minute));
    original.setMaximumFrequencyInterval(std::make_shared<Interval>(3, Interval::Units::day));
    original.setDurationInterval(std::make_shared<Interval>(90, Interval::Units::second));
    original.setFrequencyInterval(std::make_shared<Interval>(2, Interval::Units::day));
    original.setAdjustment(Schedule::Adjustment::fixedTime);
    original.setAdjustmentMinutes(25);
    original.setCalendarIdentifier(QStringLiteral("cal-1"));
    original.setCalendarTitle(QStringLiteral("Work"));
    original.setCalendarSourceTitle(QStringLiteral("Office"));
    original.setCalendarEventFilter(QStringLiteral("standup, review"));
    original.setAvailability(Schedule::Availability::betweenTimesOnWeekdays);
    original.setFromTime(Time(9, 30, 5));
    original.setToTime(Time(18, 45, 0));
    original.setExceptWeekdays(QStringLiteral("1|7"));
    original.setIdle(Schedule::Idle::pauseCountdown);
    original.setResetWhenIdle(true);
    original.setResetWhenIdleInterval(std::make_shared<Interval>(15, Interval::Units::minute));
    original.setResetWhenFinishingHigherPriority(true);
    original.setSkipForHigherPriority(false);
    original.setSkipForHigherPriorityInterval(std::make_shared<Interval>(1, Interval::Units::hour));
    original.setDue(Schedule::Due::ask);
    original.setDueAskInterval(std::make_shared<Interval>(2, Interval::Units::minute));

    const QJsonObject json = encoded(original);
    const Schedule decoded{JsonReader(json)};
    EXPECT_EQ(encoded(decoded), json);
    // Equal encodings alone would not reveal a mistake made the same way in both directions, so a
    // few fields are read directly as well.
    EXPECT_EQ(decoded.kind(), Schedule::Kind::randomly);
    EXPECT_EQ(decoded.fromTime(), Time(9, 30, 5));
    EXPECT_EQ(decoded.exceptWeekdays(), QStringLiteral("1|7"));
    EXPECT_EQ(decoded.frequencyInterval()->units(), Interval::Units::day);
}

TEST(ScheduleTest, EnumerationsThatNameNoCaseFallBackToTheirDefaults) {
    const QStringList keys{"kind", "adjustment", "availability", "idle", "due"};
    // The number 2 counts as unknown here because this form stores enumerations by name, although
    // the version 2 import does read numbers.
    const std::vector<std::pair<const char*, QJsonValue>> values{
        {"absent", QJsonValue(QJsonValue::Undefined)},
        {"null", QJsonValue(QJsonValue::Null)},
        {"unknown name", QJsonValue(QStringLiteral("sometimes"))},
        {"number", QJsonValue(2)},
        {"object", QJsonValue(QJsonObject{{"x", 1}})},
    };
    for (const auto& [label, value] : values) {
        SCOPED_TRACE(label);
        QJsonObject json = defaultJson();
        // Start from non-default cases so a fallback is visible.
        json["kind"] = "once";
        json["adjustment"] = "calendar";
        json["availability"] = "allDayOnWeekdays";
        json["idle"] = "ignore";
        json["due"] = "ask";
        // All five keys are spoiled in the same document, so a bad value in one must not stop the
        // others from reaching their defaults.
        for (const QString& key : keys) {
            // Undefined stands for the absent case and becomes a missing key.
            if (value.isUndefined())
                json.remove(key);
            else
                json[key] = value;
        }
        const Schedule schedule{JsonReader(json)};
        EXPECT_EQ(schedule.kind(), Schedule::Kind::every);
        EXPECT_EQ(schedule.adjustment(), Schedule::Adjustment::lastDue);
        EXPECT_EQ(schedule.availability(), Schedule::Availability::everyDay);
        EXPECT_EQ(schedule.idle(), Schedule::Idle::countBackwards);
        EXPECT_EQ(schedule.due(), Schedule::Due::startImmediately);
    }
}

TEST(ScheduleTest, OptionalKeysTakeFallbacksFromWhatWasDecodedBefore) {
    struct Case {
        const char* kind;
        bool expectedFlag;
    };
    // Without the stored flag, the decoded kind decides: a random schedule counts as already
    // configured, so a later configureRandomRanges leaves its maximums alone. The unknown name
    // "bogus" falls back to every first and therefore gives false.
    for (const Case& c : {Case{"randomly", true}, Case{"every", false}, Case{"once", false}, Case{"bogus", false}}) {
        SCOPED_TRACE(c.kind);
        QJsonObject json = defaultJson();
        json["kind"] = c.kind;
        json.remove("hasConfiguredRandomRanges");
        EXPECT_EQ(Schedule{JsonReader(json)}.hasConfiguredRandomRanges(), c.expectedFlag);
    }

    QJsonObject json = defaultJson();
    // 7 minutes and 2 hours differ from the defaults of 10 minutes and 1 hour, so the checks can
    // tell a maximum taken from its minimum from one that took the default.
    json["durationInterval"] = interval(7, "minute");
    json["frequencyInterval"] = interval(2, "hour");
    for (const char* key : {"maximumDurationInterval", "maximumFrequencyInterval", "calendarTitle",
                            "calendarSourceTitle", "deleteWhenDone"})
        json.remove(QLatin1String(key));
    json["calendarTitle"] = QJsonValue::Null;  // null counts as absent
    const Schedule schedule{JsonReader(json)};
    EXPECT_EQ(schedule.maximumDurationInterval()->amount(), 7);
    EXPECT_EQ(schedule.maximumFrequencyInterval()->units(), Interval::Units::hour);
    EXPECT_EQ(schedule.maximumFrequencyInterval()->amount(), 2);
    // Copies, not the same objects.
    EXPECT_NE(schedule.maximumDurationInterval(), schedule.durationInterval());
    // Changes the minimum in place; the maximum still reads 7 because decoding copied the value.
    schedule.durationInterval()->setAmount(1);
    EXPECT_EQ(schedule.maximumDurationInterval()->amount(), 7);
    EXPECT_EQ(schedule.calendarTitle(), QString());
    EXPECT_EQ(schedule.calendarSourceTitle(), QString());
    EXPECT_FALSE(schedule.deleteWhenDone());
}

// A file that holds a schedule the program cannot keep to (edited by hand, or from an older
// version) is read as the nearest one that works: a break of no length lasts one of its units, and
// an every break comes round no sooner than it lasts.
TEST(ScheduleTest, AScheduleThatCannotWorkIsReadAsTheNearestThatDoes) {
    struct Case {
        const char* name;
        const char* kind;
        QJsonObject duration, frequency;
        const char* read;  // duration, then frequency
    };
    // The duration is corrected first and the frequency is then held against the result: 0 minutes
    // becomes 1 minute, so a frequency of 1 second is raised to 1 minute too. The unit survives
    // the correction, so -3 seconds becomes 1 second and not 1 minute. A frequency of 0 rises to
    // the whole duration, here 10 minutes. For a one-time break the value is a delay, so 1 minute
    // may stay below a duration of 10.
    const Case cases[] = {
        {"no length", "every", interval(0, "minute"), interval(1, "hour"), "1 minute / 1 hour"},
        {"a negative length", "every", interval(-3, "second"), interval(1, "hour"), "1 second / 1 hour"},
        {"no length, every second", "every", interval(0, "minute"), interval(1, "second"), "1 minute / 1 minute"},
        {"a frequency shorter than the break", "every", interval(10, "minute"), interval(5, "minute"), "10 minutes / 10 minutes"},
        {"a frequency as long as the break", "every", interval(10, "minute"), interval(10, "minute"), "10 minutes / 10 minutes"},
        {"a frequency of no length", "every", interval(10, "minute"), interval(0, "minute"), "10 minutes / 10 minutes"},
        {"a one-time break's delay is no frequency", "once", interval(10, "minute"), interval(1, "minute"), "10 minutes / 1 minute"},
        {"a manual break of no length", "manually", interval(0, "hour"), interval(1, "hour"), "1 hour / 1 hour"},
        {"in range", "every", interval(1, "second"), interval(1, "second"), "1 second / 1 second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject json = defaultJson();
        json["kind"] = c.kind;
        json["durationInterval"] = c.duration;
        json["frequencyInterval"] = c.frequency;
        // The maximum gets the same duration, so the lower limit of 1 is checked on it as well.
        json["maximumDurationInterval"] = c.duration;
        const Schedule schedule{JsonReader(json)};
        // The full text covers amount and unit in one comparison, including the singular for an
        // amount of 1.
        EXPECT_EQ(schedule.durationInterval()->amountWithFullUnitsName() + " / " + schedule.frequencyInterval()->amountWithFullUnitsName(),
                  QLatin1String(c.read));
        EXPECT_GE(schedule.maximumDurationInterval()->amount(), 1);
        // The file's format stays: the value read is written back in the same shape.
        EXPECT_EQ(encoded(schedule).keys(), json.keys());
    }
}

TEST(ScheduleTest, UnknownKeysAreIgnored) {
    QJsonObject json = defaultJson();
    json["futureSetting"] = 42;
    // The extra key is not carried along either: encoding again gives the plain default document
    // without it.
    EXPECT_EQ(encoded(Schedule{JsonReader(json)}), defaultJson());
}

TEST(ScheduleTest, DescriptionListsTheFieldsAfterTheInfoLabel) {
    const QString text = Schedule().description();
    // Values are listed without their names. The interval follows directly after a single false,
    // the one for deleteWhenDone, and its length is also given in seconds: 10 * 60 = 600.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Info: every false Interval 10 mins = 600.0 seconds "))) << text.toStdString();
    // Empty texts keep their place between the separators, which is why spaces come in runs here;
    // the two before countBackwards enclose the empty exceptWeekdays.
    EXPECT_TRUE(text.contains(QStringLiteral(" lastDue 0   everyDay Time: 08:00:00 Time: 17:00:00  countBackwards ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" startImmediately Interval 5 mins = 300.0 seconds"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("hasConfiguredRandomRanges")));
}

// ---- The schedule inside a break ----

TEST(ScheduleTest, AnEarlierBackupIsNeverOverwritten) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Config.json"));
    // The folder starts with both the configuration and a first backup. Their contents differ, so
    // the checks below can tell whether the older backup was replaced.
    for (const auto& [name, text] : {std::pair{QStringLiteral("Config.json"), QByteArray("{\"format\": 1, \"version\": 1, \"schedule\": 1}")},
                                     std::pair{QStringLiteral("Config.json.backup"), QByteArray("older")}}) {
        // Local to the loop body, so each file is closed and its content written out before the
        // backup is made.
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    testkit::LogCapture logs;
    // The schedule is a number instead of an object, yet decoding still has to deliver a break
    // that can be asked for a backup.
    auto breakModel = AbstractJSON::decode<Break>("{\"format\": 1, \"version\": 1, \"schedule\": 1}");
    // The name ending in .backup is already taken, so the copy goes to the one ending in .backup-2
    // and the call still reports success.
    ASSERT_TRUE(breakModel->keepOriginalAsBackup(path));
    QFile older(path + QStringLiteral(".backup"));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older"));
    QFile second(path + QStringLiteral(".backup-2"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // The backup holds the original text byte for byte, not a fresh encoding of the decoded break,
    // so what could not be read is still there to recover.
    EXPECT_EQ(second.readAll(), QByteArray("{\"format\": 1, \"version\": 1, \"schedule\": 1}"));
}

}  // namespace
}  // namespace lumivex
