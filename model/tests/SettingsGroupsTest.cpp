/*
 * Checks how settings groups are decoded from JSON, written back, shared with callers and filled
 * from version 2 preferences. The decoding table puts one group's text into a small document,
 * decodes and encodes it again, and compares the result with a new document's group plus the
 * expected changes. Beside the values it checks what the document reports: key paths read as
 * defaults, and groups that fell back whole. The later tests call setters and importVersion2 on
 * the groups themselves, with a recorder listening for announced properties. The scripts folder
 * test needs a real temporary folder, since a stored path resolves only while its folder exists.
 */
#include "model/settings/Activity.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"
#include "model/settings/Other.h"
#include "model/settings/Settings.h"
#include "model/settings/Shortcuts.h"
#include "model/settings/Statistics.h"
#include "model/settings/Synced.h"
#include "platform/testing/NotificationRecorder.h"
#include "platform/testing/Printers.h"
#include "platform/testing/TestValues.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using lumivex::AbstractJSON;
using lumivex::Settings;
using lumivex::ShortcutInfo;

namespace {

using lumivex::testkit::parsed;

// Decodes a document holding one group given as JSON text.
std::shared_ptr<Settings> withGroup(const char* key, const char* groupJSON) {
    // The raw string ends with the quote that opens the key, and the next piece closes it:
    // "synced" with {} gives {"format":1,"version":1,"synced":{}}. The group text goes in
    // unescaped, so it must be valid JSON by itself, or the whole document fails to decode instead
    // of the one group.
    const QByteArray bytes = QByteArray(R"({"format":1,"version":1,")") + key + "\":" + groupJSON + "}";
    return AbstractJSON::decode<Settings>(bytes);
}

// The group as the document writes it.
QJsonObject encodedGroup(const Settings& s, const QString& key) { return parsed(*s.json()).value(key).toObject(); }

// A new document's group with the given fields changed: the whole group is compared, so a field
// lost on the way in (a shortcut's modifier flags, say) fails the comparison.
QJsonObject defaultGroupWith(const QString& key, const QByteArray& changedJSON) {
    // The defaults come from a new document, not from a list in the test, so a changed default
    // needs no edit here. This would not work for the rules group, whose identifiers differ from
    // one new document to the next.
    QJsonObject group = encodedGroup(Settings(), key);
    const QJsonObject changed = parsed(changedJSON);
    // The insert replaces whole top-level values and does not merge nested objects. A changed
    // shortcut must therefore be given with both of its fields, as in
    // "skip":{"keyCode":2,"modifierFlags":0}, even when one of them is zero.
    for (auto it = changed.begin(); it != changed.end(); ++it) group.insert(it.key(), it.value());
    return group;
}

using Heard = lumivex::testkit::NotificationRecorder;

// A run of fields without the outer braces and without a trailing comma, so that a case can wrap
// it as "{" + adv + "}" or put its own fields, ending in a comma, in front. Appearing in both the
// input and the expected text, it also shows that these six values survive when a neighbour is
// refused.
const char* const requiredAdvanced =
    R"("idleSeconds":45,"hidePause":true,"alertOfAnotherApp":false,"disableTermination":true,)"
    R"("animateStatusToSettings":false,"resetPositionStatusToSettings":false)";

}  // namespace

// Each group reads value by value: a value missing, of another type, not whole or naming no case is
// read as its default or the nearest allowed, and its neighbours keep what was stored. Only a group
// that is no object at all falls back whole.
TEST(SettingsGroups, DecodingAndFallbacks) {
    // One group's input with the outcome expected. The texts are std::string because the advanced
    // cases are joined from pieces; a plain literal converts by itself.
    struct Case {
        const char* key;
        std::string json;
        std::string changed;  // the fields that differ from a new document's group once decoded
        QString noted;        // the key paths read as their defaults, in reading order
        // Set for input that is no object, such as ["A"] or 42. Such a group is counted as a
        // fallback and adds no key path to the noted list, so the two reports do not overlap.
        bool fellBack = false;
    };
    // Copied into a std::string because two C string pointers cannot be joined with +.
    const std::string adv = requiredAdvanced;
    // Three outcomes need telling apart. A missing or null value takes its default without being
    // noted, as with "skip":null. A value of the wrong type or an unknown case name is noted by
    // its path; names are matched by exact case, so "OneHour" is refused where "oneHour" is read.
    // A number that is fractional or out of range is brought to the nearest allowed one and is not
    // noted here: 30.5 becomes 31, 15.5 becomes 16 and 1e308 becomes 600.
    const Case cases[] = {
        // Synced: an entry that is not a text names no break and is left out.
        {"synced", R"({"breakPriorities":["A","B","C"]})", R"({"breakPriorities":["A","B","C"]})", ""},
        {"synced", R"({"breakPriorities":[]})", "{}", ""},
        {"synced", R"({"breakPriorities":["A",2,"C"]})", R"({"breakPriorities":["A","C"]})", "synced.breakPriorities[1]"},
        {"synced", R"({"breakPriorities":"A"})", "{}", "synced.breakPriorities"},
        {"synced", R"({})", "{}", ""},
        {"synced", R"(["A"])", "{}", "", true},
        // Activity.
        {"activity", R"({"trackBreaks":true,"trackApps":true})", R"({"trackBreaks":true,"trackApps":true})", ""},
        {"activity", R"({"trackBreaks":true,"trackApps":true,"scale":"oneHour"})",
         R"({"trackBreaks":true,"trackApps":true,"scale":"oneHour"})", ""},
        {"activity", R"({"trackBreaks":false,"trackApps":true,"scale":"OneHour"})", R"({"trackApps":true})", "activity.scale"},
        {"activity", R"({"trackBreaks":true,"trackApps":false,"scale":4})", R"({"trackBreaks":true})", "activity.scale"},
        {"activity", R"({"trackBreaks":true,"scale":"oneMinute"})", R"({"trackBreaks":true,"scale":"oneMinute"})", ""},
        {"activity", R"({"trackBreaks":1,"trackApps":true,"scale":"oneHour"})", R"({"trackApps":true,"scale":"oneHour"})",
         "activity.trackBreaks"},
        {"activity", R"(42)", "{}", "", true},
        // Statistics.
        {"statistics", R"({"show":"skip"})", R"({"show":"skip"})", ""},
        {"statistics", R"({"show":"often","breakIdentifier":"B-1"})", R"({"breakIdentifier":"B-1"})", "statistics.show"},
        {"statistics", R"({"show":2,"breakIdentifier":null})", "{}", "statistics.show"},
        {"statistics", R"({"show":"duration","breakIdentifier":7})", R"({"show":"duration"})",
         "statistics.breakIdentifier"},
        // Changes.
        {"changes", R"({"logChanges":true,"showSchedule":false,"showBreaks":true,"showOther":true})",
         R"({"logChanges":true,"showSchedule":false})", ""},
        {"changes", R"({"logChanges":false,"showSchedule":false,"showBreaks":false,"showOther":false})",
         R"({"showSchedule":false,"showBreaks":false,"showOther":false})", ""},
        {"changes", R"({"logChanges":true,"showSchedule":false,"showBreaks":false})",
         R"({"logChanges":true,"showSchedule":false,"showBreaks":false})", ""},
        {"changes", R"({"logChanges":"yes","showSchedule":false,"showBreaks":true,"showOther":false})",
         R"({"showSchedule":false,"showOther":false})", "changes.logChanges"},
        {"changes", R"(true)", "{}", "", true},
        // Options: the enumerations keep their defaults (not the first case).
        {"options",
         R"({"showDockIcon":false,"showStatusMenu":true,"statusOnlyLong":true,"statusIcon":"systemTree","statusTitle":"startTime","sidebarFormat":"absolute"})",
         R"({"showDockIcon":false,"statusOnlyLong":true,"statusIcon":"systemTree","statusTitle":"startTime","sidebarFormat":"absolute"})",
         ""},
        {"options", R"({"showDockIcon":false,"showStatusMenu":false,"statusOnlyLong":false,"statusTitle":"lastDone"})",
         R"({"showDockIcon":false,"showStatusMenu":false})", "options.statusTitle"},
        {"options", R"({"showDockIcon":true,"showStatusMenu":true,"statusOnlyLong":false,"statusIcon":5,"sidebarFormat":null})",
         "{}", "options.statusIcon"},
        {"options", R"({"showStatusMenu":false,"statusOnlyLong":true,"statusIcon":"none"})",
         R"({"showStatusMenu":false,"statusOnlyLong":true,"statusIcon":"none"})", ""},
        {"options",
         R"({"showDockIcon":"no","showStatusMenu":false,"statusOnlyLong":1,"statusIcon":"systemTree","sidebarFormat":"absolute"})",
         R"({"showStatusMenu":false,"statusIcon":"systemTree","sidebarFormat":"absolute"})",
         "options.showDockIcon, options.statusOnlyLong"},
        // Shortcuts: missing keys are empty; one malformed shortcut costs only itself. Modifier flags
        // come through untouched.
        {"shortcuts", R"({"resume":{"keyCode":15,"modifierFlags":1048576}})",
         R"({"resume":{"keyCode":15,"modifierFlags":1048576}})", ""},
        {"shortcuts", R"({"start":{"keyCode":1,"modifierFlags":393216},"stopSound":{"keyCode":0,"modifierFlags":256},"skip":null})",
         R"({"start":{"keyCode":1,"modifierFlags":393216},"stopSound":{"keyCode":0,"modifierFlags":256}})", ""},
        {"shortcuts", R"({"start":{"keyCode":1,"modifierFlags":0},"reset":"cmd-R","resume":{"keyCode":15,"modifierFlags":1048576}})",
         R"({"start":{"keyCode":1,"modifierFlags":0},"resume":{"keyCode":15,"modifierFlags":1048576}})", "shortcuts.reset"},
        {"shortcuts", R"({"start":{"keyCode":1,"modifierFlags":393216},"skip":{"keyCode":2}})",
         R"({"start":{"keyCode":1,"modifierFlags":393216},"skip":{"keyCode":2,"modifierFlags":0}})", ""},
        {"shortcuts", R"({"skip":{"keyCode":"2","modifierFlags":256},"stopSound":{"keyCode":15.5,"modifierFlags":0}})",
         R"({"skip":{"keyCode":0,"modifierFlags":256},"stopSound":{"keyCode":16,"modifierFlags":0}})",
         "shortcuts.skip.keyCode"},
        // Advanced.
        {"advanced", "{" + adv + "}", "{" + adv + "}", ""},
        {"advanced", R"({"idleDetector":"eventSourcex","hideQuit":true,"shareAnalytics":true,)" + adv + "}",
         R"({"hideQuit":true,"shareAnalytics":true,)" + adv + "}", "advanced.idleDetector"},
        {"advanced", R"({"idleDetector":"EventMonitor","hideReset":"yes","shareAnalytics":1,)" + adv + "}",
         "{" + adv + "}", "advanced.idleDetector, advanced.hideReset, advanced.shareAnalytics"},
        {"advanced", R"({"idleDetector":"eventSource","hideMakeDue":true,)" + adv + "}",
         R"({"idleDetector":"eventSource","hideMakeDue":true,)" + adv + "}", ""},
        {"advanced", R"({"idleDetector":"eventSource","hidePause":true,"alertOfAnotherApp":false,"disableTermination":true,"animateStatusToSettings":false,"resetPositionStatusToSettings":false})",
         R"({"idleDetector":"eventSource","hidePause":true,"alertOfAnotherApp":false,"disableTermination":true,"animateStatusToSettings":false,"resetPositionStatusToSettings":false})", ""},
        {"advanced", R"({"idleDetector":"off","idleSeconds":"45","hideQuit":true,"hidePause":"yes"})",
         R"({"idleDetector":"off","hideQuit":true})", "advanced.idleSeconds, advanced.hidePause"},
        {"advanced", R"({"idleDetector":"off","idleSeconds":30.5,"hideQuit":true})",
         R"({"idleDetector":"off","idleSeconds":31,"hideQuit":true})", ""},
        {"advanced", R"({"idleDetector":"off","idleSeconds":1e308,"hideQuit":true})",
         R"({"idleDetector":"off","idleSeconds":600,"hideQuit":true})", ""},
        // Other: Base64 text or nothing.
        {"other", R"({})", "{}", ""},
        {"other", R"({"scriptsBookmark":"L2hvbWUvdS9zY3JpcHRz"})", R"({"scriptsBookmark":"L2hvbWUvdS9zY3JpcHRz"})", ""},
        {"other", R"({"scriptsBookmark":""})", R"({"scriptsBookmark":""})", ""},
        {"other", R"({"scriptsBookmark":"not base64"})", "{}", "other.scriptsBookmark"},
        {"other", R"({"scriptsBookmark":"QQ"})", "{}", "other.scriptsBookmark"},
        {"other", R"({"scriptsBookmark":12})", "{}", "other.scriptsBookmark"},
    };
    for (const Case& c : cases) {
        // Adds the group and its input to a failure message, as the expectations below are shared
        // by the whole table.
        SCOPED_TRACE(std::string(c.key) + " " + c.json);
        const auto document = withGroup(c.key, c.json.c_str());
        const QString key = QLatin1String(c.key);
        // The comparison goes through the encoder, so a value must survive both reading and
        // writing. It also means a value equal to its default need not be listed in the changed
        // fields: "showBreaks":true in a changes case is left out there for that reason.
        EXPECT_EQ(encodedGroup(*document, key), defaultGroupWith(key, QByteArray::fromStdString(c.changed)));
        // Joining the paths checks their order as well as their content. The document holds just
        // this one group, so the comparison also shows that the absent groups are not noted as
        // values read by default.
        EXPECT_EQ(document->valuesReadAsDefaults().join(", "), c.noted);
        // The absent groups do not count as fallbacks either: a size of 1 can come only from the
        // group under test.
        EXPECT_EQ(document->groupFallbacks().size(), c.fellBack ? 1 : 0);
    }
}

// Pins the written form itself, which the decoding table cannot do because it takes its expected
// defaults from the same encoder. A change in a default, a key name or a case name shows up here.
TEST(SettingsGroups, EncodedForms) {
    Settings document;
    const QJsonObject fresh = parsed(*document.json());
    // No breakIdentifier key is written while the identifier is unset; the edited document further
    // down shows the key once it has a value.
    EXPECT_EQ(fresh.value("statistics").toObject(), (QJsonObject{{"show", "done"}}));
    EXPECT_EQ(fresh.value("synced").toObject(), (QJsonObject{{"breakPriorities", QJsonArray()}}));
    EXPECT_EQ(fresh.value("activity").toObject(),
              (QJsonObject{{"trackBreaks", false}, {"trackApps", false}, {"scale", "fifteenMinutes"}}));
    EXPECT_EQ(fresh.value("advanced").toObject().size(), 13);
    // Sharing analytics has to start switched off, so this default is checked by name and not just
    // counted among the 13 fields.
    EXPECT_EQ(fresh.value("advanced").toObject().value("shareAnalytics"), QJsonValue(false));
    const QJsonObject shortcuts = fresh.value("shortcuts").toObject();
    // QJsonObject hands out its keys in sorted order, so a shortcut added to the group belongs at
    // its alphabetical place in this list.
    EXPECT_EQ(shortcuts.keys(), (QStringList{"pauseIndefinitely", "postpone1", "postpone2", "reset", "resume", "skip",
                                             "start", "stopSound"}));
    // A shortcut nobody has set is still written, with both fields zero, so the keys in the file
    // do not depend on which shortcuts are in use.
    for (const QJsonValue& shortcut : shortcuts)
        EXPECT_EQ(shortcut.toObject(), (QJsonObject{{"keyCode", 0}, {"modifierFlags", 0}}));

    document.statistics()->setShow(Settings::Statistics::Show::skip);
    document.statistics()->setBreakIdentifier(QStringLiteral("B"));
    // The bytes 0x01 0xff are 16 bits, split in sixes as 000000, 011111 and 1111 padded to 111100.
    // These are the Base64 digits A, f and 8, and one = fills the group of four, which gives
    // "Af8=". The second byte is not valid UTF-8, so the pair would not survive being stored as
    // plain text.
    document.other()->setScriptsBookmark(QByteArray("\x01\xff", 2));
    const QJsonObject edited = parsed(*document.json());
    EXPECT_EQ(edited.value("statistics").toObject(), (QJsonObject{{"show", "skip"}, {"breakIdentifier", "B"}}));
    EXPECT_EQ(edited.value("other").toObject(), (QJsonObject{{"scriptsBookmark", "Af8="}}));
}

TEST(SettingsGroups, ShortcutsAreSharedObjects) {
    Settings document;
    auto shortcuts = document.shortcuts();
    // hasChanges needs a saved form to compare with. Recording the present one as the baseline
    // makes the checks below show just what this test changes.
    document.setLastSavedJSON(*document.json());
    Heard heard(*shortcuts);

    // An equal shortcut replaces the object silently.
    auto replacement = std::make_shared<ShortcutInfo>();
    shortcuts->setStopSound(replacement);
    // Compares the pointers, not the values: the setter must keep the very object it was given
    // even though it equals the one before. Otherwise a caller's later edits to that object would
    // go nowhere.
    EXPECT_EQ(shortcuts->stopSound(), replacement);
    EXPECT_TRUE(heard.properties.isEmpty());
    EXPECT_FALSE(document.hasChanges());

    // Editing the handed-out object changes the setting at once, with no notification;
    // the document still sees it.
    shortcuts->skip()->setKeyCode(49);
    // The fourth place is skip, so 49 there shows that the edit reached the group's own object and
    // not a copy of it.
    EXPECT_EQ(shortcuts->description(), QStringLiteral("Shortcuts: 0, 0, 0, 49, 0, 0, 0, 0"));
    EXPECT_TRUE(heard.properties.isEmpty());
    // No setter of the group ran, so the document can notice this edit only by looking at its
    // present content, not by having been told.
    EXPECT_TRUE(document.hasChanges());

    // The two shortcuts share key code 1 and differ in their modifier flags alone, 0 and 256. Two
    // announcements therefore show that the flags take part in the comparison that keeps an equal
    // shortcut silent.
    shortcuts->setStart(std::make_shared<ShortcutInfo>(1, 0));
    shortcuts->setStart(std::make_shared<ShortcutInfo>(1, 256));
    EXPECT_EQ(heard.properties, (QStringList{"start", "start"}));

    // Each field of a new group is its own object.
    Settings::Shortcuts fresh;
    // If the fields of a new group shared one empty shortcut, setting the key code of skip would
    // change start as well.
    EXPECT_NE(fresh.start(), fresh.skip());
}

TEST(SettingsGroups, Version2ImportOfActivityStatisticsAdvanced) {
    Settings document;
    auto activity = document.activity();
    auto statistics = document.statistics();
    auto advanced = document.advanced();
    // The recorders are attached before the first import, so that everything the imports announce
    // is collected.
    Heard heardActivity(*activity), heardAdvanced(*advanced);

    // Version 2 stored enumerations as numbers, and 4 is the hour scale. The flag that is absent
    // here keeps the value it had.
    activity->importVersion2(QJsonObject{{"trackApps", true}, {"scale", 4}});
    EXPECT_EQ(activity->description(), QStringLiteral("Activity: false true oneHour"));
    // Both flags are announced even when only one is present.
    EXPECT_TRUE(heardActivity.properties.contains("trackBreaks"));
    // Each of these five calls has to leave the group as it is: a text for a flag, scales that are
    // too large, negative or not whole, an array, and a null value. They run after a valid import
    // so that falling back to the defaults would show as a difference.
    activity->importVersion2(QJsonObject{{"trackBreaks", "true"}, {"scale", 11}});
    activity->importVersion2(QJsonObject{{"scale", -1}});
    activity->importVersion2(QJsonObject{{"scale", 2.5}});
    activity->importVersion2(QJsonValue(QJsonArray{1}));
    activity->importVersion2(QJsonValue());
    EXPECT_EQ(activity->description(), QStringLiteral("Activity: false true oneHour"));

    // A value is set first, as clearing an identifier can be seen only where there was one.
    statistics->setBreakIdentifier(QStringLiteral("old"));
    statistics->importVersion2(QJsonObject{{"show", 2}});
    EXPECT_EQ(statistics->description(), QStringLiteral("Statistics: Skip "));  // a missing identifier clears it
    // The fields are judged one by one: 0 names no case, so Skip stays, while the identifier
    // beside it is taken.
    statistics->importVersion2(QJsonObject{{"show", 0}, {"breakIdentifier", "B7"}});
    EXPECT_EQ(statistics->description(), QStringLiteral("Statistics: Skip B7"));
    // An identifier of the wrong type differs from a missing one. A missing one clears the stored
    // text, but the number 7 leaves B7 in place.
    statistics->importVersion2(QJsonObject{{"show", 5}, {"breakIdentifier", 7}});
    EXPECT_EQ(statistics->description(), QStringLiteral("Statistics: Skip B7"));
    statistics->importVersion2(QJsonValue(3));
    EXPECT_EQ(statistics->description(), QStringLiteral("Statistics: Skip B7"));

    // The import takes some fields and passes over others. The detector, the idle time and
    // hidePause arrive, while hideQuit and shareAnalytics stay off although the old preferences
    // say true, and a text is not accepted for a switch.
    advanced->importVersion2(QJsonObject{{"idleDetector", 1}, {"idleSeconds", 120}, {"hideQuit", true},
                                         {"shareAnalytics", true}, {"hidePause", true}, {"disableTermination", "1"}});
    EXPECT_EQ(advanced->idleDetector(), Settings::Advanced::IdleDetector::eventSource);
    EXPECT_EQ(advanced->idleSeconds(), 120);
    EXPECT_TRUE(advanced->hidePause());
    EXPECT_FALSE(advanced->hideQuit());
    EXPECT_FALSE(advanced->shareAnalytics());
    EXPECT_FALSE(advanced->disableTermination());
    // The entry has no such key, so the import announces fields whether or not they were present,
    // just as for the activity flags.
    EXPECT_TRUE(heardAdvanced.properties.contains("resetPositionStatusToSettings"));
    // The old idle time within the range the pane keeps it in.
    for (const auto& [stored, read] : {std::pair{QJsonValue(1e15), 600}, {QJsonValue(-5), 15}, {QJsonValue(601), 600}}) {
        // The same object is used for all three values, so each read must replace the one before:
        // 1e15 gives 600, -5 gives 15 and 601 gives 600.
        advanced->importVersion2(QJsonObject{{"idleSeconds", stored}});
        EXPECT_EQ(advanced->idleSeconds(), read);
    }
    // The detector already holds eventSource from the import above, so an unknown number must
    // leave it there. The valid 3 that follows shows that the field can still change.
    advanced->importVersion2(QJsonObject{{"idleDetector", 4}});
    EXPECT_EQ(advanced->idleDetector(), Settings::Advanced::IdleDetector::eventSource);
    advanced->importVersion2(QJsonObject{{"idleDetector", 3}});
    EXPECT_EQ(advanced->idleDetector(), Settings::Advanced::IdleDetector::pendingSetup);
}

// Runs each old entry against new options and compares the whole encoded group, so an import that
// touched a field it was not given would be caught.
TEST(SettingsGroups, Version2ImportOfOptions) {
    using Options = Settings::Options;
    struct Case {
        QJsonObject entry;
        // Empty where the entry has no visible effect, as with statusIcon 7 or the texts in the
        // last case. Number 35 does change the icon, to "systemCooldown".
        QJsonObject changed;  // the fields that differ from new options afterwards
    };
    const Case cases[] = {
        {{{"statusIcon", 7}}, {}},
        {{{"statusIcon", 35}}, {{"statusIcon", "systemCooldown"}}},
        {{{"statusTitle", 10}}, {{"statusTitle", "duration"}}},
        {{{"statusTitle", 14}}, {}},
        {{{"sidebarFormat", 2}}, {}},
        {{{"sidebarFormat", 0}}, {{"sidebarFormat", "absolute"}}},
        {{{"showStatusMenu", false}}, {{"showStatusMenu", false}}},
        {{{"statusOnlyLong", true}}, {{"statusOnlyLong", true}}},
        {{{"showDockIcon", "no"}, {"statusIcon", "5"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.entry).toJson(QJsonDocument::Compact).toStdString());
        // New options for each case, since importing keeps what an entry does not mention and one
        // case would otherwise leak into the next.
        Options options;
        options.importVersion2(c.entry);
        QJsonObject encoded, expected;
        options.encode(encoded);
        // encode fills the object it is given. The expected one therefore starts from untouched
        // options and then has the case's changes laid over it.
        Options().encode(expected);
        for (auto it = c.changed.begin(); it != c.changed.end(); ++it) expected.insert(it.key(), it.value());
        EXPECT_EQ(encoded, expected);
    }
}

TEST(SettingsGroups, Version2ImportOfSyncedAndOther) {
    Settings::Synced synced;
    synced.importVersion2(QJsonObject{{"breakPriorities", QJsonArray{"B2", "B1"}}});
    // The order is the meaning of this list, so B2 has to stay ahead of B1 and nothing may sort
    // them.
    EXPECT_EQ(synced.breakPriorities(), (QStringList{"B2", "B1"}));
    for (const QJsonValue& ignored : {QJsonValue(QJsonObject{}), QJsonValue(QJsonObject{{"breakPriorities", "B3"}}),
                                      QJsonValue(QJsonObject{{"breakPriorities", QJsonArray{"B3", 3}}}),
                                      QJsonValue(QJsonArray{"B3"})}) {
        // One entry that is not a text makes the import refuse the whole list, so ["B3",3] changes
        // nothing. Decoding the current format is more lenient: there, just the odd entry is
        // dropped and the rest is kept.
        synced.importVersion2(ignored);
        EXPECT_EQ(synced.breakPriorities(), (QStringList{"B2", "B1"}));
    }

    Settings::Other other;
    other.importVersion2(QJsonObject{{"scriptsBookmark", "L2hvbWU="}});  // a plain text is ignored
    EXPECT_FALSE(other.scriptsBookmark());
    // The old form wraps the text in an object under "string", and its Base64 may be broken over
    // lines. With the line break passed over, "L2hv" gives "/ho" and "bWU=" gives "me".
    other.importVersion2(QJsonObject{{"scriptsBookmark", QJsonObject{{"string", "L2hv\nbWU="}}}});
    EXPECT_EQ(other.scriptsBookmark(), QByteArray("/home"));
    // A wrapped value of the wrong type keeps the bookmark imported before it and does not clear
    // it.
    other.importVersion2(QJsonObject{{"scriptsBookmark", QJsonObject{{"string", 5}}}});
    EXPECT_EQ(other.scriptsBookmark(), QByteArray("/home"));
}

TEST(SettingsGroups, ScriptsFolderIsStoredAsItsPath) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath("Scripts");
    ASSERT_TRUE(QDir().mkpath(folder));

    Settings::Other other;
    // The trailing "/./" names the same folder in another spelling; both checks below expect the
    // plain path, so the setter has to clean it before storing.
    other.setScriptsURL(QUrl::fromLocalFile(folder + "/./"));
    ASSERT_TRUE(other.scriptsBookmark());
    // The bookmark holds the path's bytes in the encoding used for file names, which is why the
    // test goes through QFile::encodeName and not through a UTF-8 conversion.
    EXPECT_EQ(*other.scriptsBookmark(), QFile::encodeName(folder));
    EXPECT_EQ(other.scriptsURL(), QUrl::fromLocalFile(folder));

    // A folder that is gone resolves to nothing, and its bookmark stays.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(other.scriptsURL());
    EXPECT_EQ(*other.scriptsBookmark(), QFile::encodeName(folder));

    // Bytes from elsewhere (an old bookmark) do not resolve either.
    other.setScriptsBookmark(QByteArray("book\0mark", 9));
    EXPECT_FALSE(other.scriptsURL());

    // Nothing, a missing folder, a file or a remote URL: no bookmark.
    QFile file(root.filePath("file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The folder was removed further up, so its URL now stands for a missing folder. The last URL
    // has no scheme and therefore does not count as a local file.
    for (const std::optional<QUrl>& url :
         {std::optional<QUrl>(), std::optional<QUrl>(QUrl::fromLocalFile(folder)),
          std::optional<QUrl>(QUrl::fromLocalFile(file.fileName())), std::optional<QUrl>(QUrl("https://example.org/s")),
          std::optional<QUrl>(QUrl("relative/path"))}) {
        // A bookmark is put in place before each call, so that finding none afterwards shows the
        // setter cleared it and did not just leave an empty field alone.
        other.setScriptsBookmark(QByteArray("x"));
        other.setScriptsURL(url);
        EXPECT_FALSE(other.scriptsBookmark()) << (url ? url->toString().toStdString() : "none");
    }
}
