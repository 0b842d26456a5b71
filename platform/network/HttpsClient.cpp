#include "platform/network/HttpsClient.h"

#include "platform/Log.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace lumivex {

namespace {

// Errors of the transfer itself, as opposed to those Qt derives from an HTTP status the server
// did send (a 404 is an answer the caller reads, a closed connection is not).
bool isTransferError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    return (code > 0 && code < 200) || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

// What went wrong with an answer whose status arrived but whose body did not, whole.
QString transferFailure(const QNetworkReply& reply, qint64 received) {
    const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
    const bool encoded = !reply.rawHeader("Content-Encoding").isEmpty();
    if (reply.error() == QNetworkReply::RemoteHostClosedError) {
        // A decoded body's size says nothing of the declared (encoded) length.
        if (declared.isValid() && !encoded)
            return QStringLiteral("The server closed the connection after %1 of %2 bytes of the body.")
                .arg(received)
                .arg(declared.toLongLong());
        return QStringLiteral("The server closed the connection before the whole body arrived (%1 bytes came).")
            .arg(received);
    }
    if (encoded) return QStringLiteral("The body could not be decoded (%1).").arg(reply.errorString());
    return QStringLiteral("The body did not arrive whole (%1).").arg(reply.errorString());
}

// The most of a body taken in one read.
constexpr qint64 readSlice = 64 * 1024;

QString seconds(qint64 milliseconds) { return QString::number(double(milliseconds) / 1000.0); }

}  // namespace

void HttpsClient::Cancellation::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    if (onCancel) onCancel();
}

HttpsClient::HttpsClient() : HttpsClient(Options()) {}

HttpsClient::HttpsClient(Options options)
    : options_(std::move(options)), network_(std::make_unique<QNetworkAccessManager>()) {
    network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
}

HttpsClient::~HttpsClient() = default;

void HttpsClient::get(const Request& request, const std::shared_ptr<Cancellation>& cancellation, Completion completion) {
    const QUrl url = request.url;
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        QTimer::singleShot(0, [completion] {
            Response response;
            response.failure = Failure::badURL;
            completion(response);
        });
        return;
    }
    if (cancellation->isCancelled()) {
        QTimer::singleShot(0, [completion] {
            Response response;
            response.failure = Failure::cancelled;
            completion(response);
        });
        return;
    }
    QNetworkRequest networkRequest(url);
    if (request.ignoreCache) {
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    for (const auto& [name, value] : request.headers) networkRequest.setRawHeader(name, value);
    if (options_.withoutCookies) {
        networkRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    networkRequest.setTransferTimeout(request.timeoutMilliseconds);
    // Our own limit stops a decoded body; Qt's ratio check would cut one short below it. Without a
    // limit, Qt's check stays.
    if (request.maximumBytes >= 0) networkRequest.setDecompressedSafetyCheckThreshold(-1);
    if (!options_.extraCaCertificates.isEmpty()) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(options_.extraCaCertificates);
        networkRequest.setSslConfiguration(configuration);
    }
    QNetworkReply* reply = request.postBody ? network_->post(networkRequest, *request.postBody)
                                            : network_->get(networkRequest);
    // Qt decodes each piece of a compressed body once as it arrives just to count it, and counts
    // every piece that waits before it tells us of any: with its buffer unbounded, a bomb's whole
    // gigabyte is decoded (though not kept) before we can stop it. A bounded buffer hands it over a
    // slice at a time.
    if (request.maximumBytes >= 0) reply->setReadBufferSize(readSlice);
    struct Transfer {
        Response response;
        QCryptographicHash hash{QCryptographicHash::Sha256};
        bool redirectRefused = false;
        bool deadlinePassed = false;
    };
    auto transfer = std::make_shared<Transfer>();
    const qint64 limit = request.maximumBytes;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, url, transfer](const QUrl& target) {
        if (target.scheme() == QLatin1String("https") && target.host() == url.host() &&
            target.port(443) == url.port(443)) {
            emit reply->redirectAllowed();
            return;
        }
        transfer->redirectRefused = true;
        reply->abort();
    });
    // A declared length over the limit ends the transfer before any of the body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, transfer, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (limit >= 0 && length.isValid() && length.toLongLong() > limit && !transfer->response.overLimit) {
            transfer->response.overLimit = true;
            reply->abort();
        }
    });
    // Qt decodes a compressed body as it is read, so a read of everything that arrived would
    // decode all of it at once: a small gzip body can stand for gigabytes. Slices of the decoded
    // body are taken until nothing is left or the limit is passed, so a request never holds much
    // more than its limit.
    const auto take = [reply, transfer, limit] {
        QByteArray& body = transfer->response.body;
        while (!transfer->response.overLimit) {
            const qint64 wanted = limit >= 0 ? std::min(readSlice, limit + 1 - body.size()) : readSlice;
            const QByteArray bytes = reply->read(wanted);
            if (bytes.isEmpty()) return;
            body.append(bytes);
            transfer->hash.addData(bytes);
            if (limit >= 0 && body.size() > limit) {
                transfer->response.overLimit = true;
                reply->abort();
            }
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    const qint64 deadline =
        std::min<qint64>(request.deadlineMilliseconds.value_or(qint64(request.timeoutMilliseconds) * 10), INT_MAX);
    if (deadline > 0) {
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, transfer, deadline, url] {
            transfer->deadlinePassed = true;
            log::line(QStringLiteral("The request to %1 passed its deadline of %2 seconds; stopped it")
                          .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery), seconds(deadline)));
            reply->abort();
        });
        timer->start(int(deadline));
    }
    QPointer<QNetworkReply> guard(reply);
    cancellation->onCancel = [guard] {
        if (guard) guard->abort();
    };
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, take, completion, cancellation, limit, deadline] {
        reply->deleteLater();
        cancellation->onCancel = nullptr;
        take();
        Response& response = transfer->response;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        response.isHttp = status.isValid();
        response.status = status.toInt();
        response.mimeType = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(QLatin1Char(';'), 0, 0).trimmed();
        response.sha256 = transfer->hash.result();
        if (cancellation->isCancelled()) {
            response.failure = Failure::cancelled;
        } else if (transfer->redirectRefused) {
            response.failure = Failure::redirectRefused;
        } else if (transfer->deadlinePassed) {
            response.failure = Failure::transport;
            response.errorString = QStringLiteral("The request did not finish within %1 seconds.").arg(seconds(deadline));
        } else if (response.overLimit) {
            // A body decoded as it arrives is stopped at the limit with no length declared for it.
            if (!reply->rawHeader("Content-Encoding").isEmpty() && response.body.size() > limit) {
                response.failure = Failure::transport;
                response.errorString = QStringLiteral("The decoded body is larger than %1 bytes.").arg(limit);
            }
        } else if (!response.isHttp && reply->error() != QNetworkReply::NoError) {
            response.failure = Failure::transport;
            response.errorString = reply->errorString();
        } else if (isTransferError(reply->error()) ||
                   (reply->error() != QNetworkReply::NoError && response.status < 400)) {
            // Below 400 no error of Qt's comes from the status itself.
            response.failure = Failure::transport;
            response.errorString = transferFailure(*reply, response.body.size());
        }
        completion(response);
    });
}

}  // namespace lumivex
