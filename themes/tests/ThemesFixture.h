/*
 * Builds a throwaway Themes library on disk with what a ThemesStore needs around it, so that tests
 * work on real files and real HTTPS exchanges while queues and clock stay in their hands. The free
 * functions make theme records and write packages, and the fixture's constructor uses them to fill
 * a bundle folder and a catalog. A test adjusts the catalog or the settings first and then calls
 * store(), which loads the library and hands over the shared services. Work the store has queued
 * runs when await or runUntil pumps the manual queue, so completions arrive inside those calls.
 */
#pragma once

#include "platform/UserDefaults.h"
#include "platform/testing/EventLoop.h"
#include "platform/testing/HttpsTestServer.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/SequentialUuidSource.h"
#include "themes/ThemeFiles.h"
#include "themes/ThemesStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lumivex::testkit {

// Creates missing parent folders and replaces earlier contents. ASSERT_TRUE needs a function
// returning void and leaves this function alone: after a failure the test is marked as failed but
// its body goes on.
inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A missing file and an empty one both give an empty array, so a test that cares about the
// difference has to ask QFileInfo::exists.
inline QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline ThemeInfo themeInfo(const QString& identifier, const QString& name, const QString& kind = "local",
                           const QString& rootDocument = "index.html", const QString& url = {}) {
    ThemeInfo info;
    info.identifier = identifier;
    info.name = name;
    info.kind = kind;
    info.rootDocument = rootDocument;
    info.url = url;
    return info;
}

// A package folder with its "Info.json" and the given files under "Documents".
inline void writePackage(const QString& folder, const QString& name, const ThemeInfo& info,
                         const QMap<QString, QByteArray>& documents = {}) {
    const QString package = folder + "/" + name + ".lvtheme";
    // Uses the store's own encoding, so the library can read the file back. With no documents
    // given, no "Documents" folder is created.
    writeBytes(package + "/Info.json", ThemesStore::encodeThemeInfo(info));
    for (auto it = documents.constBegin(); it != documents.constEnd(); ++it)
        writeBytes(package + "/Documents/" + it.key(), it.value());
}

// Takes the identifier from the info, which ties the entry to its package. The second argument
// lets the entry's name differ from the one in the info.
inline CatalogTheme catalogTheme(const ThemeInfo& info, const QString& name = {}) {
    CatalogTheme theme;
    theme.id = info.identifier;
    theme.name = name.isEmpty() ? info.name : name;
    theme.info = info;
    return theme;
}

// Starts at revision 1, because a catalog with revision 0 is rejected as invalid.
inline ThemesCatalog catalogOf(const QList<CatalogTheme>& themes, qint64 revision = 1) {
    ThemesCatalog catalog;
    catalog.catalogRevision = revision;
    catalog.themes = themes;
    return catalog;
}

template <typename T>
T valueOf(const ThemesResult<T>& result) {
    // ADD_FAILURE is used because the ASSERT macros cannot return from a function with a result.
    // The caller goes on with a default T, so T must be default constructible.
    if (const auto* error = std::get_if<ThemesError>(&result)) {
        ADD_FAILURE() << "unexpected error: " << error->message.toStdString();
        return T{};
    }
    return std::get<T>(result);
}

template <typename T>
QString errorOf(const ThemesResult<T>& result) {
    if (const auto* error = std::get_if<ThemesError>(&result)) return error->message;
    return {};
}

// A temporary group folder with its "Themes" library, a tiny bundle ("Icon", a local page, and
// "Zarvo Blog", a website theme, plus "Lake" only in the catalog), a loopback HTTPS server and a
// store over manual queues.
struct ThemesFixture {
    // Must stay the first member: the paths and the defaults file below are built from it during
    // initialization, and it is destroyed last, after everything that may still use the folder.
    QTemporaryDir temporary;
    QString root = temporary.path() + "/group/Themes";
    QString bundleRoot = temporary.path() + "/bundle/Themes";
    QString trashPath = temporary.path() + "/Trash";
    // Defaults and trash take their clock from this queue, so moving its time moves it for all of
    // them alike.
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<UserDefaults>(temporary.path() + "/defaults.json", queue->clock());
    HttpsTestServer server;
    // One client for the whole run, as in the program: a network manager destroyed while its
    // worker thread still winds down an aborted transfer leaves events behind.
    std::shared_ptr<HttpsClient> client = sharedClient();
    SequentialUuidSource uuids;
    ThemeInfo iconInfo = themeInfo("icon", "Icon");
    ThemeInfo blogInfo = themeInfo("zarvo-blog", "Zarvo Blog", "website", "", "https://www.zarvo.com/blog/");
    ThemeInfo lakeInfo = themeInfo("lake", "Lake");
    ThemesCatalog bundledCatalog;

    static std::shared_ptr<HttpsClient> sharedClient() {
        // Created on the first call and kept until the process ends, with the loopback server's
        // certificate passed in its options.
        static const auto client = std::make_shared<HttpsClient>(HttpsClient::Options{{HttpsTestServer::certificate()}});
        return client;
    }

    ThemesFixture() {
        writePackage(bundleRoot, "Icon", iconInfo, {{"index.html", "<img src=icon.png>"}, {"icon.png", "PNG"}});
        writePackage(bundleRoot, "Zarvo Blog", blogInfo);
        // The order matters to tests that change entries by index: 1 is the website theme and 2 is
        // Lake.
        bundledCatalog = catalogOf({catalogTheme(iconInfo), catalogTheme(blogInfo), catalogTheme(lakeInfo)});
    }

    std::function<QUuid()> uuidSource() {
        // Captures the fixture itself, so a store holding this function must not ask for an
        // identifier after the fixture is gone.
        return [this] { return uuids.make(); };
    }

    ThemesStore::Services services() {
        ThemesStore::Services s;
        // Shares ownership of the whole ManualQueue while pointing at its background part, so the
        // queue lives as long as anyone holds this pointer.
        s.queue = std::shared_ptr<SerialQueue>(queue, &queue->background());
        s.mainQueue = queue;
        s.client = client;
        s.defaults = defaults;
        s.trash = std::make_shared<FreedesktopTrash>(trashPath, queue->clock());
        s.site = server.site();
        s.uuids = uuidSource();
        return s;
    }

    ThemesResult<ThemeLibraryState> load() { return ThemesStore::loadLibrary(root, bundleRoot, bundledCatalog, uuidSource()); }

    // A store over the library as loaded now (loading it first).
    std::shared_ptr<ThemesStore> store(std::optional<ThemesCatalog> catalog = std::nullopt) {
        // A failed load is recorded as a test failure and the store is then built on an empty
        // state.
        const ThemeLibraryState state = valueOf(load());
        return std::make_shared<ThemesStore>(services(), root, bundleRoot, catalog.value_or(bundledCatalog),
                                             bundledCatalog, state, ThemesStore::readPendingRenames(root));
    }

    QString package(const QString& name) const { return root + "/" + name + ".lvtheme"; }
    QStringList entries() const {
        return QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    ThemeLibraryState stateOnDisk() const { return ThemeLibraryState::decode(readBytes(root + "/State.json")); }

    // Runs the queues and the network until the flag is set.
    bool runUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        // The queue is pumped before each check, so a completion posted from the network is run
        // before the flag is read. The timeout counts real time, not the virtual clock.
        return runEventLoopUntil(
            [&] {
                queue->runPending();
                return done();
            },
            timeoutMs);
    }

    // Runs an asynchronous store operation to its end.
    ThemesStatus await(const std::function<void(ThemesStore::Completion)>& start) {
        bool done = false;
        ThemesStatus result;
        start([&](ThemesStatus status) {
            result = std::move(status);
            done = true;
        });
        // After a timeout the result is still empty, which reads as success; it is this EXPECT
        // that makes the test fail.
        EXPECT_TRUE(runUntil([&] { return done; }));
        return result;
    }

    // Serves bytes at a path of the maker's site (reached through testing mode).
    ThemeContentFile serve(const QString& path, const QByteArray& body) {
        // "img/a.jpg" is answered at "/lumivex/themes/files/img/a.jpg". The returned record takes
        // its size and digest from the same body, so it matches until a test changes one side.
        const QString urlPath = "/lumivex/themes/files/" + path;
        server.answer(urlPath, {200, body, {}});
        return {path, fileSite + urlPath, body.size(), HttpsTestServer::sha256(body)};
    }
    QString fileSite = "https://www.zarvo.com";
    void enableTestingMode() {
        // Both settings are needed; the first alone leaves the addresses as they are.
        defaults->setBool(true, "ThemesCatalogTestingMode");
        defaults->setBool(true, "ZarvoDeveloperTestingURLs");
    }
};

}  // namespace lumivex::testkit
