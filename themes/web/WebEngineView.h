#pragma once

#include "themes/content/WebView.h"
#include "themes/web/PageLoads.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

class QWebChannel;
class QWebEngineLoadingInfo;
class QWebEngineProfile;
class QWebEngineView;

namespace lumivex {

class ThemeScheme;

// Before the first profile of either kind: the engine's switches and log, its shared OpenGL
// context, our scheme and how pages are drawn.
void prepareWebEngine();
// After the first profile of either kind: the engine has read what it needed of the environment.
void engineStarted();

// What a page may reach and where it may go: nothing but its error page, a remote site, or the
// files of its own folder (served through our scheme under a token of its own).
struct PageScope {
    enum class Kind { none, html, remote, folder };
    Kind kind = Kind::none;
    QString token;   // folder: the scheme's host for this page
    QString folder;  // folder: canonical
};

// The page: refuses pop-ups and navigations outside its scope.
class ThemeWebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    ThemeWebPage(QWebEngineProfile* profile, const PageScope* scope);

    // Whether a frame may go to the address (the same answer every time, within one scope).
    bool allows(const QUrl& url, bool isMainFrame) const;
    // Told of each address the main frame may not go to, when it is refused; `missing` when it
    // may, but there is nothing there to show (a file or folder of its own that is not a page).
    std::function<void(const QUrl& url, bool missing)> refused;
    // Told of each message the page writes to its console.
    std::function<void(const QString& message, int line, const QString& source)> console;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    // Whether a link of the page's own folder leads to a file that can be shown.
    bool leadsToFile(const QUrl& url) const;

    const PageScope* scope_;
};

// Every request of one page: a file reaches it only from inside its folder, and no page reaches
// another page's folder through our scheme.
class ThemeRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit ThemeRequestInterceptor(const PageScope* scope) : scope_(scope) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const PageScope* scope_;
};

// The object the page's script reaches through the web channel.
class ThemeBridge final : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString& name, const QString& body)> receive;
public slots:
    void post(const QString& name, const QString& body);
};

class WebEngineView final : public WebView {
public:
    explicit WebEngineView(const WebViewEnvironment& environment);
    ~WebEngineView() override;

    QWidget* widget() override;
    void setCallbacks(Callbacks callbacks) override { callbacks_ = std::move(callbacks); }
    void setMessageNames(const QStringList& names) override;
    void removeMessageHandlers() override;
    void loadHtml(const QString& html) override;
    void loadRemote(const QUrl& address) override;
    void loadFile(const QString& file, const QString& folder) override;
    void runJavaScript(const QString& script) override;
    void stop() override;

private:
    void setScope(PageScope scope);
    void received(const QString& name, const QString& body);
    QUrl pageAddress() const;
    // A load of the view's own begins: what the log told of before is forgotten.
    void beginLoad();
    // The engine's last report on a navigation the page refused during the view's load `load`.
    void refusedNavigation(const QUrl& url, quint64 load);
    void loadingChanged(const QWebEngineLoadingInfo& info);
    // A navigation of the page's own, after the view's load, did not load.
    void navigationFailed(const QUrl& url);
    void consoleMessage(const QString& message, int line, const QString& source);
    // Writes the line about the address unless the log has told of it, or of enough others, since
    // the view's load began.
    void logAddressOnce(const QUrl& url, const QString& sentence);
    void finished(bool ok);

    ThemeScheme* scheme_;
    PageScope scope_;
    Callbacks callbacks_;
    QStringList names_;
    std::unique_ptr<ThemeRequestInterceptor> interceptor_;
    std::unique_ptr<ThemeBridge> bridge_;
    std::unique_ptr<QWebChannel> channel_;
    std::unique_ptr<ThemeWebPage> page_;
    QPointer<QWebEngineView> view_;
    std::function<void(const QString&)> log_;
    // The addresses refused or failed since the view's own load began that the log has told of.
    QSet<QUrl> logged_;
    // The page's console messages the log has told of since the view's own load began.
    int consoleLines_ = 0;
    // The address of the page last loaded in full, which a failed navigation of its own goes back to.
    QUrl shownAddress_;
    // The view's own loads and the refusals made during each.
    PageLoads loads_;
    // Refused addresses that were the page's own but led to nothing.
    QSet<QUrl> missing_;
    // The address of the view's own latest load, and those of its own loads given up for a later
    // one before they ended (a site that never answered): their late reports are no refusal.
    QUrl ownAddress_;
    QSet<QUrl> abandoned_;
};

}  // namespace lumivex
