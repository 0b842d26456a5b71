/*
 * Fetches a post's rendered HTML as JSON and wraps it in a styled page. load checks its input and
 * starts the request, and finish turns the response into either a page or an error message. The
 * setters emit changed only when a value differs. A new load replaces the one under way, and a
 * late answer is recognised by its cancellation flag and token and then dropped.
 */
#include "messages/pane/MessageArticleModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace lumivex {

MessageArticleModel::MessageArticleModel(std::shared_ptr<HttpsClient> client, MakerSite site, QObject* parent)
    : QObject(parent), client_(std::move(client)), site_(std::move(site)) {}

// The completion holds its own reference to this flag and can run after the model is gone; the
// flag tells it not to touch the members.
MessageArticleModel::~MessageArticleModel() {
    *alive_ = false;
    if (running_) running_->cancel();
}

QString MessageArticleModel::articleHead() {
    return QStringList{
        QStringLiteral(R"(<!doctype html><html><head><meta name="viewport" content="width=device-width">)"),
        QStringLiteral("<style>"),
        QStringLiteral(":root { color-scheme: light dark; font: -apple-system-body; }"),
        QStringLiteral("body { margin: 16px; color: -apple-system-label; background: transparent; }"),
        QStringLiteral("img { max-width: 100%; height: auto; } a { color: -apple-system-link; }"),
        QStringLiteral("</style></head><body>"),
    }.join(QLatin1Char('\n'));
}

QString MessageArticleModel::articlePage(const QString& rendered) {
    return articleHead() + rendered + QStringLiteral("</body></html>");
}

QUrl MessageArticleModel::articleURL(qint64 postID) const {
    QUrl url = site_.url(postsPath + QString::number(postID), false);
    // Asks the server for the content field alone, the only one finish reads.
    url.setQuery(QStringLiteral("_fields=content"));
    return url;
}

QUrl MessageArticleModel::baseURL() const { return site_.url(QStringLiteral("/"), false); }

void MessageArticleModel::load(const std::optional<MessageContent>& content) {
    if (!content || !content->postID) {
        setErrorMessage(noArticleMessage);
        return;
    }
    const QUrl url = articleURL(*content->postID);
    if (!url.isValid() || url.host().isEmpty() || !client_) {
        setErrorMessage(invalidURLMessage);
        return;
    }
    if (running_) running_->cancel();
    // Every load takes a new number, so if load 2 starts while load 1 is pending, an answer to
    // load 1 no longer matches latestToken_.
    const quint64 token = ++latestToken_;
    setLoading(true);
    auto cancellation = std::make_shared<HttpsClient::Cancellation>();
    running_ = cancellation;
    HttpsClient::Request request;
    request.url = url;
    request.maximumBytes = maximumBytes;
    client_->get(request, cancellation, [this, alive = alive_, token, cancellation](HttpsClient::Response response) {
        // alive must be tested first, since latestToken_ is a member and may be read only while
        // the model exists.
        if (!*alive || cancellation->isCancelled() || token != latestToken_) return;
        running_.reset();
        finish(token, response);
    });
}

void MessageArticleModel::cancel() {
    // The cancelled load's completion sees its flag and writes nothing.
    if (running_) running_->cancel();
    running_.reset();
}

void MessageArticleModel::finish(quint64, const HttpsClient::Response& response) {
    std::optional<QString> failure;
    QString rendered;
    // The order matters: a transport failure is reported before the size and status checks, and
    // the body is parsed only once all three have passed.
    if (response.failure != HttpsClient::Failure::none) {
        failure = response.errorString.isEmpty() ? HttpsClient::badServerResponseDescription : response.errorString;
    } else if (response.overLimit) {
        failure = tooLargeMessage;
    } else if (!response.isSuccess()) {
        failure = HttpsClient::badServerResponseDescription;
    } else {
        // Unparsable bytes give a null document, and a missing step in content.rendered gives an
        // undefined value. Neither throws, so the one check below catches both.
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        const QJsonValue value = document.object().value(QStringLiteral("content")).toObject().value(QStringLiteral("rendered"));
        if (!document.isObject() || !value.isString())
            failure = unreadableMessage;
        else
            rendered = value.toString();
    }
    // Page and error exclude each other: setting one clears the other.
    if (failure) {
        setHtml(std::nullopt);
        setErrorMessage(failure);
    } else {
        setHtml(articlePage(rendered));
        setErrorMessage(std::nullopt);
    }
    // Comes last, so whoever sees loading end already finds the result in place.
    setLoading(false);
}

void MessageArticleModel::setHtml(std::optional<QString> html) {
    if (html == html_) return;
    html_ = std::move(html);
    emit changed();
}

void MessageArticleModel::setErrorMessage(std::optional<QString> message) {
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit changed();
}

void MessageArticleModel::setLoading(bool loading) {
    if (loading == isLoading_) return;
    isLoading_ = loading;
    emit changed();
}

}  // namespace lumivex
