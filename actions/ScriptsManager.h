#pragma once

#include "actions/ActionError.h"
#include "actions/ActionsHost.h"
#include "actions/ScriptsCatalog.h"
#include "actions/ScriptsDownloader.h"
#include "actions/ScriptsFolderPrompts.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace lumivex {

// The user's scripts of one kind (break-action scripts or rule scripts): the scripts folder and
// its kind's subfolder, the catalog of downloadable scripts and the installs that run. Posts
// "ScriptsCatalogChanged" (object: the manager) whenever what it answers may have changed.
// Main thread only.
class ScriptsManager : public std::enable_shared_from_this<ScriptsManager> {
public:
    static inline const QString changedNotificationName = QStringLiteral("ScriptsCatalogChanged");
    // Posted (object: the manager) when a catalog fetch failed; what it answers is unchanged, so
    // "ScriptsCatalogChanged" stays quiet, but a browser showing the catalog can say why it is empty.
    static inline const QString fetchFailedNotificationName = QStringLiteral("ScriptsCatalogFetchFailed");
    static inline const QString testingModeKey = QStringLiteral("ThemesCatalogTestingMode");
    // Testing mode is honoured only on a developer's machine: the switch above can be flipped by a
    // URL any web page may open.
    static inline const QString developerModeKey = developerTestingURLsKey;
    static constexpr double fetchInterval = 604'800.0;

    struct Services {
        std::shared_ptr<ActionsHost> host;
        std::shared_ptr<ScriptsFolderPrompts> prompts;
        std::shared_ptr<UserDefaults> defaults;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<NotificationCenter> center;
        std::shared_ptr<ScriptsDownloader> downloader;
        // The program's resources: the shipped catalogs and the "Scripts" folder of default documents.
        QString resourceFolder;
        // The application-group folder that holds the catalog caches; none when unknown.
        std::function<std::optional<QString>()> groupFolder;
        // The default scripts folder; none when it cannot be formed. Defaults to defaultScriptsFolderURL().
        std::function<std::optional<QString>()> defaultScriptsFolder;
    };

    ScriptsManager(ScriptCatalogKind kind, Services services);

    // The two managers of the program, set at launch.
    static std::shared_ptr<ScriptsManager> shared();
    static std::shared_ptr<ScriptsManager> rules();
    static void setShared(std::shared_ptr<ScriptsManager> actions, std::shared_ptr<ScriptsManager> rules);

    ScriptCatalogKind kind() const { return kind_; }
    const std::optional<ScriptsCatalog>& catalog() const { return catalog_; }
    bool refreshing() const { return refreshing_; }
    // The transport's text of the last failed catalog fetch; none once a fetch works.
    const std::optional<QString>& catalogFailure() const { return catalogFailure_; }

    void prepare() { loadCatalog(false); }
    QStringList availableFilenames() const;
    // The script's name without its extension, or a catalog script's installed item; told apart
    // where another script of the kind (in the catalog or the scripts folder) would show the same.
    QString displayNameForFilename(const QString& filename) const;
    bool isInstalled(const QString& filename) const;
    bool canDownload(const QString& filename) const;
    bool isDownloading(const QString& filename) const { return downloading_.contains(filename); }
    const QSet<QString>& downloading() const { return downloading_; }
    // Downloads and installs a catalog script for the window, after making sure there is a scripts
    // folder; nothing when it cannot be downloaded.
    void getScript(const QString& filename, QObject* window);
    // The installed script's file inside the scripts folder (links resolved); none when the name
    // leads out of the folder or nothing is there.
    std::optional<QString> scriptPathForFilename(const QString& filename) const;
    const std::shared_ptr<NotificationCenter>& center() const { return services_.center; }
    // The scripts folder, only while the stored one is the default folder.
    std::optional<QString> scriptsDirectoryPath() const;

    // <XDG data>/Application Scripts/<bundle identifier>; none without a usable identifier.
    static std::optional<QString> defaultScriptsFolderURL();
    // The stored folder when it is the default folder (symbolic links resolved) and a folder.
    static std::optional<QString> verifiedScriptsFolderURL(const std::optional<QString>& stored,
                                                          const std::optional<QString>& defaultFolder);
    std::optional<DownloadableScript> catalogScript(const QString& filename) const;
    void obtainScriptsFolder(QObject* window, std::function<void(std::optional<QString>)> completion);
    void installScript(const QString& filename, const QString& scriptsFolder, QObject* window,
                       std::function<void(bool)> completion);
    void revealScriptsFolder(const std::optional<QString>& scriptsFolder);
    void loadCatalog(bool force);
    static std::variant<ScriptsCatalog, ActionError> validateCatalog(ScriptCatalogKind kind, const ScriptsCatalog& catalog,
                                                                    const MakerSite& site = {});
    std::optional<QString> cachedCatalogURL(bool testing) const;
    void refreshCatalog(const QString& fetchDateKey);
    // Copies the default documents into a new scripts folder; the first failure's text.
    static std::optional<QString> recreateScriptsFolder(const QString& target, const QString& bundleScripts);
    bool testingMode() const;

private:
    void changed();
    // The item a catalog script installs when the file it runs lies inside it; none otherwise.
    std::optional<QString> enclosingItemName(const QString& filename) const;
    // What the script installs, as the scripts folder shows it: that item, or the file itself.
    QString installedItemName(const QString& filename) const;
    // That item, or the file's name without its extension.
    QString shortDisplayName(const QString& filename) const;
    // The file names of the kind's scripts that lists may show together: the catalog's, and the
    // runnable files of the scripts folder's places for the kind.
    QStringList scriptsSideBySide() const;
    void showAccessPanel(QObject* window, const QString& folder, bool recreate,
                         std::function<void(std::optional<QString>)> completion);
    void fail(QObject* window, const QString& informative);
    void reportCatalogFailure(const QString& description);

    ScriptCatalogKind kind_;
    ScriptCatalogKindInfo info_;
    Services services_;
    std::optional<ScriptsCatalog> catalog_;
    bool refreshing_ = false;
    std::optional<QString> catalogFailure_;
    QSet<QString> downloading_;
    // The last catalog failure said in the log; empty once a fetch works.
    QString saidCatalogFailure_;
};

}  // namespace lumivex
