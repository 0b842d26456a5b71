// Catalog fetches and script installs against a loopback HTTPS server.
#include "actions/ScriptsDownloader.h"
#include "actions/tests/LoopbackDownloader.h"
#include "platform/testing/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/testing/Printers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lumivex;
using namespace lumivex::testkit;

namespace {

// Members are initialised in the order they are declared: the paths need root, and the
// downloader's options need the running server. Reordering them would read members that are not
// constructed yet.
struct DownloaderFixture {
    HttpsTestServer server;
    QTemporaryDir root;
    QString scripts = root.path() + "/Scripts";
    QString cache = root.path() + "/cache/Catalog.json";
    ScriptsDownloader downloader{downloaderOptions(server)};

    // Creates the scripts folder but not the cache's parent folder, so a fetch into a new fixture
    // also has to create that.
    DownloaderFixture() { QDir().mkpath(scripts); }

    // Registers the body on the loopback server and returns the entry that matches it in size and
    // digest. The entry's address names the public site, so an install reaches the served body
    // only in testing mode, where host and port are rewritten. The path goes into the address
    // unencoded, so it must need no encoding.
    ScriptContentFile serve(const QString& path, const QByteArray& body, bool executable = false) {
        const QString urlPath = "/lumivex/scripts/assets/" + path;
        server.answer(urlPath, {200, body, {}});
        return {path, "https://www.zarvo.com" + urlPath, body.size(), HttpsTestServer::sha256(body), executable};
    }

    // Runs the event loop until the callback has delivered. If it never does, the expectation
    // fails and a default error is returned, so the calling test goes on without touching an empty
    // optional.
    std::variant<ScriptsCatalog, ActionError> fetch() {
        std::optional<std::variant<ScriptsCatalog, ActionError>> result;
        downloader.fetchCatalog(true, cache, ScriptCatalogKind::actions, [&](auto r) { result = std::move(r); });
        EXPECT_TRUE(runEventLoopUntil([&] { return result.has_value(); }, 20000));
        return result.value_or(ActionError{});
    }
    // Returns the error, or nothing on success. Because an empty error is also the starting state,
    // a separate flag says when the callback has run.
    std::optional<ActionError> install(const DownloadableScript& script, bool testing = true,
                                       std::function<void(ScriptsDownloader::Cancellation&)> meanwhile = nullptr) {
        bool done = false;
        std::optional<ActionError> error;
        auto cancellation = downloader.install(script, scripts, testing, ScriptCatalogKind::actions, [&](auto e) {
            error = std::move(e);
            done = true;
        });
        // Runs after install has returned but before the event loop is entered here, so a cancel
        // issued from it comes before this wait handles any network reply.
        if (meanwhile) meanwhile(*cancellation);
        EXPECT_TRUE(runEventLoopUntil([&] { return done; }, 20000));
        return error;
    }
    // Hidden entries are listed too, so a staging folder with a dot name cannot go unnoticed. A
    // "Break Actions" folder that was never created also gives an empty list.
    QStringList leftovers() const {
        return QDir(scripts + "/Break Actions").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits, so the
// result compares directly with values such as 0755. The struct starts zeroed, so a file that
// cannot be read shows as 0.
unsigned mode(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Builds a catalog without scripts, which is valid from revision 1 upwards; revision 0 gives one
// that decodes but fails validation.
QByteArray catalogJson(qint64 revision, const QByteArray& padding = {}) {
    return R"({"schemaVersion":1,"catalogRevision":)" + QByteArray::number(revision) + R"(,"scripts":[]})" + padding;
}

}  // namespace

TEST(CatalogFetch, ValidCatalogIsCachedByteForByte) {
    DownloaderFixture f;
    const QByteArray body = catalogJson(4);
    // Answers 203 instead of 200, so success must not be tied to the single code 200.
    f.server.answer("/lumivex/scripts/catalog-v1.json", {203, body, {}});
    const auto result = f.fetch();
    ASSERT_TRUE(std::holds_alternative<ScriptsCatalog>(result));
    EXPECT_EQ(std::get<ScriptsCatalog>(result).catalogRevision, 4);
    QFile cached(f.cache);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    // Compares raw bytes: a cache written by encoding the decoded catalog again could differ in
    // key order or spacing.
    EXPECT_EQ(cached.readAll(), body);
}

TEST(CatalogFetch, SizeStatusAndValidationFailuresLeaveTheCacheAlone) {
    const QByteArray base = catalogJson(1);
    // A row with code 0 and no message expects success. A row with code 0 and a message is checked
    // by its text alone, and the others by their code. Spaces after the closing brace are legal
    // JSON, so padding brings the body to exactly 2,000,000 or 2,000,001 bytes without changing
    // its meaning.
    struct { const char* name; HttpsTestServer::Answer answer; qint64 code; QString message; } cases[] = {
        {"exactly the limit", {200, base + QByteArray(2'000'000 - base.size(), ' '), {}}, 0, {}},
        {"one byte over", {200, base + QByteArray(2'000'001 - base.size(), ' '), {}}, ActionError::badServerResponse, {}},
        {"not found", {404, base, {}}, ActionError::badServerResponse, {}},
        {"invalid catalog", {200, catalogJson(0), {}}, 0, "Invalid scripts catalog."},
        {"redirect to http", {302, {}, {{"Location", "http://127.0.0.1/lumivex/scripts/catalog-v1.json"}}}, ActionError::badServerResponse, {}},
        {"redirect to another host", {302, {}, {{"Location", "https://localhost/x.json"}}}, ActionError::badServerResponse, {}},
    };
    for (const auto& c : cases) {
        // A new fixture for each row keeps one row's cache and answers from reaching the next.
        DownloaderFixture f;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f.cache).path()));
        QFile old(f.cache);
        old.open(QIODevice::WriteOnly);
        // Not a catalog, so these bytes can be there afterwards only if the fetch left the file
        // alone.
        old.write("previous");
        old.close();
        f.server.answer("/lumivex/scripts/catalog-v1.json", c.answer);
        const auto result = f.fetch();
        QFile cached(f.cache);
        cached.open(QIODevice::ReadOnly);
        const QByteArray cachedBytes = cached.readAll();
        if (c.code == 0 && c.message.isEmpty()) {
            EXPECT_TRUE(std::holds_alternative<ScriptsCatalog>(result)) << c.name;
            // The padding is cached along with the catalog, hence the full 2,000,000 bytes.
            EXPECT_EQ(cachedBytes.size(), 2'000'000) << c.name;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ActionError>(result)) << c.name;
        const auto& error = std::get<ActionError>(result);
        if (c.code) {
            EXPECT_EQ(error.code, c.code) << c.name;
        }
        if (!c.message.isEmpty()) {
            EXPECT_EQ(error.description, c.message) << c.name;
        }
        EXPECT_EQ(cachedBytes, "previous") << c.name;
    }
}

TEST(CatalogFetch, RedirectsOnTheSameHttpsServerAreFollowed) {
    DownloaderFixture f;
    // The target repeats the loopback server's address and port. The rows above show that a change
    // of scheme or host is refused, so this one has to stay on the same server.
    f.server.answer("/lumivex/scripts/catalog-v1.json",
                    {301, {}, {{"Location", QString("https://127.0.0.1:%1/moved.json").arg(f.server.port()).toUtf8()}}});
    f.server.answer("/moved.json", {200, catalogJson(2), {}});
    const auto result = f.fetch();
    ASSERT_TRUE(std::holds_alternative<ScriptsCatalog>(result));
    // Both requests in this order show that the catalog came through the redirect.
    EXPECT_EQ(f.server.requests, (QStringList{"/lumivex/scripts/catalog-v1.json", "/moved.json"}));
}

TEST(ScriptInstall, ABundleArrivesWholeWithItsModes) {
    DownloaderFixture f;
    DownloadableScript script;
    script.filename = "Break Actions/Timer.app";
    script.installationPath = "Timer.app";
    // README is listed in the catalog but lies outside the installation path Timer.app.
    script.files = {f.serve("Timer.app/Contents/MacOS/Timer", "#!/bin/sh\n", true),
                    f.serve("Timer.app/Contents/Info.plist", "<plist/>"), f.serve("README", "extra")};
    // The digest computed from the download must match whatever the letter case in the catalog.
    script.files[1].sha256 = script.files[1].sha256.toUpper();
    EXPECT_FALSE(f.install(script));
    const QString installed = f.scripts + "/Break Actions/Timer.app";
    EXPECT_TRUE(QFileInfo(installed).isDir());
    // The catalog's executable flag decides the mode: 0755 with it and 0644 without, whatever mode
    // the file was downloaded with.
    EXPECT_EQ(mode(installed + "/Contents/MacOS/Timer"), 0755u);
    EXPECT_EQ(mode(installed + "/Contents/Info.plist"), 0644u);
    EXPECT_FALSE(QFileInfo::exists(f.scripts + "/Break Actions/README"));
    // The README above and any hidden staging folder would show up in this list.
    EXPECT_EQ(f.leftovers(), QStringList{"Timer.app"}) << "no staging folder left";
}

TEST(ScriptInstall, FilesThatDoNotMatchTheCatalogAreRejected) {
    // Each change gets the fixture and the entry after a correct setup, and spoils either the
    // catalog's side or the server's side.
    struct { const char* name; std::function<void(DownloaderFixture&, ScriptContentFile&)> change; QString message; } cases[] = {
        {"digest", [](DownloaderFixture&, ScriptContentFile& file) { file.sha256 = QString(64, 'b'); },
         "Unable to validate x.scpt. The download checksum does not match the catalog."},
        {"one byte longer", [](DownloaderFixture& f, ScriptContentFile& file) {
             // Serves 11 bytes where the entry says 10. The first 10 are right, so reading just
             // the expected length would miss the difference.
             f.server.answer("/lumivex/scripts/assets/x.scpt", {200, "#!/bin/sh\nX", {}});
             (void)file;
         }, "Unable to validate x.scpt. The download size does not match the catalog."},
        {"much longer", [](DownloaderFixture& f, ScriptContentFile&) {
             // Far more than the 10 bytes announced, and still reported as a size mismatch and not
             // as a failed transfer.
             f.server.answer("/lumivex/scripts/assets/x.scpt", {200, QByteArray(3'000'000, 'x'), {}});
         }, "Unable to validate x.scpt. The download size does not match the catalog."},
        {"not found", [](DownloaderFixture& f, ScriptContentFile&) {
             // The body is the right one, so the refusal rests on the status alone.
             f.server.answer("/lumivex/scripts/assets/x.scpt", {404, "#!/bin/sh\n", {}});
         }, "Unable to download x.scpt. The server returned HTTP 404."},
    };
    for (const auto& c : cases) {
        DownloaderFixture f;
        DownloadableScript script;
        script.filename = "Break Actions/x.scpt";
        script.installationPath = "x.scpt";
        ScriptContentFile file = f.serve("x.scpt", "#!/bin/sh\n", true);
        // Must come before the entry goes into script.files, which takes a copy; a later change
        // would not reach the install.
        c.change(f, file);
        script.files = {file};
        const auto error = f.install(script);
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->description, c.message) << c.name;
        EXPECT_TRUE(f.leftovers().isEmpty()) << c.name;
    }
}

TEST(ScriptInstall, ExistingScriptsAndLinkedFoldersAreRefusedBeforeAnyDownload) {
    {
        DownloaderFixture f;
        DownloadableScript script;
        script.installationPath = "x.scpt";
        script.files = {f.serve("x.scpt", "a")};
        QDir().mkpath(f.scripts + "/Break Actions");
        // The link's target does not exist, so a plain exists() check, which follows links, would
        // call the place free. The link itself has to count as something already there.
        QFile::link("/nonexistent", f.scripts + "/Break Actions/x.scpt");
        const auto error = f.install(script);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description, "A script already exists at this location. Open Scripts Folder to inspect it.");
        // The refusal must come before the first request, not after a download that is then thrown
        // away.
        EXPECT_TRUE(f.server.requests.isEmpty());
    }
    {
        DownloaderFixture f;
        QDir().mkpath(f.root.path() + "/real");
        QFile::link(f.root.path() + "/real", f.root.path() + "/linked");
        // install reads this member when it is called, so the test can swap in the linked folder
        // after the fixture is built.
        f.scripts = f.root.path() + "/linked";
        DownloadableScript script;
        script.installationPath = "x.scpt";
        script.files = {f.serve("x.scpt", "a")};
        const auto error = f.install(script);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->description, "The scripts folder contains a symbolic link.");
        // Nothing may be created through the link, not even the subfolder.
        EXPECT_FALSE(QFileInfo::exists(f.root.path() + "/real/Break Actions"));
    }
}

TEST(ScriptInstall, CancellingStopsAndCleansUp) {
    DownloaderFixture f;
    DownloadableScript script;
    script.installationPath = "x.app";
    script.files = {f.serve("x.app/a", "a"), f.serve("x.app/b", "b")};
    // The testing argument is passed only to reach the callback after it. The cancelled install
    // must still call its completion, or the wait would run out.
    const auto error = f.install(script, true, [](ScriptsDownloader::Cancellation& c) { c.cancel(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, ScriptsDownloader::cancelledError());
    EXPECT_TRUE(f.leftovers().isEmpty());
}

TEST(ScriptInstall, TestingModeRewritesOnlyHostAndPort) {
    DownloaderFixture f;
    // The space and the query check that the rest of the address survives. QUrl::path() returns
    // the decoded path, so the space is compared as a space and not as %20.
    const QUrl rewritten = f.downloader.testingURL(QUrl("https://www.zarvo.com/lumivex/scripts/assets/a b.scpt?v=2"));
    EXPECT_EQ(rewritten.scheme(), "https");
    EXPECT_EQ(rewritten.host(), "127.0.0.1");
    EXPECT_EQ(rewritten.port(), f.server.port());
    EXPECT_EQ(rewritten.path(), "/lumivex/scripts/assets/a b.scpt");
    EXPECT_EQ(rewritten.query(), "v=2");
    // With testing off, the address is that of the public site, and the rules kind uses its own
    // folder on it.
    EXPECT_EQ(f.downloader.catalogURL(ScriptCatalogKind::rules, false).toString(),
              "https://www.zarvo.com/lumivex/rule-scripts/catalog-v1.json");
}
