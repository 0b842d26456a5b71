// Every store that saves through the checked writer clears, as it opens, the temporary files that
// saves killed part-way left beside its files, and nothing that is not its own.
#include "ShellFixture.h"

#include "activity/ActivityManager.h"
#include "activity/ActivityNotification.h"
#include "activity/ActivityRecorder.h"
#include "activity/StatisticsManager.h"
#include "actions/ScriptsDownloader.h"
#include "actions/ScriptsManager.h"
#include "actions/testing/FakeActionsHost.h"
#include "analytics/DiagnosticQueue.h"
#include "analytics/PerformanceAnalyticsStore.h"
#include "app/DefaultDataInstaller.h"
#include "core/JSONStore.h"
#include "messages/MessagesManager.h"
#include "model/break/BreakManager.h"
#include "model/settings/SettingsManager.h"
#include "platform/BundleInfo.h"
#include "platform/LinuxDiagnosticSource.h"
#include "platform/NotificationCenter.h"
#include "platform/TimerFactory.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerQueue.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/HttpsTestServer.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/VirtualClock.h"
#include "themes/ThemesStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace lumivex::testkit {
namespace {

// Creates the file with any folders it needs. A failed ASSERT leaves only this helper, but it is
// still recorded as a failure of the test.
void plant(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("half a save");
}

// Hands the operation a completion to call and runs the event loop until it has been called, so
// work passed to a worker queue is over before the caller looks at the files.
void await(const std::function<void(Work)>& operation) {
    bool done = false;
    operation([&done] { done = true; });
    ASSERT_TRUE(runEventLoopUntil([&] { return done; }));
}

// One row of the table. Names are relative to the row's folder, and both lists are planted before
// the store is opened. A leftover is a file name followed by a dot and six letters, the form
// QTemporaryFile gives its files.
struct Store {
    const char* name;
    // Under the row's own folder: what killed saves left, and what is not the store's to clear.
    QStringList leftovers;
    // Near misses of two kinds: a temporary name made from a file the store does not write, and a
    // ".backup" copy, whose ending also has six letters, so the length of the suffix alone must
    // not decide.
    QStringList others;
    // Opens the store on the folder, up to the point where its clearing must be over: the files
    // are checked as soon as this returns.
    std::function<void(const QString& root)> open;
};

// Resolves a group identifier to its folder under the user's data home. The settings row needs
// this, as it passes its store an identifier instead of a path and must arrive at the same folder.
QString groupFolder(const QString& identifier) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(identifier);
}

TEST(StoreLeftovers, EveryStoreClearsWhatKilledSavesLeftWhenItOpens) {
    // This is 2023-11-14 22:13:20 UTC, the moment in the planted settings backup's name
    // (20231114T221320Z) and the day after the planted activity file's 2023/11/13.
    const auto clock = std::make_shared<VirtualClock>(Date::fromTimeIntervalSince1970(1700000000));
    // Static, so the numbers go on rising when the test is repeated in one process and no row
    // meets the files of an earlier run.
    static int groups = 0;
    // Each row's group identifier is its own folder under the data home.
    const auto group = [](const QString& root) { return QFileInfo(root).fileName(); };
    const Store stores[] = {
        {"settings",
         {"Library/Settings.lumivexsettings.AbCdEf", "Library/Settings-backup-20231114T221320Z.lumivexsettings.QwErTy",
          "Library/.version2-prefs-import-begun.XyZabc"},
         {"Library/Settings.lumivexsettings.backup", "Library/Other.json.AbCdEf"},
         [&](const QString& root) {
             SettingsManager(BundleInfo(QJsonObject{{"ZarvoProductGroupIdentifier", group(root)}}), clock).load();
         }},
        {"break package",
         {"Items/Walk.lumivexbreak/Config.json.AbCdEf", "Items/Walk.lumivexbreak/State.json.AbCdEf",
          "Items/Walk.lumivexbreak/Config.json.backup-2.QwErTy"},
         {"Items/Walk.lumivexbreak/Notes.txt.AbCdEf", "Items/Walk.lumivexbreak/Config.json.backup"},
         [](const QString& root) { BreakManager(QUrl::fromLocalFile(root), [] { return QStringList(); }).load(); }},
        {"user defaults", {"defaults.json.AbCdEf"}, {"defaults.json.backup", "other.json.AbCdEf"},
         [](const QString& root) { UserDefaults(root + "/defaults.json"); }},
        {"JSON store", {"Store.json.AbCdEf"}, {"Store.jsonx.AbCdEf"},
         [](const QString& root) {
             // Proves that the store really opened; the planted Store.jsonx file then shows that a
             // name merely beginning with Store.json is left alone.
             ASSERT_TRUE(std::holds_alternative<JSONStore>(
                 JSONStore::create(JSONStoreConfiguration("Store", JSONStoreConfiguration::Schema{{"Item"}}, root + "/Store.json"))));
         }},
        {"theme library",
         {"Themes/State.json.AbCdEf", "Themes/PendingRenames.json.AbCdEf", "Themes/Catalog.json.QwErTy",
          "Themes/Lake.lvtheme/Info.json.AbCdEf", "Themes/Lake.lvtheme/Thumbnail.png.AbCdEf"},
         {"Themes/Lake.lvtheme/Documents/index.html.AbCdEf", "Themes/Other.json.AbCdEf"},
         [](const QString& root) {
             // The bundled themes folder exists but is empty, and it lies outside Themes, so the
             // library being loaded holds just the planted files.
             QDir().mkpath(root + "/Bundle");
             (void)ThemesStore::loadLibrary(root + "/Themes", root + "/Bundle", ThemesCatalog{}, [] { return QUuid::createUuid(); });
         }},
        {"performance analytics", {"PerformanceAnalytics/queue.json.AbCdEf"}, {"PerformanceAnalytics/other.json.AbCdEf"},
         [&](const QString& root) {
             auto store = std::make_shared<PerformanceAnalyticsStore>(PerformanceAnalyticsStore::Services{
                 clock, MainQueue::system(), std::make_shared<WorkerQueue>(QStringLiteral("leftovers")),
                 root + "/PerformanceAnalytics"});
             // Enabling is the step that opens the folder, and its completion tells when that is
             // done. The local pointer keeps the store alive during the wait.
             await([&](Work done) { store->setEnabled(true, 1, std::move(done)); });
         }},
        {"diagnostic reports", {"Diagnostics/8F0C2D1E.json.AbCdEf", "Diagnostics/1A2B.json.QwErTy"},
         {"Diagnostics/notes.txt.AbCdEf", "Diagnostics/1A2B.json.backup"},
         [&](const QString& root) {
             auto queue = std::make_shared<DiagnosticQueue>(DiagnosticQueue::Services{
                 clock, MainQueue::system(), std::make_shared<WorkerQueue>(QStringLiteral("leftovers")), nullptr, {},
                 root + "/Diagnostics"});
             // Waited for in the same way as the performance analytics above. The report names
             // differ from each other, so the queue has to recognise its leftovers by pattern and
             // not by one fixed name.
             await([&](Work done) { queue->setEnabled(true, 1, std::move(done)); });
         }},
        {"messages", {"Library/Messages/Delivered.json.AbCdEf", "Library/Messages/Catalog.json.QwErTy",
                      "Library/Messages/Icons/M1.png.AbCdEf"},
         {"Library/Messages/Other.json.AbCdEf"},
         [&](const QString& root) {
             HttpsTestServer server;
             // The catalog request is answered with a 404 by the local server, so no fresh catalog
             // can arrive to disturb the planted files.
             server.answer(MessagesManager::catalogPath, {404, "missing", {}, false});
             MessagesManager::Services services;
             services.clock = clock;
             services.mainQueue = MainQueue::system();
             services.timers = TimerFactory::system();
             // A defaults file clears its own leftovers on opening, so this one has a name that
             // matches none of the planted files.
             services.defaults = std::make_shared<UserDefaults>(root + "/message-defaults.json", clock);
             services.center = std::make_shared<NotificationCenter>(services.mainQueue);
             // The client is given the test server's certificate as an extra one, since no public
             // authority vouches for it.
             services.client = std::make_shared<HttpsClient>(HttpsClient::Options{{HttpsTestServer::certificate()}});
             services.site = server.site(QStringLiteral("127.0.0.1"));
             services.site.port = server.port();
             services.groupFolder = root;
             // Nothing waits after this call, so the leftovers must be gone by the time prepare
             // returns.
             std::make_shared<MessagesManager>(services)->prepare();
         }},
        {"statistics", {"Statistics.lvstats.AbCdEf"}, {"Statistics.lvstats.backup", "Other.lvstats.AbCdEf"},
         [&](const QString& root) {
             StatisticsManager(clock, MainQueue::system()).prepareWithFolderURL(QUrl::fromLocalFile(root));
         }},
        {"activity days", {"Activity/2023/11/13.lvactivity.AbCdEf"}, {"Activity/2023/11/notes.txt.AbCdEf"},
         [&](const QString& root) {
             const auto center = std::make_shared<NotificationCenter>(MainQueue::system());
             const auto recorder = std::make_shared<ActivityRecorder>(clock, MainQueue::system(), center);
             // The manager is a temporary and is gone after this statement; the shared recorder
             // lives on and is what the listing is asked of below.
             ActivityManager(recorder, clock, center).prepareWithFolderURL(QUrl::fromLocalFile(root + "/Activity"));
             // The earlier days are listed in the background the first time they are asked for; the
             // listing is over (and has said what it removed) once the recorder says it has loaded.
             bool loaded = false;
             // Subscribed before the listing is asked for, so that the notification cannot be
             // missed.
             const Subscription observer =
                 center->addObserver(ActivityNotification::loaded(), [&](const Notification&) { loaded = true; });
             recorder->previousActivityDays();
             runEventLoopUntil([&] { return loaded; });
         }},
        {"scripts catalog", {"ScriptsCatalog/Catalog.json.AbCdEf", "ScriptsCatalog/TestingCatalog.json.QwErTy"},
         {"ScriptsCatalog/Other.json.AbCdEf"},
         [&](const QString& root) {
             HttpsTestServer server;
             ScriptsDownloader::Options options;
             options.site = server.site(QStringLiteral("127.0.0.1"));
             options.extraCaCertificates = {HttpsTestServer::certificate()};
             ScriptsManager::Services services;
             services.host = std::make_shared<FakeActionsHost>();
             services.defaults = std::make_shared<UserDefaults>(root + "/script-defaults.json", clock);
             services.clock = clock;
             services.center = std::make_shared<NotificationCenter>(MainQueue::system());
             services.downloader = std::make_shared<ScriptsDownloader>(options);
             services.groupFolder = [root]() -> std::optional<QString> { return root; };
             // A single load for the actions kind has to clear the leftovers of both the ordinary
             // and the testing catalog.
             ScriptsManager(ScriptCatalogKind::actions, services).loadCatalog(false);
         }},
        {"usage figures", {"metrics.json.AbCdEf"}, {"marker.json.AbCdEf"},
         [](const QString& root) {
             LinuxDiagnosticSource source({root, {"1.0", "100", "6.1", "x86_64"}, QString(), 30});
             source.start([](const DiagnosticReport&) {}, {});
             // Stopped at once, so that the source does not run on into the rows that follow.
             source.stop();
         }},
        {"default data", {"Sounds/Manifest.lvupdates.AbCdEf"}, {"Sounds/Chime.aiff.AbCdEf"},
         [](const QString& root) {
             // An empty bundled folder gives the installer nothing to copy, so the row is about
             // its manifest's leftover; the one beside a sound file must stay.
             QDir().mkpath(root + "/bundle/Sounds");
             DefaultDataInstaller(std::make_shared<FakeTrash>(root + "/trash"), root + "/bundle", root)
                 .installDefaultDataFromFolderNamed(QStringLiteral("Sounds"));
         }},
    };
    for (const Store& store : stores) {
        SCOPED_TRACE(store.name);
        const QString root = groupFolder(QStringLiteral("com.lumivex.leftovers%1").arg(++groups));
        // Both lists get the same content, so a store can tell the files apart only by name and
        // place.
        for (const QString& name : store.leftovers + store.others) plant(root + "/" + name);
        // Made anew for each row, after planting and before opening: rows share endings such as
        // AbCdEf, and a message from an earlier row must not count for this one.
        LogCapture log;
        store.open(root);
        for (const QString& name : store.leftovers) {
            EXPECT_FALSE(QFile::exists(root + "/" + name)) << name.toStdString();
            // The log gives the bare file name: for Items/Walk.lumivexbreak/State.json.AbCdEf the
            // text looked for starts with State.json.AbCdEf.
            EXPECT_TRUE(log.contains(name.section('/', -1) + ", left behind by a save that did not finish")) << name.toStdString();
        }
        for (const QString& name : store.others) EXPECT_TRUE(QFile::exists(root + "/" + name)) << name.toStdString();
    }
}

}  // namespace
}  // namespace lumivex::testkit
