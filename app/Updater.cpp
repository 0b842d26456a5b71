/*
 * Fetches a JSON release feed, picks the newest version above the running one and presents the
 * outcome. checkForUpdates() validates the address and starts the request, finished() turns the
 * reply into an UpdateCheckResult, and present() hands it to the presenter or a message box.
 * reply_ marks a check under way, and failures take the same path to present() as successes.
 */
#include "app/Updater.h"

#include "platform/Log.h"
#include "platform/LogWording.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QVersionNumber>

namespace lumivex {

Updater::Updater(BundleInfo info, std::function<QString()> feedAddress, QObject* parent)
    : QObject(parent), info_(std::move(info)), feedAddress_(std::move(feedAddress)),
      network_(new QNetworkAccessManager(this)) {
    // A redirect may never leave HTTPS.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

Updater::~Updater() = default;

void Updater::checkForUpdates(bool userInitiated) {
    // One check at a time: a request made while another is running is dropped, not queued.
    if (isChecking()) return;
    const QUrl url(feedAddress_());
    // Always HTTPS, whatever the secure-downloads preference says: the feed decides what the user
    // is sent to.
    if (!url.isValid() || url.scheme() != QStringLiteral("https")) {
        log::line(QStringLiteral("Update check refused: the feed address is not an https address: %1")
                      .arg(url.toString()));
        present({UpdateCheckResult::Outcome::failed, std::nullopt,
                 QStringLiteral("The update feed address is not secure."), userInitiated});
        return;
    }
    QNetworkRequest request(url);
    request.setSslConfiguration(ssl_);
    // In milliseconds, so a transfer that makes no progress for 30 seconds is aborted.
    request.setTransferTimeout(30000);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("%1/%2").arg(info_.bundleName(), info_.shortVersionString()));
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Stops an oversized download early. Aborting still emits finished(), so the check ends
        // there as a transport error and reply_ is cleared.
        if (received > maximumFeedSize) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] { finished(reply, userInitiated); });
}

void Updater::finished(QNetworkReply* reply, bool userInitiated) {
    reply->deleteLater();
    // Cleared before the result is presented, so isChecking() is already false and a presenter may
    // start another check.
    reply_.clear();
    UpdateCheckResult result;
    result.userInitiated = userInitiated;
    // Reads one byte past the limit to tell a full feed from an oversized one: 1048576 bytes pass,
    // 1048577 are refused.
    const QByteArray feed = reply->read(maximumFeedSize + 1);
    QString transportError;
    if (reply->error() != QNetworkReply::NoError) {
        // The user reads why in their own words ("The computer is offline."); the log keeps the
        // transport's text.
        transportError = reply->errorString();
        QString reason = log::networkFailureReason(transportError);
        if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
        result.error = reason + QLatin1Char('.');
    } else if (feed.size() > maximumFeedSize) {
        result.error = QStringLiteral("The update feed is too large.");
    } else {
        QString error;
        result.release = newestRelease(feed, info_.shortVersionString(), &error);
        result.error = error;
        // The outcome starts as failed, so only a feed that was read without error changes it; a
        // missing release then means up to date.
        if (error.isEmpty())
            result.outcome = result.release ? UpdateCheckResult::Outcome::updateAvailable
                                            : UpdateCheckResult::Outcome::upToDate;
    }
    if (result.outcome == UpdateCheckResult::Outcome::failed)
        log::line(QStringLiteral("Update check failed: %1").arg(transportError.isEmpty() ? result.error : transportError));
    present(result);
}

std::optional<UpdateRelease> Updater::newestRelease(const QByteArray& feed, const QString& currentVersion,
                                                    QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &parseError);
    const QJsonValue releases = document.object().value(QStringLiteral("releases"));
    // The lookup above is harmless on bad input, since a document that isn't an object yields an
    // empty one and an undefined value, which fails here.
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !releases.isArray()) {
        if (error) *error = QStringLiteral("The update feed could not be read.");
        return std::nullopt;
    }
    const QVersionNumber current = QVersionNumber::fromString(currentVersion);
    std::optional<UpdateRelease> newest;
    // Starting from the running version lets one comparison do both jobs. With 1.9.0 running and
    // 1.8.0, 1.10.0, 1.9.5 listed, the first is skipped, 1.10.0 is taken because segments compare
    // as numbers, and 1.9.5 no longer beats it. The feed's order matters only for equal versions,
    // where the first stays.
    QVersionNumber newestVersion = current;
    for (const QJsonValue& value : releases.toArray()) {
        const QJsonObject entry = value.toObject();
        const QVersionNumber version = QVersionNumber::fromString(entry.value(QStringLiteral("version")).toString());
        // A missing or non-numeric version parses as null, so that entry is passed over without
        // failing the feed.
        if (version.isNull() || version <= newestVersion) continue;
        UpdateRelease release{entry.value(QStringLiteral("version")).toString(),
                              entry.value(QStringLiteral("build")).toString(),
                              entry.value(QStringLiteral("title")).toString(),
                              entry.value(QStringLiteral("notes")).toString(), {}};
        const QUrl page(entry.value(QStringLiteral("downloadPage")).toString());
        // Any other address leaves downloadPage empty: the release is still announced, but without
        // the button that opens it.
        if (page.isValid() && page.scheme() == QStringLiteral("https")) release.downloadPage = page;
        newest = release;
        newestVersion = version;
    }
    if (error) error->clear();
    return newest;
}

void Updater::present(const UpdateCheckResult& result) {
    // A presenter set from outside gets every result, including those of silent checks that the
    // default would hide.
    if (presenter_) {
        presenter_(result);
        return;
    }
    if (result.outcome == UpdateCheckResult::Outcome::updateAvailable || result.userInitiated)
        showInMessageBox(result);
}

void Updater::showInMessageBox(const UpdateCheckResult& result) {
    // Shown without blocking and with no parent, so the box outlives this call and deletes itself
    // when closed.
    auto* box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QObject::tr("Software Update"));
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::updateAvailable: {
        // Relies on a release being present with this outcome, as finished() ensures.
        const UpdateRelease& release = *result.release;
        box->setText(QObject::tr("Lumivex %1 is available.").arg(release.version));
        box->setInformativeText(release.title.isEmpty() ? release.notes : release.title + QStringLiteral("\n\n") + release.notes);
        if (release.downloadPage.isValid()) {
            QPushButton* open = box->addButton(QObject::tr("Open Download Page"), QMessageBox::AcceptRole);
            // Copied for the click handler, because the result may be gone by the time the user
            // clicks.
            const QUrl page = release.downloadPage;
            QObject::connect(open, &QPushButton::clicked, [page] { QDesktopServices::openUrl(page); });
        }
        box->addButton(QMessageBox::Close);
        break;
    }
    case UpdateCheckResult::Outcome::upToDate:
        box->setText(QObject::tr("Lumivex is up to date."));
        break;
    case UpdateCheckResult::Outcome::failed:
        box->setText(QObject::tr("Unable to check for updates."));
        box->setInformativeText(result.error);
        break;
    }
    box->show();
}

}  // namespace lumivex
