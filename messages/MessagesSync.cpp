// Keeping the catalog current, and the icon pictures of its messages.
#include "messages/MessagesManager.h"

#include "core/DecodingError.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/LogWording.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace lumivex {

namespace {

// The picture types an icon file may be named as; anything else is stored as "img", so a remote
// address cannot choose what the break window and the Messages page open.
QString iconExtension(const QUrl& url) {
    static const QStringList allowed = {"png", "jpg", "jpeg", "gif", "webp", "bmp", "tif", "tiff", "heic", "heif"};
    // Only the last part of the path is read, so dots in folder names or in the query do not
    // matter. "/icons/Star.PNG" gives "png", while "/icons/star.svg" gives "img".
    const QString name = url.path().section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    return allowed.contains(extension) ? extension : QStringLiteral("img");
}

// Only bytes that decode as a raster picture are kept; scalable vector files are refused.
bool isStorableImage(const QByteArray& body) {
    QBuffer buffer;
    // The data must be set before opening, as QBuffer ignores setData while it is open.
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    // An empty format means no installed image reader recognised the bytes.
    if (format.isEmpty() || format.startsWith("svg")) return false;
    // The whole picture is decoded, since a recognisable header may stand before data that cannot
    // be read.
    return !reader.read().isNull();
}

}  // namespace

// ---- Icons

QUrl MessagesManager::iconFileURL(const MessagePublication& publication) const {
    // The file is named after the message id, and the address supplies only the extension: id
    // "tips" with ".../Star.PNG" becomes "tips.png". Reading and writing both go through this
    // method, so they agree on the name.
    const std::optional<QUrl> url = publication.icon ? publication.icon->url : std::nullopt;
    const QString extension = url ? iconExtension(*url) : QStringLiteral("img");
    return QUrl::fromLocalFile(iconsFolder() + QLatin1Char('/') + publication.id + QLatin1Char('.') + extension);
}

std::optional<QUrl> MessagesManager::cachedIconFileURL(const MessagePublication& publication) const {
    if (!publication.icon || publication.icon->kind != MessageIcon::Kind::image) return std::nullopt;
    const QUrl file = iconFileURL(publication);
    // The file's presence on disk is the whole cache record; there is no separate index to keep in
    // step.
    if (!QFileInfo(file.toLocalFile()).isFile()) return std::nullopt;
    return file;
}

std::optional<MessagesManager::IconRequest> MessagesManager::iconDownloadRequest(const MessagePublication& publication) const {
    // Gives nothing for icons that are not images, have no address or are already on disk, so
    // calling cacheCatalogIcons again asks only for what is still absent.
    if (!publication.icon || publication.icon->kind != MessageIcon::Kind::image || !publication.icon->url) return std::nullopt;
    if (cachedIconFileURL(publication)) return std::nullopt;
    return IconRequest{publication, *publication.icon->url};
}

void MessagesManager::cacheCatalogIcons() {
    QList<IconRequest> requests;
    for (const MessagePublication& publication : catalog_.messages)
        if (auto request = iconDownloadRequest(publication)) requests << *request;
    if (requests.isEmpty()) return;
    // The weak pointer keeps queued work from prolonging the manager's life. It needs a manager
    // owned by a shared_ptr; otherwise lock() fails and nothing is fetched.
    std::weak_ptr<MessagesManager> weak = weak_from_this();
    services_.mainQueue->async([weak, requests] {
        if (auto self = weak.lock()) self->downloadIcons(requests);
    });
}

// Fetches one icon at a time: each answer calls this method again with the rest of the list, until
// the empty list ends the chain with updateUnreadCount.
void MessagesManager::downloadIcons(QList<IconRequest> requests) {
    if (requests.isEmpty()) return updateUnreadCount();
    const IconRequest request = requests.takeFirst();
    HttpsClient::Request get;
    get.url = request.url;
    get.maximumBytes = maximumIconBytes;
    get.ignoreCache = false;
    std::weak_ptr<MessagesManager> weak = weak_from_this();
    // The token is a new one, not refreshTask_, so starting another catalog refresh does not stop
    // the icons.
    services_.client->get(get, std::make_shared<HttpsClient::Cancellation>(),
                          [weak, request, requests](const HttpsClient::Response& response) {
        auto self = weak.lock();
        if (!self) return;
        const QString id = request.publication.id;
        if (response.failure == HttpsClient::Failure::transport) {
            log::line(QStringLiteral("Unable to cache Message icon %1: %2").arg(id, response.errorString));
        } else if (response.isSuccess() && response.mimeType.startsWith(QLatin1String("image/")) &&
                   response.body.size() <= maximumIconBytes && isStorableImage(response.body)) {
            if (const auto error = AtomicFile::write(self->iconFileURL(request.publication).toLocalFile(), response.body))
                log::line(QStringLiteral("Unable to cache Message icon %1: %2").arg(id, *error));
        }
        // Runs whatever became of this icon, so one failure does not keep the others from being
        // fetched.
        self->downloadIcons(requests);
    });
}

// ---- The catalog

void MessagesManager::refreshCatalogIfDue(bool force) {
    // Without a stored date the last fetch lies in the distant past, which makes the download due.
    // The force flag does not change that decision; it only makes the request ignore the cache.
    const Date fetched = services_.defaults->dateForKey(fetchDateKey).value_or(Date::distantPast());
    const double elapsed = services_.clock->now().timeIntervalSince(fetched);
    // Any earlier wait ends here, so a check started by another route does not leave a second one
    // pending.
    scheduledRefresh_.cancel();
    // A fetch date in the future (a clock once set far ahead) counts as due, or the catalog would
    // be held back for as long.
    if (!testingMode() && elapsed >= 0 && elapsed < refreshInterval) return scheduleCatalogRefresh();
    // The running request is cancelled before its token is replaced, so its late answer cannot
    // overwrite the result of the newer one.
    if (refreshTask_) refreshTask_->cancel();
    refreshTask_ = std::make_shared<HttpsClient::Cancellation>();
    refreshCatalog(force);
}

void MessagesManager::refreshCatalog(bool force) {
    const bool testing = testingMode();
    HttpsClient::Request request;
    request.url = services_.site.url(catalogPath, testing);
    request.maximumBytes = maximumCatalogBytes;
    request.ignoreCache = force || testing;
    request.timeoutMilliseconds = requestTimeoutMilliseconds;
    // The callback holds its own token, because refreshTask_ may already belong to a newer request
    // when the answer comes.
    const auto task = refreshTask_;
    std::weak_ptr<MessagesManager> weak = weak_from_this();
    services_.client->get(request, task, [weak, task](const HttpsClient::Response& response) {
        auto self = weak.lock();
        // A cancelled request returns without an error or a retry; when refreshCatalogIfDue
        // replaced it, the new request arranges the next wait.
        if (!self || task->isCancelled() || response.failure == HttpsClient::Failure::cancelled) return;
        if (response.failure == HttpsClient::Failure::transport) return self->refreshFailed(response.errorString, true);
        if (!response.isSuccess()) return self->refreshFailed(HttpsClient::badServerResponseDescription);
        MessageCatalog catalog;
        try {
            catalog = MessageCatalog::decode(response.body);
        } catch (const DecodingError& error) {
            return self->refreshFailed(error.message());
        }
        auto checked = validated(catalog);
        if (const auto* error = std::get_if<MessageValidationError>(&checked)) return self->refreshFailed(error->description());
        // An equal revision is accepted: with revision 7 in use, 7 and 8 pass and 6 is refused.
        if (catalog.catalogRevision < self->catalog_.catalogRevision)
            return self->refreshFailed(MessageValidationError::invalidPublication(
                                           QStringLiteral("catalog"), QStringLiteral("catalog revision moved backwards"))
                                           .description());
        // The file is written only after decoding and validation, and before the catalog in memory
        // changes. If writing fails, the manager goes on with the catalog it had.
        if (const auto error = AtomicFile::write(self->catalogFilePath(), response.body)) return self->refreshFailed(*error);
        self->setCatalog(std::move(catalog));
        self->applyCatalog(true);
        // The date is stored only on success and must precede scheduleCatalogRefresh below, which
        // reads it to work out the full 43,200 seconds.
        self->services_.defaults->setDate(self->services_.clock->now(), fetchDateKey);
        self->setLastErrorMessage(std::nullopt);
        self->saidRefreshFailure_.clear();
        self->updateUnreadCount();
        self->scheduleCatalogRefresh();
    });
}

void MessagesManager::refreshFailed(const QString& description, bool connectionFailed) {
    setLastErrorMessage(description);
    // Offline, the hourly retry fails the same way all day: said once, until a refresh works again.
    const QString line = QStringLiteral("Unable to refresh Messages catalog: %1")
                             .arg(connectionFailed ? log::networkFailureReason(description) : description);
    if (line != saidRefreshFailure_) log::line(line);
    // The whole line is remembered, so a failure with a different reason is logged again.
    saidRefreshFailure_ = line;
    // The delay is given explicitly because the fetch date did not move. A wait computed from an
    // overdue date would be 0, and the failing request would repeat at once.
    scheduleCatalogRefresh(retryDelay);
}

void MessagesManager::scheduleCatalogRefresh(std::optional<double> delay) {
    double wait = 0;
    if (delay) {
        wait = *delay;
    } else {
        const Date fetched = services_.defaults->dateForKey(fetchDateKey).value_or(Date::distantPast());
        const double elapsed = services_.clock->now().timeIntervalSince(fetched);
        // A catalog fetched 10,000 seconds ago waits another 33,200. A date in the future gives 0,
        // in line with refreshCatalogIfDue, which treats it as due.
        wait = elapsed < 0 ? 0 : refreshInterval - elapsed;
        // An overdue or absent date makes the difference negative or not finite; both become an
        // immediate check.
        if (!std::isfinite(wait) || wait < 0) wait = 0;
    }
    // The check comes back through refreshCatalogIfDue, which reads the fetch date afresh instead
    // of relying on the wait computed here.
    scheduledRefresh_.start(wait, [this] { refreshCatalogIfDue(false); });
}

std::optional<double> MessagesManager::scheduledRefreshDelay() const { return scheduledRefresh_.remaining(); }

}  // namespace lumivex
