#include "model/settings/Activity.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"
#include "model/settings/Other.h"
#include "model/settings/Settings.h"
#include "model/settings/Shortcuts.h"
#include "model/settings/Statistics.h"
#include "model/settings/Synced.h"
#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using lumivex::AbstractJSON;
using lumivex::Settings;
using lumivex::ShortcutInfo;

namespace {

QJsonObject parsed(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

// Decodes a document holding one group given as JSON text.
std::shared_ptr<Settings> withGroup(const char* key, const char* groupJSON) {
    const QByteArray bytes = QByteArray(R"({"format":1,"version":1,")") + key + "\":" + groupJSON + "}";
    return AbstractJSON::decode<Settings>(bytes);
}

QString groupDescription(const Settings& s, const QString& key) {
    if (key == "synced") return s.synced()->description();
    if (key == "activity") return s.activity()->description();
    if (key == "statistics") return s.statistics()->description();
    if (key == "changes") return s.changes()->description();
    if (key == "options") return s.options()->description();
    if (key == "shortcuts") return s.shortcuts()->description();
    if (key == "advanced") return s.advanced()->description();
    if (key == "other") return s.other()->description();
    return {};
}

// Counts notifications per property while it lives.
struct Heard {
    QStringList properties;
    lumivex::ObservationRegistrar::Token token;
    explicit Heard(const lumivex::Observable& object)
        : token(object.observe([this](const QString& property) { properties << property; })) {}
};

const char* const requiredAdvanced =
    R"("idleSeconds":45,"hidePause":true,"alertOfAnotherApp":false,"disableTermination":true,)"
    R"("animateStatusToSettings":false,"resetPositionStatusToSettings":false)";

}  // namespace

TEST(SettingsGroups, DecodingAndFallbacks) {
    struct Case {
        const char* key;
        std::string json;
        const char* description;
        bool fellBack;
    };
    const std::string adv = requiredAdvanced;
    const Case cases[] = {
        // Synced: the list is required and must hold texts only.
        {"synced", R"({"breakPriorities":["A","B","C"]})", "Synced: 3 break identifiers", false},
        {"synced", R"({"breakPriorities":[]})", "Synced: 0 break identifiers", false},
        {"synced", R"({"breakPriorities":["A",2]})", "Synced: 0 break identifiers", true},
        {"synced", R"({"breakPriorities":"A"})", "Synced: 0 break identifiers", true},
        {"synced", R"({})", "Synced: 0 break identifiers", true},
        // Activity: both flags required; the scale never fails the group.
        {"activity", R"({"trackBreaks":true,"trackApps":true})", "Activity: true true fifteenMinutes", false},
        {"activity", R"({"trackBreaks":true,"trackApps":true,"scale":"oneHour"})", "Activity: true true oneHour", false},
        {"activity", R"({"trackBreaks":false,"trackApps":true,"scale":"OneHour"})", "Activity: false true fifteenMinutes", false},
        {"activity", R"({"trackBreaks":true,"trackApps":false,"scale":4})", "Activity: true false fifteenMinutes", false},
        {"activity", R"({"trackBreaks":true,"scale":"oneMinute"})", "Activity: false false fifteenMinutes", true},
        {"activity", R"({"trackBreaks":1,"trackApps":true})", "Activity: false false fifteenMinutes", true},
        {"activity", R"(42)", "Activity: false false fifteenMinutes", true},
        // Statistics: "show" never fails; a "breakIdentifier" that is not a text does.
        {"statistics", R"({"show":"skip"})", "Statistics: Skip ", false},
        {"statistics", R"({"show":"often","breakIdentifier":"B-1"})", "Statistics: Done B-1", false},
        {"statistics", R"({"show":2,"breakIdentifier":null})", "Statistics: Done ", false},
        {"statistics", R"({"show":"duration","breakIdentifier":7})", "Statistics: Done ", true},
        // Changes: all four required.
        {"changes", R"({"logChanges":true,"showSchedule":false,"showBreaks":true,"showOther":true})",
         "Changes: logging changes: true; showing: breaks other", false},
        {"changes", R"({"logChanges":false,"showSchedule":false,"showBreaks":false,"showOther":false})",
         "Changes: logging changes: false; showing: ", false},
        {"changes", R"({"logChanges":true,"showSchedule":true,"showBreaks":true})",
         "Changes: logging changes: false; showing: schedule breaks other", true},
        {"changes", R"({"logChanges":"yes","showSchedule":true,"showBreaks":true,"showOther":true})",
         "Changes: logging changes: false; showing: schedule breaks other", true},
        // Options: three required flags; the enumerations keep their defaults (not the first case).
        {"options",
         R"({"showDockIcon":false,"showStatusMenu":true,"statusOnlyLong":true,"statusIcon":"systemTree","statusTitle":"startTime","sidebarFormat":"absolute"})",
         "Options: showDockIcon: false; showStatusMenu: true; systemTree, startTime, absolute", false},
        {"options", R"({"showDockIcon":false,"showStatusMenu":false,"statusOnlyLong":false,"statusTitle":"lastDone"})",
         "Options: showDockIcon: false; showStatusMenu: false; breakLabel, fullCountdown, relative", false},
        {"options", R"({"showDockIcon":true,"showStatusMenu":true,"statusOnlyLong":false,"statusIcon":5,"sidebarFormat":null})",
         "Options: showDockIcon: true; showStatusMenu: true; breakLabel, fullCountdown, relative", false},
        {"options", R"({"showStatusMenu":false,"statusOnlyLong":true,"statusIcon":"none"})",
         "Options: showDockIcon: true; showStatusMenu: true; breakLabel, fullCountdown, relative", true},
        // Shortcuts: missing keys are empty; one malformed shortcut empties all eight.
        {"shortcuts", R"({"resume":{"keyCode":15,"modifierFlags":1048576}})", "Shortcuts: 0, 0, 0, 0, 0, 15, 0, 0", false},
        {"shortcuts", R"({"start":{"keyCode":1,"modifierFlags":0},"skip":null})", "Shortcuts: 1, 0, 0, 0, 0, 0, 0, 0", false},
        {"shortcuts", R"({"start":{"keyCode":1,"modifierFlags":0},"reset":"cmd-R"})", "Shortcuts: 0, 0, 0, 0, 0, 0, 0, 0", true},
        {"shortcuts", R"({"start":{"keyCode":1,"modifierFlags":0},"skip":{"keyCode":2}})", "Shortcuts: 0, 0, 0, 0, 0, 0, 0, 0", true},
        // Advanced: six required keys; the optional ones fall back one by one.
        {"advanced", "{" + adv + "}",
         "Advanced: preparing, 45, true, false, false, false, false, false, false, true, false, false, false", false},
        {"advanced", R"({"idleDetector":"eventSourcex","hideQuit":true,"shareAnalytics":true,)" + adv + "}",
         "Advanced: preparing, 45, true, false, false, false, false, true, false, true, false, false, true", false},
        {"advanced", R"({"idleDetector":"EventMonitor","hideReset":"yes","shareAnalytics":1,)" + adv + "}",
         "Advanced: preparing, 45, true, false, false, false, false, false, false, true, false, false, false", false},
        {"advanced", R"({"idleDetector":"eventSource","hideMakeDue":true,)" + adv + "}",
         "Advanced: event source, 45, true, true, false, false, false, false, false, true, false, false, false", false},
        {"advanced", R"({"idleDetector":"eventSource","hidePause":true,"alertOfAnotherApp":false,"disableTermination":true,"animateStatusToSettings":false,"resetPositionStatusToSettings":false})",
         "Advanced: preparing, 60, false, false, false, false, false, false, true, false, true, true, false", true},
        {"advanced", R"({"idleDetector":"off","idleSeconds":"45","hidePause":true,"alertOfAnotherApp":false,"disableTermination":true,"animateStatusToSettings":false,"resetPositionStatusToSettings":false})",
         "Advanced: preparing, 60, false, false, false, false, false, false, true, false, true, true, false", true},
        // Other: Base64 text or nothing.
        {"other", R"({})", "Other has scripts bookmark:no", false},
        {"other", R"({"scriptsBookmark":"L2hvbWUvdS9zY3JpcHRz"})", "Other has scripts bookmark:yes", false},
        {"other", R"({"scriptsBookmark":""})", "Other has scripts bookmark:yes", false},
        {"other", R"({"scriptsBookmark":"not base64"})", "Other has scripts bookmark:no", true},
        {"other", R"({"scriptsBookmark":"QQ"})", "Other has scripts bookmark:no", true},
        {"other", R"({"scriptsBookmark":12})", "Other has scripts bookmark:no", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.json);
        const auto document = withGroup(c.key, c.json.c_str());
        EXPECT_EQ(groupDescription(*document, QLatin1String(c.key)), QString::fromUtf8(c.description));
        EXPECT_EQ(document->groupFallbacks().size(), c.fellBack ? 1 : 0);
    }
}

TEST(SettingsGroups, EncodedForms) {
    Settings document;
    const QJsonObject fresh = parsed(*document.json());
    EXPECT_EQ(fresh.value("statistics").toObject(), (QJsonObject{{"show", "done"}}));
    EXPECT_EQ(fresh.value("synced").toObject(), (QJsonObject{{"breakPriorities", QJsonArray()}}));
    EXPECT_EQ(fresh.value("activity").toObject(),
              (QJsonObject{{"trackBreaks", false}, {"trackApps", false}, {"scale", "fifteenMinutes"}}));
    EXPECT_EQ(fresh.value("advanced").toObject().size(), 13);
    EXPECT_EQ(fresh.value("advanced").toObject().value("shareAnalytics"), QJsonValue(false));
    const QJsonObject shortcuts = fresh.value("shortcuts").toObject();
    EXPECT_EQ(shortcuts.keys(), (QStringList{"pauseIndefinitely", "postpone1", "postpone2", "reset", "resume", "skip",
                                             "start", "stopSound"}));
    for (const QJsonValue& shortcut : shortcuts)
        EXPECT_EQ(shortcut.toObject(), (QJsonObject{{"keyCode", 0}, {"modifierFlags", 0}}));

    document.statistics()->setShow(Settings::Statistics::Show::skip);
    document.statistics()->setBreakIdentifier(QStringLiteral("B"));
    document.other()->setScriptsBookmark(QByteArray("\x01\xff", 2));
    const QJsonObject edited = parsed(*document.json());
    EXPECT_EQ(edited.value("statistics").toObject(), (QJsonObject{{"show", "skip"}, {"breakIdentifier", "B"}}));
    EXPECT_EQ(edited.value("other").toObject(), (QJsonObject{{"scriptsBookmark", "Af8="}}));
}

TEST(SettingsGroups, SettersNotifyOnlyOnChange) {
    Settings document;
    auto activity = document.activity();
    auto changes = document.changes();
    auto synced = document.synced();
    auto statistics = document.statistics();
    auto other = document.other();
    Heard a(*activity), c(*changes), s(*synced), st(*statistics), o(*other);

    changes->setLogChanges(false);
    activity->setScale(Settings::Activity::Scale::fifteenMinutes);
    synced->setBreakPriorities({});
    statistics->setBreakIdentifier(std::nullopt);
    other->setScriptsBookmark(std::nullopt);
    EXPECT_TRUE(a.properties.isEmpty() && c.properties.isEmpty() && s.properties.isEmpty() &&
                st.properties.isEmpty() && o.properties.isEmpty());

    changes->setLogChanges(true);
    synced->setBreakPriorities({"A", "B"});
    synced->setBreakPriorities({"A", "B"});
    synced->setBreakPriorities({"B", "A"});
    other->setScriptsBookmark(QByteArray("x"));
    other->setScriptsBookmark(QByteArray("x"));
    other->setScriptsBookmark(std::nullopt);
    EXPECT_EQ(c.properties, QStringList{"logChanges"});
    EXPECT_EQ(s.properties, (QStringList{"breakPriorities", "breakPriorities"}));
    EXPECT_EQ(o.properties, (QStringList{"scriptsBookmark", "scriptsBookmark"}));
}

TEST(SettingsGroups, ShortcutsAreSharedObjects) {
    Settings document;
    auto shortcuts = document.shortcuts();
    document.setLastSavedJSON(*document.json());
    Heard heard(*shortcuts);

    // An equal shortcut replaces the object silently.
    auto replacement = std::make_shared<ShortcutInfo>();
    shortcuts->setStopSound(replacement);
    EXPECT_EQ(shortcuts->stopSound(), replacement);
    EXPECT_TRUE(heard.properties.isEmpty());
    EXPECT_FALSE(document.hasChanges());

    // Editing the handed-out object changes the setting at once, with no notification;
    // the document still sees it.
    shortcuts->skip()->setKeyCode(49);
    EXPECT_EQ(shortcuts->description(), QStringLiteral("Shortcuts: 0, 0, 0, 49, 0, 0, 0, 0"));
    EXPECT_TRUE(heard.properties.isEmpty());
    EXPECT_TRUE(document.hasChanges());

    shortcuts->setStart(std::make_shared<ShortcutInfo>(1, 0));
    shortcuts->setStart(std::make_shared<ShortcutInfo>(1, 256));
    EXPECT_EQ(heard.properties, (QStringList{"start", "start"}));

    // Each field of a new group is its own object.
    Settings::Shortcuts fresh;
    EXPECT_NE(fresh.start(), fresh.skip());
}

TEST(SettingsGroups, Version2ImportOfActivityStatisticsAdvanced) {
    Settings document;
    auto activity = document.activity();
    auto statistics = document.statistics();
    auto advanced = document.advanced();
    Heard heardActivity(*activity), heardAdvanced(*advanced);

    activity->importVersion2(QJsonObject{{"trackApps", true}, {"scale", 4}});
    EXPECT_EQ(activity->description(), QStringLiteral("Activity: false true oneHour"));
    // Both flags are announced even when only one is present.
    EXPECT_TRUE(heardActivity.properties.contains("trackBreaks"));
    activity->importVersion2(QJsonObject{{"trackBreaks", "true"}, {"scale", 11}});
    activity->importVersion2(QJsonObject{{"scale", -1}});
    activity->importVersion2(QJsonObject{{"scale", 2.5}});
    activity->importVersion2(QJsonValue(QJsonArray{1}));
    activity->importVersion2(QJsonValue());
    EXPECT_EQ(activity->description(), QStringLiteral("Activity: false true oneHour"));

    statistics->setBreakIdentifier(QStringLiteral("old"));
    statistics->importVersion2(QJsonObject{{"show", 2}});
    EXPECT_EQ(statistics->description(), QStringLiteral("Statistics: Skip "));  // a missing identifier clears it
    statistics->importVersion2(QJsonObject{{"show", 0}, {"breakIdentifier", "B7"}});
    EXPECT_EQ(statistics->description(), QStringLiteral("Statistics: Skip B7"));
    statistics->importVersion2(QJsonObject{{"show", 5}, {"breakIdentifier", 7}});
    EXPECT_EQ(statistics->description(), QStringLiteral("Statistics: Skip B7"));
    statistics->importVersion2(QJsonValue(3));
    EXPECT_EQ(statistics->description(), QStringLiteral("Statistics: Skip B7"));

    advanced->importVersion2(QJsonObject{{"idleDetector", 1}, {"idleSeconds", 120}, {"hideQuit", true},
                                         {"shareAnalytics", true}, {"hidePause", true}, {"disableTermination", "1"}});
    EXPECT_EQ(advanced->idleDetector(), Settings::Advanced::IdleDetector::eventSource);
    EXPECT_EQ(advanced->idleSeconds(), 120);
    EXPECT_TRUE(advanced->hidePause());
    EXPECT_FALSE(advanced->hideQuit());
    EXPECT_FALSE(advanced->shareAnalytics());
    EXPECT_FALSE(advanced->disableTermination());
    EXPECT_TRUE(heardAdvanced.properties.contains("resetPositionStatusToSettings"));
    advanced->importVersion2(QJsonObject{{"idleDetector", 4}});
    EXPECT_EQ(advanced->idleDetector(), Settings::Advanced::IdleDetector::eventSource);
    advanced->importVersion2(QJsonObject{{"idleDetector", 3}});
    EXPECT_EQ(advanced->idleDetector(), Settings::Advanced::IdleDetector::pendingSetup);
}

TEST(SettingsGroups, Version2ImportOfOptions) {
    using Options = Settings::Options;
    struct Case {
        QJsonObject entry;
        const char* description;
    };
    const Case cases[] = {
        {{{"statusIcon", 7}}, "Options: showDockIcon: true; showStatusMenu: true; breakLabel, fullCountdown, relative"},
        {{{"statusIcon", 35}}, "Options: showDockIcon: true; showStatusMenu: true; systemCooldown, fullCountdown, relative"},
        {{{"statusTitle", 10}}, "Options: showDockIcon: true; showStatusMenu: true; breakLabel, duration, relative"},
        {{{"statusTitle", 14}}, "Options: showDockIcon: true; showStatusMenu: true; breakLabel, fullCountdown, relative"},
        {{{"sidebarFormat", 2}}, "Options: showDockIcon: true; showStatusMenu: true; breakLabel, fullCountdown, relative"},
        {{{"sidebarFormat", 0}}, "Options: showDockIcon: true; showStatusMenu: true; breakLabel, fullCountdown, absolute"},
        {{{"showStatusMenu", false}}, "Options: showDockIcon: true; showStatusMenu: false; breakLabel, fullCountdown, relative"},
        {{{"showDockIcon", "no"}, {"statusIcon", "5"}}, "Options: showDockIcon: true; showStatusMenu: true; breakLabel, fullCountdown, relative"},
    };
    for (const Case& c : cases) {
        Options options;
        options.importVersion2(c.entry);
        EXPECT_EQ(options.description(), QLatin1String(c.description)) << c.description;
    }
    Options options;
    options.importVersion2(QJsonObject{{"statusOnlyLong", true}});
    EXPECT_TRUE(options.statusOnlyLong());
}

TEST(SettingsGroups, Version2ImportOfSyncedAndOther) {
    Settings::Synced synced;
    synced.importVersion2(QJsonObject{{"breakPriorities", QJsonArray{"B2", "B1"}}});
    EXPECT_EQ(synced.breakPriorities(), (QStringList{"B2", "B1"}));
    for (const QJsonValue& ignored : {QJsonValue(QJsonObject{}), QJsonValue(QJsonObject{{"breakPriorities", "B3"}}),
                                      QJsonValue(QJsonObject{{"breakPriorities", QJsonArray{"B3", 3}}}),
                                      QJsonValue(QJsonArray{"B3"})}) {
        synced.importVersion2(ignored);
        EXPECT_EQ(synced.breakPriorities(), (QStringList{"B2", "B1"}));
    }

    Settings::Other other;
    other.importVersion2(QJsonObject{{"scriptsBookmark", "L2hvbWU="}});  // a plain text is ignored
    EXPECT_FALSE(other.scriptsBookmark());
    other.importVersion2(QJsonObject{{"scriptsBookmark", QJsonObject{{"string", "L2hv\nbWU="}}}});
    EXPECT_EQ(other.scriptsBookmark(), QByteArray("/home"));
    other.importVersion2(QJsonObject{{"scriptsBookmark", QJsonObject{{"string", 5}}}});
    EXPECT_EQ(other.scriptsBookmark(), QByteArray("/home"));
}

TEST(SettingsGroups, ScriptsFolderIsStoredAsItsPath) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath("Scripts");
    ASSERT_TRUE(QDir().mkpath(folder));

    Settings::Other other;
    other.setScriptsURL(QUrl::fromLocalFile(folder + "/./"));
    ASSERT_TRUE(other.scriptsBookmark());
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
    for (const std::optional<QUrl>& url :
         {std::optional<QUrl>(), std::optional<QUrl>(QUrl::fromLocalFile(folder)),
          std::optional<QUrl>(QUrl::fromLocalFile(file.fileName())), std::optional<QUrl>(QUrl("https://example.org/s")),
          std::optional<QUrl>(QUrl("relative/path"))}) {
        other.setScriptsBookmark(QByteArray("x"));
        other.setScriptsURL(url);
        EXPECT_FALSE(other.scriptsBookmark()) << (url ? url->toString().toStdString() : "none");
    }
}
