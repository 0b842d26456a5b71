/*
 * Plays the web engine in controller tests: what the controller asks for is written into a Record,
 * and the test calls the recorded callbacks as the page would. The Record is shared with the test,
 * so it can still be read once the controller has dropped its view. Loads only note their
 * arguments; no callback comes by itself.
 */
#pragma once

#include "themes/content/WebView.h"

#include <QWidget>

#include <memory>

namespace lumivex::testkit {

// Records what the controller asks of its view; the test plays the page.
class FakeWebView final : public WebView {
public:
    struct Record {
        QString html;
        QUrl remote;
        QString file;
        QString folder;
        QStringList names;
        QStringList scripts;
        bool handlersRemoved = false;
        bool stopped = false;
        Callbacks callbacks;
    };

    explicit FakeWebView(std::shared_ptr<Record> record) : record_(std::move(record)) {}

    QWidget* widget() override { return &widget_; }
    void setCallbacks(Callbacks callbacks) override { record_->callbacks = std::move(callbacks); }
    void setMessageNames(const QStringList& names) override { record_->names = names; }
    void removeMessageHandlers() override {
        record_->handlersRemoved = true;
        // Lets a test see that nothing can be posted after tear-down, and frees whatever the
        // callbacks hold.
        record_->callbacks = {};
    }
    void loadHtml(const QString& html) override { record_->html = html; }
    void loadRemote(const QUrl& address) override { record_->remote = address; }
    void loadFile(const QString& file, const QString& folder) override {
        record_->file = file;
        record_->folder = folder;
    }
    void runJavaScript(const QString& script) override { record_->scripts << script; }
    void stop() override { record_->stopped = true; }

    // A maker of such views that all report to `record`.
    static WebViewFactory factory(std::shared_ptr<Record> record, int* made = nullptr) {
        return [record, made]() -> std::unique_ptr<WebView> {
            // Counts the views asked for, so a test can tell that none was.
            if (made) ++*made;
            return std::make_unique<FakeWebView>(record);
        };
    }

private:
    std::shared_ptr<Record> record_;
    QWidget widget_;
};

}  // namespace lumivex::testkit
