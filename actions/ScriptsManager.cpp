/*
 * Keeps the catalog of one script kind, works out how its scripts are named for display, and
 * installs them into a verified scripts folder. loadCatalog chooses between the shipped and the
 * cached catalog and may then start a fetch, whose result is taken up unless it is older.
 * getScript first obtains the folder, through prompts if need be, and then leaves the download to
 * the downloader. Asynchronous callbacks hold the manager weakly, so it must be owned by a
 * shared_ptr. Listeners hear of new state through changed(), which is called after the fields
 * concerned are updated.
 */
#include "actions/ScriptsManager.h"

#include "actions/ScriptFiles.h"
#include "platform/BundleInfo.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/LogWording.h"
#include "platform/StoreFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStandardPaths>

namespace lumivex {

namespace {

// Returned by reference so that setShared can replace the pointer; it is null until then.
std::shared_ptr<ScriptsManager>& actionsInstance() {
    static std::shared_ptr<ScriptsManager> instance;
    return instance;
}
std::shared_ptr<ScriptsManager>& rulesInstance() {
    static std::shared_ptr<ScriptsManager> instance;
    return instance;
}

// Works on the text of the path alone: links stay unresolved and the path need not exist.
QString standardized(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// Symbolic links resolved as far as the path exists.
QString resolved(const QString& path) {
    // canonicalFilePath is empty for a path that does not exist; the cleaned absolute path then
    // takes its place, so two missing folders can still be compared.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? standardized(path) : canonical;
}

// Everything from " [v" through the following "]" taken out of a document's name.
QString withoutVersionTag(const QString& name) {
    // "Guide [v2].rtf" becomes "Guide.rtf". Only the first tag is removed, and a name without the
    // closing bracket is returned unchanged.
    const qsizetype start = name.indexOf(QLatin1String(" [v"));
    if (start < 0) return name;
    const qsizetype end = name.indexOf(QLatin1Char(']'), start);
    if (end < 0) return name;
    return name.left(start) + name.mid(end + 1);
}

}  // namespace

// Fills in only the folder lookup and the downloader when they are left unset; the other services
// are taken as given.
ScriptsManager::ScriptsManager(ScriptCatalogKind kind, Services services)
    : kind_(kind), info_(ScriptCatalogKindInfo::of(kind)), services_(std::move(services)) {
    if (!services_.defaultScriptsFolder) services_.defaultScriptsFolder = [] { return defaultScriptsFolderURL(); };
    if (!services_.downloader) services_.downloader = std::make_shared<ScriptsDownloader>();
}

std::shared_ptr<ScriptsManager> ScriptsManager::shared() { return actionsInstance(); }
std::shared_ptr<ScriptsManager> ScriptsManager::rules() { return rulesInstance(); }
// Replaces both instances at once. Code that already holds an earlier pointer keeps that manager
// alive.
void ScriptsManager::setShared(std::shared_ptr<ScriptsManager> actions, std::shared_ptr<ScriptsManager> rules) {
    actionsInstance() = std::move(actions);
    rulesInstance() = std::move(rules);
}

// shared_from_this needs an existing shared_ptr owner, so this must not be called from the
// constructor.
void ScriptsManager::changed() {
    services_.center->post(changedNotificationName, shared_from_this());
}

// Both settings must be on: the testing flag has no effect while developer mode is off. It is read
// anew at each call, so a change applies from the next operation.
bool ScriptsManager::testingMode() const {
    return services_.defaults->boolForKey(testingModeKey) && services_.defaults->boolForKey(developerModeKey);
}

QStringList ScriptsManager::availableFilenames() const {
    QStringList names;
    if (catalog_)
        for (const DownloadableScript& script : catalog_->scripts) names << script.filename;
    return names;
}

// Returns a copy, so the result stays valid when a refresh replaces catalog_. If a filename
// occurred twice, the first entry would count.
std::optional<DownloadableScript> ScriptsManager::catalogScript(const QString& filename) const {
    if (!catalog_) return std::nullopt;
    for (const DownloadableScript& script : catalog_->scripts)
        if (script.filename == filename) return script;
    return std::nullopt;
}

// With the subfolder "Rules" and the installation path "Tool", the filename "Rules/Tool/run.sh"
// differs from "Rules/Tool", so the item is "Tool". For "Rules/hello.py" with the path "hello.py"
// both are equal and there is no enclosing item. Names outside the catalog give none either.
std::optional<QString> ScriptsManager::enclosingItemName(const QString& filename) const {
    // A catalog script that runs a file inside what it installs is known by that item.
    if (const auto script = catalogScript(filename))
        if (script->filename != info_.subfolder + QLatin1Char('/') + script->installationPath)
            return script->installationPath;
    return std::nullopt;
}

// Keeps the extension, unlike shortDisplayName, which is what lets it tell apart two scripts with
// the same base name.
QString ScriptsManager::installedItemName(const QString& filename) const {
    return enclosingItemName(filename).value_or(QFileInfo(filename).fileName());
}

// Only the last extension is dropped: "a.b.py" is shown as "a.b".
QString ScriptsManager::shortDisplayName(const QString& filename) const {
    return enclosingItemName(filename).value_or(QFileInfo(filename).completeBaseName());
}

// Collects the names a script could be confused with: those of the catalog, installed or not, and
// those found on disk. Without a usable scripts folder only the catalog names remain. The folders
// are listed anew at each call.
QStringList ScriptsManager::scriptsSideBySide() const {
    QStringList names = availableFilenames();
    const auto folder = scriptsDirectoryPath();
    if (!folder) return names;
    // What a catalog script installed is already here under its catalog name.
    QSet<QString> installedItems;
    if (catalog_)
        for (const DownloadableScript& script : catalog_->scripts)
            installedItems.insert(info_.subfolder + QLatin1Char('/') + script.installationPath);
    // The places the menus list: break-action scripts lie at the top level too.
    const QStringList places =
        kind_ == ScriptCatalogKind::actions ? QStringList{QString(), info_.subfolder} : QStringList{info_.subfolder};
    for (const QString& place : places) {
        const QDir dir(place.isEmpty() ? *folder : *folder + QLatin1Char('/') + place);
        // Folders are listed too, since a script may be a folder with a runnable extension. Hidden
        // entries, such as a running install's staging folder, are left out.
        for (const QString& entry : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            // suffix() has no dot and the comparison is case-sensitive, so the entries of
            // runnableExtensions must be written the same way.
            if (!info_.runnableExtensions.contains(QFileInfo(entry).suffix())) continue;
            // Names are relative to the scripts folder: "hello.py" at the top level,
            // "Rules/hello.py" in a subfolder. This is the form that installedItems and the
            // catalog filenames use.
            const QString name = place.isEmpty() ? entry : place + QLatin1Char('/') + entry;
            if (!installedItems.contains(name)) names << name;
        }
    }
    return names;
}

// Gives the shortest name that is still distinct, by comparing the script with everything
// scriptsSideBySide returns.
QString ScriptsManager::displayNameForFilename(const QString& filename) const {
    const QString name = shortDisplayName(filename);
    // Scripts that differ only in their extension ("hello.py", "hello.scpt") or their place would
    // read as one: each of those shows its item's whole name, and where even that is shared (the
    // same file at the top level and in the kind's folder), its place in the scripts folder.
    const QString item = installedItemName(filename);
    bool nameShared = false, itemShared = false;
    for (const QString& other : scriptsSideBySide()) {
        // The script itself is skipped, so it need not be in the list. Only scripts with the same
        // short name matter; the item comparison below runs among those alone.
        if (other == filename || shortDisplayName(other) != name) continue;
        nameShared = true;
        if (installedItemName(other) == item) itemShared = true;
    }
    // From short to long: the short name if no other script has it, the item's name if only the
    // short name is shared, else the path within the scripts folder.
    return !nameShared ? name : itemShared ? filename : item;
}

// Says nothing about whether the script is already installed; installScript deals with that case.
bool ScriptsManager::canDownload(const QString& filename) const {
    return catalogScript(filename).has_value() && !downloading_.contains(filename);
}

// The identifier becomes the last part of the path, so one that is empty, has a slash or is "." or
// ".." is refused: it would lead to another folder than one of the application's own.
std::optional<QString> ScriptsManager::defaultScriptsFolderURL() {
    const QString identifier = BundleInfo::main().bundleIdentifier();
    if (identifier.isEmpty() || identifier.contains(QLatin1Char('/')) || identifier == QLatin1String(".") ||
        identifier == QLatin1String(".."))
        return std::nullopt;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return std::nullopt;
    return data + QStringLiteral("/Application Scripts/") + identifier;
}

// Accepts the stored folder only if it is the default one and exists. Links are resolved for the
// comparison, so two spellings of one folder match, but the path is returned as it was stored. Two
// missing folders may compare equal, hence the separate isDir check.
std::optional<QString> ScriptsManager::verifiedScriptsFolderURL(const std::optional<QString>& stored,
                                                               const std::optional<QString>& defaultFolder) {
    if (!stored || !defaultFolder || stored->isEmpty() || defaultFolder->isEmpty()) return std::nullopt;
    if (resolved(*stored) != resolved(*defaultFolder)) return std::nullopt;
    if (!QFileInfo(*stored).isDir()) return std::nullopt;
    return stored;
}

// Verified again at each call, so a folder that was deleted or moved after access was granted is
// noticed by the next caller.
std::optional<QString> ScriptsManager::scriptsDirectoryPath() const {
    const auto url = services_.host->scriptsURL();
    if (!url || !url->isLocalFile()) return std::nullopt;
    return verifiedScriptsFolderURL(url->toLocalFile(), services_.defaultScriptsFolder());
}

bool ScriptsManager::isInstalled(const QString& filename) const {
    // An empty or unusable name never names the folder itself or anything outside it.
    const auto folder = scriptsDirectoryPath();
    return folder && ScriptFiles::resolveInside(*folder, filename).has_value();
}

std::optional<QString> ScriptsManager::scriptPathForFilename(const QString& filename) const {
    const auto folder = scriptsDirectoryPath();
    if (!folder) return std::nullopt;
    return ScriptFiles::resolveInside(*folder, filename);
}

// Does nothing for a name outside the catalog or one already downloading. The prompts may take any
// length of time, so installScript checks both again once the folder is there.
void ScriptsManager::getScript(const QString& filename, QObject* window) {
    if (!canDownload(filename)) return;
    std::weak_ptr<ScriptsManager> weak = weak_from_this();
    obtainScriptsFolder(window, [weak, filename, window](std::optional<QString> folder) {
        const auto self = weak.lock();
        // Without a folder there is nothing more to say: the user declined or has already seen an
        // alert.
        if (!self || !folder) return;
        self->installScript(filename, *folder, window, [](bool) {});
    });
}

void ScriptsManager::fail(QObject* window, const QString& informative) {
    services_.prompts->showAlert(window, QStringLiteral("Unable to Install Script"), informative);
}

// Three cases: a verified folder is handed over at once, before this returns; an existing default
// folder only needs the user's consent; a missing one needs a confirmation first and is then
// recreated. The completion gets none when the user declines or a step fails.
void ScriptsManager::obtainScriptsFolder(QObject* window, std::function<void(std::optional<QString>)> completion) {
    if (const auto folder = scriptsDirectoryPath()) return completion(folder);
    const auto defaultFolder = services_.defaultScriptsFolder();
    if (!defaultFolder) {
        fail(window, QStringLiteral("Unable to determine the default Application Scripts folder."));
        return completion(std::nullopt);
    }
    if (QFileInfo(*defaultFolder).isDir()) return showAccessPanel(window, *defaultFolder, false, std::move(completion));
    std::weak_ptr<ScriptsManager> weak = weak_from_this();
    services_.prompts->askToReplaceMissingFolder(window, [weak, window, folder = *defaultFolder,
                                                          completion](bool replace) {
        const auto self = weak.lock();
        if (!replace || !self) return completion(std::nullopt);
        self->showAccessPanel(window, folder, true, completion);
    });
}

// Asks for consent through a folder chooser. When recreating, the folder itself cannot be shown
// yet, so the chooser opens on its nearest existing ancestor.
void ScriptsManager::showAccessPanel(QObject* window, const QString& folder, bool recreate,
                                     std::function<void(std::optional<QString>)> completion) {
    QString shown = folder;
    if (recreate) {
        // If only "/data" exists of "/data/Application Scripts/app", two steps up lead to "/data".
        while (!QFileInfo(shown).isDir()) {
            const QString parent = QFileInfo(shown).path();
            // The parent of the root is the root itself, so without this check the loop would not
            // end there.
            if (standardized(parent) == standardized(shown)) {
                fail(window, QStringLiteral("Unable to locate the parent of the Application Scripts folder."));
                return completion(std::nullopt);
            }
            shown = parent;
        }
    }
    const QString message = recreate
        ? QStringLiteral("Click Allow to let Lumivex recreate its Application Scripts folder inside the parent folder shown.")
        : QStringLiteral("Click Allow to let Lumivex use the Application Scripts folder shown.");
    std::weak_ptr<ScriptsManager> weak = weak_from_this();
    services_.prompts->chooseFolder(window, shown, message, [weak, window, folder, shown, recreate,
                                                             completion](std::optional<QString> chosen) {
        const auto self = weak.lock();
        if (!self || !chosen || chosen->isEmpty()) return completion(std::nullopt);
        // The consent counts only for the folder shown, not for one inside or above it. Links are
        // resolved because the chooser may spell the same folder differently.
        if (resolved(*chosen) != resolved(shown)) {
            self->fail(window, QStringLiteral("Please choose the folder shown in the access dialog."));
            return completion(std::nullopt);
        }
        // When recreating, the chosen folder is only the ancestor; inUse changes to the scripts
        // folder itself once that has been built.
        QString inUse = *chosen;
        if (recreate) {
            const QString bundleScripts = self->services_.resourceFolder + QStringLiteral("/Scripts");
            // Checked before anything is created, so that missing default documents leave no
            // half-built folder behind.
            if (!QFileInfo(bundleScripts).isDir()) {
                self->fail(window, QStringLiteral("The default script documents are unavailable."));
                return completion(std::nullopt);
            }
            if (const auto error = recreateScriptsFolder(folder, bundleScripts)) {
                self->fail(window, *error);
                return completion(std::nullopt);
            }
            inUse = folder;
        }
        // The check comes first, so the host is not given a folder that fails verification. The
        // default folder is looked up afresh because the user may have taken a while to answer.
        if (!verifiedScriptsFolderURL(inUse, self->services_.defaultScriptsFolder()) ||
            !self->services_.host->setScriptsURL(QUrl::fromLocalFile(inUse))) {
            self->fail(window, QStringLiteral("The Application Scripts folder is unavailable."));
            return completion(std::nullopt);
        }
        // Read back from the host, so success is reported only if later calls will find the folder
        // as well.
        const auto kept = self->scriptsDirectoryPath();
        if (!kept) {
            self->fail(window, QStringLiteral("Unable to retain access to the Application Scripts folder."));
            return completion(std::nullopt);
        }
        self->changed();
        completion(kept);
    });
}

// Returns none on success, else the message to show. What already exists is kept, so after a
// failure halfway it can be run again and adds only what is still absent.
std::optional<QString> ScriptsManager::recreateScriptsFolder(const QString& target, const QString& bundleScripts) {
    const QString actionsFolder = ScriptCatalogKindInfo::of(ScriptCatalogKind::actions).subfolder;
    const QString rulesFolder = ScriptCatalogKindInfo::of(ScriptCatalogKind::rules).subfolder;
    // Done before copying, as QFile::copy does not create folders. mkpath also creates the target
    // folder and its missing parents.
    for (const QString& subfolder : {actionsFolder, rulesFolder})
        if (!QDir().mkpath(target + QLatin1Char('/') + subfolder))
            return QStringLiteral("Unable to create the folder \u201c%1\u201d.").arg(subfolder);
    QJsonArray manifest;
    for (const QString& place : {QString(), actionsFolder, rulesFolder}) {
        const QDir source(place.isEmpty() ? bundleScripts : bundleScripts + QLatin1Char('/') + place);
        if (!source.exists()) return QStringLiteral("The folder \u201c%1\u201d of the default documents is missing.").arg(source.path());
        for (const QFileInfo& item : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (item.suffix() != QLatin1String("rtf")) continue;
            // Only top-level documents are listed, and with their version tag: "Guide [v2].rtf"
            // goes into the manifest although the copy is called "Guide.rtf". The entry is added
            // even when the copy is skipped below.
            if (place.isEmpty()) manifest.append(item.fileName());
            const QString destination = QDir(target + (place.isEmpty() ? QString() : QLatin1Char('/') + place))
                                            .filePath(withoutVersionTag(item.fileName()));
            // exists() is false for a dangling link, so links are checked separately; either way
            // the entry is left alone.
            if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) continue;
            if (!QFile::copy(item.filePath(), destination))
                return QStringLiteral("Unable to copy \u201c%1\u201d.").arg(item.fileName());
        }
    }
    const QString manifestPath = StoreFolder::openFile(target + QStringLiteral("/Manifest.lvupdates"));
    // An existing manifest is kept, like the documents. A new one is written last, after all
    // copies have succeeded.
    if (!QFileInfo::exists(manifestPath)) {
        QString error;
        if (!ScriptFiles::writeAtomically(manifestPath, QJsonDocument(manifest).toJson(QJsonDocument::Compact), &error))
            return error;
    }
    return std::nullopt;
}

// Reports true both after a successful download and when the script is already there; an unknown
// name or a download in progress gives false. In these early cases the completion runs before this
// returns.
void ScriptsManager::installScript(const QString& filename, const QString& scriptsFolder, QObject* window,
                                   std::function<void(bool)> completion) {
    const auto script = catalogScript(filename);
    if (!script || downloading_.contains(filename)) return completion(false);
    if (isInstalled(filename)) {
        // Posted although nothing was installed now, so that listeners still showing the script as
        // not installed look again.
        changed();
        return completion(true);
    }
    // Marked before changed(), so that listeners already find canDownload false and a second
    // request for the same name is turned away.
    downloading_.insert(filename);
    changed();
    std::weak_ptr<ScriptsManager> weak = weak_from_this();
    services_.downloader->install(*script, scriptsFolder, testingMode(), kind_,
                                  [weak, filename, window, completion](std::optional<ActionError> error) {
                                      const auto self = weak.lock();
                                      if (!self) return completion(false);
                                      if (error) self->fail(window, error->description);
                                      // The mark is removed after failure too, which allows
                                      // another try, and before changed(), so that listeners read
                                      // the final state.
                                      self->downloading_.remove(filename);
                                      self->changed();
                                      completion(!error);
                                  });
}

// Falls back to the scripts folder itself when the kind's subfolder does not exist yet.
void ScriptsManager::revealScriptsFolder(const std::optional<QString>& scriptsFolder) {
    if (!scriptsFolder) return;
    const QString subfolder = *scriptsFolder + QLatin1Char('/') + info_.subfolder;
    services_.prompts->reveal(QFileInfo(subfolder).isDir() ? subfolder : *scriptsFolder);
}

std::variant<ScriptsCatalog, ActionError> ScriptsManager::validateCatalog(ScriptCatalogKind kind,
                                                                         const ScriptsCatalog& catalog,
                                                                         const MakerSite& site) {
    return ScriptsCatalog::validate(kind, catalog, site);
}

// None when no group folder lookup is set or it finds nothing. Testing has its own file, so a test
// catalog does not overwrite the regular one.
std::optional<QString> ScriptsManager::cachedCatalogURL(bool testing) const {
    const auto group = services_.groupFolder ? services_.groupFolder() : std::nullopt;
    if (!group) return std::nullopt;
    return *group + QLatin1Char('/') + info_.catalogName + QLatin1Char('/') +
           (testing ? QStringLiteral("TestingCatalog.json") : QStringLiteral("Catalog.json"));
}

// Chooses the best catalog on disk first, so that there is something to show at once, and then
// decides whether a fetch is due. force skips the waiting time, but not the check for a fetch
// already running.
void ScriptsManager::loadCatalog(bool force) {
    const MakerSite& site = services_.downloader->site();
    // A file that is missing, unreadable, malformed or against the rules gives none in each case.
    // The cache goes through the same validation as a fresh download, with the same site.
    const auto readValid = [&](const QString& path) -> std::optional<ScriptsCatalog> {
        QString error;
        const auto bytes = Files::readAll(path, &error);
        if (!bytes) return std::nullopt;
        auto decoded = ScriptsCatalog::decode(*bytes);
        if (!std::holds_alternative<ScriptsCatalog>(decoded)) return std::nullopt;
        auto valid = validateCatalog(kind_, std::get<ScriptsCatalog>(decoded), site);
        if (!std::holds_alternative<ScriptsCatalog>(valid)) return std::nullopt;
        return std::get<ScriptsCatalog>(valid);
    };
    const bool testing = testingMode();
    // Both cache files share one folder, so the regular path serves to find it in testing mode
    // too.
    if (const auto cache = cachedCatalogURL(false))
        StoreFolder::open(QFileInfo(*cache).absolutePath(), {QStringLiteral("Catalog.json"), QStringLiteral("TestingCatalog.json")});
    if (const auto shipped = readValid(services_.resourceFolder + QLatin1Char('/') + info_.catalogName + QStringLiteral(".json"))) {
        const auto cachePath = cachedCatalogURL(testing);
        const auto cached = cachePath ? readValid(*cachePath) : std::nullopt;
        // The higher revision wins, and the cache wins a tie: with 7 cached and 7 shipped the
        // cache is used, but an application that ships 9 replaces a cached 7. If the shipped
        // catalog cannot be read, catalog_ stays as it was.
        catalog_ = cached && cached->catalogRevision >= shipped->catalogRevision ? *cached : *shipped;
    }
    const QString key = info_.catalogName + (testing ? QStringLiteral("TestingFetchDate") : QStringLiteral("FetchDate"));
    // Comes after the reload above, so a call during a running fetch still refreshes catalog_ from
    // disk but starts no second fetch.
    if (refreshing_) return;
    if (!force && !testing) {
        const Date now = services_.clock->now();
        // Without a stored date the distant past makes the age huge, so the first fetch is due at
        // once.
        const Date last = services_.defaults->dateForKey(key).value_or(Date::distantPast());
        // A date ahead of the clock (clock changed, file copied from elsewhere) does not hold
        // fetches back: it counts as due.
        const double age = now.timeIntervalSinceReferenceDate() - last.timeIntervalSinceReferenceDate();
        if (age >= 0 && age < fetchInterval) return;
    }
    // Set before the fetch starts; from here on refreshCatalog has to clear it on each path.
    refreshing_ = true;
    refreshCatalog(key);
}

void ScriptsManager::refreshCatalog(const QString& fetchDateKey) {
    const bool testing = testingMode();
    const auto cachePath = cachedCatalogURL(testing);
    // Without a place for the cache no fetch is made. The flag must be released here, or no later
    // call would ever fetch.
    if (!cachePath) {
        refreshing_ = false;
        return;
    }
    std::weak_ptr<ScriptsManager> weak = weak_from_this();
    services_.downloader->fetchCatalog(
        testing, *cachePath, kind_, [weak, fetchDateKey](std::variant<ScriptsCatalog, ActionError> result) {
            const auto self = weak.lock();
            if (!self) return;
            // Cleared before anything is posted, so a listener that asks for the catalog in
            // response is not turned away by a fetch that has ended.
            self->refreshing_ = false;
            // A failure keeps the current catalog and does not touch the fetch date, so the next
            // loadCatalog tries again without waiting for the interval.
            if (const auto* error = std::get_if<ActionError>(&result)) {
                self->catalogFailure_ = error->description;
                self->reportCatalogFailure(error->description);
                self->services_.center->post(fetchFailedNotificationName, self);
                return;
            }
            self->catalogFailure_.reset();
            // Forgotten after a success, so that the same failure is logged again if it returns
            // later.
            self->saidCatalogFailure_.clear();
            const auto& catalog = std::get<ScriptsCatalog>(result);
            // An older catalog from the server does not replace a newer one in memory: holding
            // revision 7, a fetched 6 is passed over, while another 7 is taken. With none held,
            // the comparison is against 0.
            if (catalog.catalogRevision >= (self->catalog_ ? self->catalog_->catalogRevision : 0)) self->catalog_ = catalog;
            // Stored before changed(), so a listener that calls loadCatalog in response finds the
            // fetch recent and does not start another one outside testing mode.
            self->services_.defaults->setDate(self->services_.clock->now(), fetchDateKey);
            self->changed();
        });
}

void ScriptsManager::reportCatalogFailure(const QString& description) {
    // Every page that lists scripts asks for a fresh catalog, and offline each ask fails the same
    // way: the reader hears it once, until a fetch works again.
    const QString sentence = QStringLiteral("The %1 scripts catalog could not be refreshed: %2.")
                                 .arg(kind_ == ScriptCatalogKind::rules ? QStringLiteral("rule") : QStringLiteral("action"),
                                      log::networkFailureReason(description));
    // The whole sentence is compared, reason included, so a failure of a different kind is still
    // logged.
    if (sentence == saidCatalogFailure_) return;
    saidCatalogFailure_ = sentence;
    log::line(sentence);
}

}  // namespace lumivex
