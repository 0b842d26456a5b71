#include "platform/network/HttpsClient.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>

namespace lumivex {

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
    if (!options_.extraCaCertificates.isEmpty()) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(options_.extraCaCertificates);
        networkRequest.setSslConfiguration(configuration);
    }
    QNetworkReply* reply = request.postBody ? network_->post(networkRequest, *request.postBody)
                                            : network_->get(networkRequest);
    struct Transfer {
        Response response;
        QCryptographicHash hash{QCryptographicHash::Sha256};
        bool redirectRefused = false;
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
    const auto take = [reply, transfer, limit] {
        if (transfer->response.overLimit) return;
        const QByteArray bytes = reply->readAll();
        transfer->response.body.append(bytes);
        transfer->hash.addData(bytes);
        if (limit >= 0 && transfer->response.body.size() > limit) {
            transfer->response.overLimit = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QPointer<QNetworkReply> guard(reply);
    cancellation->onCancel = [guard] {
        if (guard) guard->abort();
    };
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, take, completion, cancellation] {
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
        } else if (!response.isHttp && !response.overLimit && reply->error() != QNetworkReply::NoError) {
            response.failure = Failure::transport;
            response.errorString = reply->errorString();
        }
        completion(response);
    });
}

}  // namespace lumivex
