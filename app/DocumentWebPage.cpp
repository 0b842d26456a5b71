#include "app/DocumentWebPage.h"

#include <QPointer>
#include <QVBoxLayout>

namespace lumivex {

DocumentWebPage::DocumentWebPage(std::unique_ptr<WebDocumentView> view, QWidget* parent)
    : WebPage(parent), view_(std::move(view)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* widget = view_->widget()) layout->addWidget(widget);
    // The view may report after this page is gone (its widget goes with the page's children).
    QPointer<DocumentWebPage> self = this;
    WebDocumentView::Callbacks callbacks;
    callbacks.loadStarted = [self] {
        if (self) emit self->navigationStarted();
    };
    callbacks.loadFinished = [self](bool ok, const QString& error) {
        if (!self) return;
        if (ok)
            emit self->navigationFinished();
        else
            emit self->navigationFailed(error);
    };
    callbacks.linkClicked = [self](const QUrl& link) {
        if (self) emit self->linkClicked(link);
    };
    view_->setCallbacks(std::move(callbacks));
}

DocumentWebPage::~DocumentWebPage() {
    view_->setCallbacks({});
    // The view owns its widget: take it out of this page's children before the view deletes it.
    if (QWidget* widget = view_->widget()) widget->setParent(nullptr);
    view_.reset();
}

void DocumentWebPage::load(const QUrl& address) { view_->loadRemote(address); }

void DocumentWebPage::setHtml(const QString& html) { view_->loadHtml(html); }

std::function<WebPage*(QWidget* parent)> DocumentWebPage::maker(WebDocumentViewFactory makeView) {
    return [makeView = std::move(makeView)](QWidget* parent) -> WebPage* {
        auto view = makeView ? makeView() : nullptr;
        if (!view) return nullptr;
        return new DocumentWebPage(std::move(view), parent);
    };
}

}  // namespace lumivex
