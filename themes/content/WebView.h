#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace lumivex {

// A web view with a script bridge, as the theme pages (and other web content) need it. The real
// one lives in the web module, which the program loads only when a page is about to be shown; tests
// use a double. Main thread only.
//
// Pages post messages through `window.webkit.messageHandlers.<name>.postMessage(body)` for the
// names given to setMessageNames; only the main frame gets the bridge.
class WebView {
public:
    struct Callbacks {
        // A message of a registered name from the main frame: its body (parsed from the page's
        // JSON, null for none) and the page it came from. A page served from a folder is named by
        // its file URL; a remote page by its address.
        std::function<void(const QString& name, const QJsonValue& body, const QUrl& page)> post;
        // The main frame finished loading, or failed to.
        std::function<void(bool ok)> loadFinished;
    };

    virtual ~WebView() = default;

    // The widget to place in a window; owned by the view.
    virtual QWidget* widget() = 0;
    virtual void setCallbacks(Callbacks callbacks) = 0;
    // Installs the bridge for these names (before the first load).
    virtual void setMessageNames(const QStringList& names) = 0;
    // Removes the bridge: later posts reach nothing.
    virtual void removeMessageHandlers() = 0;

    // An HTML text with no base address (an error page); it may load nothing else.
    virtual void loadHtml(const QString& html) = 0;
    // An http or https page; it may move on to other http and https pages only.
    virtual void loadRemote(const QUrl& address) = 0;
    // A file of `folder`, served so that the page reaches files inside that folder only and
    // navigates only inside it.
    virtual void loadFile(const QString& file, const QString& folder) = 0;

    // Runs a script in the main frame's page world, ignoring its result.
    virtual void runJavaScript(const QString& script) = 0;
    virtual void stop() = 0;
};

// Makes a web view, or none when the web engine cannot run here (logged by the maker).
using WebViewFactory = std::function<std::unique_ptr<WebView>()>;

// What the web module is given when it makes a view: everything it needs of the program, since it
// links none of the program's libraries.
struct WebViewEnvironment {
    // The persistent profile of this program's theme pages and its folders.
    QString profileName;
    QString storageFolder;
    QString cacheFolder;
    // The program's log.
    std::function<void(const QString& line)> log;
};

// The module's entry points, looked up by these names: theme pages' views, and document views
// (WebDocumentView.h; they use only the environment's log).
inline constexpr char webViewEntryPoint[] = "lumivexCreateWebView";
using WebViewEntry = WebView* (*)(const WebViewEnvironment* environment);
inline constexpr char webDocumentViewEntryPoint[] = "lumivexCreateWebDocumentView";
// Starts the engine for document views (their profile) ahead of the first view.
inline constexpr char webDocumentEngineEntryPoint[] = "lumivexStartWebDocumentEngine";

}  // namespace lumivex
