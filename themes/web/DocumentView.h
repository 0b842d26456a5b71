#pragma once

#include "themes/content/WebDocumentView.h"
#include "themes/content/WebView.h"

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>

#include <memory>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace lumivex {

// Starts the engine with the documents' profile (once; the first view otherwise does).
void startDocumentEngine();

// A document's page: only the loads its view starts may navigate (and redirect while they run);
// pop-ups, permissions, full screen and protocol handlers are refused.
class DocumentWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    explicit DocumentWebPage(QWebEngineProfile* profile);

    // The view is about to load a document of its own.
    void expectOwnLoad() {
        ownLoad_ = true;
        refused_.clear();
    }
    void ownLoadEnded() { ownLoad_ = false; }
    // Whether a navigation to this address was refused since the view's own load began: the
    // engine reports it as a load that started and stopped.
    bool wasRefused(const QUrl& url) const { return refused_.contains(url); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    bool ownLoad_ = false;
    QList<QUrl> refused_;
};

// What the click script in its own script world reaches: the links the user clicked.
class DocumentLinks final : public QObject {
    Q_OBJECT
public:
    std::function<void(const QUrl& link)> clicked;
    std::function<void(const QUrl& image)> imageClicked;
public slots:
    void click(const QString& link);
    void image(const QString& address);
};

class EngineDocumentView final : public WebDocumentView {
public:
    explicit EngineDocumentView(const WebViewEnvironment& environment);
    ~EngineDocumentView() override;

    QWidget* widget() override;
    void setCallbacks(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }
    void loadHtml(const QString& html, const QUrl& base) override;
    void loadRemote(const QUrl& address) override;
    void stop() override;

private:
    void begin();
    void finish(bool ok, const QString& error);

    Callbacks callbacks_;
    bool reporting_ = false;
    std::unique_ptr<DocumentLinks> links_;
    std::unique_ptr<QWebChannel> channel_;
    std::unique_ptr<DocumentWebPage> page_;
    QPointer<QWebEngineView> view_;
};

}  // namespace lumivex
