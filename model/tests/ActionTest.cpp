/*
 * Exercises the JSON form of break actions, the import of version-2 configurations and the action
 * list kept by a Break. The path is mostly the same: build actions with Action::make, turn them
 * into JSON with encoded, read that back through Action::Box or Break, then compare fields or the
 * re-encoded JSON. The import tests instead feed hand-written JSON to importVersion2Actions and
 * look at the list it fills. Tests share helper functions but no state, so each builds its own
 * actions and they can run in any order.
 */
#include "model/break/Action.h"
#include "model/break/Break.h"
#include "model/break/FadeAction.h"
#include "model/break/FlashScreenAction.h"
#include "model/break/NotificationAction.h"
#include "model/break/ScriptAction.h"
#include "model/break/ShortcutAction.h"
#include "model/break/SoundAction.h"
#include "model/break/SoundVolumeAction.h"
#include "model/break/SpeechAction.h"
#include "model/tests/ActionTestValues.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace lumivex {
namespace {

using Action = Break::Action;
using Kind = Action::Kind;
using Stage = Action::Stage;

using lumivex::testkit::encoded;

// Builds a fresh interval per call, so no two actions in these tests share one. An amount of 0
// serves where the offset is irrelevant to the check.
std::shared_ptr<Interval> seconds(qint64 amount) { return std::make_shared<Interval>(amount, Interval::Units::second); }

// One action of each kind with every field away from its default.
std::vector<std::shared_ptr<Action>> customisedActions() {
    // The order of the calls below is part of the contract:
    // PlainActionsKeepOnlyTheBaseKeysAndTheirKind takes the sound action by its index, 5. Append
    // new kinds at the end or adjust that index.
    std::vector<std::shared_ptr<Action>> actions;
    // Returns the same shared pointer it stores, so fields set through the result also change the
    // action already in the list. The casts below are unchecked: each named class must be the one
    // Action::make builds for that kind, otherwise the field writes are undefined behaviour.
    const auto add = [&](Kind kind) {
        // Identifier and title derive from the kind, so a mix-up shows in a failure: the sound
        // action becomes "id-sound" with the title "Go sound". The offset of 2 minutes and the
        // stage beforeFinish differ from the 0 seconds and afterStart that reading falls back to.
        auto action = Action::make(kind, QStringLiteral("id-") + Action::rawValue(kind),
                                   std::make_shared<Interval>(2, Interval::Units::minute), Stage::beforeFinish);
        action->setButtonTitle(QStringLiteral("Go ") + Action::rawValue(kind));
        actions.push_back(action);
        return action;
    };
    std::static_pointer_cast<Break::FadeAction>(add(Kind::fade))->duration = 9;
    {
        auto a = std::static_pointer_cast<Break::FlashScreenAction>(add(Kind::flashScreen));
        a->flash = ColorComponents(0.25, 0.5, 0.75, 0.5);
        a->milliseconds = 1200;
        a->effect = DisplayEffect::blur;
    }
    {
        auto a = std::static_pointer_cast<Break::NotificationAction>(add(Kind::notification));
        a->title = QStringLiteral("Stand up");
        a->message = QStringLiteral("Stretch / walk");
        a->soundName = QStringLiteral("Glass");
    }
    std::static_pointer_cast<Break::ScriptAction>(add(Kind::script))->scriptFilename = QStringLiteral("Break Actions/Dim.sh");
    {
        auto a = std::static_pointer_cast<Break::ShortcutAction>(add(Kind::shortcut));
        a->shortcutIdentifier = QStringLiteral("sc-1");
        a->shortcutName = QStringLiteral("Lights");
        a->input = QStringLiteral("dim");
    }
    {
        auto a = std::static_pointer_cast<Break::SoundAction>(add(Kind::sound));
        a->source = Break::SoundAction::Source::musicFile;
        a->filename = QStringLiteral("song.ogg");
        a->musicName = QStringLiteral("song.ogg");
        // The explicit length of 16 counts 14 characters of text plus the two escaped bytes. The
        // byte 0xff cannot occur in UTF-8, so a bookmark written to JSON as plain text would not
        // survive the round trip.
        a->musicBookmark = QByteArray("Music/song.ogg\x01\xff", 16);
        a->volume = 0.25;
        a->loops = true;
    }
    {
        auto a = std::static_pointer_cast<Break::SoundVolumeAction>(add(Kind::soundVolume));
        a->operation = Break::SoundVolumeAction::Operation::decrease;
        a->amount = 12.5;
        a->duration = 1.5;
        a->rememberVolume = true;
    }
    {
        auto a = std::static_pointer_cast<Break::SpeechAction>(add(Kind::speech));
        a->voiceName = QStringLiteral("Kal");
        a->voiceIdentifier = QStringLiteral("flite.kal");
        a->rate = 125.5;
        a->pitch = 45.5;
        a->inflection = 0.1;
        a->volume = 0.75;
        a->message = QStringLiteral("Time to rest your eyes.");
    }
    return actions;
}

// Runs each customised action through encode, Box and encode again. The common fields are checked
// singly for readable failures; the fields of each kind are covered by comparing the two JSON
// objects as a whole.
TEST(ActionTest, EveryKindRoundTripsThroughABox) {
    for (const auto& action : customisedActions()) {
        SCOPED_TRACE(Action::rawValue(action->kind()).toStdString());
        const QJsonObject json = encoded(*action);
        EXPECT_EQ(json["kind"], QJsonValue(Action::rawValue(action->kind())));
        EXPECT_EQ(json["version"], QJsonValue(1));
        EXPECT_EQ(json["stage"], QJsonValue("beforeFinish"));
        // The Box gets nothing but the JSON, so the class it creates can only come from the "kind"
        // entry.
        const Action::Box box{JsonReader(json)};
        EXPECT_EQ(box.value->kind(), action->kind());
        EXPECT_EQ(box.value->decodedKind(), action->kind());
        EXPECT_EQ(box.value->identifier(), action->identifier());
        EXPECT_EQ(box.value->buttonTitle(), action->buttonTitle());
        // Only the amount is compared here; a wrong unit would show up in the comparison of the
        // whole JSON below.
        EXPECT_EQ(box.value->offsetInterval()->amount(), 2);
        QJsonObject again;
        box.encode(again);
        // This is what catches a field that one kind writes but does not read back: after reading
        // it would hold its default, and the customised value in json would differ.
        EXPECT_EQ(again, json);
        EXPECT_EQ(box.value->description(), action->description());
    }
}

// A stored version of 7 neither causes an error nor survives: the action read from it reports 1
// and writes 1 again.
TEST(ActionTest, VersionIsWrittenAsOneAndIgnoredOnReading) {
    auto action = Action::make(Kind::fade, QStringLiteral("a"), seconds(0), Stage::afterStart);
    QJsonObject json = encoded(*action);
    json["version"] = 7;
    const Action::Box box{JsonReader(json)};
    EXPECT_EQ(box.value->version(), 1);
    EXPECT_EQ(encoded(*box.value)["version"], QJsonValue(1));
}

TEST(ActionTest, OnlyTheKindAndIdentifierAreRequired) {
    // The offset of 5 seconds and the stage afterDone differ from the fallbacks, so the loop over
    // the lenient cases can tell a kept value from a replaced one.
    const QJsonObject base = encoded(*Action::make(Kind::fade, QStringLiteral("a"), seconds(5), Stage::afterDone));
    QJsonObject withoutTitle = base;
    withoutTitle.remove("buttonTitle");
    EXPECT_EQ(Action::Box{JsonReader(withoutTitle)}.value->buttonTitle(), QString());

    // Without its kind or identifier an entry is no action of ours.
    const std::vector<std::pair<const char*, QJsonValue>> bad{
        {"kind", QJsonValue::Undefined},
        {"kind", "beep"},
        {"identifier", QJsonValue::Undefined},
        {"identifier", 12},
    };
    for (const auto& [key, value] : bad) {
        // QJsonDocument serialises only objects and arrays, hence the wrapping under "v". An
        // undefined value is not stored in a QJsonObject, so the missing-key cases are traced as
        // an empty object.
        SCOPED_TRACE(std::string(key) + " " + QJsonDocument(QJsonObject{{"v", value}}).toJson(QJsonDocument::Compact).toStdString());
        QJsonObject json = base;
        // Undefined stands for a key that is absent, as opposed to one present with an unusable
        // value.
        if (value.isUndefined())
            json.remove(QLatin1String(key));
        else
            json[QLatin1String(key)] = value;
        // The rest of the entry is still valid, so the exception can only be due to the one key
        // changed. A wrong type, such as the number 12 as identifier, counts the same as a missing
        // key.
        EXPECT_THROW(Action::Box{JsonReader(json)}, DecodingError);
    }

    // Every other base key is read on its own: what cannot be read is a new action's value.
    struct Case {
        const char* key;
        QJsonValue value;
        // What the key holds once the action has been read and encoded again.
        QJsonValue read;
    };
    // An offset is taken or dropped as a whole: the unknown unit "moment" also discards its amount
    // of 1 and gives 0 seconds. A fractional amount is rounded instead, so 2.6 minutes becomes 3
    // minutes with its unit kept.
    const Case lenient[] = {
        {"offsetInterval", QJsonValue::Undefined, QJsonObject{{"amount", 0}, {"units", "second"}}},
        {"offsetInterval", QJsonObject{{"amount", 1}, {"units", "moment"}}, QJsonObject{{"amount", 0}, {"units", "second"}}},
        {"offsetInterval", QJsonObject{{"amount", 2.6}, {"units", "minute"}}, QJsonObject{{"amount", 3}, {"units", "minute"}}},
        {"stage", QJsonValue::Undefined, "afterStart"},
        {"stage", "duringBreak", "afterStart"},
        {"buttonTitle", 3, ""},
        {"duration", QJsonValue::Undefined, 3},  // the fade kind's own key
    };
    for (const Case& c : lenient) {
        SCOPED_TRACE(c.key);
        QJsonObject json = base;
        if (c.value.isUndefined())
            json.remove(QLatin1String(c.key));
        else
            json[QLatin1String(c.key)] = c.value;
        // Encoding the action again lets one comparison serve all the keys, without a getter for
        // each.
        const QJsonObject read = encoded(*Action::Box{JsonReader(json)}.value);
        EXPECT_EQ(read[QLatin1String(c.key)], c.read);
        // One unreadable value must not reset its neighbours, so the remaining keys have to come
        // back exactly as in base.
        for (auto it = base.begin(); it != base.end(); ++it)
            if (it.key() != QLatin1String(c.key)) {
                EXPECT_EQ(read[it.key()], it.value()) << it.key().toStdString();
            }
    }
}

TEST(ActionTest, ButtonDisplayTitleIsTrimmedAndNeverEmpty) {
    // Only whitespace at the ends is removed; the two spaces inside "A  B" stay. A title with
    // nothing left after trimming gets the same placeholder as an empty one.
    const std::vector<std::pair<QString, QString>> cases{
        {QString(), QStringLiteral("Run Action")},
        {QStringLiteral("   "), QStringLiteral("Run Action")},
        {QStringLiteral(" \t\n"), QStringLiteral("Run Action")},
        {QStringLiteral("  Dim lights\n"), QStringLiteral("Dim lights")},
        {QStringLiteral("A  B"), QStringLiteral("A  B")},
    };
    // One action serves all cases, as setButtonTitle replaces the previous title.
    auto action = Action::make(Kind::script, QStringLiteral("a"), seconds(0), Stage::whenButtonClicked);
    for (const auto& [title, expected] : cases) {
        action->setButtonTitle(title);
        EXPECT_EQ(action->buttonDisplayTitle(), expected);
    }
}

// Pins down both directions of the stage tables. The raw values go into saved JSON and the codes
// come from version-2 configurations, so changing either would make stored data read as a
// different stage.
TEST(ActionTest, StagesHaveRawValuesDescriptionsAndCodes) {
    struct Case {
        Stage stage;
        const char* raw;
        const char* text;
        qint64 code;
    };
    const std::vector<Case> cases{
        {Stage::beforeDue, "beforeDue", "before due", 0},
        {Stage::afterStart, "afterStart", "after start", 1},
        {Stage::afterFadeIn, "afterFadeIn", "after fade in", 2},
        {Stage::beforeFadeOut, "beforeFadeOut", "before fade out", 10},
        {Stage::beforeFinish, "beforeFinish", "before finish", 11},
        {Stage::afterDone, "afterDone", "after done", 12},
        {Stage::afterPostponeOrSkip, "afterPostponeOrSkip", "after postpone or skip", 20},
        {Stage::afterAnyEnd, "afterAnyEnd", "after any end", 30},
        {Stage::whenButtonClicked, "whenButtonClicked", "when button clicked", 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Action::rawValue(c.stage), QLatin1String(c.raw));
        EXPECT_EQ(Action::stageDescription(c.stage), QLatin1String(c.text));
        EXPECT_EQ(Action::stageCode(c.stage), c.code);
        EXPECT_EQ(Action::stageFromCode(c.code), c.stage);
        // Yields the code itself rather than a Stage, and thereby tells whether a number is a
        // known code.
        EXPECT_EQ(Action::version2Stage(c.code), c.code);
    }
    // The codes have gaps, so the numbers tried lie below the first code (-1), just past a group
    // (3, 13, 41) and beyond the last (100). None may be mapped to a nearby stage.
    for (qint64 notACode : {-1, 3, 13, 41, 100}) {
        EXPECT_EQ(Action::stageFromCode(notACode), std::nullopt);
        EXPECT_EQ(Action::version2Stage(notACode), std::nullopt);
    }
}

// With no button title set, the text starts with the name of the kind. The offset uses singular
// and plural units, "1 min" against "0 secs", and the sound kind adds words of its own after the
// stage while the volume kind ends there.
TEST(ActionTest, DescriptionNamesKindIdentifierOffsetAndStage) {
    auto sound = Action::make(Kind::sound, QStringLiteral("S-1"), seconds(0), Stage::afterStart);
    EXPECT_EQ(sound->description(), QStringLiteral("Play Sound (sound) action (S-1) at 0 secs after start beep none"));
    auto volume = Action::make(Kind::soundVolume, QStringLiteral("V"), std::make_shared<Interval>(1, Interval::Units::minute),
                               Stage::afterPostponeOrSkip);
    EXPECT_EQ(volume->description(), QStringLiteral("Sound Volume (soundVolume) action (V) at 1 min after postpone or skip"));
}

// ---- Version-2 import ----

QJsonObject v2Entry(const char* className, const char* identifier) {
    // A null identifier leaves the key out altogether, which gives the import an entry with a
    // class but no identifier.
    QJsonObject entry{{"representedClassName", className}};
    if (identifier) entry["identifier"] = identifier;
    return entry;
}

TEST(ActionTest, Version2ImportMapsStagesOffsetsAndClasses) {
    // 3 is not a stage code, so this entry must fall back to afterStart. It has no offset either
    // and gets the import's default of 1800 seconds, unlike Box, which falls back to 0 seconds.
    QJsonObject stage3 = v2Entry("FadeAction", "f3");
    stage3["stage"] = 3;
    QJsonObject stage40 = v2Entry("FadeAction", "f40");
    stage40["stage"] = 40;
    stage40["offsetInterval"] = QJsonObject{{"secondAmount", 45}, {"units", 0}};
    // Two unusable values in one entry: units of 10 drop the whole offset, so 1800 seconds
    // replaces the 45, and a stage given as the string "2" is not converted to the code 2
    // (afterFadeIn) but becomes afterStart.
    QJsonObject badOffset = v2Entry("FadeAction", "fbad");
    badOffset["offsetInterval"] = QJsonObject{{"secondAmount", 45}, {"units", 10}};
    badOffset["stage"] = "2";
    const QJsonObject config{{"actions", QJsonArray{
                                             stage3,
                                             stage40,
                                             v2Entry("FadeAction", "fnone"),
                                             badOffset,
                                             v2Entry("ShortcutAction", "sc"),
                                             v2Entry("SoundVolumeAction", "sv"),
                                             v2Entry("FadeAction", nullptr),
                                             QJsonObject{{"identifier", "noclass"}},
                                             v2Entry("SpeechAction", "sp"),
                                         }}};
    // Starting with an action already in the list shows that the import appends and leaves
    // existing entries alone.
    Break::ActionList actions{Action::make(Kind::script, QStringLiteral("existing"), seconds(0), Stage::beforeDue)};
    Action::importVersion2Actions(actions, config);

    // One existing action plus five of the nine entries. Skipped are the shortcut and sound volume
    // classes, the entry without an identifier and the one without a class. The test must stop
    // here on a mismatch, because the loop below indexes into the list.
    ASSERT_EQ(actions.size(), 6u);
    EXPECT_EQ(actions[0]->identifier(), QStringLiteral("existing"));
    struct Expected {
        const char* identifier;
        Stage stage;
        qint64 offsetSeconds;
        Kind kind;
    };
    const std::vector<Expected> expected{
        {"f3", Stage::afterStart, 1800, Kind::fade},
        {"f40", Stage::whenButtonClicked, 45, Kind::fade},
        {"fnone", Stage::afterStart, 1800, Kind::fade},
        {"fbad", Stage::afterStart, 1800, Kind::fade},
        {"sp", Stage::afterStart, 1800, Kind::speech},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Index 0 is the action that was there before, so imported ones start at 1.
        const auto& action = actions[i + 1];
        SCOPED_TRACE(expected[i].identifier);
        EXPECT_EQ(action->identifier(), QLatin1String(expected[i].identifier));
        EXPECT_EQ(action->stage(), expected[i].stage);
        EXPECT_EQ(action->offsetInterval()->timeInterval(), expected[i].offsetSeconds);
        EXPECT_EQ(action->kind(), expected[i].kind);
        EXPECT_EQ(action->buttonTitle(), QString());
    }
}

// Covers the fields that belong to each imported kind, including some that are missing or of the
// wrong type, which fall back singly without costing the entry.
TEST(ActionTest, Version2ImportReadsEachKindsFields) {
    const QJsonObject config{{"actions", QJsonArray{
        QJsonObject{{"representedClassName", "FadeAction"}, {"identifier", "fade"}, {"duration", 8}},
        QJsonObject{{"representedClassName", "FlashScreenAction"}, {"identifier", "flash"}, {"milliseconds", 700},
                    {"flash", QJsonObject{{"red", 0.0}, {"green", 0.0}, {"blue", 1.0}, {"alpha", 0.5}}}},
        QJsonObject{{"representedClassName", "NotificationAction"}, {"identifier", "note"}, {"title", "T"},
                    {"message", "M"}, {"soundName", 4}},
        QJsonObject{{"representedClassName", "ScriptAction"}, {"identifier", "script"}, {"scriptFilename", "Dim.sh"}},
        QJsonObject{{"representedClassName", "SoundAction"}, {"identifier", "sound"}, {"source", 20},
                    {"filename", "Chime.ogg"}, {"musicBookmarkString", "U29u\nZw=="}, {"volume", 0.5}, {"loops", true}},
        QJsonObject{{"representedClassName", "SoundAction"}, {"identifier", "sound2"}, {"source", 5}},
        QJsonObject{{"representedClassName", "SpeechAction"}, {"identifier", "speech"}, {"voiceName", "Kal"},
                    {"voiceIdentifier", "flite.kal"}, {"message", "Hi"}, {"rate", 200}, {"pitch", 50.5},
                    {"inflection", 0.25}, {"volume", 0.8}},
    }}};
    Break::ActionList actions;
    Action::importVersion2Actions(actions, config);
    // Fatal on purpose: the checks below pick actions by position and cast them unchecked, so a
    // missing entry would shift the rest onto the wrong classes.
    ASSERT_EQ(actions.size(), 7u);

    EXPECT_EQ(std::static_pointer_cast<Break::FadeAction>(actions[0])->duration, 8);
    const auto flash = std::static_pointer_cast<Break::FlashScreenAction>(actions[1]);
    EXPECT_EQ(flash->milliseconds, 700);
    // Pure blue lies at 240 of 360 degrees on the colour wheel, which is 2/3 as a fraction. The
    // imported red, green and blue parts are thus checked through the hue.
    EXPECT_DOUBLE_EQ(flash->flash.hue(), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(flash->flash.alpha(), 0.5);
    // The entry holds no effect, so this is the value an imported flash gets by default.
    EXPECT_EQ(flash->effect, DisplayEffect::fixed);
    const auto note = std::static_pointer_cast<Break::NotificationAction>(actions[2]);
    EXPECT_EQ(note->title, QStringLiteral("T"));
    EXPECT_EQ(note->message, QStringLiteral("M"));
    // The entry gives the number 4, which is not turned into text: the name stays unset while
    // title and message are still read.
    EXPECT_EQ(note->soundName, std::nullopt);
    EXPECT_EQ(std::static_pointer_cast<Break::ScriptAction>(actions[3])->scriptFilename, QStringLiteral("Dim.sh"));
    const auto sound = std::static_pointer_cast<Break::SoundAction>(actions[4]);
    EXPECT_EQ(sound->source, Break::SoundAction::Source::groupContainer);
    EXPECT_EQ(sound->filename, QStringLiteral("Chime.ogg"));
    EXPECT_EQ(sound->musicName, std::nullopt);
    // The bookmark arrives as Base64 text with a line break in the middle, which must not stop or
    // cut short the decoding.
    EXPECT_EQ(sound->musicBookmark, QByteArray("Song"));
    EXPECT_DOUBLE_EQ(sound->volume, 0.5);
    EXPECT_TRUE(sound->loops);
    // A source of 5 is not recognised and becomes beep, whereas the 20 above maps to
    // groupContainer.
    EXPECT_EQ(std::static_pointer_cast<Break::SoundAction>(actions[5])->source, Break::SoundAction::Source::beep);
    const auto speech = std::static_pointer_cast<Break::SpeechAction>(actions[6]);
    EXPECT_EQ(speech->voiceName, QStringLiteral("Kal"));
    EXPECT_EQ(speech->voiceIdentifier, QStringLiteral("flite.kal"));
    EXPECT_EQ(speech->message, QStringLiteral("Hi"));
    EXPECT_DOUBLE_EQ(speech->rate, 200.0);
    EXPECT_DOUBLE_EQ(speech->pitch, 50.5);
    EXPECT_DOUBLE_EQ(speech->inflection, 0.25);
    EXPECT_DOUBLE_EQ(speech->volume, 0.8);
}

TEST(ActionTest, Version2ImportOfSomethingElseAddsNothing) {
    // The last case sets the rule for damaged lists: a single element that is not an object
    // discards the whole import, even the valid entry before it. An object lacking a class or
    // identifier is merely skipped, as the stage and offset test shows.
    const std::vector<std::pair<const char*, QJsonValue>> configs{
        {"missing", QJsonValue(QJsonValue::Undefined)},
        {"array", QJsonArray{v2Entry("FadeAction", "f")}},
        {"no actions entry", QJsonObject{{"name", "x"}}},
        {"actions not an array", QJsonObject{{"actions", v2Entry("FadeAction", "f")}}},
        {"an entry that is not a dictionary", QJsonObject{{"actions", QJsonArray{v2Entry("FadeAction", "f"), 3}}}},
    };
    for (const auto& [label, config] : configs) {
        SCOPED_TRACE(label);
        Break::ActionList actions;
        Action::importVersion2Actions(actions, config);
        EXPECT_TRUE(actions.empty());
    }
}

// ---- A break's action list ----

QJsonArray entriesOf(const std::vector<std::shared_ptr<Action>>& actions) {
    // Keeps the order of the actions, which the tests below rely on when they compare by index or
    // as whole arrays.
    QJsonArray array;
    for (const auto& action : actions) array.append(encoded(*action));
    return array;
}

TEST(ActionTest, ABreakReadsAllItsActionsInOrder) {
    const auto actions = customisedActions();
    const Break breakModel{JsonReader(QJsonObject{{"format", 1}, {"version", 1}, {"actions", entriesOf(actions)}})};
    ASSERT_EQ(breakModel.actions().size(), actions.size());
    // Dereferences both sides to compare the actions by value; comparing the pointers would fail,
    // since reading creates new objects.
    for (std::size_t i = 0; i < actions.size(); ++i) EXPECT_EQ(*breakModel.actions()[i], *actions[i]);
    EXPECT_TRUE(breakModel.undecodedActions().isEmpty());
}

TEST(ActionTest, AnUndecodableActionCostsNoOtherAndIsWrittenBackInItsPlace) {
    const auto actions = customisedActions();
    QJsonArray entries = entriesOf(actions);
    // Starts from a valid entry and changes only its kind and one extra key, so the unknown kind
    // is the sole reason it cannot be read. The array under "colors" checks that content no class
    // knows is kept too.
    QJsonObject newer = encoded(*Action::make(Kind::fade, QStringLiteral("NEWER-1"), seconds(0), Stage::afterStart));
    newer["kind"] = "lightShow";  // a kind from a newer version
    newer["colors"] = QJsonArray{"red", "blue"};
    // Placed between the flash screen and notification entries rather than at an end, so that
    // losing its position would be noticed.
    entries.insert(2, newer);

    // Must exist before the decoding below, since the messages are logged while the actions are
    // read.
    testkit::LogCapture logs;
    auto breakModel = AbstractJSON::decode<Break>(QJsonDocument(QJsonObject{{"format", 1}, {"version", 1}, {"actions", entries}}).toJson());
    ASSERT_EQ(breakModel->actions().size(), actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i) EXPECT_EQ(*breakModel->actions()[i], *actions[i]);
    EXPECT_TRUE(logs.contains(QStringLiteral("Unable to decode action NEWER-1")));
    EXPECT_TRUE(logs.contains(QStringLiteral("lightShow")));

    // The next save keeps every entry, the unreadable one included, unchanged and in order.
    QJsonObject saved = AbstractJSON::parseObject(*breakModel->json());
    EXPECT_EQ(saved["actions"].toArray(), entries);
    // An entry kept in its original form does not count as a difference between the model and what
    // was stored.
    EXPECT_FALSE(breakModel->readOtherwiseThanStored());

    // An action added meanwhile is written after them.
    breakModel->addAction(Action::make(Kind::speech, QStringLiteral("added"), seconds(0), Stage::afterStart));
    saved = AbstractJSON::parseObject(*breakModel->json());
    const QJsonArray written = saved["actions"].toArray();
    // Eight readable actions, the kept entry and the added one make ten. The kept entry must still
    // be at index 2, with the new action after all the stored ones.
    ASSERT_EQ(written.size(), entries.size() + 1);
    EXPECT_EQ(written.at(2), QJsonValue(newer));
    EXPECT_EQ(written.last().toObject()["identifier"], QJsonValue("added"));

    // With every action removed, the kept entry stays.
    breakModel->setActions({});
    // setActions replaces only the decoded actions, so clearing them must not delete data that
    // could not be read. The kept entry, formerly third, is now the only element.
    EXPECT_EQ(AbstractJSON::parseObject(*breakModel->json())["actions"].toArray(), QJsonArray{newer});
}

TEST(ActionTest, EachFailingEntryIsLoggedWithItsReason) {
    // Removing the stage does not make an entry fail, so this one sits between two failing entries
    // as the counterexample that must be read and not logged.
    QJsonObject missingStage = encoded(*Action::make(Kind::fade, QStringLiteral("F"), seconds(0), Stage::afterStart));
    missingStage.remove("stage");
    const QJsonArray entries{QJsonObject{{"kind", "beep"}}, missingStage, 5};
    testkit::LogCapture logs;
    const Break breakModel{JsonReader(QJsonObject{{"format", 1}, {"version", 1}, {"actions", entries}})};
    ASSERT_EQ(breakModel.actions().size(), 1u);
    EXPECT_EQ(breakModel.actions()[0]->stage(), Stage::afterStart);
    // Failing entries are kept as they were and in order, even the bare number 5. The extra
    // parentheses keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ(breakModel.undecodedActions(), (QJsonArray{entries[0], entries[2]}));
    // Without a usable identifier the message names the entry by its zero-based position in the
    // stored array. The number 5 is therefore #2, although it is only the second to fail.
    EXPECT_TRUE(logs.contains(QStringLiteral("Unable to decode action #0")));
    EXPECT_FALSE(logs.contains(QStringLiteral("Unable to decode action F")));
    EXPECT_TRUE(logs.contains(QStringLiteral("Unable to decode action #2")));
}

TEST(ActionTest, PlainActionsKeepOnlyTheBaseKeysAndTheirKind) {
    // Index 5 is the sound action in the order customisedActions builds them. Copying the shared
    // pointer keeps the action alive after the temporary list is gone.
    auto sound = customisedActions()[5];
    QJsonObject json = encoded(*sound);
    // The plain variant reads the common part alone but remembers which kind it came from, so the
    // result still reports sound.
    const Action::Box box{JsonReader(json), Action::Box::Variant::plain};
    EXPECT_EQ(box.value->decodedKind(), Kind::sound);
    EXPECT_EQ(box.value->kind(), Kind::sound);
    EXPECT_EQ(box.value->displayName(), QStringLiteral("Go sound"));
    // The button title replaces the kind's name at the start, and the words a full sound action
    // adds after the stage are absent because its own fields were not read.
    EXPECT_EQ(box.value->description(), QStringLiteral("Go sound (sound) action (id-sound) at 2 mins before finish"));
    const QJsonObject written = encoded(*box.value);
    EXPECT_EQ(written["kind"], QJsonValue("sound"));
    EXPECT_FALSE(written.contains("source"));
    // The six are kind, version, identifier, buttonTitle, offsetInterval and stage. A new base key
    // changes this number.
    EXPECT_EQ(written.size(), 6);

    // Plain reading is no way around the kind check: an unknown kind is refused here just as in
    // the full variant.
    json["kind"] = "sometime";
    EXPECT_THROW((Action::Box{JsonReader(json), Action::Box::Variant::plain}), DecodingError);
}

}  // namespace
}  // namespace lumivex
