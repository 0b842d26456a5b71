// Installation, thumbnails and catalog application against the loopback HTTPS server.
#include "core/DigestHelpers.h"
#include "platform/testing/LogCapture.h"
#include "themes/tests/ThemesFixture.h"

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Finds packages still under a working name in the library root, so an empty list means an
// operation cleaned up after itself. It relies on entries() listing hidden names too: without
// that, the leading dot would keep these folders out of sight and the checks would pass on
// leftovers.
QStringList workingFolders(const ThemesFixture& f) {
    QStringList found;
    for (const QString& name : f.entries())
        if (name.startsWith(".download-") || name.startsWith(".previous-")) found << name;
    return found;
}

// Keeps the catalog entry next to the bodies its files are served with, so that a test can compare
// installed bytes. Changing page or image later does not change entry.files, whose sizes and
// digests were taken when the file was served.
struct Served {
    CatalogTheme entry;
    QByteArray page = "<h1>Lake</h1>";
    QByteArray image = "JPEG";
};

// "Lake": a local theme of two files, one in a subfolder, served by the loopback server.
Served lakeEntry(ThemesFixture& f) {
    Served served;
    ThemeInfo info = themeInfo("lake", "Lake");
    // The image listed here must also be among the files below, since an installation fails when a
    // listed image was not downloaded.
    info.imageNames = {"img/a.jpg"};
    served.entry = catalogTheme(info);
    served.entry.files = {f.serve("index.html", served.page), f.serve("img/a.jpg", served.image)};
    // One digest is put in upper case on purpose of the comparison: the installations that succeed
    // with this entry show that letter case does not matter.
    served.entry.files[0].sha256 = served.entry.files[0].sha256.toUpper();
    return served;
}

// Runs one installation to its end and gives back its outcome: std::nullopt for success, otherwise
// an error with a message. await pumps the queues and the event loop, so by the time this returns
// the files can be read from disk.
ThemesStatus install(ThemesFixture& f, const std::shared_ptr<ThemesStore>& store, const CatalogTheme& entry) {
    return f.await([&](ThemesStore::Completion done) {
        store->perform([entry, done](ThemesStore& s) { s.installTheme(entry, nullptr, done); });
    });
}

// The same round trip as install, for a whole catalog. The store compares it with the catalog it
// already holds, so the revision passed in matters: revision 4 against a held 5 comes back as an
// error.
ThemesStatus apply(ThemesFixture& f, const std::shared_ptr<ThemesStore>& store, const ThemesCatalog& catalog) {
    return f.await([&](ThemesStore::Completion done) {
        store->perform([catalog, done](ThemesStore& s) { s.applyCatalog(catalog, nullptr, done); });
    });
}

}  // namespace

TEST(HttpsClient, StopsABodyAtItsLimitAndRefusesPlainRedirects) {
    ThemesFixture f;
    const QByteArray big(2'000'000, 'x');
    f.server.answer("/undeclared", {200, big, {}, true});
    f.server.answer("/declared", {200, big, {}});
    f.server.answer("/redirect", {302, {}, {{"Location", "http://127.0.0.1/x"}}});
    f.server.answer("/ok", {200, "abc", {{"Content-Type", "image/png; x=y"}}});
    // Waits for one response. If none arrives in 20 seconds the EXPECT records it and value_or
    // supplies a default response, so the checks below do not read an empty optional.
    const auto get = [&](const QString& path, qint64 limit) {
        std::optional<HttpsClient::Response> response;
        HttpsClient::Request request;
        request.url = QUrl(f.server.url(path));
        request.maximumBytes = limit;
        f.client->get(request, std::make_shared<HttpsClient::Cancellation>(), [&](auto r) { response = r; });
        EXPECT_TRUE(runEventLoopUntil([&] { return response.has_value(); }, 20000));
        return response.value_or(HttpsClient::Response{});
    };
    const auto undeclared = get("/undeclared", 1000);
    EXPECT_TRUE(undeclared.overLimit);
    // The bound is loose because data may already have been received when the limit of 1,000 bytes
    // is passed. Half the body, 1,000,000 bytes, still tells an aborted transfer from a complete
    // one.
    EXPECT_LT(undeclared.body.size(), big.size() / 2) << "the transfer ends once past its limit";
    const auto declared = get("/declared", 1000);
    EXPECT_TRUE(declared.overLimit);
    EXPECT_TRUE(declared.body.isEmpty()) << "an oversized length is refused before the body";
    EXPECT_EQ(get("/redirect", -1).failure, HttpsClient::Failure::redirectRefused);
    // The limit equals the length of "abc", so this also shows that a body of exactly maximumBytes
    // is accepted.
    const auto ok = get("/ok", 3);
    EXPECT_TRUE(ok.isSuccess());
    // Parameters after the semicolon are cut off: "image/png; x=y" is reported as "image/png".
    EXPECT_EQ(ok.mimeType, "image/png");
    EXPECT_EQ(hexDigestString(ok.sha256), HttpsTestServer::sha256("abc"));

    std::optional<HttpsClient::Response> plain;
    HttpsClient::Request request;
    request.url = QUrl("http://127.0.0.1/x");
    f.client->get(request, std::make_shared<HttpsClient::Cancellation>(), [&](auto r) { plain = r; });
    ASSERT_TRUE(runEventLoopUntil([&] { return plain.has_value(); }));
    EXPECT_EQ(plain->failure, HttpsClient::Failure::badURL);
    EXPECT_TRUE(f.server.requests.filter("/x").isEmpty());
}

// Follows a successful installation from a hidden placeholder to the finished package. Documents,
// Info.json and State.json are read back from disk, so the comparison is with what was written and
// not with what the store remembers.
TEST(ThemesInstall, DownloadsVerifiesAndSwapsIn) {
    ThemesFixture f;
    f.enableTestingMode();
    auto store = f.store();
    const Served lake = lakeEntry(f);
    // Installing over a hidden placeholder with a thumbnail keeps both.
    LibraryTheme placeholder;
    placeholder.id = "lake";
    placeholder.name = "Lake";
    // setHidden returns an error when it fails, so a false value here means that the change was
    // made.
    ASSERT_FALSE(store->setHidden(true, placeholder));
    writeBytes(f.package("Lake") + "/Thumbnail.png", "old");

    ASSERT_EQ(install(f, store, lake.entry), std::nullopt);
    EXPECT_EQ(readBytes(f.package("Lake") + "/Documents/index.html"), lake.page);
    EXPECT_EQ(readBytes(f.package("Lake") + "/Documents/img/a.jpg"), lake.image);
    EXPECT_EQ(readBytes(f.package("Lake") + "/Thumbnail.png"), "old");
    EXPECT_EQ(ThemeInfo::decode(readBytes(f.package("Lake") + "/Info.json")), lake.entry.info);
    // Both flags are true: the theme is now installed, and the hiding done beforehand has
    // survived. The digest is computed afresh from the folder, so the recorded state has to agree
    // with the files in place.
    EXPECT_EQ(f.stateOnDisk().themes.value("lake"),
              (ThemeInstallation{true, true, valueOf(ThemesStore::contentDigest(f.package("Lake")))}));
    EXPECT_TRUE(workingFolders(f).isEmpty());
    // An installation asks for the theme's files and nothing else; a request for the catalog or a
    // thumbnail would have another path and fail here.
    for (const QByteArray& head : f.server.heads) EXPECT_TRUE(head.startsWith("GET /lumivex/themes/files/"));
}

TEST(ThemesInstall, EveryFailureLeavesNoStagingAndTheEarlierPackage) {
    // Each case spoils one thing. The longer page has 14 bytes where the entry promises 13. The
    // 404 and 304 answers still carry the right four bytes, "JPEG", so their status alone must
    // make them fail. The root document and image cases download intact files and fail on what the
    // info asks for beyond them.
    struct Case {
        const char* what;
        // Called after lakeEntry, so an answer given here replaces the one already registered for
        // that path, while a change to the entry leaves the served bytes as they were.
        std::function<void(ThemesFixture&, CatalogTheme&)> change;
        QString message;
    } cases[] = {
        {"one byte longer", [](ThemesFixture& f, CatalogTheme& e) { f.server.answer("/lumivex/themes/files/index.html", {200, "<h1>Lake</h1>!", {}}); (void)e; },
         "Unable to validate index.html for Lake."},
        {"not found", [](ThemesFixture& f, CatalogTheme&) { f.server.answer("/lumivex/themes/files/img/a.jpg", {404, "JPEG", {}}); },
         "Unable to validate img/a.jpg for Lake."},
        {"not modified", [](ThemesFixture& f, CatalogTheme&) { f.server.answer("/lumivex/themes/files/img/a.jpg", {304, "JPEG", {}}); },
         "Unable to validate img/a.jpg for Lake."},
        {"digest", [](ThemesFixture&, CatalogTheme& e) { e.files[0].sha256 = QString(64, 'a'); },
         "Unable to validate index.html for Lake."},
        {"root document", [](ThemesFixture&, CatalogTheme& e) { e.info.rootDocument = "main.html"; },
         "The downloaded theme is missing its root document."},
        {"image", [](ThemesFixture&, CatalogTheme& e) { e.info.imageNames << "img/b.jpg"; },
         "The downloaded theme is missing an image."},
        {"redirect", [](ThemesFixture& f, CatalogTheme&) { f.server.answer("/lumivex/themes/files/index.html", {301, {}, {{"Location", "http://www.zarvo.com/x"}}}); },
         "The server redirected to an address that is not allowed."},
        {"retired", [](ThemesFixture&, CatalogTheme& e) { e.retired = true; }, "This theme is no longer available to install."},
    };
    for (const Case& c : cases) {
        ThemesFixture f;
        f.enableTestingMode();
        auto store = f.store();
        Served lake = lakeEntry(f);
        // Written after the store has loaded the library, so the state holds no "lake" entry. A
        // failed installation must neither touch this page nor add the entry, which the checks
        // below look for.
        writeBytes(f.package("Lake") + "/Documents/index.html", "earlier");
        c.change(f, lake.entry);
        const ThemesStatus error = install(f, store, lake.entry);
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->message, c.message) << c.what;
        EXPECT_TRUE(workingFolders(f).isEmpty()) << c.what;
        EXPECT_EQ(readBytes(f.package("Lake") + "/Documents/index.html"), "earlier") << c.what;
        EXPECT_FALSE(f.stateOnDisk().themes.contains("lake")) << c.what;
        // A retired entry is turned down before any download starts.
        if (QString(c.what) == "retired") {
            EXPECT_TRUE(f.server.requests.isEmpty());
        }
    }
}

TEST(ThemesInstall, WebsiteThemesAndCurrentBundlePackagesNeedNoRequest) {
    ThemesFixture f;
    f.enableTestingMode();
    auto store = f.store();
    CatalogTheme blog = catalogTheme(f.blogInfo);
    // The file is really served, so a mistaken request would succeed and then show up in the
    // server's list, instead of being hidden behind some other failure.
    blog.files = {f.serve("never.html", "x")};
    ASSERT_EQ(install(f, store, blog), std::nullopt);
    EXPECT_TRUE(QDir(f.package("Zarvo Blog") + "/Documents").isEmpty());

    CatalogTheme icon = catalogTheme(f.iconInfo);
    icon.files = blog.files;
    ASSERT_EQ(install(f, store, icon), std::nullopt);
    // These bytes come from the package the fixture wrote into the bundle. The catalog's version
    // matches the bundled one, so the store copies that package and ignores the files of the
    // entry.
    EXPECT_EQ(readBytes(f.package("Icon") + "/Documents/icon.png"), "PNG");
    EXPECT_TRUE(f.server.requests.isEmpty());

    // Another version than the bundle's is downloaded.
    icon.info.version = 2;
    // never.html is the one file this entry offers. With the root document left at index.html the
    // installation would fail for a missing root document.
    icon.info.rootDocument = "never.html";
    ASSERT_EQ(install(f, store, icon), std::nullopt);
    EXPECT_EQ(f.server.requests, QStringList{"/lumivex/themes/files/never.html"});
    // Documents is replaced as a whole, not merged: the new version has no icon.png, so the copy
    // taken from the bundle must be gone.
    EXPECT_FALSE(QFileInfo::exists(f.package("Icon") + "/Documents/icon.png"));
}

// Two settings have to be on before an address moves, and the test turns them on one after the
// other. Once both are set, the maker's address goes to the loopback server with its path and
// query kept, while an address on another host stays as it is.
TEST(ThemesInstall, TestingAddressesOnlyForTheMakersHostOnADevelopersMachine) {
    ThemesFixture f;
    auto store = f.store();
    const QUrl maker("https://www.zarvo.com/lumivex/a.png?x=1");
    const QUrl other("https://example.org/a.png");
    EXPECT_EQ(store->testingURL(maker), maker);
    f.defaults->setBool(true, "ThemesCatalogTestingMode");
    EXPECT_EQ(store->testingURL(maker), maker) << "a URL command alone does not move downloads";
    f.enableTestingMode();
    EXPECT_EQ(store->testingURL(maker).toString(), f.server.url("/lumivex/a.png?x=1"));
    EXPECT_EQ(store->testingURL(other), other);
}

TEST(ThemesThumbnails, StoresOnlyImagesWithinTheLimit) {
    ThemesFixture f;
    f.enableTestingMode();
    // Makes a theme whose identifier is its name in lower case, with a thumbnail on the maker's
    // host. Testing mode sends that address to the loopback server, so the answer is registered
    // under the path alone.
    const auto entry = [&](const QString& name, const QString& path, HttpsTestServer::Answer answer) {
        ThemeInfo info = themeInfo(name.toLower(), name);
        CatalogTheme theme = catalogTheme(info);
        theme.thumbnailURL = "https://www.zarvo.com" + path;
        f.server.answer(path, answer);
        return theme;
    };
    const QList<QPair<QByteArray, QByteArray>> png{{"Content-Type", "image/png"}};
    ThemesCatalog catalog = catalogOf({
        entry("A", "/a.png", {200, "A", png}),
        entry("B", "/b.png", {200, "B", {{"Content-Type", "text/html"}}}),
        entry("C", "/c.png", {404, "C", png}),
        entry("D", "/d.png", {200, QByteArray(5'000'001, 'd'), png}),
        entry("E", "/e.png", {200, QByteArray(5'000'000, 'e'), png}),
        entry("F", "/f.png", {200, "F", png}),
    });
    // Has to be set before store(), which loads the library against this catalog and passes it on
    // to the store.
    f.bundledCatalog = catalog;
    auto store = f.store();
    // F already has a thumbnail, so it must be neither overwritten nor requested again, although
    // the server has a valid image ready for it.
    writeBytes(f.package("F") + "/Thumbnail.png", "kept");
    bool done = false;
    store->perform([&](ThemesStore& s) { s.fetchThumbnail(nullptr, [&] { done = true; }); });
    ASSERT_TRUE(f.runUntil([&] { return done; }, 60000));
    EXPECT_EQ(readBytes(f.package("A") + "/Thumbnail.png"), "A");
    EXPECT_FALSE(QFileInfo::exists(f.package("B") + "/Thumbnail.png"));
    EXPECT_FALSE(QFileInfo::exists(f.package("C") + "/Thumbnail.png"));
    EXPECT_FALSE(QFileInfo::exists(f.package("D") + "/Thumbnail.png"));
    // The limit includes its last byte: E with exactly 5,000,000 bytes is stored, D with one byte
    // more is not.
    EXPECT_EQ(readBytes(f.package("E") + "/Thumbnail.png").size(), 5'000'000);
    EXPECT_EQ(readBytes(f.package("F") + "/Thumbnail.png"), "kept");
    EXPECT_FALSE(f.server.requests.contains("/f.png"));
}

// The first catalog fails on its revision, 4 after 5. The second passes that check with 6 and
// fails on the version of one theme. A valid entry stands before that theme, so the whole list
// must be checked before the first write.
TEST(ThemesApply, RefusesACatalogMovingBackwardsBeforeWritingAnything) {
    ThemesFixture f;
    auto store = f.store(catalogOf({catalogTheme(f.iconInfo), catalogTheme(f.lakeInfo)}, 5));
    ThemeInfo older = f.lakeInfo;
    older.version = -1;
    EXPECT_EQ(apply(f, store, catalogOf({catalogTheme(f.lakeInfo)}, 4))->message, "The Themes catalog revision moved backwards.");
    EXPECT_EQ(apply(f, store, catalogOf({catalogTheme(f.iconInfo), catalogTheme(older)}, 6))->message,
              "The version of Lake moved backwards.");
    EXPECT_FALSE(QFileInfo::exists(f.root + "/Catalog.json"));
}

TEST(ThemesApply, SameCatalogRewritesMetadataAndMovesNothing) {
    ThemesFixture f;
    auto store = f.store();
    // An emptied Info.json makes the rewrite visible. Revision and versions are those the store
    // already holds, so this metadata is the one thing in the package that should change.
    writeBytes(f.package("Lake") + "/Info.json", "{}");
    writeBytes(f.package("Lake") + "/Thumbnail.png", "png");
    const QStringList before = f.entries();
    ASSERT_EQ(apply(f, store, f.bundledCatalog), std::nullopt);
    EXPECT_EQ(ThemeInfo::decode(readBytes(f.package("Lake") + "/Info.json")), f.lakeInfo);
    EXPECT_TRUE(QFileInfo::exists(f.package("Lake") + "/Thumbnail.png"));
    EXPECT_EQ(ThemesCatalog::decode(readBytes(f.root + "/Catalog.json")), f.bundledCatalog);
    QStringList expected = before + QStringList{"Catalog.json"};
    // entries() is sorted by name, so the appended file name has to be moved to its place before
    // the lists can be compared.
    expected.sort();
    EXPECT_EQ(f.entries(), expected);
    EXPECT_TRUE(store->preservedNames().isEmpty());
}

// Runs the same update twice, first over an untouched package and then over one the user has
// edited. The new version is installed both times; the edited round must also leave the user's
// work in a copy.
TEST(ThemesApply, UpdatesManagedThemesAndPreservesChangedOnes) {
    for (const bool edited : {false, true}) {
        ThemesFixture f;
        f.enableTestingMode();
        Served lake = lakeEntry(f);
        f.bundledCatalog = catalogOf({catalogTheme(f.iconInfo), lake.entry});
        auto store = f.store();
        ASSERT_EQ(install(f, store, lake.entry), std::nullopt);
        // Added after the installation, yet the unedited round expects no copy: a thumbnail does
        // not count as a change made by the user.
        writeBytes(f.package("Lake") + "/Thumbnail.png", "png");
        // Besides the edit, two packages take the names "Lake Custom" and "Lake Custom 2", so the
        // search for a free name has to go on to "Lake Custom 3".
        if (edited) {
            writeBytes(f.package("Lake") + "/Documents/index.html", "mine");
            writePackage(f.root, "Lake Custom", themeInfo("x", "Lake Custom"));
            writePackage(f.root, "Lake Custom 2", themeInfo("y", "Lake Custom 2"));
        }
        Served updated = lake;
        updated.entry.info.version = 1;
        updated.page = "<h1>Lake 2</h1>";
        // Serving the new page replaces the old answer at the same path and yields a file record
        // with the new size and digest. The image keeps its record, as its bytes have not changed.
        updated.entry.files[0] = f.serve("index.html", updated.page);
        ASSERT_EQ(apply(f, store, catalogOf({catalogTheme(f.iconInfo), updated.entry}, 2)), std::nullopt) << edited;
        EXPECT_EQ(readBytes(f.package("Lake") + "/Documents/index.html"), updated.page);
        EXPECT_FALSE(QFileInfo::exists(f.package("Lake") + "/Thumbnail.png")) << "a stale thumbnail goes";
        if (!edited) {
            EXPECT_TRUE(store->preservedNames().isEmpty());
            continue;
        }
        const QString copy = f.package("Lake Custom 3");
        EXPECT_EQ(readBytes(copy + "/Documents/index.html"), "mine");
        const ThemeInfo info = ThemeInfo::decode(readBytes(copy + "/Info.json"));
        EXPECT_EQ(info.name, "Lake Custom 3");
        EXPECT_TRUE(info.editable);
        // A UUID written without braces has 36 characters: 32 hex digits and 4 hyphens.
        EXPECT_EQ(info.identifier.size(), 36);
        // The copy is recorded as installed and visible under its new identifier, without a
        // digest, unlike a theme installed from the catalog.
        EXPECT_EQ(f.stateOnDisk().themes.value(info.identifier), (ThemeInstallation{true, false, std::nullopt}));
        EXPECT_EQ(store->preservedNames(), (QMap<QString, QString>{{"Lake", "Lake Custom 3"}}));
    }
}

TEST(ThemesApply, RenamesRetiredEntriesAndNamesHeldByOthers) {
    ThemesFixture f;
    ThemeInfo beach = themeInfo("beach", "Beach");
    CatalogTheme beachEntry = catalogTheme(beach);
    beachEntry.thumbnailURL = "https://www.zarvo.com/beach.png";
    f.bundledCatalog = catalogOf({catalogTheme(f.iconInfo), beachEntry});
    auto store = f.store();
    writeBytes(f.package("Beach") + "/Thumbnail.png", "png");
    // A package of the user's own already named like a new entry.
    writePackage(f.root, "Dune", themeInfo("", "Dune"), {{"index.html", "mine"}});

    CatalogTheme shore = beachEntry;
    // The identifier stays "beach" while the name changes in both the entry and its info. That
    // makes it a rename of the existing package and not a new theme.
    shore.name = "Shore";
    shore.info.name = "Shore";
    CatalogTheme dune = catalogTheme(themeInfo("dune", "Dune"));
    ASSERT_EQ(apply(f, store, catalogOf({catalogTheme(f.iconInfo), shore, dune}, 2)), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(f.package("Beach")));
    EXPECT_EQ(ThemeInfo::decode(readBytes(f.package("Shore") + "/Info.json")), shore.info);
    EXPECT_FALSE(QFileInfo::exists(f.package("Shore") + "/Thumbnail.png"));
    EXPECT_EQ(readBytes(f.package("Dune Custom") + "/Documents/index.html"), "mine");
    EXPECT_EQ(ThemeInfo::decode(readBytes(f.package("Dune") + "/Info.json")), dune.info);
    // Renamed themes and packages moved out of the way end up in one map, from the old name to the
    // new one.
    EXPECT_EQ(store->preservedNames(), (QMap<QString, QString>{{"Beach", "Shore"}, {"Dune", "Dune Custom"}}));

    // A rename onto a taken name fails; the entries before it stay done, the catalog stays.
    CatalogTheme sea = shore;
    // Just the entry's name changes; its info still says "Shore". The error names Sea, so it is
    // the entry's name that decides where the package goes.
    sea.name = "Sea";
    writePackage(f.root, "Sea", themeInfo("", "Sea"));
    CatalogTheme retiredIcon = catalogTheme(f.iconInfo);
    retiredIcon.info.version = 3;
    retiredIcon.retired = true;
    // Forgets the earlier requests, so that the check below speaks for this catalog alone.
    f.server.requests.clear();
    EXPECT_EQ(apply(f, store, catalogOf({retiredIcon, sea}, 3))->message, "A theme named Sea already exists.");
    EXPECT_EQ(ThemeInfo::decode(readBytes(f.package("Icon") + "/Info.json")).version, 3)
        << "a retired entry only gets its metadata";
    EXPECT_TRUE(QFileInfo::exists(f.package("Icon") + "/Documents/index.html"));
    EXPECT_TRUE(f.server.requests.isEmpty());
    EXPECT_EQ(store->catalog().catalogRevision, 2);
}

TEST(ThemesApply, TestingModeCachesApartAndABrokenPackageIsSkipped) {
    ThemesFixture f;
    LogCapture log;
    f.enableTestingMode();
    auto store = f.store();
    QDir().mkpath(f.package("Zarvo Blog") + "/Documents");
    // The symbolic link among the documents is what makes this package fail. It is created after
    // the store has loaded the library, so the trouble first appears during the update.
    QFile::link("/etc/hostname", f.package("Zarvo Blog") + "/Documents/link");
    ThemesCatalog next = f.bundledCatalog;
    next.catalogRevision = 2;
    // Index 1 is the website theme, by the order of the fixture's catalog. The higher version
    // makes it due for an update; the failure is then logged while the catalog as a whole is still
    // applied.
    next.themes[1].info.version = 1;
    ASSERT_EQ(apply(f, store, next), std::nullopt);
    EXPECT_TRUE(log.contains("Unable to update the theme Zarvo Blog"));
    EXPECT_EQ(ThemesCatalog::decode(readBytes(f.root + "/TestingCatalog.json")), next);
    EXPECT_FALSE(QFileInfo::exists(f.root + "/Catalog.json"));
    EXPECT_EQ(store->catalog(), next);
}
