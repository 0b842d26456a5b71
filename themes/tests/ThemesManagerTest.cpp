// The themes manager and the catalog refresh on the virtual clock against a scripted server.
#include "model/break/BreakManager.h"
#include "model/break/Display.h"
#include "model/break/Info.h"
#include "platform/testing/FakeScreens.h"
#include "platform/testing/FakeWorkspace.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/ManualTimerFactory.h"
#include "themes/ThemesManager.h"
#include "themes/tests/ThemesFixture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// The path is used both to script the answer and to count the requests, so the two always speak of
// the same address.
const QString catalogPath = "/lumivex/themes/catalog-v1.json";
constexpr double week = 604'800.0;

// Adds to the library fixture what a ThemesManager needs: breaks, screens, workspace events and
// timers on the same manual queue. The constructor builds a manager but does not open it. The
// shipped catalog is read by bootstrap or prepare, so a test can still replace that file or build
// another manager first.
struct ManagerFixture : ThemesFixture {
    // The parent of bundleRoot, so the shipped catalog lies beside the bundled "Themes" folder.
    QString resources = temporary.path() + "/bundle";
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(queue);
    std::shared_ptr<BreakManager> breaks = std::make_shared<BreakManager>(
        QUrl::fromLocalFile(temporary.path() + "/group/"), [] { return QStringList(); });
    std::shared_ptr<FakeScreens> screens =
        std::make_shared<FakeScreens>(QList<ScreenDescription>{FakeScreens::screen("DP-1", "Dell", "42")});
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<ThemesManager> manager;
    // Read by make(), so a new value takes effect for the next manager built, not for the one that
    // already exists.
    std::optional<int> sitePort;  // where the maker's site answers; the test server by default

    ManagerFixture() {
        // Files are given addresses directly on the test server, so their downloads do not depend
        // on testing mode rewriting the host.
        fileSite = server.url("");
        writeBytes(resources + "/ThemesCatalog.json", ThemesStore::encodeCatalog(bundledCatalog));
        manager = make();
    }

    std::shared_ptr<ThemesManager> make() {
        ThemesManager::Services s;
        s.clock = queue->clock();
        s.mainQueue = queue;
        s.storeQueue = std::shared_ptr<SerialQueue>(queue, &queue->background());
        s.timers = timers;
        s.defaults = defaults;
        s.client = client;
        s.trash = std::make_shared<FreedesktopTrash>(trashPath, queue->clock());
        s.breakManager = breaks;
        s.screens = screens;
        s.workspace = workspace;
        s.site = server.site();
        s.site.host = "127.0.0.1";
        // Set after server.site() has filled in the rest, which would otherwise overwrite the
        // chosen port.
        s.site.port = sitePort.value_or(server.port());
        s.root = root;
        s.resourcesPath = resources;
        s.uuids = uuidSource();
        return std::make_shared<ThemesManager>(s);
    }

    // Testing mode on a developer's machine, and "Lake" offered with one file to download.
    void openInTestingModeWithDownloadableLake() {
        enableTestingMode();
        manager = make();
        CatalogTheme lake = catalogTheme(lakeInfo);
        lake.files = {serve("index.html", "<p>lake</p>")};
        // Index 2 is Lake in the fixture's catalog. The changed catalog is written to the bundle
        // before bootstrap reads it and also served, so a refresh brings the same revision and the
        // same entry.
        bundledCatalog.themes[2] = lake;
        writeBytes(resources + "/ThemesCatalog.json", ThemesStore::encodeCatalog(bundledCatalog));
        serveCatalog(bundledCatalog);
        manager->bootstrap();
    }

    void serveCatalog(const ThemesCatalog& catalog) { server.answer(catalogPath, {200, ThemesStore::encodeCatalog(catalog), {}}); }
    int catalogRequests() const { return server.requests.count(catalogPath); }
    // Until no refresh runs and nothing is due on the queues (a scheduled refresh waits on its timer).
    bool settle() {
        return runUntil([&] {
            // A delay above zero belongs to work that waits for virtual time, which does not pass
            // by itself. After a fetch the next refresh may be 604,800 seconds away; waiting for
            // an empty queue would then end in the timeout.
            const auto next = queue->nextDelay();
            return !manager->isRefreshing() && (!next || *next > 0);
        });
    }
    std::optional<Date> fetchDate(const QString& key = "ThemesCatalogFetchDate") const { return defaults->dateForKey(key); }
    // Points into the manager's own list, so look the theme up anew after anything that may
    // rebuild the list. The result is nullptr when no theme has that name.
    const LibraryTheme* theme(const QString& name) const {
        for (const LibraryTheme& t : manager->themes())
            if (t.name == name) return &t;
        return nullptr;
    }

    // Makes a break with a single display and saves it at once, so that a test can compare the
    // object in memory with its file.
    std::shared_ptr<Break> addBreak(const QString& name, const QStringList& themeNames) {
        auto item = std::make_shared<Break>();
        item->info()->setName(name);
        auto display = std::make_shared<Break::Display>();
        display->updateThemeNames(themeNames);
        item->setDisplays({display});
        breaks->add(item);
        breaks->save(item);
        return item;
    }
    QStringList savedThemeNames(const QString& name) {
        // A second manager loads the breaks from disk, so the answer shows what was saved and not
        // what the live objects hold. An unknown break gives an empty list.
        auto fresh = std::make_shared<BreakManager>(QUrl::fromLocalFile(temporary.path() + "/group/"),
                                                    [] { return QStringList(); });
        fresh->load();
        for (const auto& item : fresh->breaks())
            if (item->info()->name() == name) return item->displays().front()->allThemeNames();
        return {};
    }
};

}  // namespace

// Takes one manager through a missing file, an invalid file and a good one. The library stays
// closed after the first two, and prepare has to make a new attempt each time instead of settling
// for the earlier failure.
TEST(ThemesManagerBootstrap, MissingOrInvalidShippedCatalogLeavesTheLibraryClosed) {
    ManagerFixture f;
    QFile::remove(f.resources + "/ThemesCatalog.json");
    f.manager->bootstrap();
    EXPECT_EQ(f.manager->errorMessage(), "The bundled Themes catalog is missing.");
    EXPECT_FALSE(f.manager->store());
    f.manager->reloadWithForce(true);
    EXPECT_FALSE(f.manager->isRefreshing()) << "a closed library does not reload";

    // An empty list of themes is acceptable, as the cached catalogs in the next test show, so it
    // is revision 0 that makes this one invalid.
    writeBytes(f.resources + "/ThemesCatalog.json", ThemesStore::encodeCatalog(catalogOf({}, 0)));
    f.manager->prepare();
    EXPECT_EQ(f.manager->errorMessage(), "Unsupported or invalid Themes catalog.");

    writeBytes(f.resources + "/ThemesCatalog.json", ThemesStore::encodeCatalog(f.bundledCatalog));
    f.serveCatalog(f.bundledCatalog);
    f.manager->prepare();
    ASSERT_TRUE(f.manager->store()) << "prepare tries again";
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.manager->errorMessage(), std::nullopt) << "a successful refresh clears the message";
    const auto store = f.manager->store();
    f.manager->bootstrap();
    EXPECT_EQ(f.manager->store(), store) << "opened once";
}

// The bundled catalog has revision 3. A cached one with revision 1 loses, one with revision 3 wins
// the tie, and one that cannot be read is passed over without a message to the user.
TEST(ThemesManagerBootstrap, ChoosesTheCachedCatalogOnlyWhenCurrent) {
    struct Case {
        const char* what;
        QByteArray cached;
        qint64 expectedRevision;
    } cases[] = {
        {"older", ThemesStore::encodeCatalog(catalogOf({}, 1)), 3},
        {"same revision", ThemesStore::encodeCatalog(catalogOf({}, 3)), 3},
        {"broken", "{", 3},
    };
    for (const Case& c : cases) {
        ManagerFixture f;
        f.bundledCatalog.catalogRevision = 3;
        writeBytes(f.resources + "/ThemesCatalog.json", ThemesStore::encodeCatalog(f.bundledCatalog));
        writeBytes(f.root + "/Catalog.json", c.cached);
        f.manager->bootstrap();
        ASSERT_TRUE(f.manager->store()) << c.what;
        EXPECT_EQ(f.manager->store()->catalog().catalogRevision, c.expectedRevision) << c.what;
        // The cached catalogs have no themes and the bundled one does. An empty list therefore
        // tells which was chosen where the revision, 3 in both, cannot.
        EXPECT_EQ(f.manager->store()->catalog().themes.isEmpty(), QString(c.what) == "same revision") << c.what;
        EXPECT_EQ(f.manager->errorMessage(), std::nullopt) << c.what;
    }
}

TEST(ThemesManagerPrepare, MatchesDisplaysToScreensAndSavesOnlyChangedBreaks) {
    ManagerFixture f;
    f.serveCatalog(f.bundledCatalog);
    auto item = f.addBreak("Micro", {"Icon"});
    f.manager->prepare();
    EXPECT_EQ(item->displays().front()->screenID(), Screens::displayNumber(f.screens->screens().front()));
    ASSERT_TRUE(f.settle());
    const QString config = f.breaks->packagePath("Micro") + "/Config.json";
    const QByteArray saved = readBytes(config);
    // The number of the matched screen must have reached the file as well as the display in
    // memory.
    EXPECT_TRUE(saved.contains(QByteArray::number(Screens::displayNumber(f.screens->screens().front()))));
    // Removing the saved file turns a needless save into something visible: a second prepare that
    // wrote the break again would bring the file back.
    QFile::remove(config);
    f.manager->prepare();
    EXPECT_FALSE(QFileInfo::exists(config)) << "displays that match are not saved again";
}

// Follows one manager along the virtual clock: a fetch at the start, none on day 3, a failing one
// after the week, a successful one an hour later and a forced one after another minute. The
// request count goes 1, 1, 2, 3, 4.
TEST(ThemesRefresh, WeeklyFetchHourlyRetryAndSleep) {
    ManagerFixture f;
    LogCapture log;
    ThemesCatalog next = f.bundledCatalog;
    next.catalogRevision = 2;
    f.serveCatalog(next);
    f.manager->bootstrap();
    f.manager->reloadWithForce(false);
    EXPECT_TRUE(f.manager->isLoading()) << "a first list is being loaded";
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(f.manager->isLoading());
    EXPECT_EQ(f.catalogRequests(), 1) << "no fetch date: due";
    EXPECT_TRUE(f.server.heads.last().toLower().contains("cache-control: no-cache"));
    // Exact equality works because the virtual clock has not been moved since the fetch.
    EXPECT_EQ(f.fetchDate(), f.queue->clock()->now());
    EXPECT_EQ(f.manager->store()->catalog().catalogRevision, 2);
    EXPECT_NEAR(*f.manager->scheduledRefreshDelay(), week, 1);
    EXPECT_FALSE(f.manager->themes().isEmpty());

    // Three days on, a reload lists the library and schedules the rest of the week.
    f.queue->advance(3 * 86'400);
    f.manager->reloadWithForce(false);
    EXPECT_FALSE(f.manager->isLoading()) << "the list is not empty";
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.catalogRequests(), 1);
    // Seven days less the three that have passed leave 345,600 seconds. The wait is counted from
    // the last fetch, not from this reload.
    EXPECT_NEAR(*f.manager->scheduledRefreshDelay(), 4 * 86'400, 1);

    // At the week the timer reloads by itself; the server fails: the message, and an hour's retry.
    f.server.answer(catalogPath, {404, "missing", {}});
    // Goes one second past the remaining four days, so the timer is due without any call to
    // reload.
    f.queue->advance(4 * 86'400 + 1);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.catalogRequests(), 2);
    EXPECT_EQ(f.manager->errorMessage(), HttpsClient::badServerResponseDescription);
    EXPECT_NEAR(*f.manager->scheduledRefreshDelay(), 3'600, 1);
    EXPECT_EQ(f.manager->store()->catalog().catalogRevision, 2) << "the earlier catalog stays";
    EXPECT_TRUE(log.contains("The themes could not be refreshed: the server returned a bad response."));

    // The hour passes while the machine sleeps: the wake checks the wait.
    next.catalogRevision = 3;
    f.serveCatalog(next);
    f.queue->clock()->sleep(3'600);
    // No reload is called here, so the wake event by itself has to lead to the third request.
    f.workspace->send(Workspace::EventKind::didWake);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.catalogRequests(), 3);
    EXPECT_EQ(f.manager->errorMessage(), std::nullopt);
    EXPECT_EQ(f.manager->store()->catalog().catalogRevision, 3);

    // A forced reload a minute later fetches again and waits a full week.
    f.queue->advance(60);
    f.manager->reloadWithForce(true);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.catalogRequests(), 4);
    EXPECT_NEAR(*f.manager->scheduledRefreshDelay(), week, 1);
}

TEST(ThemesRefresh, ARepeatedFailureIsLoggedOnceUntilARefreshWorks) {
    ManagerFixture f;
    f.manager->bootstrap();
    LogCapture log;
    // Counts the lines containing the message, so that other output in the log does not disturb
    // the result.
    const auto said = [&] {
        return log.lines().filter("The themes could not be refreshed: the server returned a bad response.").size();
    };
    f.server.answer(catalogPath, {404, "missing", {}});
    for (int attempt = 0; attempt < 3; ++attempt) {
        f.manager->reloadWithForce(true);
        ASSERT_TRUE(f.settle());
    }
    // Three requests were really made, so the single log line below means that the repeats were
    // held back and not that the attempts were skipped.
    EXPECT_EQ(f.catalogRequests(), 3);
    EXPECT_EQ(said(), 1) << log.lines().join("\n").toStdString();

    f.serveCatalog(f.bundledCatalog);
    f.manager->reloadWithForce(true);
    ASSERT_TRUE(f.settle());
    f.server.answer(catalogPath, {404, "missing", {}});
    f.manager->reloadWithForce(true);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(said(), 2) << "a failure after a success is news again";
}

TEST(ThemesRefresh, AFailedConnectionReachesThePageAsASentence) {
    ManagerFixture f;
    // The value is read when a manager is built, hence the new one on the next line.
    f.sitePort = 1;  // nothing listens there: the connection is refused
    f.manager = f.make();
    f.manager->bootstrap();
    LogCapture log;
    // A failed connection shows this whole sentence to the user and writes it to the log. For a
    // bad answer from the server the two differ: the page then shows the client's description.
    const QString sentence = "The themes could not be refreshed: the server cannot be reached.";
    for (int attempt = 0; attempt < 2; ++attempt) {
        f.manager->reloadWithForce(true);
        ASSERT_TRUE(f.settle());
        EXPECT_EQ(f.manager->errorMessage(), sentence) << "not the transport's own words";
    }
    EXPECT_EQ(log.lines().filter(sentence).size(), 1) << log.lines().join("\n").toStdString();
    // A refused connection is followed by the same one-hour wait as a bad answer.
    EXPECT_NEAR(*f.manager->scheduledRefreshDelay(), 3'600, 1);
    EXPECT_FALSE(f.manager->themes().isEmpty()) << "the library is still listed";
}

TEST(ThemesRefresh, BadCatalogsAndAFutureFetchDate) {
    ManagerFixture f;
    f.manager->bootstrap();
    // If the date were simply taken as the last fetch, the next one would be 37 days away: 30
    // until that date and 7 more. A clock once set wrong could thus hold up the refresh, so such a
    // date has to count as due.
    f.defaults->setDate(f.queue->clock()->now().addingTimeInterval(30 * 86'400), "ThemesCatalogFetchDate");
    f.server.answer(catalogPath, {200, "not a catalog", {}});
    f.manager->reloadWithForce(false);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.catalogRequests(), 1) << "a fetch date in the future counts as due";
    EXPECT_EQ(f.manager->errorMessage(), "The server returned an invalid themes catalog. Please try again later.");

    // This body can be read as a catalog but has revision 0, so it gets another message than the
    // text above, which could not be read at all.
    f.serveCatalog(catalogOf({catalogTheme(f.lakeInfo)}, 0));
    f.manager->reloadWithForce(true);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.manager->errorMessage(), "Unsupported or invalid Themes catalog.");

    // One byte over the limit. The message is the one for a bad answer, not for an invalid
    // catalog, so the size is judged before the contents.
    f.server.answer(catalogPath, {200, QByteArray(5'000'001, ' '), {}});
    f.manager->reloadWithForce(true);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.manager->errorMessage(), HttpsClient::badServerResponseDescription);

    QByteArray padded = ThemesStore::encodeCatalog(f.bundledCatalog);
    // Spaces after a JSON document do not change its meaning, so the catalog can be filled up to
    // exactly 5,000,000 bytes and still be read.
    padded.append(QByteArray(5'000'000 - padded.size(), ' '));
    f.server.answer(catalogPath, {200, padded, {}});
    f.manager->reloadWithForce(true);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.manager->errorMessage(), std::nullopt) << "exactly the largest size is read";
}

// A refresh does two things beyond fetching: it makes the fallback theme visible again, and it
// carries a theme's new name into the breaks that use it, both in memory and on disk. Names the
// catalog says nothing about, such as "Beach", stay in place.
TEST(ThemesRefresh, KeepsIconVisibleAndCarriesRenamesToTheBreaks) {
    ManagerFixture f;
    f.manager->bootstrap();
    auto item = f.addBreak("Micro", {"Beach", "Zarvo Blog"});
    LibraryTheme icon;
    icon.id = "icon";
    icon.name = "Icon";
    // Goes straight to the store, because the manager refuses to hide this theme outside testing
    // mode, as the end of the test shows.
    ASSERT_FALSE(f.manager->store()->setHidden(true, icon));
    // The catalog renames the blog.
    ThemesCatalog next = f.bundledCatalog;
    next.catalogRevision = 2;
    // The identifier is left alone, so the store sees the same theme under a new name and not one
    // theme removed and another added.
    next.themes[1].name = "Zarvo Journal";
    next.themes[1].info.name = "Zarvo Journal";
    f.serveCatalog(next);
    f.manager->reloadWithForce(true);
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.manager->errorMessage(), std::nullopt);
    EXPECT_FALSE(f.theme("Icon")->state.hidden);
    EXPECT_TRUE(f.theme("Zarvo Journal"));
    EXPECT_EQ(item->displays().front()->allThemeNames(), (QStringList{"Beach", "Zarvo Journal"}));
    EXPECT_EQ(f.savedThemeNames("Micro"), (QStringList{"Beach", "Zarvo Journal"}));
    // The file must be gone once the renames have reached the breaks. Its contents are given to a
    // store when one is built, so a leftover would offer the same renames again.
    EXPECT_FALSE(QFileInfo::exists(f.root + "/PendingRenames.json"));

    f.manager->toggleHidden(*f.theme("Icon"));
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(f.theme("Icon")->state.hidden) << "outside testing mode the fallback theme cannot be hidden";
}

TEST(ThemesOperations, ReloadGuardsInstallHideAndUninstall) {
    ManagerFixture f;
    f.openInTestingModeWithDownloadableLake();
    ASSERT_TRUE(f.manager->isTestingMode());
    // The second call comes while the first refresh is still running, and even force does not
    // start another: one request is counted below.
    f.manager->reloadWithForce(false);
    f.manager->reloadWithForce(true);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.catalogRequests(), 1) << "a reload while a refresh runs does nothing";
    // Testing mode keeps its fetch date under a key of its own, so a test fetch does not postpone
    // the next regular one.
    EXPECT_TRUE(f.fetchDate("ThemesCatalogTestingFetchDate"));
    EXPECT_FALSE(f.fetchDate());

    // The three breaks stand for the three outcomes of the uninstall below: one keeps its other
    // theme, one loses its only theme, and one does not use the theme at all.
    auto blogBreak = f.addBreak("Walk", {"Lake", "Zarvo Blog"});
    auto onlyBlog = f.addBreak("Micro", {"Zarvo Blog"});
    auto other = f.addBreak("Long", {"Icon"});

    f.manager->installTheme(*f.theme("Lake"));
    // The second call finds "lake" already downloading and is ignored; the single request counted
    // below confirms it.
    f.manager->installTheme(*f.theme("Lake"));
    EXPECT_EQ(f.manager->downloading(), QSet<QString>{"lake"});
    f.manager->reloadWithForce(true);
    EXPECT_FALSE(f.manager->isRefreshing()) << "no reload while an installation runs";
    ASSERT_TRUE(f.runUntil([&] { return f.manager->downloading().isEmpty(); }));
    EXPECT_TRUE(f.theme("Lake")->state.installed);
    EXPECT_EQ(f.server.requests.count("/lumivex/themes/files/index.html"), 1);

    f.manager->toggleHidden(*f.theme("Lake"));
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(f.theme("Lake")->state.hidden);
    f.manager->toggleHidden(*f.theme("Icon"));
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(f.theme("Icon")->state.hidden) << "testing mode may hide the fallback theme";

    bool done = false;
    // Uninstalling also takes the theme's name out of the breaks. "Walk" is left with Lake, while
    // "Micro" would have no theme left and gets Icon instead.
    f.manager->uninstallTheme(*f.theme("Zarvo Blog"), f.manager->store(), [&] { done = true; });
    ASSERT_TRUE(f.runUntil([&] { return done; }));
    EXPECT_FALSE(f.theme("Zarvo Blog")->state.installed);
    EXPECT_EQ(blogBreak->displays().front()->allThemeNames(), QStringList{"Lake"});
    EXPECT_EQ(f.savedThemeNames("Walk"), QStringList{"Lake"});
    EXPECT_EQ(f.savedThemeNames("Micro"), QStringList{"Icon"});
    EXPECT_EQ(onlyBlog->displays().front()->themeName(), "Icon");
    EXPECT_EQ(other->displays().front()->allThemeNames(), QStringList{"Icon"});

    // A failed installation leaves its message.
    LibraryTheme broken = *f.theme("Lake");
    // The replacement has the 64 characters of a SHA-256 in hex, so it is the value that fails and
    // not the form. The page served next does not match the entry either.
    broken.catalogEntry->files[0].sha256 = QString(64, 'b');
    f.server.answer("/lumivex/themes/files/index.html", {200, "<p>other</p>", {}});
    f.manager->installTheme(broken);
    ASSERT_TRUE(f.runUntil([&] { return f.manager->downloading().isEmpty(); }));
    EXPECT_EQ(f.manager->errorMessage(), "Unable to validate index.html for Lake.");

    // A download that fails in transit says why in the user's words, with the theme's name.
    f.server.answer("/lumivex/themes/files/index.html", {302, "", {{"Location", "https://elsewhere.invalid/index.html"}}});
    f.manager->installTheme(broken);
    ASSERT_TRUE(f.runUntil([&] { return f.manager->downloading().isEmpty(); }));
    EXPECT_EQ(f.manager->errorMessage().value_or("").toStdString(),
              "The “Lake” theme could not be installed: the server redirected to an address that is not allowed.");
}

TEST(ThemesOperations, RenamesInBreaks) {
    ManagerFixture f;
    auto both = f.addBreak("Walk", {"P", "Z"});
    auto withQ = f.addBreak("Micro", {"P", "Q"});
    auto neither = f.addBreak("Long", {"A"});
    const QString neitherConfig = f.breaks->packagePath("Long") + "/Config.json";
    // Dated long ago: a write of the unchanged break would give it the time of now.
    const QDateTime longAgo(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    {
        // ReadWrite opens the file without emptying it, and setFileTime needs it open. The block
        // closes the file before the renames run, so the old date is in place by then.
        QFile file(neitherConfig);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    }
    // An empty map must be accepted and change nothing.
    f.manager->renameThemesInBreaks({});
    // In "Walk" the new name takes the place of the old one, giving Q, Z. "Micro" already lists Q,
    // so P becomes a duplicate and the two are merged into one.
    f.manager->renameThemesInBreaks({{"P", "Q"}});
    EXPECT_EQ(both->displays().front()->allThemeNames(), (QStringList{"Q", "Z"}));
    EXPECT_EQ(withQ->displays().front()->allThemeNames(), QStringList{"Q"});
    EXPECT_EQ(neither->displays().front()->allThemeNames(), QStringList{"A"});
    EXPECT_EQ(QFileInfo(neitherConfig).lastModified().toUTC(), longAgo) << "an unchanged break is not written";
}

// Without the developer setting a command is refused, logged and leaves the mode alone. With it,
// the commands can be given, and the later steps check that they take effect and start a refresh.
TEST(ThemesTestingMode, CommandsNeedTheDeveloperSwitch) {
    ManagerFixture f;
    LogCapture log;
    f.serveCatalog(f.bundledCatalog);
    f.manager->bootstrap();
    EXPECT_FALSE(f.manager->handleTestingURL(QUrl("lumivex://themes/testing-mode")));
    EXPECT_FALSE(f.defaults->boolForKey("ThemesCatalogTestingMode"));
    EXPECT_TRUE(log.contains("Ignoring themes testing URL"));

    f.defaults->setBool(true, "ZarvoDeveloperTestingURLs");
    // Addresses are matched exactly: a trailing slash or a capital letter is enough to have the
    // command refused.
    EXPECT_FALSE(f.manager->handleTestingURL(QUrl("lumivex://themes/testing-mode/")));
    EXPECT_FALSE(f.manager->handleTestingURL(QUrl("lumivex://themes/Refresh")));

    int notifications = 0;
    QObject::connect(f.manager.get(), &ThemesManager::isTestingModeChanged, [&] { ++notifications; });
    ASSERT_TRUE(f.manager->handleTestingURL(QUrl("lumivex://themes/testing-mode")));
    ASSERT_TRUE(f.settle());
    EXPECT_TRUE(f.manager->isTestingMode());
    EXPECT_TRUE(f.defaults->boolForKey("ThemesCatalogTestingMode"));
    EXPECT_TRUE(QFileInfo::exists(f.root + "/TestingCatalog.json")) << "the forced reload fetched from the test server";
    EXPECT_TRUE(log.contains("Themes testing mode on"));
    // Repeating the command is still accepted, but the mode does not change, so the count below
    // stays at one notification.
    ASSERT_TRUE(f.manager->handleTestingURL(QUrl("lumivex://themes/testing-mode")));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(notifications, 1);

    // Counted from here because the mode commands have already made requests of their own.
    const int before = f.catalogRequests();
    ASSERT_TRUE(f.manager->handleTestingURL(QUrl("lumivex://themes/refresh")));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.catalogRequests(), before + 1);
    ASSERT_TRUE(f.manager->handleTestingURL(QUrl("lumivex://themes/production-mode")));
    ASSERT_TRUE(f.settle());
    EXPECT_FALSE(f.manager->isTestingMode());
    // Leaving testing mode reloads too: this file is the regular cache, while testing mode writes
    // TestingCatalog.json.
    EXPECT_TRUE(QFileInfo::exists(f.root + "/Catalog.json"));
}

TEST(ThemesRefresh, AScheduledReloadRefusedDuringAnInstallationComesBack) {
    ManagerFixture f;
    f.openInTestingModeWithDownloadableLake();
    f.manager->reloadWithForce(false);
    ASSERT_TRUE(f.settle());
    // Taken as the starting point, since opening the library has already led to a fetch.
    const int fetched = f.catalogRequests();
    f.manager->installTheme(*f.theme("Lake"));
    // The week passes while the installation waits for its download.
    f.queue->advance(week + 1);
    EXPECT_FALSE(f.manager->isRefreshing());
    ASSERT_TRUE(f.runUntil([&] { return f.manager->downloading().isEmpty(); }));
    // The reload that was held back starts when the installation ends, so it has to finish before
    // the requests are counted.
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.catalogRequests(), fetched + 1) << "the declined reload ran once the installation was done";
    // A new wait must be in place after the late reload, or the weekly refreshes would stop here.
    EXPECT_TRUE(f.manager->scheduledRefreshDelay());
}
