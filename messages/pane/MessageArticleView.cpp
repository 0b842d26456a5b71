/*
 * Prepares a fetched article page for the web view and keeps it until that view exists. The
 * factory answers through documentMade, at once or later, and setHtml may come before or after it.
 * Both paths end in displayPage and loadHtml, while loadedHTML_ and loadedBase_ carry a page that
 * arrived early. Clicks return through the callbacks, links to the link policy and pictures to the
 * preview.
 */
#include "messages/pane/MessageArticleView.h"

#include "messages/pane/MessageLinkPolicy.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// A family name fit for a quoted CSS string.
QString cssFamily(QString family) {
    // Quotes, backslashes, brackets, semicolons and braces could end the CSS string or the style
    // element around it, so they are dropped: Foo"Bar; becomes FooBar.
    family.remove(QRegularExpression(QStringLiteral("[\"'\\\\<>;{}]")));
    return family;
}

}  // namespace

MessageArticleView::Appearance MessageArticleView::Appearance::current() {
    const QPalette palette = QApplication::palette();
    return {palette.color(QPalette::Text), palette.color(QPalette::Link), QFontDatabase::systemFont(QFontDatabase::GeneralFont)};
}

MessageArticleView::MessageArticleView(const WebDocumentViewFactory& factory, std::function<void(const QUrl&)> openLink,
                                       QWidget* parent)
    : QWidget(parent), openLink_(std::move(openLink)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a factory, documentMade runs inside this constructor and ready() is emitted before
    // anyone can connect to it, so callers must ask isReady() as well.
    if (factory)
        factory(this, [this](std::unique_ptr<WebDocumentView> document) { documentMade(std::move(document)); });
    else
        documentMade(nullptr);
}

void MessageArticleView::documentMade(std::unique_ptr<WebDocumentView> document) {
    document_ = std::move(document);
    ready_ = true;
    if (document_) {
        WebDocumentView::Callbacks callbacks;
        callbacks.linkClicked = [this](const QUrl& link) { linkClicked(link); };
        callbacks.imageClicked = [this](const QUrl& image) {
            if (previewImage_ && image.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
                previewImage_(image);
        };
        document_->setCallbacks(std::move(callbacks));
        layout()->addWidget(document_->widget());
        // The article handed over meanwhile loads in a turn of its own: making the view and starting
        // its page each hold the event loop a while.
        if (loadedHTML_)
            QMetaObject::invokeMethod(this, [this] {
                // Reads the fields when it runs, so it loads the page that is latest by then, in
                // the colours of that moment.
                if (loadedHTML_) document_->loadHtml(displayPage(*loadedHTML_, Appearance::current()), loadedBase_);
            }, Qt::QueuedConnection);
    } else {
        unavailable_ = new QLabel(tr("The article cannot be shown here."), this);
        unavailable_->setTextFormat(Qt::PlainText);
        unavailable_->setAlignment(Qt::AlignCenter);
        unavailable_->setWordWrap(true);
        layout()->addWidget(unavailable_);
    }
    emit ready();
}

MessageArticleView::~MessageArticleView() {
    if (document_) {
        // The callbacks capture this, so they are emptied before stop() and nothing raised while
        // stopping can reach a view being destroyed.
        document_->setCallbacks({});
        document_->stop();
    }
}

QString MessageArticleView::displayPage(const QString& page, const Appearance& appearance) {
    const QString policy =
        QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">").arg(contentSecurityPolicy);
    // pointSizeF() is -1 for a font sized in pixels; 10 pt then stands in.
    const QString style = QStringLiteral("<style>:root { font-family: \"%1\"; font-size: %2pt; } "
                                         "body { color: %3; } a { color: %4; }</style>")
                              .arg(cssFamily(appearance.font.family()))
                              .arg(appearance.font.pointSizeF() > 0 ? appearance.font.pointSizeF() : 10.0)
                              .arg(appearance.text.name(), appearance.link.name());
    QString result = page;
    // Our head comes first in the page, so its first "</head>" is ours, not the post's.
    const qsizetype headEnd = result.indexOf(QLatin1String("</head>"));
    // The later position goes first: inserting at "</head>" leaves the offset of "<head>" before
    // it unchanged.
    if (headEnd >= 0) result.insert(headEnd, style);
    const qsizetype headStart = result.indexOf(QLatin1String("<head>"));
    // The 6 is the length of "<head>", so a tag found at 21 puts the policy at 27.
    if (headStart >= 0) result.insert(headStart + 6, policy);
    return result;
}

void MessageArticleView::setHtml(const QString& html, const QUrl& base) {
    // An empty optional equals no string, so the first page passes even if it is blank.
    if (loadedHTML_ == html) return;
    loadedHTML_ = html;
    loadedBase_ = base;
    if (document_) document_->loadHtml(displayPage(html, Appearance::current()), base);
}

void MessageArticleView::linkClicked(const QUrl& link) { openLinkIfAllowed(link, openLink_); }

}  // namespace lumivex
