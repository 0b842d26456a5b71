#pragma once

#include "themes/content/WebDocumentView.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace lumivex::testkit {

// A document view that records what it is told; a test plays the user's link clicks.
class RecordingDocumentView final : public WebDocumentView {
public:
    struct Log {
        QStringList pages;
        QList<QUrl> bases;
        int stops = 0;
        Callbacks callbacks;
    };
    explicit RecordingDocumentView(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    QWidget* widget() override { return &widget_; }
    void setCallbacks(Callbacks callbacks) override { log_->callbacks = std::move(callbacks); }
    void loadHtml(const QString& html, const QUrl& base) override {
        log_->pages << html;
        log_->bases << base;
    }
    void loadRemote(const QUrl&) override {}
    void stop() override { ++log_->stops; }

private:
    std::shared_ptr<Log> log_;
    QWidget widget_;
};

inline WebDocumentViewFactory recordingDocumentViews(const std::shared_ptr<RecordingDocumentView::Log>& log) {
    return [log](QObject*, std::function<void(std::unique_ptr<WebDocumentView>)> made) {
        made(std::make_unique<RecordingDocumentView>(log));
    };
}

}  // namespace lumivex::testkit
