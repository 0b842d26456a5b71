#pragma once

#include "actions/ActionError.h"
#include "actions/ScriptsCatalog.h"
#include "platform/network/HttpsClient.h"

#include <QList>
#include <QSslCertificate>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <variant>

namespace lumivex {

// Fetches a kind's catalog and installs one catalog script into the scripts folder. HTTPS only:
// no plain-HTTP address is ever requested, and a redirect is followed only to HTTPS on the same
// host and port. Every file is checked against the catalog's size and SHA-256 digest before
// anything reaches the scripts folder; a download stops as soon as it is longer than expected.
// Files are written with exclusive creation into a fresh staging folder (mode 700) and the
// finished item is moved into place in one step that never replaces anything.
// Main thread only; completions come once, on the main thread.
class ScriptsDownloader {
public:
    static constexpr qint64 maximumCatalogBytes = 2'000'000;
    static constexpr int timeoutMilliseconds = 60'000;

    using CatalogCompletion = std::function<void(std::variant<ScriptsCatalog, ActionError>)>;
    using UuidSource = std::function<QUuid()>;

    // Lets the caller stop an operation; it then completes with the cancellation error.
    using Cancellation = HttpsClient::Cancellation;

    struct Options {
        MakerSite site;
        // Authorities trusted besides the system's (a test server's own certificate).
        QList<QSslCertificate> extraCaCertificates;
        UuidSource uuids = [] { return QUuid::createUuid(); };
    };

    explicit ScriptsDownloader(Options options);
    ScriptsDownloader() : ScriptsDownloader(Options{}) {}
    ~ScriptsDownloader();
    ScriptsDownloader(const ScriptsDownloader&) = delete;
    ScriptsDownloader& operator=(const ScriptsDownloader&) = delete;

    const MakerSite& site() const { return options_.site; }

    // https://<host>/lumivex/<segment>/catalog-v1.json, or the test server's.
    QUrl catalogURL(ScriptCatalogKind kind, bool testing) const;
    // The file address with the test server's host and port; unchanged when it cannot be rebuilt.
    QUrl testingURL(const QUrl& url) const;

    // Downloads, validates and caches (the received bytes, atomically) the kind's catalog.
    std::shared_ptr<Cancellation> fetchCatalog(bool testing, const QString& cacheFile, ScriptCatalogKind kind,
                                               CatalogCompletion completion);
    // Installs the script into `scriptsFolder` (the folder holding "Break Actions" and "Rules").
    std::shared_ptr<Cancellation> install(const DownloadableScript& script, const QString& scriptsFolder, bool testing,
                                          ScriptCatalogKind kind, ActionCompletion completion);

    static ActionError cancelledError() { return ActionError::url(ActionError::cancelled, QStringLiteral("cancelled")); }

private:
    struct Response {
        int status = 0;
        bool isHttp = false;
        bool overLimit = false;
        QByteArray body;
        std::optional<ActionError> error;
    };
    using ResponseHandler = std::function<void(Response)>;
    void get(const QUrl& url, qint64 limit, const std::shared_ptr<Cancellation>& cancellation, ResponseHandler handler);

    struct Install;
    void installNext(const std::shared_ptr<Install>& install);
    void finishInstall(const std::shared_ptr<Install>& install, std::optional<ActionError> error);

    Options options_;
    std::unique_ptr<HttpsClient> client_;
};

}  // namespace lumivex
