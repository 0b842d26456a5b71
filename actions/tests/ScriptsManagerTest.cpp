// The scripts folder, the catalogs a manager loads and refreshes, and installs.
#include "actions/tests/LoopbackDownloader.h"
#include "actions/tests/ScriptsFixture.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/LogCapture.h"

#include <QJsonDocument>

#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Makes a valid catalog with one script for either kind. Its size and digest match no real file,
// so a test that downloads the script has to replace both.
QByteArray catalogBytes(qint64 revision, const QString& filename = "Break Actions/Clock.scpt",
                        const QString& installationPath = "Clock.scpt", const QString& filePath = "Clock.scpt",
                        const QString& host = "www.zarvo.com") {
    // The second arg call fills markers %2 to %6 in one pass, so inserted text is never searched
    // for markers. The address is percent-encoded last, since a "%20" inserted earlier could be
    // taken for a marker. For "Idle Check/check.sh" just the text after "assets/" becomes
    // "Idle%20Check/check.sh", while the path field keeps its space.
    const QString json = QString(R"({"schemaVersion":1,"catalogRevision":%1,"scripts":[{"id":"c","filename":"%2",
        "installationPath":"%3","files":[{"path":"%4","url":"https://%5/lumivex/scripts/assets/%4","byteCount":3,
        "sha256":"%6","executable":true}]}]})")
                             .arg(revision)
                             .arg(filename, installationPath, filePath, host, QString(64, 'a'))
                             .replace("assets/" + filePath, "assets/" + QString::fromUtf8(QUrl::toPercentEncoding(filePath, "/")));
    return json.toUtf8();
}

// Writes anywhere below the temporary home, unlike the fixture's write, which is bound to the
// scripts folder. The file is flushed and closed when it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// The host is the web site the downloader uses outside testing mode. Passing the loopback address
// there makes an ordinary fetch fail locally instead of reaching the network.
std::shared_ptr<ScriptsDownloader> downloaderFor(const HttpsTestServer& server, const QString& host = "www.zarvo.com") {
    return std::make_shared<ScriptsDownloader>(downloaderOptions(server, host));
}

// One action script (Clock) and one rule script installed as a folder (Idle Check) in the
// catalogs, both fetched just now.
void withFreshCatalogs(ScriptsFixture& f) {
    writeFile(f.resources + "/ScriptsCatalog.json", catalogBytes(1));
    // Rule assets are valid only below "rule-scripts", so the address is switched to that folder;
    // otherwise validation would refuse the catalog.
    writeFile(f.resources + "/RulesScriptsCatalog.json",
              catalogBytes(1, "Rules/Idle Check/check.sh", "Idle Check", "Idle Check/check.sh").replace("/scripts/", "/rule-scripts/"));
    // A date of now keeps the weekly refresh from being due. Each kind has its own key, so both
    // are set.
    f.defaults->setDate(f.queue->clock()->now(), "ScriptsCatalogFetchDate");
    f.defaults->setDate(f.queue->clock()->now(), "RulesScriptsCatalogFetchDate");
}

}  // namespace

TEST(ScriptsManager, WithoutACatalogNothingIsOfferedAndNamesComeFromTheFile) {
    ScriptsFixture f;
    auto m = f.manager();
    // The fixture starts with an empty resources folder and no cache, so there is nothing to load.
    EXPECT_TRUE(m->availableFilenames().isEmpty());
    EXPECT_FALSE(m->canDownload("Break Actions/Clock.scpt"));
    EXPECT_EQ(m->displayNameForFilename("Break Actions/Clock.scpt"), "Clock");
    // Only the last extension is dropped: "my.script.py" gives "my.script", not "my".
    EXPECT_EQ(m->displayNameForFilename("my.script.py"), "my.script");
}

TEST(ScriptsManager, DisplayNamesShowTheInstalledItem) {
    ScriptsFixture f;
    withFreshCatalogs(f);
    auto actions = f.manager();
    auto rules = f.manager(ScriptCatalogKind::rules);
    // Names and offers are asked for after prepare, when the catalogs have been loaded.
    actions->prepare();
    rules->prepare();
    EXPECT_EQ(actions->availableFilenames(), QStringList{"Break Actions/Clock.scpt"});
    EXPECT_EQ(actions->displayNameForFilename("Break Actions/Clock.scpt"), "Clock");
    // The name comes from the installation path "Idle Check"; the file name alone would give
    // "check".
    EXPECT_EQ(rules->displayNameForFilename("Rules/Idle Check/check.sh"), "Idle Check");
    EXPECT_TRUE(actions->canDownload("Break Actions/Clock.scpt"));
}

// Scripts that would read as one name in a menu or a row are told apart: by their file's whole
// name where only the extension differs, by their place where even that is the same. A script on
// its own keeps its short name, also beside a document or its own catalog entry.
TEST(ScriptsManager, ScriptsThatWouldReadAsOneAreToldApart) {
    using Shown = QList<std::pair<QString, QString>>;
    const struct {
        const char* name;
        ScriptCatalogKind kind;
        // Paths below the scripts folder, written as executable files. "Break
        // Actions/hello.workflow/x" is there just to make hello.workflow a folder, and it is that
        // folder whose name is then checked.
        QStringList files;
        // Pairs of a filename and the name expected for it. Names are also asked for scripts that
        // are in the catalog but not on disk, such as Clock.scpt beside Clock.py.
        Shown shown;
    } cases[] = {
        {"two extensions", ScriptCatalogKind::actions, {"hello.py", "Break Actions/hello.scpt", "Break Actions/Solo.py"},
         {{"hello.py", "hello.py"}, {"Break Actions/hello.scpt", "hello.scpt"}, {"Break Actions/Solo.py", "Solo"}}},
        {"one file name in two places", ScriptCatalogKind::actions, {"hello.py", "Break Actions/hello.py", "Break Actions/hello.workflow/x"},
         {{"hello.py", "hello.py"}, {"Break Actions/hello.py", "Break Actions/hello.py"},
          {"Break Actions/hello.workflow", "hello.workflow"}}},
        {"a document is no script", ScriptCatalogKind::actions, {"notes.py", "notes.rtf", ".notes.scpt"},
         {{"notes.py", "notes"}}},
        {"beside a catalog script not installed", ScriptCatalogKind::actions, {"Break Actions/Clock.py"},
         {{"Break Actions/Clock.py", "Clock.py"}, {"Break Actions/Clock.scpt", "Clock.scpt"}}},
        {"a catalog script installed", ScriptCatalogKind::actions, {"Break Actions/Clock.scpt"},
         {{"Break Actions/Clock.scpt", "Clock"}}},
        {"a rule script installed as a folder", ScriptCatalogKind::rules, {"Rules/Idle Check/check.sh"},
         {{"Rules/Idle Check/check.sh", "Idle Check"}}},
        {"beside a rule script's folder", ScriptCatalogKind::rules, {"Rules/Idle Check/check.sh", "Rules/Idle Check.sh", "Rules/Idle.sh", "Idle.sh"},
         {{"Rules/Idle Check/check.sh", "Idle Check"}, {"Rules/Idle Check.sh", "Idle Check.sh"}, {"Rules/Idle.sh", "Idle"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptsFixture f;
        // Both catalogs are present in every row, so each name is worked out with the Clock or
        // Idle Check entry in view.
        withFreshCatalogs(f);
        // The files are in place before the manager exists, so prepare sees the final state of the
        // folder.
        for (const QString& file : c.files) f.write(file, "#!/bin/sh\n");
        auto m = f.manager(c.kind);
        m->prepare();
        for (const auto& [filename, shown] : c.shown) EXPECT_EQ(m->displayNameForFilename(filename), shown) << filename.toStdString();
    }
}

TEST(ScriptsManager, TheCacheWinsOnlyWithAnEqualOrNewerRevision) {
    // Each row loads revision 9, so the number alone cannot tell the two sources apart when both
    // have it.
    struct { qint64 shipped, cached, expected; } cases[] = {{9, 7, 9}, {9, 9, 9}, {7, 9, 9}};
    for (const auto& c : cases) {
        ScriptsFixture f;
        writeFile(f.resources + "/ScriptsCatalog.json", catalogBytes(c.shipped));
        // Uses another filename than the shipped catalog, which shows which of the two was loaded.
        writeFile(f.group + "/ScriptsCatalog/Catalog.json", catalogBytes(c.cached, "Break Actions/Cached.scpt", "Cached.scpt", "Cached.scpt"));
        f.defaults->setDate(f.queue->clock()->now(), "ScriptsCatalogFetchDate");
        auto m = f.manager();
        m->loadCatalog(false);
        ASSERT_TRUE(m->catalog());
        EXPECT_EQ(m->catalog()->catalogRevision, c.expected);
        // Compares two truth values: the cached script is listed exactly when the cached revision
        // is at least the shipped one. For 9 and 7 both sides are false; for 9 and 9 both are
        // true.
        EXPECT_EQ(m->availableFilenames().first() == "Break Actions/Cached.scpt", c.cached >= c.shipped);
    }
    ScriptsFixture f;
    // Revision 0 decodes but fails validation, and there is no cache to fall back on.
    writeFile(f.resources + "/ScriptsCatalog.json", catalogBytes(0));
    auto m = f.manager();
    m->loadCatalog(false);
    EXPECT_FALSE(m->catalog()) << "an invalid shipped catalog loads nothing";
}

TEST(ScriptsManager, FetchesWeeklyAndTreatsAFutureDateAsDue) {
    // Ages are in seconds, and a week is 7 × 86,400 = 604,800, so the limit itself already counts
    // as due. The age 1e12 marks the row that stores no date at all. A negative age puts the
    // stored date 365 days ahead of the clock.
    struct { const char* name; double age; bool fetches; } cases[] = {
        {"just under a week", 604'799, false},
        {"a week", 604'800, true},
        {"never fetched", 1e12, true},
        {"a date ahead of the clock", -86'400 * 365.0, true},
    };
    for (const auto& c : cases) {
        ScriptsFixture f;
        HttpsTestServer server;
        // The web site is the loopback's port-less address: nothing answers there.
        auto m = f.manager(ScriptCatalogKind::actions, downloaderFor(server, "127.0.0.1"));
        if (c.age < 1e11) f.defaults->setDate(f.queue->clock()->now().addingTimeInterval(-c.age), "ScriptsCatalogFetchDate");
        m->loadCatalog(false);
        // Checked directly after the call, with no event loop in between: loadCatalog has to mark
        // the refresh as running before it returns.
        EXPECT_EQ(m->refreshing(), c.fetches) << c.name;
        if (!c.fetches) continue;
        // Waits for the fetch to fail, since what follows is about the state after a failure.
        ASSERT_TRUE(runEventLoopUntil([&] { return !m->refreshing(); }, 20000)) << c.name;
        EXPECT_EQ(f.changes, 0) << "a failed fetch posts nothing";
        // A date is expected only where the test stored one. The "never fetched" row must still
        // have none, so a failure cannot put off the next attempt by a week.
        EXPECT_EQ(f.defaults->dateForKey("ScriptsCatalogFetchDate").has_value(), c.age < 1e11) << "nor stores a date";
    }
}

TEST(ScriptsManager, AFailedFetchIsSaidOnceInAUsersWords) {
    ScriptsFixture f;
    HttpsTestServer server;
    auto m = f.manager(ScriptCatalogKind::rules, downloaderFor(server, "127.0.0.1"));
    LogCapture log;
    // Every page that lists scripts asks again; nothing answers any of them.
    for (int ask = 0; ask < 3; ++ask) {
        m->loadCatalog(true);
        // Each fetch has to end before the next ask. Otherwise the asks could overlap, and a
        // single failure would explain the single line.
        ASSERT_TRUE(runEventLoopUntil([&] { return !m->refreshing(); }, 20000));
    }
    // Filters by phrase so that unrelated log lines do not affect the count.
    const QStringList said = log.lines().filter("scripts catalog");
    ASSERT_EQ(said.size(), 1) << log.lines().join("\n").toStdString();
    EXPECT_EQ(said.first(), "The rule scripts catalog could not be refreshed: the server cannot be reached.");
}

TEST(ScriptsManager, TestingModeNeedsTheDeveloperSwitch) {
    ScriptsFixture f;
    HttpsTestServer server;
    server.answer("/lumivex/scripts/catalog-v1.json", {200, catalogBytes(3), {}});
    auto m = f.manager(ScriptCatalogKind::actions, downloaderFor(server));
    // With a date of now the ordinary refresh is not due, so a refresh that starts below can only
    // come from testing mode.
    f.defaults->setDate(f.queue->clock()->now(), "ScriptsCatalogFetchDate");
    f.defaults->setBool(true, "ThemesCatalogTestingMode");
    m->loadCatalog(false);
    EXPECT_FALSE(m->refreshing()) << "a web page alone cannot move the catalogs to a test server";
    // Testing mode needs both settings. The same loadCatalog call that did nothing before now
    // starts a fetch.
    f.defaults->setBool(true, "ZarvoDeveloperTestingURLs");
    m->loadCatalog(false);
    ASSERT_TRUE(m->refreshing());
    ASSERT_TRUE(runEventLoopUntil([&] { return !m->refreshing(); }, 20000));
    ASSERT_TRUE(m->catalog());
    EXPECT_EQ(m->catalog()->catalogRevision, 3);
    EXPECT_EQ(f.changes, 1);
    // Testing mode has a fetch date and a cache file of its own, so a test catalog never takes the
    // place of the ordinary cached one.
    EXPECT_TRUE(f.defaults->dateForKey("ScriptsCatalogTestingFetchDate"));
    EXPECT_TRUE(QFileInfo::exists(f.group + "/ScriptsCatalog/TestingCatalog.json"));
    EXPECT_FALSE(QFileInfo::exists(f.group + "/ScriptsCatalog/Catalog.json"));
}

TEST(ScriptsManager, OnlyTheDefaultFolderIsAccepted) {
    ScriptsFixture f;
    auto m = f.manager();
    EXPECT_EQ(m->scriptsDirectoryPath(), f.folder);
    // A link with another path but the same target, so comparing the path strings alone would not
    // accept it.
    QFile::link(f.folder, f.root.path() + "/alias");
    f.host->storedScriptsURL = QUrl::fromLocalFile(f.root.path() + "/alias");
    EXPECT_TRUE(m->scriptsDirectoryPath()) << "a link to the default folder is accepted";
    QDir().mkpath(f.root.path() + "/elsewhere");
    // Goes into the default folder, so x.scpt does exist there. It must still not count as
    // installed once the stored folder is a different one.
    f.write("x.scpt", "x");
    f.host->storedScriptsURL = QUrl::fromLocalFile(f.root.path() + "/elsewhere");
    EXPECT_FALSE(m->scriptsDirectoryPath());
    EXPECT_FALSE(m->isInstalled("x.scpt")) << "not installed while the folder is not verified";
    // The two paths are equal, but they name a regular file, and only a folder can be verified.
    EXPECT_FALSE(ScriptsManager::verifiedScriptsFolderURL(f.folder + "/x.scpt", f.folder + "/x.scpt"));
}

TEST(ScriptsManager, AMissingFolderIsRecreatedWithTheDefaultDocuments) {
    ScriptsFixture f(false);
    // A version tag such as " [v3]" is cut from the installed name, so this becomes Guide.rtf. The
    // next name lacks the closing bracket, so it has no complete tag and is kept as it is.
    writeFile(f.resources + "/Scripts/Guide [v3].rtf", "new guide");
    writeFile(f.resources + "/Scripts/Notes [v2.rtf", "notes");
    writeFile(f.resources + "/Scripts/readme.txt", "skipped");
    writeFile(f.resources + "/Scripts/Rules/About Rules [v1].rtf", "rules");
    writeFile(f.resources + "/Scripts/Break Actions/About Actions.rtf", "actions");
    auto m = f.manager();
    std::optional<QString> obtained;
    // The fake prompts answer at once, so the callback has run by the time the call returns and no
    // event loop is needed.
    m->obtainScriptsFolder(nullptr, [&](std::optional<QString> folder) { obtained = folder; });
    EXPECT_EQ(f.prompts->replaceQuestions, 1);
    ASSERT_TRUE(obtained) << f.prompts->alerts.join("; ").toStdString();
    EXPECT_EQ(*obtained, f.folder);
    EXPECT_EQ(f.host->saves, 1);
    EXPECT_EQ(f.changes, 1);
    QFile manifest(f.folder + "/Manifest.lvupdates");
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    // The manifest keeps the shipped names with their tags, although the file on disk is
    // Guide.rtf. It lists just the top-level documents: those from Rules and Break Actions are
    // left out, and so is readme.txt.
    EXPECT_EQ(QJsonDocument::fromJson(manifest.readAll()).toVariant().toStringList(),
              (QStringList{"Guide [v3].rtf", "Notes [v2.rtf"}));
    EXPECT_TRUE(QFileInfo::exists(f.folder + "/Guide.rtf"));
    EXPECT_TRUE(QFileInfo::exists(f.folder + "/Notes [v2.rtf"));
    EXPECT_TRUE(QFileInfo::exists(f.folder + "/Rules/About Rules.rtf"));
    EXPECT_FALSE(QFileInfo::exists(f.folder + "/readme.txt"));
}

TEST(ScriptsManager, ExistingDocumentsAndManifestAreKept) {
    ScriptsFixture f;
    writeFile(f.resources + "/Scripts/Guide [v3].rtf", "new guide");
    QDir().mkpath(f.resources + "/Scripts/Break Actions");
    QDir().mkpath(f.resources + "/Scripts/Rules");
    // This is the name the shipped "Guide [v3].rtf" would be installed under, so the two collide.
    f.write("Guide.rtf", "user's guide");
    // Differs from the list a new manifest would hold, so a rewrite would be noticed below.
    f.write("Manifest.lvupdates", "[\"old\"]");
    EXPECT_FALSE(ScriptsManager::recreateScriptsFolder(f.folder, f.resources + "/Scripts"));
    QFile guide(f.folder + "/Guide.rtf");
    guide.open(QIODevice::ReadOnly);
    EXPECT_EQ(guide.readAll(), "user's guide");
    QFile manifest(f.folder + "/Manifest.lvupdates");
    manifest.open(QIODevice::ReadOnly);
    EXPECT_EQ(manifest.readAll(), "[\"old\"]");
}

TEST(ScriptsManager, AnotherFolderChosenInThePanelIsRefused) {
    ScriptsFixture f(false);
    QDir().mkpath(f.folder);
    // Picks the temporary root, a parent of the expected folder: being above the right place is
    // not enough.
    f.prompts->chosen = [&](const QString&) { return f.root.path(); };
    auto m = f.manager();
    // Starts with a value, so finding it empty afterwards proves that the callback ran and passed
    // nothing.
    std::optional<QString> obtained = QString("unset");
    m->obtainScriptsFolder(nullptr, [&](std::optional<QString> folder) { obtained = folder; });
    EXPECT_FALSE(obtained);
    EXPECT_EQ(f.prompts->alerts, QStringList{"Unable to Install Script: Please choose the folder shown in the access dialog."});
    // A refused choice must not be stored, or the next start would find a folder nobody accepted.
    EXPECT_FALSE(f.host->storedScriptsURL);
}

TEST(ScriptsManager, InstallsRunOncePerNameAndInstalledScriptsAreNotDownloaded) {
    ScriptsFixture f;
    HttpsTestServer server;
    const QByteArray content = "#!/bin/sh\n";
    const QString sha = HttpsTestServer::sha256(content);
    // Puts the real size, 10 bytes, and the real digest into the catalog; with the helper's own
    // values the download would be refused as not matching.
    writeFile(f.resources + "/ScriptsCatalog.json", catalogBytes(1).replace("\"byteCount\":3", "\"byteCount\":10").replace(QString(64, 'a').toUtf8(), sha.toUtf8()));
    server.answer("/lumivex/scripts/assets/Clock.scpt", {200, content, {}});
    f.defaults->setDate(f.queue->clock()->now(), "ScriptsCatalogFetchDate");
    // Testing mode sends the asset's public address to the loopback server, so the install can run
    // without the network.
    f.defaults->setBool(true, "ThemesCatalogTestingMode");
    f.defaults->setBool(true, "ZarvoDeveloperTestingURLs");
    auto m = f.manager(ScriptCatalogKind::actions, downloaderFor(server));
    m->loadCatalog(false);
    // Lets the refresh end first, so its request cannot fall into the request count compared
    // below. The server has no catalog registered, so the one from resources stays in use.
    ASSERT_TRUE(runEventLoopUntil([&] { return !m->refreshing(); }, 20000));
    ASSERT_TRUE(m->catalog());

    // Collects results in the order the installs finish, not the order they were asked for: the
    // second call adds its false first, and the first call's true follows at index 1.
    std::vector<bool> results;
    m->installScript("Break Actions/Clock.scpt", f.folder, nullptr, [&](bool ok) { results.push_back(ok); });
    // The name is marked as downloading before installScript returns, which is what lets the next
    // call be turned away.
    EXPECT_TRUE(m->isDownloading("Break Actions/Clock.scpt"));
    EXPECT_FALSE(m->canDownload("Break Actions/Clock.scpt"));
    m->installScript("Break Actions/Clock.scpt", f.folder, nullptr, [&](bool ok) { results.push_back(ok); });
    ASSERT_EQ(results, std::vector<bool>{false}) << "the second get ends at once";
    ASSERT_TRUE(runEventLoopUntil([&] { return results.size() == 2; }, 20000));
    EXPECT_TRUE(results[1]) << f.prompts->alerts.join("; ").toStdString();
    EXPECT_TRUE(m->isInstalled("Break Actions/Clock.scpt"));
    EXPECT_TRUE(m->canDownload("Break Actions/Clock.scpt")) << "still offered once installed";

    // Taken after the first install, so an equal count later means that the third call sent
    // nothing.
    const int requests = server.requests.size();
    m->installScript("Break Actions/Clock.scpt", f.folder, nullptr, [&](bool ok) { results.push_back(ok); });
    // Checked without running the event loop: an installed script reports success within the call
    // itself.
    EXPECT_EQ(results.back(), true);
    EXPECT_EQ(server.requests.size(), requests);

    // An actions manager reveals its own subfolder, not the scripts folder it is given.
    m->revealScriptsFolder(f.folder);
    EXPECT_EQ(f.prompts->revealed, QStringList{f.folder + "/Break Actions"});
}
