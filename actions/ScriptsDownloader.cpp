#include "actions/ScriptsDownloader.h"

#include "actions/ScriptFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivex {

namespace {

ActionError fileError(const QString& what, int number) {
    return ActionError{QStringLiteral("NSCocoaErrorDomain"), number,
                       QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(number)))};
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// A folder given by the caller must be reached without symbolic links. One that does not exist
// yet has no link to follow.
bool reachedWithoutLinks(const QString& folder) {
    const QString standardized = QDir::cleanPath(QDir(folder).absolutePath());
    QFileInfo info(standardized);
    if (!info.exists() && !info.isSymLink()) return true;
    return info.canonicalFilePath() == standardized;
}

// mkdir for each missing component below `base`, refusing anything that is not a real folder.
std::optional<ActionError> makeFoldersBelow(const QString& base, const QString& relative) {
    QString path = base;
    for (const QString& component : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + component;
        if (::mkdir(native(path).constData(), 0755) == 0) continue;
        if (errno != EEXIST) return fileError(path, errno);
        struct stat info {};
        if (::lstat(native(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return fileError(path, ENOTDIR);
    }
    return std::nullopt;
}

// Creates the file (never opening one that exists or a link), writes it whole and sets its mode,
// whatever the umask.
std::optional<ActionError> writeExclusive(const QString& path, const QByteArray& bytes, mode_t mode) {
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fileError(path, errno);
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int number = errno;
            ::close(fd);
            return fileError(path, number);
        }
        written += n;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        const int number = errno;
        ::close(fd);
        return fileError(path, number);
    }
    if (::close(fd) != 0) return fileError(path, errno);
    return std::nullopt;
}

}  // namespace

void ScriptsDownloader::Cancellation::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    if (onCancel) onCancel();
}

ScriptsDownloader::ScriptsDownloader(Options options)
    : options_(std::move(options)), network_(std::make_unique<QNetworkAccessManager>()) {
    network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

ScriptsDownloader::~ScriptsDownloader() = default;

QUrl ScriptsDownloader::catalogURL(ScriptCatalogKind kind, bool testing) const {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(testing ? options_.site.testHost : options_.site.host);
    if (testing) url.setPort(options_.site.testPort);
    url.setPath(QStringLiteral("/lumivex/") + ScriptCatalogKindInfo::of(kind).pathSegment +
                QStringLiteral("/catalog-v1.json"));
    return url;
}

QUrl ScriptsDownloader::testingURL(const QUrl& url) const {
    if (!url.isValid()) return url;
    QUrl rewritten = url;
    rewritten.setHost(options_.site.testHost);
    rewritten.setPort(options_.site.testPort);
    return rewritten.isValid() ? rewritten : url;
}

void ScriptsDownloader::get(const QUrl& url, qint64 limit, const std::shared_ptr<Cancellation>& cancellation,
                            ResponseHandler handler) {
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        QTimer::singleShot(0, [handler] { handler(Response{0, false, false, {}, ActionError::url(ActionError::badURL)}); });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(timeoutMilliseconds);
    if (!options_.extraCaCertificates.isEmpty()) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(options_.extraCaCertificates);
        request.setSslConfiguration(configuration);
    }
    QNetworkReply* reply = network_->get(request);
    auto response = std::make_shared<Response>();
    auto redirectRefused = std::make_shared<bool>(false);
    const QUrl original = url;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, original, redirectRefused](const QUrl& target) {
        if (target.scheme() == QLatin1String("https") && target.host() == original.host() &&
            target.port(443) == original.port(443)) {
            emit reply->redirectAllowed();
            return;
        }
        *redirectRefused = true;
        reply->abort();
    });
    // A declared length over the limit ends the transfer before any of the body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, response, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit && !response->overLimit) {
            response->overLimit = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, response, limit] {
        response->body.append(reply->readAll());
        if (response->body.size() > limit) {
            response->overLimit = true;
            reply->abort();
        }
    });
    QPointer<QNetworkReply> guard(reply);
    cancellation->onCancel = [guard] {
        if (guard) guard->abort();
    };
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, response, limit, handler, redirectRefused,
                                                              cancellation] {
        reply->deleteLater();
        cancellation->onCancel = nullptr;
        if (!response->overLimit) response->body.append(reply->readAll());
        if (response->body.size() > limit) response->overLimit = true;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        response->isHttp = status.isValid();
        response->status = status.toInt();
        if (cancellation->isCancelled())
            response->error = cancelledError();
        else if (*redirectRefused)
            response->error = ActionError::url(ActionError::badServerResponse,
                                               QStringLiteral("The server redirected to an address that is not allowed."));
        else if (!response->isHttp && !response->overLimit && reply->error() != QNetworkReply::NoError)
            response->error = ActionError::url(ActionError::loadingFailed, reply->errorString());
        handler(*response);
    });
}

std::shared_ptr<ScriptsDownloader::Cancellation> ScriptsDownloader::fetchCatalog(bool testing, const QString& cacheFile,
                                                                                 ScriptCatalogKind kind,
                                                                                 CatalogCompletion completion) {
    auto cancellation = std::make_shared<Cancellation>();
    const QUrl url = catalogURL(kind, testing);
    const ScriptsSite site = options_.site;
    get(url, maximumCatalogBytes, cancellation, [completion, cacheFile, kind, site](Response response) {
        if (response.error) return completion(*response.error);
        if (!response.isHttp || response.status < 200 || response.status > 299 || response.overLimit)
            return completion(ActionError::url(ActionError::badServerResponse));
        auto decoded = ScriptsCatalog::decode(response.body);
        if (auto* error = std::get_if<ActionError>(&decoded)) return completion(*error);
        auto validated = ScriptsCatalog::validate(kind, std::get<ScriptsCatalog>(decoded), site);
        if (auto* error = std::get_if<ActionError>(&validated)) return completion(*error);
        QString writeError;
        if (!ScriptFiles::writeAtomically(cacheFile, response.body, &writeError))
            return completion(ActionError{QStringLiteral("NSCocoaErrorDomain"), 0, writeError});
        completion(std::get<ScriptsCatalog>(validated));
    });
    return cancellation;
}

struct ScriptsDownloader::Install {
    DownloadableScript script;
    bool testing = false;
    QString kindFolder;
    QString destination;
    QString staging;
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
    if (!reachedWithoutLinks(folder) || !reachedWithoutLinks(state->kindFolder))
        return fail(ActionError::scripts(QStringLiteral("The scripts folder contains a symbolic link.")));
    if (!QDir().mkpath(state->kindFolder)) return fail(fileError(state->kindFolder, EACCES));
    struct stat existing {};
    if (::lstat(native(state->destination).constData(), &existing) == 0)
        return fail(ActionError::scripts(QStringLiteral("A script already exists at this location. Reveal Scripts to inspect it.")));
    state->staging = state->kindFolder + QStringLiteral("/.download-") +
                     options_.uuids().toString(QUuid::WithoutBraces).toUpper();
    if (::mkdir(native(state->staging).constData(), 0700) != 0) return fail(fileError(state->staging, errno));
    QTimer::singleShot(0, [this, state] { installNext(state); });
    return cancellation;
}

void ScriptsDownloader::installNext(const std::shared_ptr<Install>& install) {
    if (install->cancellation->isCancelled()) return finishInstall(install, cancelledError());
    if (install->next >= install->script.files.size()) {
        const QString from = install->staging + QLatin1Char('/') + install->script.installationPath;
        // Never replaces what appeared at the destination meanwhile, link or not.
        if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(install->destination).constData(),
                        RENAME_NOREPLACE) != 0)
            return finishInstall(install, fileError(install->destination, errno));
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
        if (response.overLimit || response.body.size() != file.byteCount)
            return finishInstall(install, ActionError::scripts(QStringLiteral("Unable to validate %1. The download size does not match the catalog.")
                                                                   .arg(file.path)));
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(response.body, QCryptographicHash::Sha256).toHex());
        if (digest != file.sha256.toLower())
            return finishInstall(install, ActionError::scripts(QStringLiteral("Unable to validate %1. The download checksum does not match the catalog.")
                                                                   .arg(file.path)));
        const QString parent = QFileInfo(file.path).path();
        if (parent != QLatin1String(".")) {
            if (auto error = makeFoldersBelow(install->staging, parent)) return finishInstall(install, *error);
        }
        if (auto error = writeExclusive(install->staging + QLatin1Char('/') + file.path, response.body,
                                        file.executable ? 0755 : 0644))
            return finishInstall(install, *error);
        ++install->next;
        installNext(install);
    });
}

void ScriptsDownloader::finishInstall(const std::shared_ptr<Install>& install, std::optional<ActionError> error) {
    if (!install->staging.isEmpty()) QDir(install->staging).removeRecursively();
    install->completion(std::move(error));
}

}  // namespace lumivex
