#pragma once

#include "platform/Date.h"
#include "platform/MainQueue.h"
#include "platform/MakerSite.h"
#include "platform/Trash.h"
#include "platform/UserDefaults.h"
#include "platform/network/HttpsClient.h"
#include "themes/LibraryTheme.h"
#include "themes/ThemeLibraryState.h"
#include "themes/ThemesCancellation.h"
#include "themes/ThemesCatalog.h"
#include "themes/ThemesError.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// The theme library on disk: the folder "Themes" of the application group with one package folder
// "<name>.lvtheme" per theme, "State.json", the cached catalog, and the packages that ship with
// the program. Its operations run one at a time on its own serial queue; the operations that
// download wait only while a transfer runs, and other operations of the store may run meanwhile.
// The members below (but the type-level ones) are called on that queue; `perform` gets there.
class ThemesStore : public std::enable_shared_from_this<ThemesStore> {
public:
    static inline const QString packageExtension = QStringLiteral("lvtheme");
    static inline const QString stateFileName = QStringLiteral("State.json");
    static inline const QString catalogFileName = QStringLiteral("Catalog.json");
    static inline const QString testingCatalogFileName = QStringLiteral("TestingCatalog.json");
    // Package renames the breaks have not taken yet, kept so that a quit does not lose them.
    static inline const QString pendingRenamesFileName = QStringLiteral("PendingRenames.json");
    static inline const QString testingModeKey = QStringLiteral("ThemesCatalogTestingMode");
    static constexpr qint64 maximumThumbnailBytes = 5'000'000;
    static constexpr int downloadTimeoutMilliseconds = 60'000;

    struct Services {
        // The store's own serial queue (a worker thread in the program).
        std::shared_ptr<SerialQueue> queue;
        // Transfers start and end on the main thread.
        std::shared_ptr<MainQueue> mainQueue;
        std::shared_ptr<HttpsClient> client;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<Trash> trash;
        MakerSite site;
        std::function<QUuid()> uuids = [] { return QUuid::createUuid(); };
    };

    ThemesStore(Services services, QString root, QString bundleRoot, ThemesCatalog catalog, ThemesCatalog bundledCatalog,
                ThemeLibraryState state, QMap<QString, QString> preservedNames = {});

    // ---- Type-level: no store needed.

    // Opens the library at launch: reads "State.json", puts back what an interrupted swap left,
    // records the packages of a library without state, copies "Icon" (and on a brand-new library
    // the default themes) from the bundle and writes placeholders for the other catalog themes.
    // A "State.json" that cannot be read or decoded is kept aside (stamped with `now`, the system
    // clock's when none) and the installed themes are listed from their folders.
    static ThemesResult<ThemeLibraryState> loadLibrary(const QString& root, const QString& bundleRoot,
                                                       const ThemesCatalog& bundledCatalog,
                                                       const std::function<QUuid()>& uuids = [] { return QUuid::createUuid(); },
                                                       std::optional<Date> now = std::nullopt);
    // The bundle package of a theme name (a " [v…" version mark after the name is ignored).
    static ThemesResult<std::optional<QString>> bundlePackageURL(const QString& name, const QString& bundleRoot);
    // SHA-256 over the re-encoded "Info.json" and the files under "Documents", as 64 hex digits.
    static ThemesResult<QString> contentDigest(const QString& package);
    static QByteArray encodeThemeInfo(const ThemeInfo& info);
    static QByteArray encodeLibraryState(const ThemeLibraryState& state);
    static QByteArray encodeCatalog(const ThemesCatalog& catalog);
    // The renames a quit left pending (empty when there are none).
    static QMap<QString, QString> readPendingRenames(const QString& root);

    // ---- On the store's queue.

    // Runs the block on the store's queue.
    void perform(std::function<void(ThemesStore&)> block);

    const QString& root() const { return root_; }
    const QString& bundleRoot() const { return bundleRoot_; }
    const ThemesCatalog& catalog() const { return catalog_; }
    const ThemesCatalog& bundledCatalog() const { return bundledCatalog_; }
    const ThemeLibraryState& state() const { return state_; }
    const QMap<QString, QString>& preservedNames() const { return preservedNames_; }
    // Hands over the renames for the breaks and starts a new map.
    QMap<QString, QString> takePreservedNames();
    // The breaks now name the new packages: those renames are no longer pending on disk.
    void renamesApplied(const QMap<QString, QString>& renames);

    QString packagePath(const QString& name) const;
    bool testingMode() const;

    // The library list, sorted by name. Repairs package names first.
    ThemesResult<QList<LibraryTheme>> libraryThemes();
    ThemesStatus repairPackageName();
    // Makes the cached catalog of the current mode the store's catalog, else the bundled one.
    void loadCachedCatalog();
    ThemesStatus setHidden(bool hidden, const LibraryTheme& theme);
    // The library folder, its state or shipped packages removed while the program runs. Without
    // "State.json" the catalog themes it records installed come back from the bundle and the state
    // is written again from memory; "Icon" always comes back; other missing catalog themes become
    // placeholders. True when anything was written.
    ThemesResult<bool> putBackRemoved();
    ThemesStatus deleteTheme(const LibraryTheme& theme);

    using Completion = std::function<void(ThemesStatus)>;
    // Asynchronous: each completes once, on the store's queue.
    void applyCatalog(const ThemesCatalog& catalog, std::shared_ptr<ThemesCancellation> cancellation,
                      Completion completion);
    void installTheme(const CatalogTheme& entry, std::shared_ptr<ThemesCancellation> cancellation,
                      Completion completion);
    void fetchThumbnail(std::shared_ptr<ThemesCancellation> cancellation, std::function<void()> completion);
    // The address to fetch: the maker's host moved to the test server in testing mode.
    QUrl testingURL(const QUrl& url) const;

private:
    // The unreadable packages the log has told of ("name\nreason").
    QSet<QString> reportedUnreadable_;
    struct Apply;
    struct Install;
    struct Thumbnails;

    ThemesStatus writeState();
    void preserveName(const QString& oldName, const QString& newName);
    ThemesStatus writePendingRenames();
    // Starts the transfer on the main thread; `then` runs on the store's queue.
    void fetch(HttpsClient::Request request, const std::shared_ptr<ThemesCancellation>& cancellation,
               std::function<void(HttpsClient::Response)> then);

    void applyNext(const std::shared_ptr<Apply>& apply);
    ThemesStatus applyFinish(const std::shared_ptr<Apply>& apply);
    ThemesStatus uniqueCustomName(const QString& package, const QString& name);

    void downloadNext(const std::shared_ptr<Install>& install);
    void finishInstall(const std::shared_ptr<Install>& install, ThemesStatus error);
    ThemesStatus completeInstall(const std::shared_ptr<Install>& install);
    void thumbnailNext(const std::shared_ptr<Thumbnails>& run);

    Services services_;
    QString root_;
    QString bundleRoot_;
    ThemesCatalog catalog_;
    ThemesCatalog bundledCatalog_;
    ThemeLibraryState state_;
    QMap<QString, QString> preservedNames_;
    // preservedNames plus those handed over and not yet confirmed, as in the pending-renames file.
    QMap<QString, QString> pendingRenames_;
};

}  // namespace lumivex
