#pragma once

#include "messages/DeliveredMessageStore.h"
#include "messages/pane/MessageArticleView.h"
#include "messages/pane/MessagesPaneServices.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTextBrowser;

namespace lumivex {

class MessageActionsView;
class MessageArticleModel;
class MessageImagePreview;

// One message in full: header, divider, its body (the rendered mark-up, or its preview as plain
// text), and its actions; a blog-article message shows the article between header and actions.
// Being shown marks the message read and starts the article's load. Made afresh for each showing.
class MessageDetailView : public QWidget {
    Q_OBJECT
public:
    static inline const QString loadingText = QStringLiteral("Loading article…");
    static inline const QString unavailableTitle = QStringLiteral("Article Unavailable");
    static inline const QString unavailableDescription = QStringLiteral("The article could not be loaded.");

    MessageDetailView(MessagesPaneServices services, DeliveredMessage message, QWidget* parent = nullptr);
    ~MessageDetailView() override;

    const QString& identifier() const { return message_.publication.id; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    // The rendered mark-up; none for other bodies.
    QTextBrowser* markBody() const { return markBody_; }
    // The preview shown as the body; none without one.
    QLabel* previewBody() const { return previewBody_; }
    MessageActionsView* actions() const { return actions_; }

    bool isArticle() const { return article_ != nullptr; }
    MessageArticleModel* article() const { return article_; }
    // The article area's state: "loading", "article" or "unavailable".
    QString articleState() const;
    QLabel* unavailableDescriptionLabel() const { return unavailableText_; }
    MessageArticleView* articleView() const { return articleView_; }
    MessageImagePreview* imagePreview() const { return preview_; }

private:
    void showArticleState();

    MessagesPaneServices services_;
    DeliveredMessage message_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QTextBrowser* markBody_ = nullptr;
    QLabel* previewBody_ = nullptr;
    MessageActionsView* actions_ = nullptr;
    MessageArticleModel* article_ = nullptr;
    MessageImagePreview* preview_ = nullptr;
    QStackedWidget* articleArea_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* unavailable_ = nullptr;
    QLabel* unavailableText_ = nullptr;
    QPointer<MessageArticleView> articleView_;
};

}  // namespace lumivex
