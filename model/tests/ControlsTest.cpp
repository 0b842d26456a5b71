/*
 * Pins down how a break's controls are stored and read back: the default values, the round trip
 * through JSON, the fallbacks for optional keys, and the import of version 2 dictionaries. Most
 * tests build a Controls, pass it through encode, a JsonReader or importVersion2, and compare the
 * resulting JSON or description with a literal. The default encoding serves as the baseline, so a
 * rejected entry shows up as no difference from it. The last test moves up to a whole Break and
 * its backup file.
 */
#include "model/break/Break.h"
#include "model/break/Controls.h"
#include "platform/testing/NotificationRecorder.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Controls = Break::Controls;

QJsonObject encoded(const Controls& controls) {
    QJsonObject object;
    controls.encode(object);
    return object;
}

QJsonObject defaultJson() { return encoded(Controls()); }

// Builds an interval in the version 2 form, which has the key secondAmount and a number for the
// units, where the current form has amount and a unit name. An amount of 90 with units 0 imports
// as 90 seconds.
QJsonObject v2Interval(qint64 amount, qint64 units) {
    return QJsonObject{{QStringLiteral("secondAmount"), amount}, {QStringLiteral("units"), units}};
}

using Recorder = lumivex::testkit::NotificationRecorder;

TEST(ControlsTest, NewControlsEncodeAllKeysAndDescribeThemselves) {
    const QJsonObject expected{
        {"panelVisibility", "always"},
        {"beginningSeconds", 0},
        {"endingSeconds", 0},
        {"showPostpone1", true},
        {"showPostpone2", true},
        {"showSkip", true},
        {"showEndEarly", false},
        {"showEndWhenDone", false},
        {"postponeMinutes1", 5},
        {"postponeMinutes2", 10},
        {"endEarlyInterval", QJsonObject{{"amount", 30}, {"units", "minute"}}},
        {"deferDelay", false},
        {"deferDelaySeconds", 15},
        {"showDeferCounters", false},
        {"shareToHealthKit", false},
        {"limitPostpone", false},
        {"limitSkip", false},
        {"postponeLimit", 10},
        {"skipLimit", 10},
        {"postponeLimitKind", "day"},
        {"skipLimitKind", "day"},
    };
    // Compares whole objects, so a key that is added, dropped or renamed fails here as well as a
    // changed default.
    EXPECT_EQ(defaultJson(), expected);
    EXPECT_EQ(Controls().description(),
              QStringLiteral("Controls: always 0 0 true true true false false 5 10 Interval 30 mins = 1800.0 seconds "
                             "false 15 false false false false 10 10 day day"));
}

TEST(ControlsTest, EveryFieldSurvivesEncodingAndDecoding) {
    // Each value set below differs from its default, so a field that encoding or decoding skipped
    // would come back as the default and break the comparison.
    Controls original;
    original.setPanelVisibility(Controls::PanelVisibility::hideInitially);
    original.setBeginningSeconds(4);
    original.setEndingSeconds(7);
    original.setShowPostpone1(false);
    original.setShowPostpone2(false);
    original.setShowSkip(false);
    original.setShowEndEarly(true);
    original.setShowEndWhenDone(true);
    original.setPostponeMinutes1(1);
    original.setPostponeMinutes2(2);
    original.setEndEarlyInterval(std::make_shared<Interval>(2, Interval::Units::hour));
    original.setDeferDelay(true);
    original.setDeferDelaySeconds(30);
    original.setShowDeferCounters(true);
    original.setShareToHealthKit(true);
    original.setLimitPostpone(true);
    original.setLimitSkip(true);
    original.setPostponeLimit(3);
    original.setSkipLimit(1);
    original.setPostponeLimitKind(Controls::LimitKind::hour);
    original.setSkipLimitKind(Controls::LimitKind::break_);

    const QJsonObject json = encoded(original);
    // Guards the list above: a new key changes the count and is a reminder to set that field here
    // too.
    EXPECT_EQ(json.size(), 21);
    EXPECT_EQ(json["skipLimitKind"], QJsonValue("break"));
    const Controls decoded{JsonReader(json)};
    EXPECT_EQ(encoded(decoded), json);
    EXPECT_EQ(decoded.description(), original.description());
}

TEST(ControlsTest, OptionalKeysFallBackWhateverTheyHold) {
    const std::vector<std::pair<const char*, QJsonValue>> values{
        {"absent", QJsonValue(QJsonValue::Undefined)},
        {"null", QJsonValue(QJsonValue::Null)},
        {"unknown name", QJsonValue("sometimes")},
        {"number", QJsonValue(2)},
    };
    for (const auto& [label, value] : values) {
        SCOPED_TRACE(label);
        QJsonObject json = defaultJson();
        json["panelVisibility"] = "hideInitially";
        json["showEndWhenDone"] = true;
        json["postponeLimitKind"] = "hour";
        json["skipLimitKind"] = "break";
        // All four keys are replaced together, so one pass checks that each falls back on its own
        // and that none of them makes decoding fail. The number 2 stands for a break in a version
        // 2 limit kind, but the current form takes names only, so here it gives day.
        for (const char* key : {"panelVisibility", "showEndWhenDone", "postponeLimitKind", "skipLimitKind"}) {
            if (value.isUndefined())
                json.remove(QLatin1String(key));
            else
                json[QLatin1String(key)] = value;
        }
        const Controls controls{JsonReader(json)};
        EXPECT_EQ(controls.panelVisibility(), Controls::PanelVisibility::always);
        EXPECT_FALSE(controls.showEndWhenDone());
        EXPECT_EQ(controls.postponeLimitKind(), Controls::LimitKind::day);
        EXPECT_EQ(controls.skipLimitKind(), Controls::LimitKind::day);
    }
}

TEST(ControlsTest, Version2ImportReadsTheKnownEntries) {
    // The last two entries, panelVisibility and showEndWhenDone, are not taken over by the import:
    // the description below still shows always and false for them. The limit kinds are numbers in
    // this form, 1 for hour and 2 for break.
    const QJsonObject config{
        {"beginningSeconds", 5},       {"endingSeconds", 6},        {"showPostpone1", false},
        {"showPostpone2", false},      {"showSkip", false},         {"showEndEarly", true},
        {"postponeMinutes1", 2},       {"postponeMinutes2", 20},    {"endEarlyInterval", v2Interval(90, 0)},
        {"deferDelay", true},          {"deferDelaySeconds", 7},    {"showDeferCounters", true},
        {"shareToHealthKit", true},    {"limitPostpone", true},     {"limitSkip", true},
        {"postponeLimit", 4},          {"skipLimit", 2},            {"postponeLimitKind", 2},
        {"skipLimitKind", 1},          {"panelVisibility", "hideInitially"}, {"showEndWhenDone", true},
    };
    Controls controls;
    controls.importVersion2(config);
    EXPECT_EQ(controls.description(),
              QStringLiteral("Controls: always 5 6 false false false true false 2 20 Interval 90 secs = 90.0 seconds "
                             "true 7 true true true true 4 2 break hour"));
}

TEST(ControlsTest, Version2EntriesOfTheWrongFormLeaveTheirFields) {
    struct Case {
        const char* label;
        QJsonObject config;
        QJsonObject expected;
    };
    // Expected result of the first case: the postpone kind 3 is refused and stays day, while the
    // valid skip kind beside it is still applied.
    QJsonObject skipPerHour = defaultJson();
    skipPerHour["skipLimitKind"] = "hour";
    // An entry is taken whole or not at all. Unit 12 is unknown, so the valid amount of 90 is
    // dropped with it and the interval stays 30 minutes. The text "false" is not a flag, and 1.5
    // is not cut down to 1, so beginningSeconds stays 0.
    const std::vector<Case> cases{
        {"skip period hour, postpone period out of range", {{"skipLimitKind", 1}, {"postponeLimitKind", 3}}, skipPerHour},
        {"interval unit 12", {{"endEarlyInterval", v2Interval(90, 12)}}, defaultJson()},
        {"flag as text", {{"showSkip", "false"}}, defaultJson()},
        {"fractional seconds", {{"beginningSeconds", 1.5}}, defaultJson()},
        {"empty dictionary", {}, defaultJson()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Controls controls;
        controls.importVersion2(c.config);
        EXPECT_EQ(encoded(controls), c.expected);
    }
    Controls controls;
    Recorder recorder(controls);
    // A value that is not a dictionary, or is missing altogether, ends the import before a field
    // is touched, so observers hear nothing.
    controls.importVersion2(QJsonValue(QStringLiteral("config")));
    controls.importVersion2(QJsonValue(QJsonValue::Undefined));
    EXPECT_TRUE(recorder.properties.isEmpty());
    controls.importVersion2(QJsonObject{{"showSkip", false}});
    EXPECT_FALSE(controls.showSkip());
    // The dictionary holds showSkip alone, so this number counts the fields the import passes
    // through, not the values that differ. It has to be adjusted when the import reads more or
    // fewer fields that way.
    EXPECT_EQ(recorder.properties.size(), 17);  // every field handed to a reader counts as changed
}

// ---- The controls inside a break ----

TEST(ControlsTest, NoBackupIsMadeForABreakThatLoadedWhole) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Config.json"));
    Break fresh;
    // The file gets the same bytes that are decoded below, and it must really exist: without it,
    // the missing backup at the end would prove nothing.
    const QByteArray bytes = *fresh.json();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    auto breakModel = AbstractJSON::decode<Break>(bytes);
    EXPECT_TRUE(breakModel->partsFellBack().isEmpty());
    // True here means that nothing stands in the way of saving, not that a copy was made; with no
    // part fallen back there is nothing to preserve.
    EXPECT_TRUE(breakModel->keepOriginalAsBackup(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".backup")));
}

}  // namespace
}  // namespace lumivex
