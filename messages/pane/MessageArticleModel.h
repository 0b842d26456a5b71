#pragma once

#include "messages/MessageCatalog.h"
#include "platform/MakerSite.h"
#include "platform/network/HttpsClient.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace lumivex {

// One blog article of a message: its page once fetched, or why it could not be, and whether a
// fetch runs. Each load has a token; only the newest writes its outcome, so an older one that
// ends late cannot clear the page or the progress of a newer one. Main thread only.
class MessageArticleModel : public QObject {
    Q_OBJECT
public:
    static inline const QString postsPath = QStringLiteral("/blog/wp-json/wp/v2/posts/");
    static inline const QString noArticleMessage = QStringLiteral("The Message does not specify an article.");
    static inline const QString invalidURLMessage = QStringLiteral("The Message article URL is invalid.");
    static inline const QString unreadableMessage =
        QStringLiteral("The article could not be read because it is not in the expected format.");
    static inline const QString tooLargeMessage = QStringLiteral("The article is too large to show.");
    // Far above any post of the blog.
    static constexpr qint64 maximumBytes = 4'000'000;
    static constexpr int headBytes = 318;

    MessageArticleModel(std::shared_ptr<HttpsClient> client, MakerSite site, QObject* parent = nullptr);
    ~MessageArticleModel() override;

    const std::optional<QString>& html() const { return html_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool isLoading() const { return isLoading_; }

    // Fetches the content's post; the outcome lands in the fields above.
    void load(const std::optional<MessageContent>& content);
    // Stops the running load; it writes nothing afterwards.
    void cancel();

    // https://<site>/blog/wp-json/wp/v2/posts/<id>?_fields=content
    QUrl articleURL(qint64 postID) const;
    // The site's root, against which the post's relative addresses resolve.
    QUrl baseURL() const;

    // The fixed head, the post's HTML as received and the tail.
    static QString articleHead();
    static QString articlePage(const QString& rendered);

signals:
    void changed();

private:
    void setHtml(std::optional<QString> html);
    void setErrorMessage(std::optional<QString> message);
    void setLoading(bool loading);
    void finish(quint64 token, const HttpsClient::Response& response);

    std::shared_ptr<HttpsClient> client_;
    MakerSite site_;
    std::optional<QString> html_;
    std::optional<QString> errorMessage_;
    bool isLoading_ = false;
    quint64 latestToken_ = 0;
    std::shared_ptr<HttpsClient::Cancellation> running_;
    // Completions outlive the model; they check this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lumivex
