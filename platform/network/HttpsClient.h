#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace lumivex {

// The one HTTPS client for every download. Only "https" addresses are requested; a redirect is
// followed only to HTTPS on the same host and port; certificates are always verified (tests add
// their loopback server's authority through the options, never by turning checks off). A body
// longer than the request's limit ends the transfer as soon as it passes the limit, and a declared
// length over the limit ends it before any of the body is read. A body Qt decodes for us (gzip,
// deflate) is taken a slice at a time, so a request with a limit never holds much more than it. A body that ends before its
// declared length, a transfer the connection cut short, and a decoded (gzip) body over the limit
// are transport failures, each with its own text. Besides the silence time-out, every request has
// an overall deadline, so a server that trickles a byte now and then cannot hold it for ever.
// Main thread only; each completion comes once, on the main thread, never inside get().
class HttpsClient {
public:
    static constexpr int defaultTimeoutMilliseconds = 60'000;
    static inline const QString badServerResponseDescription = QStringLiteral("The server returned a bad response.");

    enum class Failure { none, badURL, cancelled, redirectRefused, transport };

    struct Request {
        QUrl url;
        // Largest body taken; -1 for no limit.
        qint64 maximumBytes = -1;
        // Never answer from a local cache.
        bool ignoreCache = true;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Longest silence allowed while waiting for the server.
        int timeoutMilliseconds = defaultTimeoutMilliseconds;
        // The whole request ends by then however the server trickles; none: ten times the
        // silence time-out, far more than our largest downloads need at a slow line's speed.
        std::optional<int> deadlineMilliseconds;
        // Sent as a POST with this body (see post()); a GET without one.
        std::optional<QByteArray> postBody;
    };

    struct Response {
        Failure failure = Failure::none;
        // The text of a transport failure: the transport's own, or ours for a body that ended
        // early, one that decoded past the limit, and a request past its deadline.
        QString errorString;
        bool isHttp = false;
        int status = 0;
        QString mimeType;
        // The body passed the limit: it is cut short and must not be used.
        bool overLimit = false;
        QByteArray body;
        // SHA-256 of the body, computed as the bytes arrived.
        QByteArray sha256;

        bool isSuccess() const { return failure == Failure::none && isHttp && status >= 200 && status <= 299 && !overLimit; }
    };
    using Completion = std::function<void(Response)>;

    // Lets the caller stop a transfer; its completion then reports Failure::cancelled.
    class Cancellation {
    public:
        void cancel();
        bool isCancelled() const { return cancelled_; }
        std::function<void()> onCancel;

    private:
        bool cancelled_ = false;
    };

    struct Options {
        // Authorities trusted besides the system's (a test server's own certificate).
        QList<QSslCertificate> extraCaCertificates;
        // Neither sends nor keeps cookies (reports that must not be tied to a visitor).
        bool withoutCookies = false;
    };

    HttpsClient();
    explicit HttpsClient(Options options);
    ~HttpsClient();
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    void get(const Request& request, const std::shared_ptr<Cancellation>& cancellation, Completion completion);
    // The same as a POST of the body.
    void post(Request request, QByteArray body, const std::shared_ptr<Cancellation>& cancellation,
              Completion completion) {
        request.postBody = std::move(body);
        get(request, cancellation, std::move(completion));
    }

private:
    Options options_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace lumivex
