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
    return encoded(*Break::Action::make(kind, QStringLiteral("A1"), std::make_shared<Interval>(0, Interval::Units::second),
                                        Break::Action::Stage::afterStart));
}

// A break as this program writes it, with `edits` put into one part ("schedule", "controls", or
// "actions" for its one action of `kind`).
QByteArray breakFile(const QString& part, const QJsonObject& edits, Kind kind = Kind::fade) {
    Break breakModel;
    QJsonObject document = parsed(*breakModel.json());
    if (part == QLatin1String("actions")) {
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

QJsonValue valueIn(const QJsonObject& document, const QString& part, const QString& key) {
    const QJsonValue holder = document.value(part);
    if (holder.isArray()) return holder.toArray().first().toObject().value(key);
    return holder.toObject().value(key);
}

TEST(StoredBounds, EachValueIsReadAsTheNearestTheSettingsWindowAllows) {
    struct Case {
        const char* name;
        const char* part;
        QJsonObject edits;
        const char* key;
        QJsonValue read;
        bool outOfBounds;  // read otherwise than stored, so the original is kept before a save
        Kind kind = Kind::fade;
    };
    const Case cases[] = {
        // Schedule: each interval's amount within its field, the frequency no shorter than the break.
        {"a frequency of 2000 years", "schedule", {{"frequencyInterval", interval(2000, "year")}}, "frequencyInterval",
         interval(999, "year"), true},
        {"a frequency of 99999999999999 seconds", "schedule",
         {{"frequencyInterval", interval(99999999999999.0, "second")}}, "frequencyInterval", interval(999, "second"), true},
        {"a frequency of no length", "schedule", {{"frequencyInterval", interval(0, "minute")}}, "frequencyInterval",
         interval(10, "minute"), true},
        {"a negative frequency", "schedule", {{"frequencyInterval", interval(-5, "hour")}}, "frequencyInterval",
         interval(1, "hour"), true},
        {"a frequency of 999 years", "schedule", {{"frequencyInterval", interval(999, "year")}}, "frequencyInterval",
         interval(999, "year"), false},
        {"a frequency as a text", "schedule", {{"frequencyInterval", QJsonObject{{"amount", "2000"}, {"units", "year"}}}},
         "frequencyInterval", interval(1, "hour"), true},
        {"a break of no length", "schedule", {{"durationInterval", interval(0, "minute")}}, "durationInterval",
         interval(1, "minute"), true},
        {"a break of 5000 hours", "schedule", {{"durationInterval", interval(5000, "hour")}}, "durationInterval",
         interval(999, "hour"), true},
        {"a break longer than its frequency", "schedule", {{"durationInterval", interval(5000, "hour")}},
         "frequencyInterval", interval(999, "hour"), true},
        {"an ask of no wait", "schedule", {{"dueAskInterval", interval(0, "minute")}}, "dueAskInterval",
         interval(1, "minute"), true},
        {"an ask of 500 seconds", "schedule", {{"dueAskInterval", interval(500, "second")}}, "dueAskInterval",
         interval(99, "second"), true},
        {"a negative natural break", "schedule", {{"resetWhenIdleInterval", interval(-1, "minute")}},
         "resetWhenIdleInterval", interval(1, "minute"), true},
        {"a huge look-ahead", "schedule", {{"skipForHigherPriorityInterval", interval(1e6, "minute")}},
         "skipForHigherPriorityInterval", interval(99, "minute"), true},
        {"never stays never", "schedule", {{"resetWhenIdleInterval", interval(-4, "never")}}, "resetWhenIdleInterval",
         interval(-4, "never"), false},
        {"minutes past the hour below 0", "schedule", {{"adjustmentMinutes", -5}}, "adjustmentMinutes", 0, true},
        {"minutes past the hour past 59", "schedule", {{"adjustmentMinutes", 75}}, "adjustmentMinutes", 59, true},
        {"random: the longest break shorter than the shortest", "schedule",
         {{"kind", "randomly"}, {"durationInterval", interval(20, "minute")}, {"maximumDurationInterval", interval(5, "minute")}},
         "maximumDurationInterval", interval(20, "minute"), true},
        {"random: the longest gap shorter than the shortest", "schedule",
         {{"kind", "randomly"}, {"frequencyInterval", interval(2, "hour")}, {"maximumFrequencyInterval", interval(30, "minute")}},
         "maximumFrequencyInterval", interval(2, "hour"), true},
        {"random: the shortest gap shorter than the longest break", "schedule",
         {{"kind", "randomly"}, {"maximumDurationInterval", interval(90, "minute")}, {"maximumFrequencyInterval", interval(3, "hour")}},
         "frequencyInterval", interval(90, "minute"), true},
        {"random ranges in order", "schedule",
         {{"kind", "randomly"}, {"maximumDurationInterval", interval(20, "minute")}, {"maximumFrequencyInterval", interval(3, "hour")}},
         "maximumFrequencyInterval", interval(3, "hour"), false},

        // Controls.
        {"a postpone of no minutes", "controls", {{"postponeMinutes1", 0}}, "postponeMinutes1", 1, true},
        {"a postpone of minus three minutes", "controls", {{"postponeMinutes2", -3}}, "postponeMinutes2", 1, true},
        {"a postpone of 1e12 minutes", "controls", {{"postponeMinutes2", 1e12}}, "postponeMinutes2", 999, true},
        {"a postpone of 999 minutes", "controls", {{"postponeMinutes1", 999}}, "postponeMinutes1", 999, false},
        {"a postpone as a text", "controls", {{"postponeMinutes1", "7"}, {"postponeMinutes2", 3}}, "postponeMinutes2", 10, true},
        {"a fade in of minus ten seconds", "controls", {{"beginningSeconds", -10}}, "beginningSeconds", 0, true},
        {"a fade out of 99999999999 seconds", "controls", {{"endingSeconds", 99999999999.0}}, "endingSeconds", 99, true},
        {"a fade out of 99 seconds", "controls", {{"endingSeconds", 99}}, "endingSeconds", 99, false},
        {"a delay of no seconds", "controls", {{"deferDelaySeconds", 0}}, "deferDelaySeconds", 1, true},
        {"a postpone limit of -1", "controls", {{"postponeLimit", -1}}, "postponeLimit", 1, true},
        {"a skip limit of 1e12", "controls", {{"skipLimit", 1e12}}, "skipLimit", 999, true},
        {"a limit past any integer", "controls", {{"skipLimit", 1e300}, {"postponeLimit", 3}}, "postponeLimit", 10, true},
        {"an end-early of no length", "controls", {{"endEarlyInterval", interval(0, "minute")}}, "endEarlyInterval",
         interval(1, "minute"), true},
        {"an end-early of 1000 hours", "controls", {{"endEarlyInterval", interval(1000, "hour")}}, "endEarlyInterval",
         interval(99, "hour"), true},

        // Actions.
        {"an offset before its stage", "actions", {{"offsetInterval", interval(-2, "minute")}}, "offsetInterval",
         interval(0, "minute"), true},
        {"an offset of 5000 seconds", "actions", {{"offsetInterval", interval(5000, "second")}}, "offsetInterval",
         interval(999, "second"), true},
        {"a fade out of minus four seconds", "actions", {{"duration", -4}}, "duration", 0, true},
        {"a fade out of a day", "actions", {{"duration", 86400}}, "duration", 3600, true},
        {"a flash of no length", "actions", {{"milliseconds", 0}}, "milliseconds", 1, true, Kind::flashScreen},
        {"a flash of 1e9 milliseconds", "actions", {{"milliseconds", 1e9}}, "milliseconds", 60000, true, Kind::flashScreen},
        {"a volume change of 150 percent", "actions", {{"amount", 150}}, "amount", 100, true, Kind::soundVolume},
        {"a volume change of -20 percent", "actions", {{"amount", -20}}, "amount", 0, true, Kind::soundVolume},
        {"a volume fade of minus a second", "actions", {{"duration", -1}}, "duration", 0, true, Kind::soundVolume},
        {"a volume fade of 1e6 seconds", "actions", {{"duration", 1e6}}, "duration", 3600, true, Kind::soundVolume},
        {"a volume fade of 12.5 seconds", "actions", {{"duration", 12.5}}, "duration", 12.5, false, Kind::soundVolume},
        {"a sound at 150 percent", "actions", {{"volume", 1.5}}, "volume", 1.0, true, Kind::sound},
        {"a sound below silence", "actions", {{"volume", -0.5}}, "volume", 0.0, true, Kind::sound},
        {"a sound at 70 percent", "actions", {{"volume", 0.7}}, "volume", 0.7, false, Kind::sound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = Break::decodeDocument(breakFile(QLatin1String(c.part), c.edits, c.kind));
        const QByteArray written = *read->json();
        EXPECT_EQ(valueIn(parsed(written), QLatin1String(c.part), QLatin1String(c.key)), c.read);
        EXPECT_EQ(read->partsFellBack().contains(QLatin1String(c.part)), c.outOfBounds);
        // What is written is read back as it is: the next save writes the same bytes.
        const auto again = Break::decodeDocument(written);
        EXPECT_EQ(*again->json(), written);
        EXPECT_TRUE(again->partsFellBack().isEmpty());
    }
}

// Read through the store the way the program reads it at launch.
class StoredBoundsStore : public ::testing::Test {
protected:
    std::shared_ptr<BreakManager> makeManager() {
        return std::make_shared<BreakManager>(QUrl::fromLocalFile(group.path()), [] { return QStringList(); },
                                              std::make_shared<FileMenuHook>());
    }
    QString config(const QString& name) const { return group.filePath("Items/" + name + ".lumivexbreak/Config.json"); }

    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir group;
};

TEST_F(StoredBoundsStore, AFileReadOutOfBoundsIsKeptBeforeItIsFirstWrittenOver) {
    QJsonObject document = parsed(breakFile("controls", {{"postponeMinutes2", -3}}));
    QJsonObject info = document.value("info").toObject();
    info.insert("name", "Walk");
    document.insert("info", info);
    std::shared_ptr<BreakManager> manager;
    LogCapture logs;
    expectBackupBeforeFirstOverwrite(
        config("Walk"), QJsonDocument(document).toJson(), config("Walk") + ".backup",
        [&] {
            manager = makeManager();
            manager->load();
        },
        [&] {
            ASSERT_EQ(manager->breaks().size(), 1u);
            manager->breaks()[0]->info()->setComments("more");
            manager->save(manager->breaks()[0]);
        });
    EXPECT_EQ(parsed(read(config("Walk"))).value("controls").toObject().value("postponeMinutes2"), QJsonValue(1));
    EXPECT_TRUE(logs.contains("The controls of a break held values out of range"));
}

// A version-2 break is imported within the same bounds the reader keeps, so the file written by the
// import reads back to the same bytes and the next save changes nothing.
TEST_F(StoredBoundsStore, AVersion2ImportIsWrittenAsTheReaderReadsIt) {
    const auto v2interval = [](qint64 amount, int units) { return QJsonObject{{"secondAmount", amount}, {"units", units}}; };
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
    ASSERT_EQ(manager->breaks().size(), 1u);

    const QByteArray imported = read(config("Walk"));
    const QJsonObject document = parsed(imported);
    const QJsonObject schedule = document.value("schedule").toObject();
    const QJsonObject controls = document.value("controls").toObject();
    const QJsonObject fade = document.value("actions").toArray().first().toObject();
    EXPECT_EQ(schedule.value("durationInterval"), QJsonValue(interval(300, "minute")));
    EXPECT_EQ(schedule.value("frequencyInterval"), QJsonValue(interval(300, "minute")));
    EXPECT_EQ(schedule.value("dueAskInterval"), QJsonValue(interval(1, "minute")));
    EXPECT_EQ(schedule.value("adjustmentMinutes"), QJsonValue(59));
    EXPECT_EQ(controls.value("postponeMinutes1"), QJsonValue(1));
    EXPECT_EQ(controls.value("postponeMinutes2"), QJsonValue(1));
    EXPECT_EQ(controls.value("beginningSeconds"), QJsonValue(0));
    EXPECT_EQ(controls.value("endingSeconds"), QJsonValue(99));
    EXPECT_EQ(controls.value("postponeLimit"), QJsonValue(999));
    EXPECT_EQ(controls.value("endEarlyInterval"), QJsonValue(interval(99, "minute")));
    EXPECT_EQ(fade.value("duration"), QJsonValue(0));
    EXPECT_EQ(fade.value("offsetInterval"), QJsonValue(interval(0, "second")));

    // The next launch reads it as written: nothing falls back, nothing is written again.
    const auto readBack = Break::decodeDocument(imported);
    EXPECT_TRUE(readBack->partsFellBack().isEmpty());
    EXPECT_EQ(*readBack->json(), imported);
    auto next = makeManager();
    next->load();
    ASSERT_EQ(next->breaks().size(), 1u);
    EXPECT_EQ(read(config("Walk")), imported);
    EXPECT_FALSE(QFileInfo::exists(config("Walk") + ".backup"));
}

}  // namespace
