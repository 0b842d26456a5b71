/*
 * Fetches script catalogs and installs single catalog scripts, sending the requests of both jobs
 * through get, which turns client failures into ActionError values. A catalog is decoded,
 * validated and only then cached. An install checks its paths, makes a staging folder and then
 * runs installNext once per file until the staged item can be moved to its destination. The shared
 * Install record carries the progress from one callback to the next. Once the staging folder
 * exists, each way out leads through finishInstall, which removes that folder before it reports
 * the outcome.
 */
#include "actions/ScriptsDownloader.h"

#include "actions/ScriptFiles.h"
#include "platform/StagingFiles.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex {

namespace {

// Turns an errno value into an error that keeps the number as its code and puts the system's
// message after the text given, here usually a path.
ActionError fileError(const QString& what, int number) {
    return ActionError{QStringLiteral("NSCocoaErrorDomain"), number,
                       QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(number)))};
}

ActionError fileError(const QString& description) {
    return ActionError{QStringLiteral("NSCocoaErrorDomain"), 0, description};
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// A folder given by the caller must be reached without symbolic links. One that does not exist
// yet has no link to follow.
bool reachedWithoutLinks(const QString& folder) {
    // Made absolute and freed of "." and ".." first, so that such parts alone do not make the
    // comparison below fail.
    const QString standardized = QDir::cleanPath(QDir(folder).absolutePath());
    QFileInfo info(standardized);
    // exists() follows links and is false for a dangling one, so isSymLink is asked as well;
    // otherwise a broken link would pass for a folder still to be made.
    if (!info.exists() && !info.isSymLink()) return true;
    // The canonical path has the links in all its parts resolved, so a link in a parent folder
    // makes the two differ too.
    return info.canonicalFilePath() == standardized;
}

}  // namespace

// client_ is built from options_, which is ready by then because the header declares it first;
// keep that order.
ScriptsDownloader::ScriptsDownloader(Options options)
    : options_(std::move(options)),
      client_(std::make_unique<HttpsClient>(HttpsClient::Options{options_.extraCaCertificates})) {}

ScriptsDownloader::~ScriptsDownloader() = default;

QUrl ScriptsDownloader::catalogURL(ScriptCatalogKind kind, bool testing) const {
    return options_.site.url(QStringLiteral("/lumivex/") + ScriptCatalogKindInfo::of(kind).pathSegment +
                                 QStringLiteral("/catalog-v1.json"),
                             testing);
}

QUrl ScriptsDownloader::testingURL(const QUrl& url) const { return options_.site.testServerURL(url); }

// Only failures of the request itself become response.error. An HTTP status such as 404 or an
// answer over the limit arrives with no error set, so each caller has to check status, isHttp and
// overLimit itself.
void ScriptsDownloader::get(const QUrl& url, qint64 limit, const std::shared_ptr<Cancellation>& cancellation,
                            ResponseHandler handler) {
    HttpsClient::Request request;
    request.url = url;
    request.maximumBytes = limit;
    request.timeoutMilliseconds = timeoutMilliseconds;
    client_->get(request, cancellation, [handler](const HttpsClient::Response& answer) {
        Response response{answer.status, answer.isHttp, answer.overLimit, answer.body, std::nullopt};
        switch (answer.failure) {
        case HttpsClient::Failure::none:
            break;
        case HttpsClient::Failure::badURL:
            response.error = ActionError::url(ActionError::badURL);
            break;
        case HttpsClient::Failure::cancelled:
            response.error = cancelledError();
            break;
        case HttpsClient::Failure::redirectRefused:
            response.error = ActionError::url(ActionError::badServerResponse,
                                              QStringLiteral("The server redirected to an address that is not allowed."));
            break;
        case HttpsClient::Failure::transport:
            response.error = ActionError::url(ActionError::loadingFailed, answer.errorString);
            break;
        }
        handler(response);
    });
}

std::shared_ptr<ScriptsDownloader::Cancellation> ScriptsDownloader::fetchCatalog(bool testing, const QString& cacheFile,
                                                                                 ScriptCatalogKind kind,
                                                                                 CatalogCompletion completion) {
    auto cancellation = std::make_shared<Cancellation>();
    const QUrl url = catalogURL(kind, testing);
    // Copied so that the callback needs nothing from the downloader object.
    const MakerSite site = options_.site;
    get(url, maximumCatalogBytes, cancellation, [completion, cacheFile, kind, site](Response response) {
        if (response.error) return completion(*response.error);
        if (!response.isHttp || response.status < 200 || response.status > 299 || response.overLimit)
            return completion(ActionError::url(ActionError::badServerResponse));
        // Decoding settles the structure, validation the rules for this kind and site; both work
        // on an answer already known to be complete and successful.
        auto decoded = ScriptsCatalog::decode(response.body);
        if (auto* error = std::get_if<ActionError>(&decoded)) return completion(*error);
        auto validated = ScriptsCatalog::validate(kind, std::get<ScriptsCatalog>(decoded), site);
        if (auto* error = std::get_if<ActionError>(&validated)) return completion(*error);
        QString writeError;
        // Written only after validation, so a bad answer leaves the earlier cache file as it was.
        // A failed write fails the whole fetch, even though the catalog itself is valid.
        if (!ScriptFiles::writeAtomically(cacheFile, response.body, &writeError))
            return completion(ActionError{QStringLiteral("NSCocoaErrorDomain"), 0, writeError});
        completion(std::get<ScriptsCatalog>(validated));
    });
    return cancellation;
}

// State of one running install. The callbacks share it by shared_ptr, which keeps it alive until
// the last of them is done.
struct ScriptsDownloader::Install {
    DownloadableScript script;
    bool testing = false;
    QString kindFolder;
    QString destination;
    QString staging;
    // Index of the file to download next; equal to the number of files once all are staged.
    int next = 0;
    ActionCompletion completion;
    std::shared_ptr<Cancellation> cancellation;
};

std::shared_ptr<ScriptsDownloader::Cancellation> ScriptsDownloader::install(const DownloadableScript& script,
                                                                            const QString& scriptsFolder, bool testing,
                                                                            ScriptCatalogKind kind,
                                                                            ActionCompletion completion) {
    auto cancellation = std::make_shared<Cancellation>();
    auto state = std::make_shared<Install>();
    state->script = script;
    state->testing = testing;
    state->completion = std::move(completion);
    state->cancellation = cancellation;
    // For failures before staging exists, so there is nothing to remove. The completion is posted
    // to the event loop, which lets the caller receive the cancellation handle before it hears of
    // the error.
    const auto fail = [&](ActionError error) {
        QTimer::singleShot(0, [state, error] { state->completion(error); });
        return cancellation;
    };
    // The entry came from a validated catalog; its paths are checked again before they touch disk.
    if (!ScriptFiles::isValidRelativePath(script.installationPath) || script.installationPath.contains(QLatin1Char('/')))
        return fail(ActionError::scripts(QStringLiteral("Invalid script entry.")));
    const QString folder = QDir::cleanPath(QDir(scriptsFolder).absolutePath());
    state->kindFolder = folder + QLatin1Char('/') + ScriptCatalogKindInfo::of(kind).subfolder;
    state->destination = state->kindFolder + QLatin1Char('/') + script.installationPath;
    // Checked before mkpath, which would otherwise create folders through a link.
    if (!reachedWithoutLinks(folder) || !reachedWithoutLinks(state->kindFolder))
        return fail(ActionError::scripts(QStringLiteral("The scripts folder contains a symbolic link.")));
    // mkpath tells only that it failed, not why, so EACCES stands for whatever the cause was.
    if (!QDir().mkpath(state->kindFolder)) return fail(fileError(state->kindFolder, EACCES));
    struct stat existing {};
    // lstat does not follow links, so even a dangling link counts as taken. This spares a useless
    // download; the final move checks again.
    if (::lstat(native(state->destination).constData(), &existing) == 0)
        return fail(ActionError::scripts(QStringLiteral("A script already exists at this location. Open Scripts Folder to inspect it.")));
    // Lies beside the destination, so the final move stays within one folder. The leading dot
    // hides it from folder listings that do not ask for hidden entries.
    state->staging = state->kindFolder + QStringLiteral("/.download-") +
                     options_.uuids().toString(QUuid::WithoutBraces).toUpper();
    // mkdir fails if the name is taken, so a folder that finishInstall later removes is one made
    // here.
    if (::mkdir(native(state->staging).constData(), 0700) != 0) return fail(fileError(state->staging, errno));
    // Posted for the same reason as in fail. The step captures a plain this, so the downloader has
    // to outlive it.
    QTimer::singleShot(0, [this, state] { installNext(state); });
    return cancellation;
}

// Handles one file, then calls itself from the download's callback. With two files next goes 0, 1,
// 2, and the third call does the move. Cancellation is checked first, so it still prevents the
// move after the last file has arrived.
void ScriptsDownloader::installNext(const std::shared_ptr<Install>& install) {
    if (install->cancellation->isCancelled()) return finishInstall(install, cancelledError());
    if (install->next >= install->script.files.size()) {
        // The item moved is the one named by installationPath, so the file paths must begin with
        // it: for "Tool", a file is staged as "Tool/run.sh".
        const QString from = install->staging + QLatin1Char('/') + install->script.installationPath;
        // Never replaces what appeared at the destination meanwhile, link or not.
        if (auto error = StagingFiles::moveNoReplace(from, install->destination))
            return finishInstall(install, fileError(*error));
        return finishInstall(install, std::nullopt);
    }
    const ScriptContentFile file = install->script.files.at(install->next);
    if (!ScriptFiles::isValidRelativePath(file.path))
        return finishInstall(install, ActionError::scripts(QStringLiteral("Invalid script content file.")));
    QUrl url(file.url);
    if (install->testing) url = testingURL(url);
    get(url, file.byteCount, install->cancellation, [this, install, file](Response response) {
        if (response.error) return finishInstall(install, *response.error);
        if (!response.isHttp) return finishInstall(install, ActionError::url(ActionError::badServerResponse));
        if (response.status < 200 || response.status > 299)
            return finishInstall(install, ActionError::scripts(QStringLiteral("Unable to download %1. The server returned HTTP %2.")
                                                                   .arg(file.path)
                                                                   .arg(response.status)));
        // overLimit catches an answer that is too long, the size comparison one that is too short.
        if (response.overLimit || response.body.size() != file.byteCount)
            return finishInstall(install, ActionError::scripts(QStringLiteral("Unable to validate %1. The download size does not match the catalog.")
                                                                   .arg(file.path)));
        // toHex gives lower-case digits, hence the lowering of the catalog's digest before they
        // are compared.
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(response.body, QCryptographicHash::Sha256).toHex());
        if (digest != file.sha256.toLower())
            return finishInstall(install, ActionError::scripts(QStringLiteral("Unable to validate %1. The download checksum does not match the catalog.")
                                                                   .arg(file.path)));
        // For "run.sh" the path is ".", so no folder is needed; for "Tool/lib/a.py" it is
        // "Tool/lib", made below staging.
        const QString parent = QFileInfo(file.path).path();
        if (parent != QLatin1String(".")) {
            if (auto error = StagingFiles::makeFoldersBelow(install->staging, parent))
                return finishInstall(install, fileError(*error));
        }
        if (auto error = StagingFiles::writeExclusive(install->staging + QLatin1Char('/') + file.path, response.body,
                                                      file.executable ? 0755 : 0644))
            return finishInstall(install, fileError(*error));
        // Advanced only once the file is written, so next also counts the files staged so far.
        ++install->next;
        installNext(install);
    });
}

// After a successful move this removes the emptied staging folder, after a failure the partial
// files. It happens before the completion runs, so the caller does not find leftovers in the
// kind's folder.
void ScriptsDownloader::finishInstall(const std::shared_ptr<Install>& install, std::optional<ActionError> error) {
    if (!install->staging.isEmpty()) QDir(install->staging).removeRecursively();
    install->completion(std::move(error));
}

}  // namespace lumivex
