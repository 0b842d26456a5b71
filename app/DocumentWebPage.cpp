#include "app/DocumentWebPage.h"

#include <QPointer>
#include <QVBoxLayout>

namespace lumivex {

DocumentWebPage::DocumentWebPage(const WebDocumentViewFactory& makeView, QWidget* parent) : WebPage(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!makeView) {
        unavailable_ = true;
        return;
    }
    // This page is the owner: gone before the module is in, it gets no view.
    makeView(this, [this](std::unique_ptr<WebDocumentView> view) { viewMade(std::move(view)); });
}

DocumentWebPage::~DocumentWebPage() {
    if (!view_) return;
    view_->setCallbacks({});
    // The view owns its widget: take it out of this page's children before the view deletes it.
    if (QWidget* widget = view_->widget()) widget->setParent(nullptr);
    view_.reset();
}

void DocumentWebPage::viewMade(std::unique_ptr<WebDocumentView> view) {
    if (!view) {
        unavailable_ = true;
        if (pending_) {
            pending_ = nullptr;
            emit navigationFailed(unavailableText);
        }
        return;
    }
    view_ = std::move(view);
    if (QWidget* widget = view_->widget()) layout()->addWidget(widget);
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
    // The first load in a turn of its own: making the view and starting its page each hold the
    // event loop a while.
    if (pending_)
        QMetaObject::invokeMethod(this, [this] {
            if (!pending_) return;
            auto load = std::move(pending_);
            pending_ = nullptr;
            load();
        }, Qt::QueuedConnection);
}

void DocumentWebPage::load(const QUrl& address) {
    whenViewed([address](WebDocumentView& view) { view.loadRemote(address); });
}

void DocumentWebPage::setHtml(const QString& html) {
    whenViewed([html](WebDocumentView& view) { view.loadHtml(html); });
}

void DocumentWebPage::whenViewed(std::function<void(WebDocumentView& view)> step) {
    if (view_) {
        pending_ = nullptr;
        step(*view_);
        return;
    }
    if (unavailable_) {
        emit navigationFailed(unavailableText);
        return;
    }
    pending_ = [this, step = std::move(step)] { step(*view_); };
    emit navigationStarted();
}

std::function<WebPage*(QWidget* parent)> DocumentWebPage::maker(WebDocumentViewFactory makeView) {
    return [makeView = std::move(makeView)](QWidget* parent) -> WebPage* {
        auto* page = new DocumentWebPage(makeView, parent);
        if (page->unavailable_) {
            delete page;
            return nullptr;
        }
        return page;
    };
}

}  // namespace lumivex
