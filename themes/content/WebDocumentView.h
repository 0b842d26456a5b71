#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QObject;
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

// Makes a document view for `owner` and hands it to `made` on the main thread. The first view waits
// for the web module, which loads off the main thread, so `made` comes later, from the event loop;
// once `owner` is gone nothing is made and `made` is never called. Where it is known at once that
// the web engine cannot run here, `made` gets none before the call returns (logged by the maker);
// a module that fails to load gives none later.
using WebDocumentViewFactory =
    std::function<void(QObject* owner, std::function<void(std::unique_ptr<WebDocumentView> view)> made)>;

}  // namespace lumivex
