/*
 * Builds the widgets of one message in the constructor, then lets the article model drive what
 * changes. An ordinary message goes into a single scroll area; an article message gets a fixed
 * header and a stack of pages instead. A queued call marks the message read and starts the load,
 * and each changed() from the model leads to showArticleState, which picks the page and makes,
 * fills or discards the article view. The destructor cancels the load and ends the picture
 * preview.
 */
#include "messages/pane/MessageDetailView.h"

#include "core/widgets/SymbolIcons.h"
#include "messages/MessageIconColor.h"
#include "messages/MessagesManager.h"
#include "messages/pane/MessageActionsView.h"
#include "messages/pane/MessageArticleModel.h"
#include "messages/pane/MessageArticleView.h"
#include "messages/pane/MessageIconView.h"
#include "messages/pane/MessageImagePreview.h"
#include "messages/pane/MessageLinkPolicy.h"
#include "messages/pane/PaneLabels.h"
#include "messages/pane/ZarvoMark.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtMath>

namespace lumivex {

namespace {

QLabel* plainDetailLabel(const QString& text, QWidget* parent) {
    QLabel* label = messagePlainLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QFrame* detailDivider(QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    return divider;
}

// A read-only text view as tall as its text, inside the detail's own scrolling.
class MarkBodyBrowser final : public QTextBrowser {
public:
    explicit MarkBodyBrowser(QWidget* parent) : QTextBrowser(parent) {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With both link settings off, a click only emits anchorClicked and the browser never
        // navigates by itself; the detail decides what happens to the link.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
        // This watches the layout of the present document, so text must be filled into that
        // document in place. Replacing it with setDocument would leave the height unwatched.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fitHeight(); });
    }
    // The width has to be set first, since line wrapping decides the height. Rounding up keeps the
    // last line whole: a document 120.4 high gives 121, plus the frame's two edges.
    void fitHeight() {
        document()->setTextWidth(viewport()->width());
        setFixedHeight(qCeil(document()->size().height()) + frameWidth() * 2);
    }

protected:
    // A new width wraps the text anew and so changes its height. The resize that the new height
    // causes arrives with the same width, computes the same height and ends there.
    void resizeEvent(QResizeEvent* event) override {
        QTextBrowser::resizeEvent(event);
        fitHeight();
    }
};

}  // namespace

MessageDetailView::MessageDetailView(MessagesPaneServices services, DeliveredMessage message, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), message_(std::move(message)) {
    const MessagePublication& publication = message_.publication;
    // Decided once for the life of the view. For other messages article_, preview_ and
    // articleArea_ stay null, and isArticle(), articleState() and the destructor rely on that.
    const bool isArticle = publication.content && publication.content->kind == MessageContent::Kind::wordpress;

    // Made without a parent because the two branches below put it into different containers;
    // adding it to a layout there gives it its owner.
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* icon = new MessageIconView(services_.manager, 50, header);
    icon->setMessage(message_);
    headerRow->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    title_ = plainDetailLabel(publication.title.value_or(QStringLiteral("Message")), header);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    // Scales from the label's own font, so a 10 pt title becomes 13.5 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    title_->setFont(titleFont);
    subtitle_ = plainDetailLabel(publication.subtitle.value_or(QString()), header);
    makeMessageSecondary(subtitle_);
    // An empty second line keeps the header's height.
    subtitle_->setMinimumHeight(subtitle_->fontMetrics().height());
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    headerRow->addLayout(titles, 1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    if (!isArticle) {
        auto* scroll = new QScrollArea(this);
        // The column follows the width of the scroll area, which lets its text wrap; with the
        // horizontal bar off, wider content could not be scrolled to.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(header);
        layout->addWidget(detailDivider(column));
        layout->addSpacing(8);
        // Inline text wins over the preview, even when its mark-up is absent and the body ends up
        // empty. The preview serves only content of another kind or none.
        if (publication.content && publication.content->kind == MessageContent::Kind::inlineText) {
            auto* body = new MarkBodyBrowser(column);
            buildMarkDocument(*body->document(), publication.content->zarvoMark.value_or(QString()), body->font(),
                              body->palette());
            connect(body, &QTextBrowser::anchorClicked, this,
                    [this](const QUrl& link) { openLinkIfAllowed(link, services_.openLink); });
            markBody_ = body;
            layout->addWidget(body);
        } else if (publication.preview) {
            previewBody_ = plainDetailLabel(*publication.preview, column);
            layout->addWidget(previewBody_);
        }
        if (publication.actionGroup) {
            actions_ = new MessageActionsView(services_, message_, column);
            layout->addWidget(actions_);
        }
        // Takes up the spare height, so a short message stays at the top.
        layout->addStretch();
        scroll->setWidget(column);
        outer->addWidget(scroll);
    } else {
        // Header and actions sit outside the article area here, so they stay in place while the
        // article scrolls.
        auto* top = new QWidget(this);
        auto* topLayout = new QVBoxLayout(top);
        topLayout->setContentsMargins(16, 16, 16, 0);
        topLayout->addWidget(header);
        topLayout->addWidget(detailDivider(top));
        topLayout->addSpacing(8);
        outer->addWidget(top);

        articleArea_ = new QStackedWidget(this);
        loading_ = new QWidget(articleArea_);
        auto* loadingLayout = new QVBoxLayout(loading_);
        loadingLayout->addStretch();
        auto* spinner = new QProgressBar(loading_);
        // An empty range turns the bar into a busy indicator, as no progress is known.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(160);
        loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
        auto* loadingLabel = plainDetailLabel(tr("Loading article…"), loading_);
        loadingLabel->setAlignment(Qt::AlignCenter);
        loadingLayout->addWidget(loadingLabel);
        loadingLayout->addStretch();
        articleArea_->addWidget(loading_);

        unavailable_ = new QWidget(articleArea_);
        auto* unavailableLayout = new QVBoxLayout(unavailable_);
        unavailableLayout->addStretch();
        auto* symbol = new QLabel(unavailable_);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setPixmap(tintedSymbolPixmap(zarvo_symbolImage(QStringLiteral("wifi.exclamationmark")),
                                             palette().color(QPalette::PlaceholderText), 40, devicePixelRatioF()));
        unavailableLayout->addWidget(symbol);
        auto* unavailableTitleLabel = plainDetailLabel(tr("Article Unavailable"), unavailable_);
        QFont bold = unavailableTitleLabel->font();
        bold.setBold(true);
        unavailableTitleLabel->setFont(bold);
        unavailableTitleLabel->setAlignment(Qt::AlignCenter);
        unavailableLayout->addWidget(unavailableTitleLabel);
        // Left blank until showArticleState puts the reason in.
        unavailableText_ = plainDetailLabel(QString(), unavailable_);
        unavailableText_->setAlignment(Qt::AlignCenter);
        unavailableLayout->addWidget(unavailableText_);
        unavailableLayout->addStretch();
        articleArea_->addWidget(unavailable_);
        // The stretch factor gives the article area the height that the header and actions leave
        // over.
        outer->addWidget(articleArea_, 1);

        if (publication.actionGroup) {
            outer->addWidget(detailDivider(this));
            actions_ = new MessageActionsView(services_, message_, this);
            actions_->setContentsMargins(16, 0, 16, 16);
            outer->addWidget(actions_);
        }

        const auto& engine = services_.manager;
        // Without an engine the model gets no client and a default site. The preview gets no
        // client either and then ignores each picture handed to it.
        article_ = new MessageArticleModel(engine ? engine->services().client : nullptr,
                                           engine ? engine->services().site : MakerSite(), this);
        preview_ = new MessageImagePreview(engine ? engine->services().client : nullptr, this);
        connect(article_, &MessageArticleModel::changed, this, &MessageDetailView::showArticleState);
        showArticleState();
    }

    // Showing a message reads it, and a blog article then starts its load: from the event loop, as
    // the view is shown, so that whoever opened it has recorded its opening first.
    QMetaObject::invokeMethod(this, [this] {
        // The detail is the context object of this queued call, so Qt drops the call if the detail
        // is destroyed before its turn.
        if (services_.manager) services_.manager->markMessageRead(message_.publication.id);
        if (article_) article_->load(message_.publication.content);
    }, Qt::QueuedConnection);
}

// Both children are still alive in this body, as QWidget deletes them only afterwards.
MessageDetailView::~MessageDetailView() {
    // A load still running writes nothing once the detail has gone.
    if (article_) article_->cancel();
    if (preview_) preview_->tearDownPreview();
}

// Answers from the page on show, not from the model, so it still says "loading" when the HTML has
// arrived but the web view has not.
QString MessageDetailView::articleState() const {
    if (!articleArea_) return {};
    if (articleArea_->currentWidget() == loading_) return QStringLiteral("loading");
    if (articleArea_->currentWidget() == unavailable_) return QStringLiteral("unavailable");
    return QStringLiteral("article");
}

// Loading takes precedence over a page, and a page over an error. Only the page branch returns
// early and keeps the article view; the other two fall through to the code that discards it.
void MessageDetailView::showArticleState() {
    if (article_->isLoading()) {
        articleArea_->setCurrentWidget(loading_);
    } else if (article_->html()) {
        if (!articleView_) {
            articleView_ = new MessageArticleView(services_.makeDocumentView, services_.openLink, articleArea_);
            // The view and the preview are both children of the detail. The guarded pointer keeps
            // the callback from depending on which of them is deleted first.
            QPointer<MessageImagePreview> preview = preview_;
            articleView_->setImagePreview([preview](const QUrl& image) {
                if (preview) preview->previewImage(image);
            });
            articleArea_->addWidget(articleView_);
            // Until its web view comes, the article is still loading.
            connect(articleView_, &MessageArticleView::ready, this, [this, view = articleView_.data()] {
                // By the time ready() comes, the view may have been discarded or a new load begun,
                // so the article is shown only if this view is still the current one and its page
                // still stands.
                if (articleView_ == view && !article_->isLoading() && article_->html()) articleArea_->setCurrentWidget(view);
            });
        }
        // changed() may come several times for one page; setHtml ignores text it already has, so
        // the article is not loaded again.
        articleView_->setHtml(*article_->html(), article_->baseURL());
        // Covers a view that became ready inside its own constructor, before the connection above
        // existed.
        articleArea_->setCurrentWidget(articleView_->isReady() ? static_cast<QWidget*>(articleView_) : loading_);
        return;
    } else {
        unavailableText_->setText(article_->errorMessage().value_or(tr("The article could not be loaded.")));
        articleArea_->setCurrentWidget(unavailable_);
    }
    // Away from the article, its view goes; coming back makes a fresh one.
    if (articleView_) articleView_->deleteLater();
    // Deletion is deferred, so the pointer is cleared now; otherwise the next page could be put
    // into a view about to go.
    articleView_ = nullptr;
}

}  // namespace lumivex
