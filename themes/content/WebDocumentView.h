#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace lumivex {

// A web view for a document shown inside a pane (the release notes, a blog article). Nothing it
// loads is stored (an off-the-record profile) and the page's own scripts get no bridge. It shows
// what it is told to and nothing more: every later navigation is cancelled, and a link the user
// clicks is handed to the owner, which decides whether the browser opens it. The real one lives in
// the web module, loaded only when the first such view is made; tests use a double. Main thread only.
class WebDocumentView {
public:
    struct Callbacks {
        std::function<void()> loadStarted;
        // The document finished loading, or failed to (the text says why).
        std::function<void(bool ok, const QString& error)> loadFinished;
        // The user clicked a link; the view stays where it is.
        std::function<void(const QUrl& link)> linkClicked;
        // The user clicked a picture that is not inside a link: its address.
        std::function<void(const QUrl& image)> imageClicked;
    };

    virtual ~WebDocumentView() = default;

    // The widget to place in a pane; owned by the view.
    virtual QWidget* widget() = 0;
    virtual void setCallbacks(Callbacks callbacks) = 0;
    // An HTML text; relative addresses in it resolve against `base` (none: they reach nothing).
    virtual void loadHtml(const QString& html, const QUrl& base = {}) = 0;
    // An https (or http) page.
    virtual void loadRemote(const QUrl& address) = 0;
    virtual void stop() = 0;
};

// Makes a document view, or none when the web engine cannot run here (logged by the maker).
using WebDocumentViewFactory = std::function<std::unique_ptr<WebDocumentView>()>;

}  // namespace lumivex
