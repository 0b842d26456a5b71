// Stored breaks are read within the bounds the settings window keeps its fields in: a file edited
// by hand or written by an older version holds what the window could never have written.

#include "model/break/Action.h"
#include "model/break/Break.h"
#include "model/break/BreakManager.h"
#include "model/break/Controls.h"
#include "model/break/Info.h"
#include "model/break/FieldBounds.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/tests/ActionTestValues.h"
#include "platform/testing/FirstOverwriteBackup.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using lumivex::Break;
using lumivex::BreakManager;
using lumivex::FileMenuHook;
using lumivex::Interval;
using lumivex::testkit::encoded;
using lumivex::testkit::expectBackupBeforeFirstOverwrite;
using lumivex::testkit::LogCapture;
using lumivex::testkit::parsed;

namespace {

using Kind = Break::Action::Kind;

QJsonObject interval(double amount, const char* units) { return {{"amount", amount}, {"units", units}}; }

// The JSON of one action of the kind, as this program writes it.
QJsonObject actionJson(Kind kind) {
    // The offset is zero seconds after the start, which is within bounds, so an action counts as
    // changed only through the edits a test adds. The fixed identifier A1 has to be replaced when
    // several actions share a break.
    return encoded(*Break::Action::make(kind, QStringLiteral("A1"), std::make_shared<Interval>(0, Interval::Units::second),
                                        Break::Action::Stage::afterStart));
}

// A break as this program writes it, with `edits` put into one part ("schedule", "controls", or
// "actions" for its one action of `kind`).
QByteArray breakFile(const QString& part, const QJsonObject& edits, Kind kind = Kind::fade) {
    // Starts from the JSON a new break writes and replaces single keys, so whatever a case leaves
    // alone is valid and any clamping reported comes from its edits, or from a value that depends
    // on them.
    Break breakModel;
    QJsonObject document = parsed(*breakModel.json());
    if (part == QLatin1String("actions")) {
        // The kind decides which keys the action has; the edits then overwrite or add to them. The
        // array holds this one action, which is what valueIn looks up later.
        QJsonObject action = actionJson(kind);
        for (auto it = edits.begin(); it != edits.end(); ++it) action.insert(it.key(), it.value());
        document.insert(part, QJsonArray{action});
    } else {
        QJsonObject object = document.value(part).toObject();
        for (auto it = edits.begin(); it != edits.end(); ++it) object.insert(it.key(), it.value());
        document.insert(part, object);
    }
    return QJsonDocument(document).toJson();
}

// Hides the difference between parts: schedule and controls are objects, while actions is an array
// whose first element is read. An absent key gives an undefined value, which does not equal any
// expected value in the tables.
QJsonValue valueIn(const QJsonObject& document, const QString& part, const QString& key) {
    const QJsonValue holder = document.value(part);
    if (holder.isArray()) return holder.toArray().first().toObject().value(key);
    return holder.toObject().value(key);
}

// How a part was read: as stored, brought within its bounds, or with a value (of a wrong type) at
// its default. Either of the last two keeps the original before a save, for its own reason.
enum class Read { asStored, clamped, defaulted };

TEST(StoredBounds, EachValueIsReadAsTheNearestTheSettingsWindowAllows) {
    struct Case {
        const char* name;
        const char* part;
        // Several keys may be edited together, because some bounds depend on another value, such
        // as the longest random break against the shortest.
        QJsonObject edits;
        // This need not be an edited key. "A break longer than its frequency" stores 5000 hours as
        // the duration but checks frequencyInterval, which is raised to the clamped 999 hours. "A
        // postpone as a text" damages the first postpone and checks that the second keeps its 3.
        const char* key;
        QJsonValue read;
        Read how;
        // Comes last and has a default, so rows about the schedule or controls can leave it out;
        // breakFile ignores it for those parts.
        Kind kind = Kind::fade;
    };
    const Read stored = Read::asStored;
    const Read clamped = Read::clamped;
    const Read defaulted = Read::defaulted;
    // Amounts are clamped within their unit, and bounds between values come on top: a frequency of
    // 0 minutes becomes 10 minutes, the length of a new break, whereas -5 hours becomes 1 hour,
    // which is already longer. A unit the field does not offer is converted first, so 5 days
    // become 5 x 24 = 120 hours, and 2 quarters as a duration exceed 999 hours and stop there. As
    // a frequency, 2 quarters become 6 months, since months are offered.
    const Case cases[] = {
        // Schedule: each interval's amount within its field, the frequency no shorter than the break.
        {"a frequency of 2000 years", "schedule", {{"frequencyInterval", interval(2000, "year")}}, "frequencyInterval",
         interval(999, "year"), clamped},
        {"a frequency of 99999999999999 seconds", "schedule",
         {{"frequencyInterval", interval(99999999999999.0, "second")}}, "frequencyInterval", interval(999, "second"), clamped},
        {"a frequency of no length", "schedule", {{"frequencyInterval", interval(0, "minute")}}, "frequencyInterval",
         interval(10, "minute"), clamped},
        {"a negative frequency", "schedule", {{"frequencyInterval", interval(-5, "hour")}}, "frequencyInterval",
         interval(1, "hour"), clamped},
        {"a frequency of 999 years", "schedule", {{"frequencyInterval", interval(999, "year")}}, "frequencyInterval",
         interval(999, "year"), stored},
        {"a frequency as a text", "schedule", {{"frequencyInterval", QJsonObject{{"amount", "2000"}, {"units", "year"}}}},
         "frequencyInterval", interval(1, "hour"), defaulted},
        {"a frequency of 15.5 minutes", "schedule", {{"frequencyInterval", interval(15.5, "minute")}}, "frequencyInterval",
         interval(16, "minute"), clamped},
        {"a break of no length", "schedule", {{"durationInterval", interval(0, "minute")}}, "durationInterval",
         interval(1, "minute"), clamped},
        {"a break of 5000 hours", "schedule", {{"durationInterval", interval(5000, "hour")}}, "durationInterval",
         interval(999, "hour"), clamped},
        {"a break longer than its frequency", "schedule", {{"durationInterval", interval(5000, "hour")}},
         "frequencyInterval", interval(999, "hour"), clamped},
        {"an ask of no wait", "schedule", {{"dueAskInterval", interval(0, "minute")}}, "dueAskInterval",
         interval(1, "minute"), clamped},
        {"an ask of 500 seconds", "schedule", {{"dueAskInterval", interval(500, "second")}}, "dueAskInterval",
         interval(99, "second"), clamped},
        {"a negative natural break", "schedule", {{"resetWhenIdleInterval", interval(-1, "minute")}},
         "resetWhenIdleInterval", interval(1, "minute"), clamped},
        {"a huge look-ahead", "schedule", {{"skipForHigherPriorityInterval", interval(1e6, "minute")}},
         "skipForHigherPriorityInterval", interval(99, "minute"), clamped},
        // Units the field's menu lacks, told in the largest it offers that keeps the length.
        {"a break of 5 days", "schedule", {{"durationInterval", interval(5, "day")}}, "durationInterval",
         interval(120, "hour"), clamped},
        {"a break of 2 quarters", "schedule", {{"durationInterval", interval(2, "quarter")}}, "durationInterval",
         interval(999, "hour"), clamped},
        {"a break of no time limit", "schedule", {{"durationInterval", interval(15, "forever")}}, "durationInterval",
         interval(999, "hour"), clamped},
        {"a break of never", "schedule", {{"durationInterval", interval(15, "never")}}, "durationInterval",
         interval(1, "second"), clamped},
        {"a frequency of 2 quarters", "schedule", {{"frequencyInterval", interval(2, "quarter")}}, "frequencyInterval",
         interval(6, "month"), clamped},
        {"a frequency of 5 days", "schedule", {{"frequencyInterval", interval(5, "day")}}, "frequencyInterval",
         interval(5, "day"), stored},
        {"a frequency of 15 forever is due never", "schedule", {{"frequencyInterval", interval(15, "forever")}}, "kind",
         "manually", clamped},
        {"a frequency of 15 never is due never", "schedule", {{"frequencyInterval", interval(15, "never")}}, "kind",
         "manually", clamped},
        {"a frequency of forever becomes the default", "schedule", {{"frequencyInterval", interval(15, "forever")}},
         "frequencyInterval", interval(1, "hour"), clamped},
        {"a one-time break keeps its kind", "schedule", {{"kind", "once"}, {"frequencyInterval", interval(3, "never")}},
         "kind", "once", clamped},
        {"a natural break of never", "schedule", {{"resetWhenIdleInterval", interval(-4, "never")}},
         "resetWhenIdleInterval", interval(1, "second"), clamped},
        {"a look-ahead of 2 weeks", "schedule", {{"skipForHigherPriorityInterval", interval(2, "week")}},
         "skipForHigherPriorityInterval", interval(99, "hour"), clamped},
        {"an ask of a year", "schedule", {{"dueAskInterval", interval(1, "year")}}, "dueAskInterval",
         interval(99, "hour"), clamped},

        // Times on the clock and weekdays as the boxes write them.
        {"from hour 25", "schedule", {{"fromTime", QJsonObject{{"hour", 25}, {"minute", 0}, {"second", 0}}}}, "fromTime",
         QJsonObject{{"hour", 23}, {"minute", 0}, {"second", 0}}, clamped},
        {"to minute 60", "schedule", {{"toTime", QJsonObject{{"hour", 17}, {"minute", 60}, {"second", -1}}}}, "toTime",
         QJsonObject{{"hour", 17}, {"minute", 59}, {"second", 0}}, clamped},
        {"every weekday excepted", "schedule", {{"exceptWeekdays", "1|2|3|4|5|6|7"}}, "exceptWeekdays", "", clamped},
        {"every weekday excepted on every day", "schedule", {{"exceptWeekdays", "1|2|3|4|5|6|7"}}, "kind", "every", clamped},
        // Kept off every day it is never due, as the boxes can show it: a break started by hand.
        {"every weekday excepted is due never", "schedule",
         {{"availability", "allDayOnWeekdays"}, {"exceptWeekdays", "7|6|5|4|3|2|1"}}, "kind", "manually", clamped},
        {"every weekday excepted between times is due never", "schedule",
         {{"kind", "randomly"}, {"availability", "betweenTimesOnWeekdays"}, {"exceptWeekdays", "1|2|3|4|5|6|7|1"}}, "kind",
         "manually", clamped},
        {"six weekdays excepted stay due", "schedule", {{"availability", "allDayOnWeekdays"}, {"exceptWeekdays", "1|2|3|4|5|6"}},
         "kind", "every", stored},
        {"weekdays out of order", "schedule", {{"exceptWeekdays", "7|1|1|9|x"}}, "exceptWeekdays", "1|7", clamped},
        {"weekdays as the boxes write them", "schedule", {{"exceptWeekdays", "1|7"}}, "exceptWeekdays", "1|7", stored},
        {"minutes past the hour below 0", "schedule", {{"adjustmentMinutes", -5}}, "adjustmentMinutes", 0, clamped},
        {"minutes past the hour past 59", "schedule", {{"adjustmentMinutes", 75}}, "adjustmentMinutes", 59, clamped},
        {"random: the longest break shorter than the shortest", "schedule",
         {{"kind", "randomly"}, {"durationInterval", interval(20, "minute")}, {"maximumDurationInterval", interval(5, "minute")}},
         "maximumDurationInterval", interval(20, "minute"), clamped},
        {"random: the longest gap shorter than the shortest", "schedule",
         {{"kind", "randomly"}, {"frequencyInterval", interval(2, "hour")}, {"maximumFrequencyInterval", interval(30, "minute")}},
         "maximumFrequencyInterval", interval(2, "hour"), clamped},
        {"random: the shortest gap shorter than the longest break", "schedule",
         {{"kind", "randomly"}, {"maximumDurationInterval", interval(90, "minute")}, {"maximumFrequencyInterval", interval(3, "hour")}},
         "frequencyInterval", interval(90, "minute"), clamped},
        {"random: the longest break past its bound", "schedule",
         {{"kind", "randomly"}, {"maximumDurationInterval", interval(5000, "minute")}, {"frequencyInterval", interval(999, "hour")},
          {"maximumFrequencyInterval", interval(999, "hour")}},
         "maximumDurationInterval", interval(999, "minute"), clamped},
        {"random: the longest gap past its bound", "schedule",
         {{"kind", "randomly"}, {"maximumFrequencyInterval", interval(2000, "year")}}, "maximumFrequencyInterval",
         interval(999, "year"), clamped},
        {"random: the longest break forever", "schedule",
         {{"kind", "randomly"}, {"maximumDurationInterval", interval(10, "forever")}}, "maximumFrequencyInterval",
         interval(999, "hour"), clamped},
        {"random: the longest gap forever is due never", "schedule",
         {{"kind", "randomly"}, {"maximumFrequencyInterval", interval(10, "forever")}}, "kind", "manually", clamped},
        {"random ranges in order", "schedule",
         {{"kind", "randomly"}, {"maximumDurationInterval", interval(20, "minute")}, {"maximumFrequencyInterval", interval(3, "hour")}},
         "maximumFrequencyInterval", interval(3, "hour"), stored},

        // Controls.
        {"a postpone of no minutes", "controls", {{"postponeMinutes1", 0}}, "postponeMinutes1", 1, clamped},
        {"a postpone of minus three minutes", "controls", {{"postponeMinutes2", -3}}, "postponeMinutes2", 1, clamped},
        {"a postpone of 1e12 minutes", "controls", {{"postponeMinutes2", 1e12}}, "postponeMinutes2", 999, clamped},
        {"a postpone of 999 minutes", "controls", {{"postponeMinutes1", 999}}, "postponeMinutes1", 999, stored},
        {"a postpone as a text", "controls", {{"postponeMinutes1", "7"}, {"postponeMinutes2", 3}}, "postponeMinutes2", 3, defaulted},
        {"a fade in of minus ten seconds", "controls", {{"beginningSeconds", -10}}, "beginningSeconds", 0, clamped},
        {"a fade out of 99999999999 seconds", "controls", {{"endingSeconds", 99999999999.0}}, "endingSeconds", 99, clamped},
        {"a fade out of 99 seconds", "controls", {{"endingSeconds", 99}}, "endingSeconds", 99, stored},
        {"a delay of no seconds", "controls", {{"deferDelaySeconds", 0}}, "deferDelaySeconds", 1, clamped},
        {"a postpone limit of -1", "controls", {{"postponeLimit", -1}}, "postponeLimit", 1, clamped},
        {"a skip limit of 1e12", "controls", {{"skipLimit", 1e12}}, "skipLimit", 999, clamped},
        {"a limit past any integer", "controls", {{"skipLimit", 1e300}, {"postponeLimit", 3}}, "skipLimit", 999, clamped},
        {"an end-early of no length", "controls", {{"endEarlyInterval", interval(0, "minute")}}, "endEarlyInterval",
         interval(1, "minute"), clamped},
        {"an end-early of 2 days", "controls", {{"endEarlyInterval", interval(2, "day")}}, "endEarlyInterval",
         interval(48, "hour"), clamped},
        {"an end-early of 1000 hours", "controls", {{"endEarlyInterval", interval(1000, "hour")}}, "endEarlyInterval",
         interval(99, "hour"), clamped},

        // Actions.
        {"an offset before its stage", "actions", {{"offsetInterval", interval(-2, "minute")}}, "offsetInterval",
         interval(0, "minute"), clamped},
        {"an offset of 5000 seconds", "actions", {{"offsetInterval", interval(5000, "second")}}, "offsetInterval",
         interval(999, "second"), clamped},
        {"a fade out of minus four seconds", "actions", {{"duration", -4}}, "duration", 0, clamped},
        {"a fade out of a day", "actions", {{"duration", 86400}}, "duration", 3600, clamped},
        {"a flash of no length", "actions", {{"milliseconds", 0}}, "milliseconds", 1, clamped, Kind::flashScreen},
        {"a flash of 1e9 milliseconds", "actions", {{"milliseconds", 1e9}}, "milliseconds", 60000, clamped, Kind::flashScreen},
        {"a volume change of 150 percent", "actions", {{"amount", 150}}, "amount", 100, clamped, Kind::soundVolume},
        {"a volume change of -20 percent", "actions", {{"amount", -20}}, "amount", 0, clamped, Kind::soundVolume},
        {"a volume fade of minus a second", "actions", {{"duration", -1}}, "duration", 0, clamped, Kind::soundVolume},
        {"a volume fade of 1e6 seconds", "actions", {{"duration", 1e6}}, "duration", 3600, clamped, Kind::soundVolume},
        {"a volume fade of 12.5 seconds", "actions", {{"duration", 12.5}}, "duration", 12.5, stored, Kind::soundVolume},
        {"a sound at 150 percent", "actions", {{"volume", 1.5}}, "volume", 1.0, clamped, Kind::sound},
        {"a sound below silence", "actions", {{"volume", -0.5}}, "volume", 0.0, clamped, Kind::sound},
        {"a sound at 70 percent", "actions", {{"volume", 0.7}}, "volume", 0.7, stored, Kind::sound},
        // A speech action's voice, on the page's sliders; a rate or pitch of 0 is the voice's own.
        {"a speech rate of 1e308", "actions", {{"rate", 1e308}}, "rate", 400, clamped, Kind::speech},
        {"a speech rate of -5", "actions", {{"rate", -5}}, "rate", 0, clamped, Kind::speech},
        {"a speech rate of the voice's own", "actions", {{"rate", 0}}, "rate", 0, stored, Kind::speech},
        {"a speech rate of 20", "actions", {{"rate", 20}}, "rate", 60, clamped, Kind::speech},
        {"a speech pitch of 1e308", "actions", {{"pitch", 1e308}}, "pitch", 80, clamped, Kind::speech},
        {"a speech pitch of -5", "actions", {{"pitch", -5}}, "pitch", 0, clamped, Kind::speech},
        {"a speech pitch of 50", "actions", {{"rate", 180}, {"pitch", 50}}, "pitch", 50, stored, Kind::speech},
        {"a speech inflection of 1e308", "actions", {{"inflection", 1e308}}, "inflection", 200, clamped, Kind::speech},
        {"a speech inflection of -5", "actions", {{"inflection", -5}}, "inflection", 0, clamped, Kind::speech},
        {"a speech volume of 1e308", "actions", {{"volume", 1e308}}, "volume", 1.0, clamped, Kind::speech},
        {"a speech volume of -5", "actions", {{"volume", -5}}, "volume", 0.0, clamped, Kind::speech},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes through decodeDocument, the entry point for a stored break, rather than setting
        // fields directly, so clamping, defaults and the reports about them are tested together.
        const auto read = Break::decodeDocument(breakFile(QLatin1String(c.part), c.edits, c.kind));
        const QByteArray written = *read->json();
        // Looks at the JSON written after reading, not at the model, so the corrected value is
        // shown to reach the next save. The weekdays "7|1|1|9|x", for instance, are written as
        // "1|7": sorted, without the duplicate and without entries that are no weekday.
        EXPECT_EQ(valueIn(parsed(written), QLatin1String(c.part), QLatin1String(c.key)), c.read);
        // The part is named when any of its values moved, including a value that moved because of
        // another one. For a value replaced by its default the part must not be listed here.
        EXPECT_EQ(read->partsClamped().contains(QLatin1String(c.part)), c.how == Read::clamped);
        // One bad value must not cost the whole part; that heavier fallback is not expected in any
        // row.
        EXPECT_TRUE(read->partsFellBack().isEmpty());
        // Kept apart from clamping: "a frequency as a text" is reported here, and "a frequency of
        // 15.5 minutes", rounded to 16, is not.
        EXPECT_EQ(!read->valuesReadAsDefaults().isEmpty(), c.how == Read::defaulted);
        // Combines both reasons in one answer, so it must be true for clamped and for defaulted
        // rows and false when the file was read as stored.
        EXPECT_EQ(read->readOtherwiseThanStored(), c.how != Read::asStored);
        // What is written is read back as it is: the next save writes the same bytes.
        const auto again = Break::decodeDocument(written);
        // Byte equality shows that correcting is stable. If a clamped value were changed again on
        // the second read, each launch would produce another difference and another write.
        EXPECT_EQ(*again->json(), written);
        EXPECT_TRUE(again->partsFellBack().isEmpty());
    }
}

// A break with every value set otherwise than a new break's, as the settings window writes them.
QJsonObject customisedBreak() {
    Break breakModel;
    QJsonObject document = parsed(*breakModel.json());
    // Seconds are fixed at 0, matching whole-minute times; the baseline check in the test below
    // fails if a time is not read back as written.
    const auto time = [](int hour, int minute) { return QJsonObject{{"hour", hour}, {"minute", minute}, {"second", 0}}; };
    // Replaces the whole schedule object, so a key left out here would be absent from the stored
    // break and the comparison with the written JSON would fail. The ranges are in order, 6
    // seconds, 7 seconds, 15 minutes, 20 minutes, so no bound between them applies. The kind
    // "once" also matters: a duration clamped to 999 seconds exceeds the 15-minute frequency of
    // 900 seconds, and the frequency is still expected to stay as it is.
    document.insert("schedule", QJsonObject{
        {"kind", "once"}, {"deleteWhenDone", true}, {"hasConfiguredRandomRanges", true},
        {"durationInterval", interval(6, "second")}, {"maximumDurationInterval", interval(7, "second")},
        {"frequencyInterval", interval(15, "minute")}, {"maximumFrequencyInterval", interval(20, "minute")},
        {"adjustment", "lastDone"}, {"adjustmentMinutes", 15}, {"calendarIdentifier", "C1"}, {"calendarTitle", "Work"},
        {"calendarSourceTitle", "Home"}, {"calendarEventFilter", "gym"}, {"availability", "allDayOnWeekdays"},
        {"fromTime", time(9, 30)}, {"toTime", time(18, 0)}, {"exceptWeekdays", "1|7"}, {"idle", "pauseCountdown"},
        {"resetWhenIdle", true}, {"resetWhenIdleInterval", interval(20, "minute")},
        {"resetWhenFinishingHigherPriority", true}, {"skipForHigherPriority", false},
        {"skipForHigherPriorityInterval", interval(7, "minute")}, {"due", "ask"}, {"dueAskInterval", interval(3, "minute")}});
    // A new schedule or controls key has to be added here with a value other than its default.
    // Otherwise a test that damages a neighbour could not tell a kept value from one reset to its
    // default.
    document.insert("controls", QJsonObject{
        {"panelVisibility", "hideInitially"}, {"beginningSeconds", 5}, {"endingSeconds", 7}, {"showPostpone1", false},
        {"showPostpone2", false}, {"showSkip", false}, {"showEndEarly", true}, {"showEndWhenDone", true},
        {"postponeMinutes1", 3}, {"postponeMinutes2", 20}, {"endEarlyInterval", interval(2, "minute")},
        {"deferDelay", true}, {"deferDelaySeconds", 30}, {"showDeferCounters", true}, {"shareToHealthKit", true},
        {"limitPostpone", true}, {"limitSkip", true}, {"postponeLimit", 4}, {"skipLimit", 2},
        {"postponeLimitKind", "hour"}, {"skipLimitKind", "break"}});
    // The three kinds have different keys, and the case table refers to them by position: 0 is the
    // fade, 1 the speech, 2 the flash. Reordering them would break those rows.
    QJsonObject fade = actionJson(Kind::fade);
    fade.insert("duration", 12);
    fade.insert("stage", "beforeFinish");
    QJsonObject speech = actionJson(Kind::speech);
    // actionJson gives the same identifier to each action it makes, so the second and third
    // receive their own.
    speech.insert("identifier", "A2");
    speech.insert("rate", 180);
    speech.insert("pitch", 50);
    speech.insert("message", "Stand up");
    QJsonObject flash = actionJson(Kind::flashScreen);
    flash.insert("identifier", "A3");
    // Components are fractions from 0 to 1, and these lie within that range, so the colour itself
    // is read without clamping in the baseline.
    flash.insert("flash", QJsonObject{{"hue", 0.5}, {"saturation", 0.25}, {"brightness", 1.0}, {"alpha", 1.0}});
    document.insert("actions", QJsonArray{fade, speech, flash});
    return document;
}

// Every stored value, one at a time: missing, of another type, huge, not a whole number or naming
// no case, it is read as its default or the nearest value allowed, and nothing else of the break
// changes: not the rest of its part, not the other actions.
TEST(StoredBounds, EveryValueIsReadOnItsOwnWithoutItsNeighbours) {
    const QJsonObject stored = customisedBreak();
    {
        // Reads the undamaged break first. If this baseline were itself altered on reading, the
        // comparisons below would blame the case for a change it did not make, so the test stops
        // here.
        const auto asStored = Break::decodeDocument(QJsonDocument(stored).toJson());
        ASSERT_FALSE(asStored->readOtherwiseThanStored());
        ASSERT_EQ(parsed(*asStored->json()), stored);
    }
    // Undefined serves as the marker for removing a key, which sets an absent key apart from one
    // stored as null.
    const QJsonValue missing = QJsonValue::Undefined;
    const Read kept = Read::asStored;  // a missing key is no loss: nothing to keep
    const Read nearest = Read::clamped;
    const Read defaulted = Read::defaulted;
    struct Case {
        const char* part;
        int action;  // -1 for the schedule or controls
        const char* key;
        QJsonValue value;
        // The value expected in the written JSON. For a removed key this is the default, so the
        // key is back in the file after a save.
        QJsonValue read;
        Read how;
    };
    // A default may come from a neighbour: without maximumDurationInterval the result is 6
    // seconds, the stored durationInterval, and a maximumFrequencyInterval of the wrong type takes
    // the 15 minutes of frequencyInterval. Fractions round to the nearest whole number with halves
    // upwards, so 6.4 gives 6, 2.5 gives 3 and 14.5 gives 15. A null showEndEarly counts as absent
    // and is not reported. A time is read piece by piece: hour "9" becomes the default 8 while
    // minute 30 stays.
    const Case cases[] = {
        {"schedule", -1, "kind", "sometimes", "every", defaulted},
        {"schedule", -1, "kind", 2, "every", defaulted},
        {"schedule", -1, "kind", missing, "every", kept},
        {"schedule", -1, "deleteWhenDone", "yes", false, defaulted},
        {"schedule", -1, "hasConfiguredRandomRanges", missing, false, kept},
        {"schedule", -1, "durationInterval", interval(1e308, "second"), interval(999, "second"), nearest},
        {"schedule", -1, "durationInterval", interval(6.4, "second"), interval(6, "second"), nearest},
        {"schedule", -1, "durationInterval", QJsonObject{{"amount", "15"}, {"units", "second"}}, interval(10, "minute"), defaulted},
        {"schedule", -1, "durationInterval", missing, interval(10, "minute"), kept},
        {"schedule", -1, "frequencyInterval", interval(1e19, "minute"), interval(999, "minute"), nearest},
        {"schedule", -1, "frequencyInterval", interval(15.5, "minute"), interval(16, "minute"), nearest},
        {"schedule", -1, "frequencyInterval", interval(15, "fortnight"), interval(1, "hour"), defaulted},
        {"schedule", -1, "frequencyInterval", "15", interval(1, "hour"), defaulted},
        {"schedule", -1, "maximumDurationInterval", missing, interval(6, "second"), kept},
        {"schedule", -1, "maximumFrequencyInterval", true, interval(15, "minute"), defaulted},
        {"schedule", -1, "adjustment", "nextFullMoon", "lastDue", defaulted},
        {"schedule", -1, "adjustmentMinutes", 1e308, 59, nearest},
        {"schedule", -1, "adjustmentMinutes", "15", 0, defaulted},
        {"schedule", -1, "adjustmentMinutes", 14.5, 15, nearest},
        {"schedule", -1, "calendarIdentifier", 5, "", defaulted},
        {"schedule", -1, "calendarTitle", missing, "", kept},
        {"schedule", -1, "calendarEventFilter", missing, "", kept},
        {"schedule", -1, "availability", "weekendsOnly", "everyDay", defaulted},
        {"schedule", -1, "fromTime", QJsonObject{{"hour", "9"}, {"minute", 30}, {"second", 0}},
         QJsonObject{{"hour", 8}, {"minute", 30}, {"second", 0}}, defaulted},
        {"schedule", -1, "toTime", "evening", QJsonObject{{"hour", 17}, {"minute", 0}, {"second", 0}}, defaulted},
        {"schedule", -1, "exceptWeekdays", QJsonArray{1, 7}, "", defaulted},
        {"schedule", -1, "idle", "sleep", "countBackwards", defaulted},
        {"schedule", -1, "resetWhenIdle", 1, false, defaulted},
        {"schedule", -1, "resetWhenIdleInterval", interval(1e308, "minute"), interval(99, "minute"), nearest},
        {"schedule", -1, "resetWhenFinishingHigherPriority", missing, false, kept},
        {"schedule", -1, "skipForHigherPriority", "no", true, defaulted},
        {"schedule", -1, "skipForHigherPriorityInterval", missing, interval(5, "minute"), kept},
        {"schedule", -1, "due", "later", "startImmediately", defaulted},
        {"schedule", -1, "dueAskInterval", missing, interval(5, "minute"), kept},

        {"controls", -1, "panelVisibility", "sometimes", "always", defaulted},
        {"controls", -1, "beginningSeconds", 1e308, 99, nearest},
        {"controls", -1, "beginningSeconds", 2.5, 3, nearest},
        {"controls", -1, "endingSeconds", "7", 0, defaulted},
        {"controls", -1, "showPostpone1", missing, true, kept},
        {"controls", -1, "showPostpone2", "false", true, defaulted},
        {"controls", -1, "showSkip", 0, true, defaulted},
        {"controls", -1, "showEndEarly", QJsonValue::Null, false, kept},
        {"controls", -1, "showEndWhenDone", "yes", false, defaulted},
        {"controls", -1, "postponeMinutes1", 1e19, 999, nearest},
        {"controls", -1, "postponeMinutes2", 15.5, 16, nearest},
        {"controls", -1, "endEarlyInterval", interval(2, "eon"), interval(30, "minute"), defaulted},
        {"controls", -1, "deferDelay", missing, false, kept},
        {"controls", -1, "deferDelaySeconds", "30", 15, defaulted},
        {"controls", -1, "showDeferCounters", "on", false, defaulted},
        {"controls", -1, "shareToHealthKit", missing, false, kept},
        {"controls", -1, "limitPostpone", 1, false, defaulted},
        {"controls", -1, "limitSkip", missing, false, kept},
        {"controls", -1, "postponeLimit", -1e308, 1, nearest},
        {"controls", -1, "skipLimit", "2", 10, defaulted},
        {"controls", -1, "postponeLimitKind", "week", "day", defaulted},
        {"controls", -1, "skipLimitKind", 2, "day", defaulted},

        // One action's bad value costs neither that action nor the others.
        {"actions", 0, "duration", 1e308, 3600, nearest},
        {"actions", 0, "duration", "12", 3, defaulted},
        {"actions", 0, "stage", "duringBreak", "afterStart", defaulted},
        {"actions", 0, "offsetInterval", interval(0, "eon"), interval(0, "second"), defaulted},
        {"actions", 0, "buttonTitle", 4, "", defaulted},
        {"actions", 1, "rate", "fast", 0, defaulted},
        {"actions", 1, "pitch", 1e308, 80, nearest},
        {"actions", 1, "message", missing, "Prepare for a break!", kept},
        {"actions", 1, "voiceName", QJsonArray{}, "Victoria", defaulted},
        {"actions", 2, "flash", QJsonObject{{"hue", 7.0}, {"saturation", 0.25}, {"brightness", -1.0}, {"alpha", 1.0}},
         QJsonObject{{"hue", 1.0}, {"saturation", 0.25}, {"brightness", 0.0}, {"alpha", 1.0}}, nearest},
        {"actions", 2, "milliseconds", 1e308, 60000, nearest},
        {"actions", 2, "effect", "sparkle", "fixed", defaulted},
    };
    for (const Case& c : cases) {
        const QString part = QLatin1String(c.part);
        const QString key = QLatin1String(c.key);
        // Builds the path in the form the reader reports, such as "schedule.kind" or
        // "actions[1].rate", because it is compared with the reported defaults and searched for in
        // the log.
        const QString path = c.action < 0 ? part + '.' + key : QStringLiteral("actions[%1].%2").arg(c.action).arg(key);
        // The value is wrapped in an array because a QJsonDocument takes an object or an array at
        // its top, not a bare number or string.
        SCOPED_TRACE(path.toStdString() + " " + QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact).toStdString());
        // Used twice per case: with the damaged value it makes the input, and with the expected
        // value it makes the output. Both come from the same stored break, so they differ in this
        // single key.
        const auto edited = [&](const QJsonValue& value) {
            QJsonObject document = stored;
            // Takes the holder by value and returns the changed copy. Qt's JSON objects are
            // values, so the caller has to insert the result back into its parent for the edit to
            // count.
            const auto put = [&](QJsonObject holder) {
                if (value.isUndefined())
                    holder.remove(key);
                else
                    holder.insert(key, value);
                return holder;
            };
            if (c.action < 0) {
                document.insert(part, put(document.value(part).toObject()));
            } else {
                // Two levels of copies are involved here: the action goes back into the array, and
                // then the array goes back into the document. Leaving out either step would lose
                // the edit.
                QJsonArray actions = document.value(part).toArray();
                actions[c.action] = put(actions.at(c.action).toObject());
                document.insert(part, actions);
            }
            return document;
        };
        // Set up before decoding, since the lines looked for are logged while the break is read. A
        // new capture for each case keeps earlier cases from satisfying the check.
        LogCapture logs;
        const auto read = Break::decodeDocument(QJsonDocument(edited(c.value)).toJson());
        // The damaged action must still be there. Stopping here gives a clearer failure than a
        // mismatch between whole documents.
        ASSERT_EQ(read->actions().size(), 3u);
        // Comparing the entire document is what proves the neighbours untouched: any other key
        // that moved would differ from the stored break.
        EXPECT_EQ(parsed(*read->json()), edited(c.read));
        EXPECT_TRUE(read->partsFellBack().isEmpty());
        // Named as the value, or the part of it (an hour of a time) that could not be read.
        const QStringList defaults = read->valuesReadAsDefaults();
        // Exactly one entry for a defaulted case; more would mean that the damage spread to other
        // values.
        EXPECT_EQ(defaults.size(), c.how == Read::defaulted ? 1 : 0);
        if (!defaults.isEmpty()) {
            // The longer form covers values read in pieces. The text given as the hour of fromTime
            // may be reported below "schedule.fromTime" rather than as the time itself. The dot
            // keeps a different key that merely begins with the same letters from matching.
            EXPECT_TRUE(defaults[0] == path || defaults[0].startsWith(path + '.')) << defaults[0].toStdString();
        }
        // The counterpart of the check on defaults: a clamped value is listed here and a defaulted
        // one is not, so the two lists must not overlap.
        EXPECT_EQ(read->valuesReadAsNearest().isEmpty(), c.how != Read::clamped);
        // An absent key takes its default without counting as a difference. Otherwise files
        // written before a key existed would be treated as damaged.
        EXPECT_EQ(read->readOtherwiseThanStored(), c.how != Read::asStored);
        // The log names the value, never what it held.
        if (c.how != Read::asStored) {
            EXPECT_TRUE(logs.contains(path)) << logs.lines().join("\n").toStdString();
        }
    }
}

// The offset is the base of every action kind: each kind keeps it within its field, whatever else
// the kind bounds of its own.
TEST(StoredBounds, EveryActionKindReadsItsOffsetWithinTheField) {
    // Covers both ends, too long and negative, and two units that offsets are not kept in: 3 days
    // become 3 x 24 = 72 hours, and forever becomes the longest offset in hours, 999.
    const std::pair<QJsonObject, QJsonObject> offsets[] = {
        {interval(5000, "second"), interval(999, "second")},
        {interval(-2, "minute"), interval(0, "minute")},
        {interval(3, "day"), interval(72, "hour")},
        {interval(1, "forever"), interval(999, "hour")},
    };
    // A new kind has to be added to this list by hand; nothing here notices one that is left out.
    for (const Kind kind : {Kind::fade, Kind::flashScreen, Kind::notification, Kind::script, Kind::shortcut, Kind::sound,
                            Kind::soundVolume, Kind::speech}) {
        for (const auto& [stored, read] : offsets) {
            SCOPED_TRACE(QStringLiteral("%1 with an offset of %2")
                             .arg(Break::Action::rawValue(kind), QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)))
                             .toStdString());
            // Just the offset is edited, so the values belonging to the kind itself stay valid and
            // cannot be the cause of the clamping reported below.
            const auto document = Break::decodeDocument(breakFile("actions", {{"offsetInterval", stored}}, kind));
            ASSERT_EQ(document->actions().size(), 1u);
            // Guards against an action that is replaced by another kind while its offset is
            // corrected.
            EXPECT_EQ(document->actions()[0]->kind(), kind);
            EXPECT_EQ(valueIn(parsed(*document->json()), "actions", "offsetInterval"), QJsonValue(read));
            // Equality rather than contains: the rest of the break must not be reported as
            // clamped.
            EXPECT_EQ(document->partsClamped(), QStringList{"actions"});
        }
    }
}

// Read through the store the way the program reads it at launch.
class StoredBoundsStore : public ::testing::Test {
protected:
    // Each call builds a fresh manager over the same folder, so calling it again within a test
    // acts as the next launch, with nothing carried over but the files.
    std::shared_ptr<BreakManager> makeManager() {
        return std::make_shared<BreakManager>(QUrl::fromLocalFile(group.path()), [] { return QStringList(); },
                                              std::make_shared<FileMenuHook>());
    }
    // The break's name is part of the path, so the tests that store a file here directly also set
    // the name in its info to match.
    QString config(const QString& name) const { return group.filePath("Items/" + name + ".lumivexbreak/Config.json"); }
    // What says the previous version's breaks were imported.
    QString marker() const { return group.filePath("Items/.version2-breaks-imported"); }

    // Creates the parent folders first, because the temporary folder starts empty and QFile does
    // not create directories. A failed ASSERT returns from this helper alone: the failure is
    // recorded, but the calling test carries on.
    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    // A file that cannot be opened gives empty bytes, the same as an empty file. A test comparing
    // two reads should therefore make sure that the first one found something.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Created anew for each test, since the fixture is, and deleted with it. Managers made in a
    // test body are gone before the folder is removed.
    QTemporaryDir group;
};

TEST_F(StoredBoundsStore, AFileReadOutOfBoundsIsKeptBeforeItIsFirstWrittenOver) {
    // The single value out of range is a postpone of -3 minutes, which is read as 1, the smallest
    // allowed.
    QJsonObject document = parsed(breakFile("controls", {{"postponeMinutes2", -3}}));
    // value().toObject() returns a copy, so the renamed info has to be inserted into the document
    // again.
    QJsonObject info = document.value("info").toObject();
    info.insert("name", "Walk");
    document.insert("info", info);
    // Declared outside the two callbacks because the first one creates the manager and the second
    // one uses it.
    std::shared_ptr<BreakManager> manager;
    LogCapture logs;
    // Loading and saving are passed separately, so the moment before the overwrite can be told
    // from the moment after it. The backup path is the config path with ".backup" added.
    expectBackupBeforeFirstOverwrite(
        config("Walk"), QJsonDocument(document).toJson(), config("Walk") + ".backup",
        [&] {
            manager = makeManager();
            manager->load();
        },
        [&] {
            ASSERT_EQ(manager->breaks().size(), 1u);
            // The edit concerns the comments, not the controls, so the corrected postpone found in
            // the file afterwards comes from the reading and not from this change.
            manager->breaks()[0]->info()->setComments("more");
            manager->save(manager->breaks()[0]);
        });
    // The save writes the corrected 1 over the stored -3; after it the stored number can be found
    // in the backup alone.
    EXPECT_EQ(parsed(read(config("Walk"))).value("controls").toObject().value("postponeMinutes2"), QJsonValue(1));
    EXPECT_TRUE(logs.contains("The controls of a break held values out of range"));
}

// A version-2 break is imported within the same bounds the reader keeps, so the file written by the
// import reads back to the same bytes and the next save changes nothing.
TEST_F(StoredBoundsStore, AVersion2ImportIsWrittenAsTheReaderReadsIt) {
    // Despite its key, secondAmount counts in the given unit and not in seconds: v2interval(300,
    // 1) is expected below as 300 minutes, not as 5. The unit is a number here, where the current
    // format uses a name.
    const auto v2interval = [](qint64 amount, int units) { return QJsonObject{{"secondAmount", amount}, {"units", units}}; };
    // Holds no name, yet the imported break is looked up under "Walk", so the name has to come
    // from the file name. Nearly every value is out of range, so the import itself must apply the
    // bounds and not leave them to the next read.
    const QJsonObject walk{
        {"config", QJsonObject{{"durationInterval", v2interval(300, 1)},
                               {"frequencyInterval", v2interval(1, 2)},
                               {"dueAskInterval", v2interval(0, 1)},
                               {"adjustmentMinutes", 90},
                               {"postponeMinutes1", 0},
                               {"postponeMinutes2", -3},
                               {"beginningSeconds", -10},
                               {"endingSeconds", 99999999999.0},
                               {"postponeLimit", 1e12},
                               {"endEarlyInterval", v2interval(500, 1)}}},
        {"state", QJsonObject{}},
        {"actions", QJsonArray{QJsonObject{{"representedClassName", "FadeAction"},
                                           {"identifier", "F1"},
                                           {"duration", -1},
                                           {"offsetInterval", v2interval(-30, 0)}}}},
    };
    write(group.filePath("Breaks/Walk.lvbreak"), QJsonDocument(walk).toJson());
    auto manager = makeManager();
    manager->load();
    // Asserted before the file is read, so a failed import stops here and does not show up as a
    // row of wrong values.
    ASSERT_EQ(manager->breaks().size(), 1u);

    // Keeps the exact bytes, because the second half of the test compares them with what is
    // written after reading back and with the file after another launch.
    const QByteArray imported = read(config("Walk"));
    const QJsonObject document = parsed(imported);
    const QJsonObject schedule = document.value("schedule").toObject();
    const QJsonObject controls = document.value("controls").toObject();
    const QJsonObject fade = document.value("actions").toArray().first().toObject();
    EXPECT_EQ(schedule.value("durationInterval"), QJsonValue(interval(300, "minute")));
    // The stored frequency is shorter than the break, so it is raised to the break's own 300
    // minutes, unit included. The duration has to be bounded first for this to come out right.
    EXPECT_EQ(schedule.value("frequencyInterval"), QJsonValue(interval(300, "minute")));
    EXPECT_EQ(schedule.value("dueAskInterval"), QJsonValue(interval(1, "minute")));
    EXPECT_EQ(schedule.value("adjustmentMinutes"), QJsonValue(59));
    EXPECT_EQ(controls.value("postponeMinutes1"), QJsonValue(1));
    EXPECT_EQ(controls.value("postponeMinutes2"), QJsonValue(1));
    EXPECT_EQ(controls.value("beginningSeconds"), QJsonValue(0));
    EXPECT_EQ(controls.value("endingSeconds"), QJsonValue(99));
    EXPECT_EQ(controls.value("postponeLimit"), QJsonValue(999));
    // 500 minutes stay in minutes and stop at 99, since this field has a smaller limit than the
    // 999 that bounds a break's duration.
    EXPECT_EQ(controls.value("endEarlyInterval"), QJsonValue(interval(99, "minute")));
    EXPECT_EQ(fade.value("duration"), QJsonValue(0));
    // A negative offset would place the action before its stage, so it becomes 0 and keeps its
    // unit.
    EXPECT_EQ(fade.value("offsetInterval"), QJsonValue(interval(0, "second")));

    // The next launch reads it as written: nothing falls back, nothing is written again.
    const auto readBack = Break::decodeDocument(imported);
    EXPECT_TRUE(readBack->partsFellBack().isEmpty());
    // If the import wrote a value the reader would bound again, these bytes would differ and an
    // untouched break would be rewritten at the next launch.
    EXPECT_EQ(*readBack->json(), imported);
    auto next = makeManager();
    next->load();
    // Still one break after a second load, so the version-2 file is not brought in twice.
    ASSERT_EQ(next->breaks().size(), 1u);
    EXPECT_EQ(read(config("Walk")), imported);
    // A backup here would mean that the program regarded its own freshly written file as out of
    // bounds.
    EXPECT_FALSE(QFileInfo::exists(config("Walk") + ".backup"));
}

// A version-2 break is never lost to a value it cannot take: colours far out of range are bounded
// (they gave a saturation of no finite value, so the break was never written) and units the page
// lacks are told in one it offers; the break is written and the import marked done.
TEST_F(StoredBoundsStore, AVersion2BreakWithValuesOutOfRangeIsWrittenAndTheImportMarked) {
    const auto v2interval = [](qint64 amount, int units) { return QJsonObject{{"secondAmount", amount}, {"units", units}}; };
    // Each component has to be bounded to 0 to 1 before the conversion to hue and saturation. Done
    // the other way round, the spread between red and green is 1e308 + 1e308, which overflows a
    // double to infinity, and JSON cannot hold the result.
    const QJsonObject far{{"red", 1e308}, {"green", -1e308}, {"blue", -1e308}, {"alpha", 1e308}};
    // The theme background uses the opposite extremes, so both signs go through each colour
    // component. Its result has no check of its own, but a value that cannot be written would
    // leave no file at all.
    const QJsonObject walk{
        {"config", QJsonObject{{"label", far},
                               {"themeBackground", QJsonObject{{"red", -1e308}, {"green", 1e308}, {"blue", 1e308}, {"alpha", -1e308}}},
                               {"durationInterval", v2interval(5, 3)},
                               {"frequencyInterval", v2interval(2, 6)},
                               {"dueAskInterval", v2interval(3, 9)},
                               {"resetWhenIdleInterval", v2interval(4, 8)}}},
        {"state", QJsonObject{}},
        {"actions", QJsonArray{QJsonObject{{"representedClassName", "FlashScreenAction"}, {"identifier", "F1"}, {"flash", far}}}},
    };
    write(group.filePath("Breaks/Walk.lvbreak"), QJsonDocument(walk).toJson());
    LogCapture logs;
    auto manager = makeManager();
    manager->load();
    ASSERT_EQ(manager->breaks().size(), 1u);
    const QByteArray imported = read(config("Walk"));
    // The read helper gives empty bytes when there is no file, so this is the check that the break
    // was written; the log is printed to show why if it was not.
    ASSERT_FALSE(imported.isEmpty()) << logs.lines().join("\n").toStdString();
    const QJsonObject document = parsed(imported);
    const QJsonObject label = document.value("info").toObject().value("label").toObject();
    // Bounding gives red 1, green 0, blue 0 and alpha 1, which is pure red: hue 0, brightness 1 as
    // the largest component, and saturation (1 - 0) / 1 = 1.
    EXPECT_EQ(label, (QJsonObject{{"hue", 0.0}, {"saturation", 1.0}, {"brightness", 1.0}, {"alpha", 1.0}}));
    const QJsonObject flash = document.value("actions").toArray().first().toObject().value("flash").toObject();
    // The action's colour starts from the same input and must end the same, so the bounds apply to
    // actions as well as to the break's info.
    EXPECT_EQ(flash, label);
    const QJsonObject schedule = document.value("schedule").toObject();
    // These follow the same conversions as a stored file: 5 days give 120 hours and 2 quarters
    // give 6 months. An ask without end stops at its limit of 99 hours, and a natural break of
    // never becomes the shortest one, 1 second.
    EXPECT_EQ(schedule.value("durationInterval"), QJsonValue(interval(120, "hour")));
    EXPECT_EQ(schedule.value("frequencyInterval"), QJsonValue(interval(6, "month")));
    EXPECT_EQ(schedule.value("dueAskInterval"), QJsonValue(interval(99, "hour")));
    EXPECT_EQ(schedule.value("resetWhenIdleInterval"), QJsonValue(interval(1, "second")));
    // Checked after the file itself: the import must be marked as done even though values had to
    // be changed, or it would be tried again.
    EXPECT_TRUE(QFileInfo::exists(marker()));

    auto next = makeManager();
    next->load();
    // The second launch reads the imported file and must leave its bytes alone, so the bounded
    // colours and converted units are stable too.
    EXPECT_EQ(read(config("Walk")), imported);
    EXPECT_FALSE(QFileInfo::exists(config("Walk") + ".backup"));
}

// A hand-edited file the window could not show is rewritten once, after the original is kept, and
// the file written then reads back unchanged: no second backup at the next launch.
TEST_F(StoredBoundsStore, AFileOfUnitsThePageLacksIsRewrittenOnceWithItsBackup) {
    // Three of the four random-range values use units their fields lack. The fourth,
    // maximumFrequencyInterval, is left as a new break has it, so it ends up shorter than the
    // frequency and has to be raised.
    QJsonObject document = parsed(breakFile("schedule", {{"kind", "randomly"},
                                                         {"durationInterval", interval(5, "day")},
                                                         {"maximumDurationInterval", interval(1, "forever")},
                                                         {"frequencyInterval", interval(2, "quarter")}}));
    QJsonObject info = document.value("info").toObject();
    info.insert("name", "Walk");
    document.insert("info", info);
    // Kept as bytes, because the backup must match what was on disk exactly and not just hold
    // equal JSON.
    const QByteArray original = QJsonDocument(document).toJson();
    write(config("Walk"), original);
    LogCapture logs;
    // No save is called in the loop, so the rewriting happens during load. The first launch
    // corrects the file; the second and third must find nothing left to correct.
    for (int launch = 0; launch < 3; ++launch) {
        auto manager = makeManager();
        manager->load();
        ASSERT_EQ(manager->breaks().size(), 1u);
    }
    // Still the hand-edited file after three launches, so a later launch has not replaced the
    // backup with an already corrected version.
    EXPECT_EQ(read(config("Walk") + ".backup"), original);
    // A further backup would get this name. Its absence shows that the file was written over just
    // once.
    EXPECT_FALSE(QFileInfo::exists(config("Walk") + ".backup-2"));
    EXPECT_TRUE(logs.contains("held values out of range, read as the nearest ones allowed"));
    const QJsonObject schedule = parsed(read(config("Walk"))).value("schedule").toObject();
    EXPECT_EQ(schedule.value("durationInterval"), QJsonValue(interval(120, "hour")));
    // Forever becomes the longest duration, 999 hours. That is about 42 days and so less than the
    // 6-month frequency, which therefore does not need raising.
    EXPECT_EQ(schedule.value("maximumDurationInterval"), QJsonValue(interval(999, "hour")));
    // 2 quarters become 6 months as the shortest gap, and the longest gap, not edited above, is
    // raised to the same 6 months so that the range stays in order.
    EXPECT_EQ(schedule.value("maximumFrequencyInterval"), QJsonValue(interval(6, "month")));
}

}  // namespace
