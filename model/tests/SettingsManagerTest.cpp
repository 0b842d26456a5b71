/*
 * Runs the settings store against real files in a group folder made for each test, and checks what
 * is written, when, and what is kept beside it. A test typically prepares the file, makes a
 * manager, calls load, edits the document, calls save and reads the bytes back; another manager on
 * the same folder stands for the next launch. All managers of a test share one virtual clock, so
 * the time in the names of kept files is known. Tests that fill the disk or stop the program work
 * in a child process, which reports its findings as a list of texts.
 */
#include "core/GroupContainer.h"
#include "model/settings/Activity.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"
#include "model/settings/Rule.h"
#include "model/settings/Rules.h"
#include "model/settings/SettingsChanges.h"
#include "model/settings/SettingsManager.h"
#include "model/settings/SettingsManagerBridge.h"
#include "model/settings/Shortcuts.h"
#include "model/settings/Statistics.h"
#include "model/settings/Synced.h"
#include "platform/AtomicFile.h"
#include "platform/testing/FirstOverwriteBackup.h"
#include "platform/testing/FullDisk.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/Printers.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <thread>

#include <unistd.h>

using lumivex::AbstractJSON;
using lumivex::BundleInfo;
using lumivex::Settings;
using lumivex::SettingsBridge;
using lumivex::SettingsManager;
using lumivex::SettingsManagerBridge;
using lumivex::testkit::ChildRun;
using lumivex::testkit::expectBackupBeforeFirstOverwrite;
using lumivex::testkit::LogCapture;
using lumivex::testkit::VirtualClock;

namespace {

// Far enough back that no write made during the tests can have this time, and a whole second, so a
// file system with coarse time stamps still gives it back exactly.
const QDateTime longAgo = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter gives every test of one process its own group, such as
        // com.lumivex.settings-test1. The numbers start again in the next process, so the folder
        // is emptied first in case a stopped run left files there.
        static int counter = 0;
        group = QStringLiteral("com.lumivex.settings-test%1").arg(++counter);
        folder = dataHome().filePath(group);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));  // an empty group folder
    }
    void TearDown() override { QDir(folder).removeRecursively(); }

    // This has to be the folder in which the manager looks for group folders, as the tests prepare
    // and read files there directly. The first test confirms it by comparing jsonURL with
    // settingsFile.
    static QDir dataHome() { return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)); }

    // Every call makes a separate manager on the same folder and clock. It reads nothing until
    // load is called, which lets a test change the default document first. Without an edition the
    // key is left out of the bundle information altogether.
    std::shared_ptr<SettingsManager> makeStore(const QString& edition = {}) const {
        QJsonObject info{{"ZarvoProductGroupIdentifier", group}};
        if (!edition.isEmpty()) info.insert("Edition", edition);
        return std::make_shared<SettingsManager>(BundleInfo(info), clock);
    }

    QString library(const QString& name) const { return folder + "/Library/" + name; }
    QString settingsFile() const { return library("Settings.lumivexsettings"); }

    // A file that is missing or cannot be opened reads as empty, the same as an empty one. A test
    // that cares about the difference has to ask whether the file exists.
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The missing parent folders are made first, so a test can write into Library before any store
    // has created it. An ASSERT in here leaves this helper only; the calling test goes on with a
    // recorded failure.
    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Marks a file so a later write over it shows: a replaced file gets a new modification time.
    static void age(const QString& path) {
        QFile file(path);
        // Setting the time needs an open file, and opening it for reading and writing leaves the
        // content alone. WriteOnly would empty it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    // Compares the time and not the content, so even a write of the very same bytes is noticed. It
    // says something only after age has been called on the file.
    static bool untouched(const QString& path) { return QFileInfo(path).lastModified().toUTC() == longAgo; }

    // The store's own lines, without the timings of encoding and change checks.
    static QStringList storeLines(const LogCapture& logs) {
        // Lines with " took " depend on how fast the machine is and would make exact comparisons
        // of the log unstable.
        QStringList lines;
        for (const QString& line : logs.lines())
            if (!line.contains(QStringLiteral(" took "))) lines << line;
        return lines;
    }
    // Sorted by name, so tests can compare the whole list. Folders and hidden files are not in it.
    QStringList libraryFiles() const { return QDir(folder + "/Library").entryList(QDir::Files, QDir::Name); }

    // Stands still unless a test advances it. Two files kept aside in one test therefore get the
    // same time in their names, unless a minute is added in between.
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    QString group;
    QString folder;
};

// White space is left out and QJsonObject sorts the keys, so equal objects give equal bytes.
QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

}  // namespace

// A first launch has to leave a complete file behind, and a launch that finds it must have nothing
// to do. A store that wrote at every launch would pass the first half and fail the second.
TEST_F(SettingsStore, FirstLaunchWritesDefaultsAndSecondLaunchWritesNothing) {
    LogCapture logs;
    auto first = makeStore();
    EXPECT_EQ(first->jsonURL(), QUrl::fromLocalFile(settingsFile()));
    EXPECT_EQ(first->groupIdentifier(), group);
    first->load();
    EXPECT_EQ(storeLines(logs),
              (QStringList{"No settings file yet; trying old prefs file", "Loading settings: no file yet"}));
    EXPECT_TRUE(logs.dumps().isEmpty());

    const QByteArray bytes = read(settingsFile());
    const QJsonObject written = QJsonDocument::fromJson(bytes).object();
    // The format, the version and nine groups.
    EXPECT_EQ(written.size(), 11);
    EXPECT_EQ(written.value("format"), QJsonValue(1));
    EXPECT_EQ(written.value("version"), QJsonValue(1));
    // The bytes on disk are also what the document remembers as saved, so a later save has an
    // exact form to compare with.
    EXPECT_EQ(first->settings()->lastSavedJSON(), bytes);
    EXPECT_FALSE(first->settings()->haveSeenChanges());
    // Zero tells a document that began as defaults from one read from a file; the second launch
    // below reports 1.
    EXPECT_EQ(first->settings()->loadedVersion(), 0);

    // Ageing the file and clearing the log separate the two launches: whatever shows up after this
    // comes from the second one.
    age(settingsFile());
    logs.clear();
    auto second = makeStore();
    second->load();
    EXPECT_TRUE(untouched(settingsFile()));
    EXPECT_TRUE(storeLines(logs).isEmpty());
    EXPECT_EQ(second->settings()->loadedVersion(), 1);
    // The same rules come back, identifiers included.
    EXPECT_EQ(*second->settings()->json(), bytes);
    EXPECT_EQ(libraryFiles(), QStringList{"Settings.lumivexsettings"});
}

TEST_F(SettingsStore, SavesOnlyWhenTheDocumentChanged) {
    auto store = makeStore();
    store->load();
    // The load before this has just written the defaults, so the file is aged here and the next
    // save has nothing new to write.
    age(settingsFile());
    store->save();
    EXPECT_TRUE(untouched(settingsFile()));

    store->settings()->options()->setShowDockIcon(false);
    store->save();
    EXPECT_FALSE(untouched(settingsFile()));
    EXPECT_EQ(QJsonDocument::fromJson(read(settingsFile())).object().value("options").toObject().value("showDockIcon"),
              QJsonValue(false));

    // The save that wrote the change must also have taken it as the new saved form; if not, this
    // second save would write the file again.
    age(settingsFile());
    store->save();
    EXPECT_TRUE(untouched(settingsFile()));
}

// Some files can be read completely but are not byte for byte what the program writes. Loading
// rewrites such a file once, and the next launch leaves it alone; without that second check, two
// forms could go on replacing each other at every launch.
TEST_F(SettingsStore, FilesNotInTheCurrentFormAreWrittenOnce) {
    struct Case {
        const char* name;
        // Receives the exact bytes the program would write and returns the same settings in
        // another form.
        std::function<QByteArray(const QByteArray& own)> content;
    };
    const Case cases[] = {
        {"other white space and key order", [](const QByteArray& own) {
             // Parsing and writing again through Qt changes the spacing and the order of the keys
             // but no value.
             return compact(QJsonDocument::fromJson(own).object());
         }},
        {"an older version", [](const QByteArray& own) {
             QJsonObject object = QJsonDocument::fromJson(own).object();
             object["version"] = 3;
             return QJsonDocument(object).toJson();
         }},
        {"a group missing", [](const QByteArray& own) {
             QJsonObject object = QJsonDocument::fromJson(own).object();
             // The group has its defaults in the source document, so filling it in on load gives
             // back the original bytes.
             object.remove("other");
             return QJsonDocument(object).toJson();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings source;
        // Set away from the default, so that a load which fell back to defaults would not pass for
        // a correct one.
        source.synced()->setBreakPriorities({"B1", "B2"});
        const QByteArray own = *source.json();
        write(settingsFile(), c.content(own));
        age(settingsFile());

        auto store = makeStore();
        store->load();
        // No save is called: load itself brings the file into the current form.
        EXPECT_EQ(read(settingsFile()), own);
        EXPECT_EQ(store->settings()->synced()->breakPriorities(), (QStringList{"B1", "B2"}));

        age(settingsFile());
        makeStore()->load();
        EXPECT_TRUE(untouched(settingsFile()));
        // Nothing was lost in the rewriting, so no backup may appear beside the file.
        EXPECT_EQ(libraryFiles(), QStringList{"Settings.lumivexsettings"});
    }
}

TEST_F(SettingsStore, ImportsOldPreferencesOnce) {
    // The old form keeps enumerations as numbers and the break order at the top level. The changes
    // entry is there to show that it is passed over.
    const QJsonObject preferences{
        {"breakPriorities", QJsonArray{"B2", "B1"}},
        {"activity", QJsonObject{{"trackApps", true}, {"scale", 4}}},
        {"statistics", QJsonObject{{"show", 2}}},
        {"options", QJsonObject{{"showStatusMenu", false}, {"statusIcon", 35}}},
        {"advanced", QJsonObject{{"deferMinutesForExclusions", 5}, {"idleDetector", 1}, {"idleSeconds", 120}}},
        {"frontExclusions", QJsonArray{"/home/ann/bin/secret-app"}},
        {"openExclusions", QJsonArray{}},
        {"changes", QJsonObject{{"logChanges", true}}},
    };
    write(library("Preferences.lvprefs"), compact(preferences));

    LogCapture logs;
    auto store = makeStore();
    store->load();
    const QStringList lines = storeLines(logs);
    // The count matters as much as the text: a further line could carry something from the user's
    // preferences.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("No settings file yet; trying old prefs file"));
    // Key names and counts only: no paths or identifiers of the user.
    EXPECT_EQ(lines.at(1), QStringLiteral("Loaded old prefs file: 8 keys: activity (2), advanced (3), "
                                          "breakPriorities (2), changes (1), frontExclusions (1), "
                                          "openExclusions (0), options (2), statistics (1)"));

    // A new manager reads what the first one saved, so the checks below cover the file and not
    // just the memory of the store that did the import. As a settings file now exists, this launch
    // does not import.
    const auto settings = makeStore();
    settings->load();
    const auto document = settings->settings();
    EXPECT_EQ(document->synced()->breakPriorities(), (QStringList{"B2", "B1"}));
    EXPECT_EQ(document->activity()->description(), QStringLiteral("Activity: false true oneHour"));
    EXPECT_EQ(document->statistics()->description(), QStringLiteral("Statistics: Skip "));
    EXPECT_EQ(document->options()->description(),
              QStringLiteral("Options: showDockIcon: true; showStatusMenu: false; systemCooldown, fullCountdown, relative"));
    EXPECT_EQ(document->advanced()->idleSeconds(), 120);
    // Five rules instead of the 12 of a new document: an import replaces the default rules, with
    // the imported exclusion in first place.
    ASSERT_EQ(document->rules()->items().size(), 5);
    EXPECT_EQ(document->rules()->items().first()->location, QStringLiteral("/home/ann/bin/secret-app"));
    // Changes and shortcuts are not imported.
    const QJsonObject written = QJsonDocument::fromJson(read(settingsFile())).object();
    // The old preferences say logChanges is true, yet the written group has to equal that of a new
    // document.
    const QJsonObject fresh = QJsonDocument::fromJson(*Settings().json()).object();
    EXPECT_EQ(written.value("changes"), fresh.value("changes"));
    EXPECT_EQ(written.value("shortcuts"), fresh.value("shortcuts"));
    // The old file is read, never written.
    EXPECT_EQ(read(library("Preferences.lvprefs")), compact(preferences));
}

TEST_F(SettingsStore, ImportLogsTheWholeFileOnlyWhenLoggingIsOn) {
    const QJsonObject preferences{{"frontExclusions", QJsonArray{"/home/ann/bin/secret-app"}}};
    write(library("Preferences.lvprefs"), compact(preferences));
    LogCapture logs;
    auto store = makeStore();
    // Logging is switched on in the document the manager holds before load, as nothing has been
    // read at that point and the import looks at this setting to choose between the summary and
    // the full text.
    store->settings()->changes()->setLogChanges(true);
    store->load();
    EXPECT_TRUE(storeLines(logs).contains(QStringLiteral("Loaded old prefs file: ") + QString::fromUtf8(compact(preferences))));
}

TEST_F(SettingsStore, OldPreferencesThatCannotBeUsed) {
    struct Case {
        QByteArray content;
        // An error is dumped when the content cannot be parsed. The list [1, 2] is valid JSON of
        // the wrong shape and is passed over without a dump.
        bool dumped;
    };
    const Case cases[] = {{"[1, 2]", false}, {"{not json", true}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        // The round before wrote a settings file, and while one exists the old preferences are not
        // looked at.
        QFile::remove(settingsFile());
        write(library("Preferences.lvprefs"), c.content);
        LogCapture logs;
        auto store = makeStore();
        store->load();
        EXPECT_EQ(storeLines(logs), QStringList{"No settings file yet; trying old prefs file"});
        EXPECT_EQ(logs.dumps().size(), c.dumped ? 1 : 0);
        // The full set of default rules, not the shorter one an import leaves.
        EXPECT_EQ(store->settings()->rules()->items().size(), 12);
        EXPECT_EQ(read(settingsFile()), *store->settings()->json());
        // The old file stays exactly as it was, even though nothing could be made of it.
        EXPECT_EQ(read(library("Preferences.lvprefs")), c.content);
    }
}

TEST_F(SettingsStore, UnreadableSettingsFileIsKeptAside) {
    // A file in the current form, but past the size a document of ours is read at.
    const QByteArray current = compact(QJsonObject{{"format", Settings::currentFormat}, {"version", Settings::currentVersion}});
    // The cases are no JSON, a format of zero, a missing version, a format given as text, a list
    // in place of an object, and a document padded with spaces to one byte past maximumSize.
    const QByteArray cases[] = {
        "not json at all",
        R"({"format":0,"version":1})",
        R"({"format":1})",
        R"({"format":"1","version":1})",
        "[]",
        current + QByteArray(AbstractJSON::maximumSize + 1 - current.size(), ' '),
    };
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.left(60).toStdString());
        // Clears what the previous case kept aside. The clock stands still, so its file would hold
        // the name this case expects.
        QDir(folder + "/Library").removeRecursively();
        write(settingsFile(), content);
        // Readable old preferences lie beside the file, to show that an unusable settings file is
        // not treated as a first launch.
        write(library("Preferences.lvprefs"), R"({"breakPriorities":["old"]})");
        LogCapture logs;
        auto store = makeStore();
        store->load();

        const QString aside = library("Settings-unreadable-20250106T090000Z.lumivexsettings");
        EXPECT_EQ(read(aside), content);
        EXPECT_EQ(logs.dumps().size(), 1);
        EXPECT_TRUE(logs.contains(QStringLiteral("kept it as ") + aside));
        // The program goes on with defaults, written to a fresh file; the old preferences are not
        // imported over them.
        EXPECT_EQ(read(settingsFile()), *store->settings()->json());
        EXPECT_TRUE(store->settings()->synced()->breakPriorities().isEmpty());
        // With the unusable file safely under another name, nothing stands in the way of saving,
        // unlike with a file of a newer format.
        EXPECT_FALSE(store->isWriteProtected());
    }
    // A second unusable file in the same second does not replace the first one kept.
    QDir(folder + "/Library").removeRecursively();
    write(settingsFile(), "first");
    // Each launch moves the file it cannot read aside and writes defaults, so the second text
    // replaces those defaults and is then moved aside in its turn. The name is already taken, and
    // the second file gets "-2".
    makeStore()->load();
    write(settingsFile(), "second");
    makeStore()->load();
    EXPECT_EQ(read(library("Settings-unreadable-20250106T090000Z.lumivexsettings")), QByteArray("first"));
    EXPECT_EQ(read(library("Settings-unreadable-20250106T090000Z-2.lumivexsettings")), QByteArray("second"));
}

// A file from a newer program is left for that program: this one runs on defaults, and no save
// reaches the disk. It is neither moved aside nor copied.
TEST_F(SettingsStore, NewerFormatIsNeverWrittenOver) {
    const QByteArray newer = R"({"format":2,"version":1,"options":{"showDockIcon":false}})";
    write(settingsFile(), newer);
    age(settingsFile());
    LogCapture logs;
    auto store = makeStore();
    store->load();
    EXPECT_TRUE(store->isWriteProtected());
    EXPECT_EQ(logs.dumps(), QStringList{"Settings.SettingsError.tooNewFormat"});
    EXPECT_EQ(store->settings()->loadedVersion(), 0);  // defaults in memory

    // A real change is needed here, as a save without one would leave the file alone anyway.
    store->settings()->advanced()->setHideQuit(true);
    store->save();
    EXPECT_TRUE(untouched(settingsFile()));
    EXPECT_EQ(read(settingsFile()), newer);
    EXPECT_EQ(libraryFiles(), QStringList{"Settings.lumivexsettings"});
}

TEST_F(SettingsStore, GroupFallbackKeepsABackupBeforeTheFirstOverwrite) {
    Settings source;
    source.synced()->setBreakPriorities({"B1"});
    QJsonObject object = QJsonDocument::fromJson(*source.json()).object();
    // The rules group written as its bare list: no object, so the group cannot be read at all.
    const QJsonArray items = object.value("rules").toObject().value("items").toArray();
    // The list itself is still intact, which makes the case a strict one: its rules must not be
    // picked up in part, since the group is no longer an object.
    object["rules"] = items;
    const QString backup = library("Settings-backup-20250106T090000Z.lumivexsettings");

    LogCapture logs;
    std::shared_ptr<SettingsManager> store;
    // The two steps share the outer store variable, so the later change is made by the manager
    // that loaded the damaged file. The first step loads, the second edits and saves again.
    expectBackupBeforeFirstOverwrite(
        settingsFile(), QJsonDocument(object).toJson(), backup,
        [&] {
            store = makeStore();
            store->load();
        },
        [&] {
            // A minute on, a second backup would get another name.
            clock->advance(60);
            // Any changed value would do; it makes the save write the file a second time, when a
            // backup already exists.
            store->settings()->changes()->setShowOther(false);
            store->save();
        });
    EXPECT_TRUE(logs.contains(QStringLiteral("Settings group \"rules\" could not be read and fell back to its defaults")));
    EXPECT_TRUE(logs.contains(QStringLiteral("Kept the settings file as ") + backup));

    // In memory, only the rules fell back.
    EXPECT_EQ(store->settings()->rules()->items().size(), 12);
    // Default rules get new identifiers in every new document, so a different one shows that these
    // are fresh defaults and not the stored rules.
    EXPECT_NE(store->settings()->rules()->items().first()->identifier, items.at(0).toObject().value("identifier").toString());
    EXPECT_EQ(store->settings()->synced()->breakPriorities(), QStringList{"B1"});
    EXPECT_EQ(read(settingsFile()), *store->settings()->json());
    // One backup after two writes: it holds the user's original, and a second would hold a file
    // already rewritten by the program.
    EXPECT_EQ(libraryFiles(), (QStringList{"Settings-backup-20250106T090000Z.lumivexsettings", "Settings.lumivexsettings"}));
}

TEST_F(SettingsStore, ValuesThatFellBackKeepABackupBeforeTheFirstOverwrite) {
    // One change to an otherwise current document, with the losses to be reported. Dropped and
    // nearest values are logged in separate messages, and a case may have both.
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
        QString dropped;  // the values that took their defaults
        QString nearest;  // the values read as the nearest allowed; both empty: nothing lost, no backup
        // Does nothing unless a case supplies its own check of values stored beside the altered
        // one.
        std::function<void(const Settings&)> neighbours = [](const Settings&) {};
    };
    // Qt's JSON values are copied when they are taken out, so the edited group has to be put back
    // into the document or the change would be lost.
    const auto inGroup = [](QJsonObject& document, const char* group, const std::function<void(QJsonObject&)>& edit) {
        QJsonObject object = document.value(QLatin1String(group)).toObject();
        edit(object);
        document[QLatin1String(group)] = object;
    };
    // The same steps two levels deeper: the rule goes back into the list and the list into the
    // group. The index counts from zero, as in the reported path rules.items[1].
    const auto inRule = [&](QJsonObject& document, int index, const std::function<void(QJsonObject&)>& edit) {
        inGroup(document, "rules", [&](QJsonObject& r) {
            QJsonArray items = r.value("items").toArray();
            QJsonObject rule = items.at(index).toObject();
            edit(rule);
            items.replace(index, rule);
            r["items"] = items;
        });
    };
    const Case cases[] = {
        {"an icon of a newer program",
         [&](QJsonObject& d) {
             inGroup(d, "options", [](QJsonObject& o) {
                 // One unknown icon and one valid change in the same group: the icon falls back
                 // while the hidden Dock icon has to stay hidden.
                 o["statusIcon"] = "systemRocket";
                 o["showDockIcon"] = false;
             });
         },
         "options.statusIcon", {},
         [](const Settings& s) { EXPECT_FALSE(s.options()->showDockIcon()); }},
        {"a rule kind that names no case", [&](QJsonObject& d) { inRule(d, 1, [](QJsonObject& r) { r["kind"] = "window"; }); },
         "rules.items[1].kind", {}},
        {"a rule switch that is a text",
         [&](QJsonObject& d) {
             // Two neighbouring rules are changed, one with a text and one with a real Boolean.
             // Refusing the first must not cost the second, nor remove either rule from the list
             // of 12.
             inRule(d, 8, [](QJsonObject& r) { r["isEnabled"] = "on"; });
             inRule(d, 9, [](QJsonObject& r) { r["isEnabled"] = true; });
         },
         "rules.items[8].isEnabled", {},
         [](const Settings& s) {
             EXPECT_EQ(s.rules()->items().size(), 12);
             EXPECT_TRUE(s.rules()->items().at(9)->isEnabled);
         }},
        {"a consent that is not a Boolean",
         [&](QJsonObject& d) { inGroup(d, "advanced", [](QJsonObject& a) { a["shareAnalytics"] = "yes"; }); },
         "advanced.shareAnalytics", {}},
        {"a key this program does not know",
         [&](QJsonObject& d) { inGroup(d, "activity", [](QJsonObject& a) { a["trackSleep"] = true; }); },
         "activity.trackSleep", {}},
        {"a logging switch that is a text beside one that is on",
         [&](QJsonObject& d) {
             // This group decides how much is logged, so a text in one switch must not turn off
             // the logging that is on beside it.
             inGroup(d, "changes", [](QJsonObject& c) {
                 c["logChanges"] = true;
                 c["showBreaks"] = "no";
             });
         },
         "changes.showBreaks", {},
         [](const Settings& s) { EXPECT_TRUE(s.changes()->logChanges()); }},
        {"a break identifier that is a number",
         [&](QJsonObject& d) { inGroup(d, "synced", [](QJsonObject& s) { s["breakPriorities"] = QJsonArray{"B1", 7, "B2"}; }); },
         "synced.breakPriorities[1]", {},
         [](const Settings& s) { EXPECT_EQ(s.synced()->breakPriorities(), (QStringList{"B1", "B2"})); }},
        {"a key code that is not whole, beside a shortcut that cannot be read",
         [&](QJsonObject& d) {
             inGroup(d, "shortcuts", [](QJsonObject& s) {
                 // The code 12.6 is read as 13 and listed among the nearest values, while "cmd-R"
                 // is no shortcut at all and is listed as dropped. This single case therefore
                 // expects both messages.
                 s["skip"] = QJsonObject{{"keyCode", 12.6}, {"modifierFlags", 1048576}};
                 s["reset"] = "cmd-R";
                 s["resume"] = QJsonObject{{"keyCode", 15}, {"modifierFlags", 1048576}};
             });
         },
         "shortcuts.reset", "shortcuts.skip.keyCode",
         [](const Settings& s) {
             EXPECT_EQ(s.shortcuts()->skip()->keyCode(), 13);
             EXPECT_EQ(s.shortcuts()->resume()->keyCode(), 15);
         }},
        {"a scripts folder that is not Base64",
         [&](QJsonObject& d) { inGroup(d, "other", [](QJsonObject& o) { o["scriptsBookmark"] = "not base64"; }); },
         "other.scriptsBookmark", {}},
        {"optional keys missing lose nothing",
         [&](QJsonObject& d) {
             // Four ways of leaving an optional value out, one of them an explicit null. The
             // defaults fill them without a message, as there was nothing stored to lose.
             inGroup(d, "activity", [](QJsonObject& a) { a.remove("scale"); });
             inGroup(d, "changes", [](QJsonObject& c) { c.remove("showOther"); });
             inGroup(d, "advanced", [](QJsonObject& a) { a["hideQuit"] = QJsonValue::Null; });
             inRule(d, 2, [](QJsonObject& r) { r.remove("filter"); });
         },
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder + "/Library").removeRecursively();
        Settings source;
        QJsonObject object = QJsonDocument::fromJson(*source.json()).object();
        c.change(object);
        const QByteArray original = QJsonDocument(object).toJson();

        LogCapture logs;
        std::shared_ptr<SettingsManager> store;
        // One step for both branches below: called directly where no backup is expected, and
        // handed to the backup helper otherwise.
        const auto load = [&] {
            store = makeStore();
            store->load();
            EXPECT_EQ(read(settingsFile()), *store->settings()->json());
            // A value that cannot be read costs itself and not its group.
            EXPECT_TRUE(store->settings()->groupFallbacks().isEmpty());
            c.neighbours(*store->settings());
        };
        // With both lists empty nothing was lost, so the file may be rewritten with no copy beside
        // it and no word in the log.
        if (c.dropped.isEmpty() && c.nearest.isEmpty()) {
            write(settingsFile(), original);
            load();
            EXPECT_EQ(libraryFiles(), QStringList{"Settings.lumivexsettings"});
            EXPECT_FALSE(logs.contains(QStringLiteral("fell back")));
        } else {
            expectBackupBeforeFirstOverwrite(settingsFile(), original,
                                             library("Settings-backup-20250106T090000Z.lumivexsettings"), load, [&] {
                                                 store->settings()->changes()->setShowOther(false);
                                                 store->save();
                                             });
            // When a case has no dropped values, the path is empty and the search is for the
            // opening of the message alone, which then must not occur at all. The next check
            // treats the nearest values the same way.
            EXPECT_EQ(logs.contains(QStringLiteral("Settings values could not be read and fell back to their defaults: ") +
                                    c.dropped),
                      !c.dropped.isEmpty());
            EXPECT_EQ(logs.contains(QStringLiteral("Settings values out of range were read as the nearest ones allowed: ") +
                                    c.nearest),
                      !c.nearest.isEmpty());
            // This wording belongs to a whole group falling back, which none of these cases may
            // cause.
            EXPECT_FALSE(logs.contains(QStringLiteral("fell back to its defaults")));
        }
        // The groups the change did not touch are as stored (the rules' identifiers included).
        const QJsonObject pristine = QJsonDocument::fromJson(*source.json()).object();
        const QJsonObject written = QJsonDocument::fromJson(read(settingsFile())).object();
        for (const QString& key : object.keys()) {
            // A group equal to that of the pristine document was not altered by the case and must
            // be in the file as it was. The changes group is left out because the later step
            // switches showOther off in it.
            if (key != "changes" && object.value(key) == pristine.value(key)) {
                EXPECT_EQ(written.value(key), object.value(key)) << key.toStdString();
            }
        }
    }
}

// A rule this program cannot read at all (no identifier) is kept as it is, in its place; the rules
// around it are read, and nothing needs a backup since nothing is lost.
TEST_F(SettingsStore, ARuleThatCannotBeReadIsKeptInItsPlace) {
    Settings source;
    QJsonObject object = QJsonDocument::fromJson(*source.json()).object();
    QJsonObject rules = object.value("rules").toObject();
    QJsonArray items = rules.value("items").toArray();
    // The fifth rule loses its identifier and also gets an unknown kind. Without an identifier it
    // cannot become a rule in memory, so it has to be carried along as plain JSON.
    QJsonObject unreadable = items.at(4).toObject();
    unreadable.remove("identifier");
    unreadable["kind"] = "window";
    items.replace(4, unreadable);
    rules["items"] = items;
    object["rules"] = rules;
    write(settingsFile(), QJsonDocument(object).toJson());

    LogCapture logs;
    auto store = makeStore();
    store->load();
    EXPECT_TRUE(logs.contains("Settings rules that could not be read are kept as they are: rules.items[4].identifier"));
    EXPECT_FALSE(logs.contains("fell back"));
    // The document offers the 11 rules it could read; the twelfth is held back from callers but
    // not forgotten.
    EXPECT_EQ(store->settings()->rules()->items().size(), 11);
    store->settings()->changes()->setShowOther(false);
    store->save();
    const QJsonObject written = QJsonDocument::fromJson(read(settingsFile())).object();
    // The whole list is compared, so the unread rule must be back at index 4 with its unknown
    // kind, and the order around it unchanged. The edit before the save makes sure the list was
    // really written again.
    EXPECT_EQ(written.value("rules").toObject().value("items").toArray(), items);
    EXPECT_EQ(libraryFiles(), QStringList{"Settings.lumivexsettings"});
}

// The idle time is read within what the Advanced pane offers (15 s to 10 minutes); a value brought
// within it keeps the file first and is said to have been clamped, not lost.
TEST_F(SettingsStore, IdleSecondsAreReadWithinThePanesRange) {
    // Both ends of the range are tested with the value itself and one outside it: 600 stays and
    // 601 becomes 600. The stored type is double because JSON numbers are, and 1e14 would not fit
    // in 32 bits.
    const std::pair<double, qint64> cases[] = {{0, 15}, {-1, 15}, {1e14, 600}, {601, 600}, {15, 15}, {600, 600}, {45, 45}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        QDir(folder + "/Library").removeRecursively();
        Settings source;
        QJsonObject object = QJsonDocument::fromJson(*source.json()).object();
        QJsonObject advanced = object.value("advanced").toObject();
        advanced["idleSeconds"] = stored;
        object["advanced"] = advanced;
        const QByteArray original = QJsonDocument(object).toJson();

        LogCapture logs;
        std::shared_ptr<SettingsManager> store;
        const auto load = [&] {
            store = makeStore();
            store->load();
            EXPECT_EQ(store->settings()->advanced()->idleSeconds(), expected);
        };
        // An unchanged value must leave no backup and a clamped one must. The comparison is exact,
        // which is fine for these small whole numbers.
        if (double(expected) == stored) {
            write(settingsFile(), original);
            load();
            // Forces a write, so that a backup made needlessly at the first overwrite would show
            // in the list of files.
            store->settings()->changes()->setShowOther(false);
            store->save();
            EXPECT_EQ(libraryFiles(), QStringList{"Settings.lumivexsettings"});
        } else {
            expectBackupBeforeFirstOverwrite(settingsFile(), original,
                                             library("Settings-backup-20250106T090000Z.lumivexsettings"), load, [&] {
                                                 store->settings()->changes()->setShowOther(false);
                                                 store->save();
                                             });
            EXPECT_TRUE(logs.contains(
                "Settings values out of range were read as the nearest ones allowed: advanced.idleSeconds"));
            EXPECT_FALSE(logs.contains("fell back"));
        }
        // What was written reads back as it is.
        auto again = makeStore();
        again->load();
        EXPECT_EQ(again->settings()->advanced()->idleSeconds(), expected);
    }
}

TEST_F(SettingsStore, FailedWriteIsRetriedByTheNextSave) {
    // A file where the Library folder should be makes every write fail.
    write(folder + "/Library", "in the way");
    LogCapture logs;
    auto store = makeStore();
    store->load();
    // A failed write is reported, but load still returns with usable settings in memory.
    ASSERT_EQ(logs.dumps().size(), 1);
    EXPECT_TRUE(logs.dumps().first().startsWith(QStringLiteral("FileWriteError: ")));
    // The document has to go on counting as changed after the failure. If it were marked as saved,
    // the next save would find nothing to do and the settings would never reach the disk.
    EXPECT_TRUE(store->settings()->haveSeenChanges());
    EXPECT_TRUE(store->settings()->lastSavedJSON().isEmpty());

    // With the obstacle gone, the next save creates the folder itself; no edit is needed to set it
    // off.
    QFile::remove(folder + "/Library");
    store->save();
    EXPECT_EQ(read(settingsFile()), *store->settings()->json());
    EXPECT_FALSE(store->settings()->haveSeenChanges());
}

TEST_F(SettingsStore, DirectEditionMayUseTheSharedGroupFolder) {
    const QString shared = dataHome().filePath(lumivex::GroupContainer::fallbackGroupIdentifier);
    // The shared folder has a fixed name and is not made by the fixture, so the test remembers
    // whether it was there and removes it at the end only if it made it.
    const bool sharedExisted = QFileInfo::exists(shared);
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(QDir(folder).removeRecursively());  // our own folder is missing

    struct Case {
        const char* edition;
        QString expected;
    };
    // Only the "direct" edition may turn to the shared folder; the others keep their own path even
    // while that folder is missing.
    const Case cases[] = {{"direct", shared}, {"appStore", folder}, {"", folder}};
    for (const Case& c : cases) {
        auto store = makeStore(QLatin1String(c.edition));
        EXPECT_EQ(QDir::cleanPath(store->groupContainerURL().toLocalFile()), QDir::cleanPath(c.expected)) << c.edition;
    }
    // With our own folder present the shared one is never used.
    ASSERT_TRUE(QDir().mkpath(folder));
    // The folder exists again, and the same edition now prefers it: the shared folder is a
    // substitute, not a first choice.
    EXPECT_EQ(QDir::cleanPath(makeStore("direct")->groupContainerURL().toLocalFile()), QDir::cleanPath(folder));

    auto direct = makeStore("direct");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Made anew after the folder was removed, so that this manager starts out without a folder of
    // its own and its load writes into the shared one.
    direct = makeStore("direct");
    direct->load();
    EXPECT_TRUE(QFileInfo::exists(shared + "/Library/Settings.lumivexsettings"));
    if (!sharedExisted) QDir(shared).removeRecursively();
}

// Loading through the bridge replaces both the store's document and the bridge object handed out
// for it. Callers must use the returned bridge, since one fetched earlier stays tied to the
// document it was made for.
TEST_F(SettingsStore, BridgeLoadHandsOutANewDocumentBridge) {
    auto store = makeStore();
    SettingsManagerBridge bridge(store);
    const auto before = bridge.settings();
    EXPECT_EQ(before->document(), store->settings());

    Settings source;
    source.changes()->setLogChanges(true);
    // Written behind the store's back, with a value unlike the default, so that the loaded
    // document can be told from the one before.
    write(settingsFile(), *source.json());
    const auto loaded = bridge.load();
    EXPECT_NE(loaded, before);
    EXPECT_EQ(bridge.settings(), loaded);
    EXPECT_EQ(loaded->document(), store->settings());
    EXPECT_TRUE(loaded->changes()->logChanges());
    EXPECT_FALSE(before->changes()->logChanges());  // the old bridge keeps its own document
    EXPECT_FALSE(bridge.hasChanges());

    // The edit goes through the document bridge and the check through the manager bridge, which
    // shows that both look at the same document.
    loaded->changes()->setShowBreaks(false);
    EXPECT_TRUE(bridge.hasChanges());
    bridge.save();
    EXPECT_FALSE(bridge.hasChanges());
    EXPECT_EQ(read(settingsFile()), *store->settings()->json());

    // The scheduler's name for load does the same.
    const auto again = bridge.loadForBridge();
    EXPECT_NE(again, loaded);
    EXPECT_EQ(again->document(), store->settings());
    EXPECT_FALSE(again->changes()->showBreaks());
}

TEST_F(SettingsStore, BridgeReportsCallsOffTheMainThread) {
    SettingsManagerBridge bridge(makeStore());
    // Capturing starts after the bridge is made, so the error count covers the two saves and
    // nothing earlier.
    LogCapture logs;
    bridge.save();
    EXPECT_TRUE(logs.errors().isEmpty());
    // The thread is joined at once: its message has to be in the log before the count is checked,
    // and the bridge must outlive the call.
    std::thread([&] { bridge.save(); }).join();
    ASSERT_EQ(logs.errors().size(), 1);
    EXPECT_TRUE(logs.errors().first().contains(QStringLiteral("SettingsManager:38")));
}

// A manager without a valid group identifier has no folder to work in, so its constructor ends the
// program. GoogleTest runs suites whose names end in DeathTest before the others, while the
// process has few threads.
TEST(SettingsStoreDeathTest, StopsWithoutAGroupIdentifier) {
    // In this style GoogleTest starts the test program afresh for each death check instead of
    // continuing from a fork, which is the steadier way once threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No identifier, one that is a number, and a text with a path in it. All three end with the
    // same message, so an identifier that could lead out of the data folder counts as missing.
    for (const QJsonObject& info : {QJsonObject{}, QJsonObject{{"ZarvoProductGroupIdentifier", 5}},
                                    QJsonObject{{"ZarvoProductGroupIdentifier", "no dots/../x"}}}) {
        EXPECT_DEATH(SettingsManager(BundleInfo(info), std::make_shared<VirtualClock>()),
                     "Missing ZarvoProductGroupIdentifier in Info.plist!");
    }
}

// The disk fills up at a save: the settings file stays as it was, the change waits in memory, and a
// launch now reads the old settings. The next save with room writes it.
TEST_F(SettingsStore, AFullDiskLeavesTheSettingsFileAsItWas) {
    auto store = makeStore();
    store->load();
    const QByteArray before = read(settingsFile());

    // A limit of 64 bytes is too small for any settings document, so the write begins and then
    // fails. It runs in a child process because the limit holds for a whole process, and the
    // expectations are gathered as texts for the parent to check.
    const ChildRun run = lumivex::testkit::runWithFileSizeLimit(64, [&] {
        QStringList problems;
        store->settings()->synced()->setBreakPriorities({"B1"});
        store->save();
        if (read(settingsFile()) != before) problems << "the file changed";
        if (!store->settings()->hasChanges()) problems << "the change is not waiting";
        // The unfinished copy must be gone as well, so that a full disk does not fill further with
        // every attempt.
        if (libraryFiles() != QStringList{"Settings.lumivexsettings"}) problems << "left: " + libraryFiles().join(' ');
        // Stands for a launch while the disk is still full: it has to find the complete old file
        // and not half of the new one.
        auto other = makeStore();
        other->load();
        if (!other->settings()->synced()->breakPriorities().isEmpty()) problems << "a new launch did not read the old file";
        lumivex::testkit::liftFileSizeLimit();
        // The change is not made again: this save writes the one that was waiting in memory.
        store->save();
        return problems;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged("Unable to save " + settingsFile() + " (File too large)"));
    EXPECT_TRUE(run.logged("FileWriteError: " + settingsFile()));

    // Back in the parent process, where the file shows what the child finally saved.
    auto later = makeStore();
    later->load();
    EXPECT_EQ(later->settings()->synced()->breakPriorities(), QStringList{"B1"});
}

TEST_F(SettingsStore, AFullTmpfsLeavesTheSettingsFileAsItWas) {
    const ChildRun run = lumivex::testkit::runOnTinyTmpfs(folder, [&] {
        // The store is made inside the step, so that its folder and first file lie on the small
        // file system and not in the folder beneath it.
        auto store = makeStore();
        store->load();
        const QByteArray before = read(settingsFile());
        // An empty result means that even the first file could not be written, and then there is
        // no earlier content to compare with.
        if (before.isEmpty() || !lumivex::testkit::fillFileSystem(folder)) return QStringList{"could not fill the tmpfs"};
        QStringList problems;
        store->settings()->synced()->setBreakPriorities({"B1"});
        store->save();
        if (read(settingsFile()) != before) problems << "the file changed";
        if (!store->settings()->hasChanges()) problems << "the change is not waiting";
        auto other = makeStore();
        other->load();
        if (!other->settings()->synced()->breakPriorities().isEmpty()) problems << "a new launch did not read the old file";
        return problems;
    });
    // Mounting a file system is not permitted on every machine. The skip comes before the check
    // for completion, so such a machine does not report a failure.
    if (run.skipped) GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged("Unable to save " + settingsFile() + " (No space left on device)"));
}

TEST_F(SettingsStore, ASettingsFileThatIsALinkIsKeptAsideAndNeverWrittenThrough) {
    QTemporaryDir outside;
    const QString target = outside.filePath("dotfiles-settings.json");
    Settings mine;
    mine.synced()->setBreakPriorities({"B2"});
    // The linked file holds settings in the current form, with a value of its own, so a change
    // written through the link would alter these bytes.
    write(target, *mine.json());
    QDir().mkpath(folder + "/Library");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(settingsFile()).constData()), 0);

    LogCapture logs;
    auto store = makeStore();
    store->load();
    EXPECT_EQ(store->settings()->synced()->breakPriorities(), QStringList{"B2"}) << "read through the link";
    // The edit gives the save something to write; the new settings must then land in a real file
    // at the settings path.
    store->settings()->synced()->setBreakPriorities({"B3"});
    store->save();
    EXPECT_EQ(read(target), *mine.json());
    EXPECT_FALSE(QFileInfo(settingsFile()).isSymLink());
    // The link itself is kept under another name and still points to the same target, so the user
    // can put it back.
    EXPECT_EQ(QFileInfo(settingsFile() + ".link").symLinkTarget(), target);
    EXPECT_TRUE(logs.contains("was a symbolic link; kept the link as Settings.lumivexsettings.link"));

    auto later = makeStore();
    later->load();
    EXPECT_EQ(later->settings()->synced()->breakPriorities(), QStringList{"B3"});
}

TEST_F(SettingsStore, LeftoversOfKilledSavesAreRemovedAtLoad) {
    // An ordinary launch first, so that a good settings file is in place and the three extra files
    // are all that is out of the ordinary.
    makeStore()->load();
    for (const char* name : {"Settings.lumivexsettings.AbCdEf", "Preferences.lvprefs.AbCdEf", "Settings.lumivexsettings.backup"})
        write(library(name), "x");
    LogCapture logs;
    makeStore()->load();
    // Just the unfinished copy of the settings file is removed. The similar name beside the old
    // preferences and the file ending in .backup are not the settings file's leftovers and stay.
    EXPECT_EQ(libraryFiles(), (QStringList{"Preferences.lvprefs.AbCdEf", "Settings.lumivexsettings", "Settings.lumivexsettings.backup"}));
    EXPECT_TRUE(logs.contains("Settings.lumivexsettings.AbCdEf, left behind by a save that did not finish"));
}

// Old preferences that stop the program while they are read must not stop every launch after.
TEST_F(SettingsStore, AnImportACrashStoppedIsNotRunAgain) {
    const QByteArray preferences = compact({{"breakPriorities", QJsonArray{"B2", "B1"}}});
    write(library("Preferences.lvprefs"), preferences);

    const ChildRun crashed = lumivex::testkit::runInChildProcess([&] {
        // Stops the child with _exit as soon as the import logs its line, which is after the old
        // file was read and before settings are written. Like a crash, _exit runs no destructors,
        // so nothing gets a chance to tidy up.
        lumivex::log::addSink([](lumivex::log::Channel, const QString& text) {
            if (text.startsWith("Loaded old prefs file")) ::_exit(9);
        });
        makeStore()->load();
        return QStringList();
    });
    ASSERT_FALSE(crashed.finished);
    // With no settings file, the next launch looks like a first one. The marker left by the
    // interrupted import is what keeps it from reading the old file again.
    ASSERT_FALSE(QFileInfo::exists(settingsFile()));

    LogCapture logs;
    auto store = makeStore();
    store->load();
    EXPECT_FALSE(logs.contains("Loaded old prefs file"));
    ASSERT_EQ(logs.errors().size(), 1);
    EXPECT_EQ(logs.errors()[0], "The import of the old prefs file stopped before it finished while reading " +
                                    library("Preferences.lvprefs") + "; not importing it again");
    // The program goes on with defaults, written as the first settings file.
    EXPECT_TRUE(store->settings()->synced()->breakPriorities().isEmpty());
    EXPECT_EQ(read(settingsFile()), *store->settings()->json());
    EXPECT_EQ(read(library("Preferences.lvprefs")), preferences);

    // An import that finishes leaves no marker behind.
    QFile::remove(settingsFile());
    QFile::remove(store->importBegunMarkerPath());
    makeStore()->load();
    EXPECT_FALSE(lumivex::AtomicFile::entryExists(store->importBegunMarkerPath()));
    // This manager was not loaded, so it still has its defaults. It shows that the values found
    // below come from load and not from the constructor.
    EXPECT_EQ(makeStore()->settings()->synced()->breakPriorities(), QStringList());
    auto imported = makeStore();
    imported->load();
    EXPECT_EQ(imported->settings()->synced()->breakPriorities(), (QStringList{"B2", "B1"}));
}

TEST_F(SettingsStore, ASettingsFileThatCannotBeReadIsKeptAside) {
    // A folder where the file should be: it exists but no read of it succeeds.
    ASSERT_TRUE(QDir().mkpath(settingsFile()));
    // The file inside shows later that the folder was moved as it is and not emptied or replaced.
    write(settingsFile() + "/inside", "kept");
    LogCapture logs;
    auto store = makeStore();
    store->load();

    ASSERT_EQ(logs.dumps().size(), 1);
    EXPECT_TRUE(logs.dumps().first().startsWith("FileReadError: " + settingsFile())) << logs.dumps().first().toStdString();
    const QString aside = library("Settings-unreadable-20250106T090000Z.lumivexsettings");
    // A rename works for a folder as well as for a file, so whatever blocks the path is kept under
    // the unreadable name with its content.
    EXPECT_EQ(read(aside + "/inside"), QByteArray("kept"));
    EXPECT_EQ(read(settingsFile()), *store->settings()->json());
    EXPECT_FALSE(store->isWriteProtected());
}

TEST_F(SettingsStore, ASettingsFileThatCannotBeMovedAsideIsNeverWrittenOver) {
    const ChildRun run = lumivex::testkit::runOnTinyTmpfs(folder, [&] {
        QStringList problems;
        write(settingsFile(), "not json");
        // On a read-only file system the rename fails too, which leaves the store no way of
        // keeping the file except not to write at all.
        if (!lumivex::testkit::setReadOnly(folder, true)) return QStringList{"cannot make the folder read-only"};
        auto store = makeStore();
        store->load();
        if (!store->isWriteProtected()) problems << "not write protected";
        if (!store->settings()->synced()->breakPriorities().isEmpty()) problems << "not on defaults";
        // Even once the folder can be written again, the file nobody could read stays as it is.
        lumivex::testkit::setReadOnly(folder, false);
        // The protection was decided at load and must last as long as this manager does. A store
        // that merely tried again would now succeed and destroy the file.
        store->settings()->synced()->setBreakPriorities({"B1"});
        store->save();
        if (read(settingsFile()) != "not json") problems << "the file was written over";
        if (libraryFiles() != QStringList{"Settings.lumivexsettings"}) problems << "left: " + libraryFiles().join(' ');
        return problems;
    });
    if (run.skipped) GTEST_SKIP() << run.skipReason.toStdString();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    // One message for the whole event: neither the load nor the later refused save adds another.
    ASSERT_EQ(run.errors.size(), 1) << run.log.join('\n').toStdString();
    EXPECT_TRUE(run.errors.first().contains("nor moved aside; using default settings and saving none over it"));
}

TEST_F(SettingsStore, ABackupThatCannotBeMadeHoldsTheSaveBack) {
    // A file whose "activity" group falls back, padded so that only its copy outgrows the limit.
    const QByteArray original = R"({"format":1,"version":1,"activity":42})" + QByteArray(64 * 1024, ' ');
    write(settingsFile(), original);
    const QString backup = library("Settings-backup-20250106T090000Z.lumivexsettings");

    const ChildRun run = lumivex::testkit::runWithFileSizeLimit(32 * 1024, [&] {
        QStringList problems;
        auto store = makeStore();
        store->load();
        // The order is what counts: the backup comes first, and as long as it fails the original
        // must not be touched, although writing the new settings alone would succeed.
        if (read(settingsFile()) != original) problems << "the file was written over without its backup";
        if (libraryFiles() != QStringList{"Settings.lumivexsettings"}) problems << "left: " + libraryFiles().join(' ');
        if (!store->settings()->hasChanges()) problems << "the defaults are not waiting to be saved";
        lumivex::testkit::liftFileSizeLimit();
        // The save starts again with the backup and then writes the settings, so both files are
        // right afterwards.
        store->save();
        if (read(backup) != original) problems << "no backup once there was room";
        if (read(settingsFile()) != *store->settings()->json()) problems << "not saved once there was room";
        return problems;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.problems, QStringList());
    EXPECT_TRUE(run.logged("File too large")) << run.log.join('\n').toStdString();
}

// Settings the user made larger than settings may hold are never written: the file keeps the last
// settings saved, and the user is told once, at the first refusal, with what to shorten; not at
// every save while the rule is typed on or shortened, until they are saved again.
TEST_F(SettingsStore, SettingsTypedPastTheLimitAreToldOnceAndKeptAsLastSaved) {
    using Rule = Settings::Rules::Rule;
    auto store = makeStore();
    store->load();
    QList<SettingsManager::RefusedSave> refused;
    // Called by the store when it refuses a save for its size; the list lets the test count how
    // often the user would be told.
    store->reportRefusedSaves([&](const SettingsManager::RefusedSave& r) { refused.append(r); });
    // Plays one step of typing: it replaces all rules with a single one whose filter has the given
    // length, and saves.
    const auto filterOf = [&](qsizetype length) {
        auto rule = std::make_shared<Rule>();
        rule->identifier = "R1";
        rule->kind = Rule::Kind::calendar;
        rule->filter = QString(length, QLatin1Char('f'));
        store->settings()->rules()->setItems({rule});
        store->save();
    };
    // The 8192 characters held back leave room for everything else in the document, so the first
    // save is accepted.
    const qsizetype start = AbstractJSON::maximumUserSize - 8192;
    filterOf(start);
    const QByteArray saved = read(settingsFile());
    ASSERT_TRUE(saved.contains("ffff"));

    LogCapture logs;
    // Each length is past the limit by the filter alone: 9000 exceeds the 8192 held back by 808.
    // The lengths rise and then fall, so one report has to cover both typing on and shortening
    // that is not yet enough.
    for (const qsizetype typed : {9000, 12000, 20000, 15000, 10000}) filterOf(start + typed);
    EXPECT_EQ(read(settingsFile()), saved);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_GT(refused[0].userSize, AbstractJSON::maximumUserSize);
    EXPECT_EQ(logs.errors().size(), 1);
    EXPECT_TRUE(logs.contains("The settings were not saved"));
    // The message names the group that takes up most of the space, so the user knows where to cut.
    EXPECT_TRUE(SettingsManager::refusedSaveMessage(refused[0]).contains("Most of it is in the rules: shorten them"))
        << SettingsManager::refusedSaveMessage(refused[0]).toStdString();
    ASSERT_TRUE(store->refusedSave().has_value());

    // Just 100 characters more than the first text, so it fits again. Being saved ends the refused
    // state.
    filterOf(start + 100);
    EXPECT_NE(read(settingsFile()), saved);
    EXPECT_FALSE(store->refusedSave().has_value());
    // A new refusal after a successful save is reported again, which makes two in all.
    filterOf(start + 20000);
    EXPECT_EQ(refused.size(), 2);
}

// The break order is the program's own: however near the limit the user's rules are, breaks added
// never make the settings unsavable, and what is written is read back.
TEST_F(SettingsStore, TheBreakOrderNeverMakesTheSettingsUnsavable) {
    using Rule = Settings::Rules::Rule;
    auto store = makeStore();
    store->load();
    QList<SettingsManager::RefusedSave> refused;
    store->reportRefusedSaves([&](const SettingsManager::RefusedSave& r) { refused.append(r); });
    auto rule = std::make_shared<Rule>();
    rule->identifier = "R1";
    rule->kind = Rule::Kind::calendar;
    // A first filter well under the limit; the exact length is worked out below from what the rest
    // of the document really takes.
    rule->filter = QString(AbstractJSON::maximumUserSize - 8192, QLatin1Char('f'));
    store->settings()->rules()->setItems({rule});
    const auto userSize = [&] {
        // The three keys named here are not counted as the user's. This is what later lets the
        // break order grow without eating into the user's share.
        return AbstractJSON::writeSize(*store->settings()->json(), {"format", "version", "synced"}).userSize;
    };
    rule = std::make_shared<Rule>(*rule);
    // Each added f takes one byte in the file, as it needs neither escaping nor more than one byte
    // in UTF-8. Adding the difference therefore brings the size exactly to the limit, with the
    // earlier rule still in the document while it is measured.
    rule->filter += QString(AbstractJSON::maximumUserSize - userSize(), QLatin1Char('f'));
    store->settings()->rules()->setItems({rule});
    ASSERT_EQ(userSize(), AbstractJSON::maximumUserSize);
    store->save();
    // Exactly at the limit is still allowed; a refusal would have left the earlier file in place.
    ASSERT_EQ(read(settingsFile()), *store->settings()->json());

    QStringList order;
    // Forty identifiers of the usual length, so the list adds a realistic amount to a document
    // that has no room left for the user.
    for (int i = 0; i < 40; ++i) order.append(Rule::newIdentifier());
    store->settings()->synced()->setBreakPriorities(order);
    store->save();
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(read(settingsFile()), *store->settings()->json());
    auto next = makeStore();
    LogCapture logs;
    // Reading has to accept what writing allowed: the file is now larger than the user's limit by
    // the break order and the two numbers, and a reader that applied that limit to the whole file
    // would set it aside.
    next->load();
    EXPECT_EQ(next->settings()->synced()->breakPriorities(), order);
    EXPECT_EQ(next->settings()->rules()->items().size(), 1);
    EXPECT_FALSE(logs.contains("could not be used"));
}
