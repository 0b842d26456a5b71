#pragma once

#include "themes/content/WebDocumentView.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <utility>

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

// Document views that come only when the test says so, as the web module's do once it is in; an
// owner gone by then gets none.
struct LateDocumentViews {
    std::shared_ptr<RecordingDocumentView::Log> log = std::make_shared<RecordingDocumentView::Log>();
    std::shared_ptr<QList<std::pair<QPointer<QObject>, std::function<void(std::unique_ptr<WebDocumentView>)>>>> asked =
        std::make_shared<QList<std::pair<QPointer<QObject>, std::function<void(std::unique_ptr<WebDocumentView>)>>>>();
    int made = 0;

    WebDocumentViewFactory factory() {
        return [asked = asked](QObject* owner, std::function<void(std::unique_ptr<WebDocumentView>)> done) {
            asked->append({owner, std::move(done)});
        };
    }
    void deliver() {
        const auto waiting = std::exchange(*asked, {});
        for (const auto& [owner, done] : waiting) {
            if (!owner) continue;
            ++made;
            done(std::make_unique<RecordingDocumentView>(log));
        }
    }
};

}  // namespace lumivex::testkit
