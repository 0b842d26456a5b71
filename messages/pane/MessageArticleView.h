#pragma once

#include "themes/content/WebDocumentView.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace lumivex {

// The web view of a blog article. The page it is handed gets a policy that forbids every script
// of the post, and our palette's colours and font (the page's own colour keywords mean nothing to
// this engine, and would leave black text on a dark palette). Only our own load navigates; a
// clicked https link opens in the browser and every other is dropped. Where no web view can be
// made it says so in place of the article. The web view comes when the web module is in (ready());
// the page handed over meanwhile waits for it. Main thread only.
class MessageArticleView : public QWidget {
    Q_OBJECT
public:
    static inline const QString contentSecurityPolicy = QStringLiteral(
        "script-src 'none'; object-src 'none'; frame-src 'none'; worker-src 'none'; form-action 'none'; base-uri 'none'");
    static inline const QString unavailableText = QStringLiteral("The article cannot be shown here.");

    struct Appearance {
        QColor text;
        QColor link;
        QFont font;
        // From the application's palette and the desktop's general font.
        static Appearance current();
    };

    MessageArticleView(const WebDocumentViewFactory& factory, std::function<void(const QUrl&)> openLink,
                       QWidget* parent = nullptr);
    ~MessageArticleView() override;

    // Loads the page unless it is the one loaded already; relative addresses resolve against base.
    void setHtml(const QString& html, const QUrl& base);
    const std::optional<QString>& loadedHTML() const { return loadedHTML_; }
    // Shows a picture the user clicked in the article; only https pictures reach it.
    void setImagePreview(std::function<void(const QUrl&)> preview) { previewImage_ = std::move(preview); }
    bool hasWebView() const { return document_ != nullptr; }
    // Whether the web view came, or it is known that none will.
    bool isReady() const { return ready_; }

    // The article page as handed to the web view: the script policy first in its head, the
    // palette's colours and font after its own style.
    static QString displayPage(const QString& page, const Appearance& appearance);

signals:
    void ready();

private:
    void documentMade(std::unique_ptr<WebDocumentView> document);
    void linkClicked(const QUrl& link);

    std::unique_ptr<WebDocumentView> document_;
    std::function<void(const QUrl&)> openLink_;
    std::function<void(const QUrl&)> previewImage_;
    QLabel* unavailable_ = nullptr;
    bool ready_ = false;
    std::optional<QString> loadedHTML_;
    QUrl loadedBase_;
};

}  // namespace lumivex
