#pragma once

#include "platform/Clock.h"
#include "platform/ContinuousDeadline.h"
#include "platform/MainQueue.h"
#include "platform/MakerSite.h"
#include "platform/Screens.h"
#include "platform/Subscription.h"
#include "platform/TimerFactory.h"
#include "platform/Trash.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "platform/network/HttpsClient.h"
#include "themes/LibraryTheme.h"
#include "themes/ThemeServices.h"
#include "themes/ThemesStore.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumivex {

class BreakManager;

// The theme library as the program sees it: opens the library once at launch, publishes the list
// of themes with its loading and error state, keeps the catalog at most a week old (an hour after a
// failure), installs, hides and uninstalls themes, and keeps the breaks' theme lists in step with
// themes that go away or get new names. Main thread only; each property's signal comes only when
// its value really changed (the list on every replacement).
class ThemesManager : public QObject, public ThemeLibrary, public std::enable_shared_from_this<ThemesManager> {
    Q_OBJECT

public:
    static constexpr double refreshPeriod = 604'800.0;
    static constexpr double retryDelay = 3'600.0;
    static constexpr double minimumDelay = 1.0;
    // A scheduled reload refused while an installation runs is tried again this soon at the latest.
    static constexpr double declinedReloadDelay = 60.0;
    static constexpr qint64 maximumCatalogBytes = 5'000'000;
    static inline const QString catalogPath = QStringLiteral("/lumivex/themes/catalog-v1.json");
    static inline const QString fetchDateKey = QStringLiteral("ThemesCatalogFetchDate");
    static inline const QString testingFetchDateKey = QStringLiteral("ThemesCatalogTestingFetchDate");
    static inline const QString bundledCatalogMissing = QStringLiteral("The bundled Themes catalog is missing.");
    static inline const QString invalidServerCatalog =
        QStringLiteral("The server returned an invalid themes catalog. Please try again later.");

    struct Services {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<MainQueue> mainQueue;
        // The store's own serial queue.
        std::shared_ptr<SerialQueue> storeQueue;
        std::shared_ptr<TimerFactory> timers;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<HttpsClient> client;
        std::shared_ptr<Trash> trash;
        std::shared_ptr<BreakManager> breakManager;
        std::shared_ptr<Screens> screens;
        // Optional: its did-wake event re-checks the wait for the next refresh.
        std::shared_ptr<Workspace> workspace;
        MakerSite site;
        // The library folder: the group folder's "Themes".
        QString root;
        // The program's resources holding "ThemesCatalog.json" and the folder "Themes".
        QString resourcesPath;
        std::function<QUuid()> uuids = [] { return QUuid::createUuid(); };
    };

    explicit ThemesManager(Services services);
    ~ThemesManager() override;

    static std::shared_ptr<ThemesManager> shared();
    static void setShared(std::shared_ptr<ThemesManager> manager);

    const QList<LibraryTheme>& themes() const { return themes_; }
    bool isLoading() const { return isLoading_; }
    const QSet<QString>& downloading() const { return downloading_; }
    bool isTestingMode() const { return isTestingMode_; }
    // Changes only the manager's state, not the stored switch.
    void setIsTestingMode(bool testing);
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const std::shared_ptr<ThemesStore>& store() const { return store_; }
    bool isRefreshing() const { return refresh_ != nullptr; }
    // Seconds of continuous time until the scheduled refresh; none when none is scheduled.
    std::optional<double> scheduledRefreshDelay() const;

    void bootstrap();
    void prepare() override;
    // The "themes" URL commands; true for one of the three paths.
    bool handleTestingURL(const QUrl& url);
    void reloadWithForce(bool force);
    void installTheme(const LibraryTheme& theme);
    void toggleHidden(const LibraryTheme& theme);
    void uninstallTheme(const LibraryTheme& theme, std::shared_ptr<ThemesStore> store, std::function<void()> done = {});
    void removeThemeFromBreaks(const QString& themeName);
    // The library folder, its state or shipped packages removed while the program runs: puts them
    // back (ThemesStore::putBackRemoved) and lists the library again when anything came back.
    void putBackRemoved();
    // At quit: the same, waited for, so a library removed while the program ran is on disk again.
    void applicationWillTerminate();
    void renameThemesInBreaks(const QMap<QString, QString>& renames);

signals:
    void themesChanged();
    void isLoadingChanged(bool loading);
    void downloadingChanged();
    void isTestingModeChanged(bool testing);
    void errorMessageChanged();
    void storeChanged();

private:
    struct Refresh;
    using Done = std::function<void()>;

    void open();
    bool developerTesting() const;
    QString fetchKey() const;
    void setThemes(QList<LibraryTheme> themes);
    void setIsLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void setDownloading(QSet<QString> downloading);
    // Runs the block on the store's queue and its answer back on the main thread.
    template <typename T>
    void onStore(std::function<T(ThemesStore&)> work, std::function<void(T)> then);
    // Runs the block once the refresh running now has ended (at once when none runs).
    void afterRefresh(Done block);

    void refreshStep(const std::shared_ptr<Refresh>& run);
    void refreshFetch(const std::shared_ptr<Refresh>& run);
    void refreshApply(const std::shared_ptr<Refresh>& run, const ThemesCatalog& catalog);
    void refreshFinish(const std::shared_ptr<Refresh>& run);
    // `connectionFailed`: the transport's own words ("Host … not found") are no text for the page,
    // which then shows the sentence the log gets.
    void refreshFail(const std::shared_ptr<Refresh>& run, const ThemesError& error, bool connectionFailed = false);
    void refreshEnd(const std::shared_ptr<Refresh>& run);
    void carryRenames(Done then);
    void startThumbnails();

    void scheduleRefresh(double delay);
    void scheduledReload();

    Services services_;
    QList<LibraryTheme> themes_;
    bool isLoading_ = false;
    QSet<QString> downloading_;
    bool isTestingMode_ = false;
    std::optional<QString> errorMessage_;
    // The last refresh failure said in the log; empty once a refresh works.
    QString saidRefreshFailure_;
    std::shared_ptr<ThemesStore> store_;
    std::shared_ptr<Refresh> refresh_;
    std::shared_ptr<ThemesCancellation> thumbnails_;
    // A timer does not count time asleep: the wait is checked against the continuous clock.
    ContinuousDeadline scheduledRefresh_;
    bool reloadDeclined_ = false;
    Subscription wakeSubscription_;
};

}  // namespace lumivex
