#include "themes/web/WebEngineView.h"

#include "themes/content/ThemePaths.h"
#include "themes/content/WebViewModule.h"
#include "themes/web/EngineSwitches.h"
#include "themes/web/ThemeScheme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>

namespace lumivex {
namespace {

const QString bridgeObjectName = QStringLiteral("lumivexBridge");
const QString bridgeScriptName = QStringLiteral("lumivex-bridge");

// The message handlers a theme page expects, over the web channel. Posts made before the channel
// is up wait for it.
const char bridgeShim[] = R"JS(
(function () {
  "use strict";
  var names = %1;
  var queue = [];
  var bridge = null;
  function send(name, body) {
    var text;
    try { text = JSON.stringify(body === undefined ? null : body); } catch (e) { text = "null"; }
    if (text === undefined) text = "null";
    if (bridge) bridge.post(name, text); else queue.push([name, text]);
  }
  var handlers = {};
  names.forEach(function (name) {
    handlers[name] = Object.freeze({ postMessage: function (body) { send(name, body); } });
  });
  window.webkit = Object.freeze({ messageHandlers: Object.freeze(handlers) });
  if (typeof qt === "undefined" || !qt.webChannelTransport) return;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.%2;
    queue.forEach(function (message) { bridge.post(message[0], message[1]); });
    queue = [];
  });
})();
)JS";

// The engine's shared parts, made at the first view: the scheme and this program's profile.
struct Engine {
    QWebEngineProfile* profile = nullptr;
    ThemeScheme* scheme = nullptr;
};

Engine& engine(const WebViewEnvironment& environment) {
    static Engine shared;
    if (shared.profile) return shared;
    prepareWebEngine();
    // A named profile keeps its storage in this program's own folder; the views go before it
    // (it is the application's child, released when the application is).
    shared.profile = new QWebEngineProfile(environment.profileName, qApp);
    engineStarted();
    if (!environment.storageFolder.isEmpty()) shared.profile->setPersistentStoragePath(environment.storageFolder);
    if (!environment.cacheFolder.isEmpty()) shared.profile->setCachePath(environment.cacheFolder);
    shared.scheme = new ThemeScheme;
    shared.scheme->setParent(shared.profile);
    shared.profile->installUrlSchemeHandler(ThemeScheme::name, shared.scheme);
    QObject::connect(shared.profile, &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    return shared;
}

QtMessageHandler previousMessageHandler = nullptr;

// The engine says so when it finds no OpenGL to draw with, which is our choice (pages are drawn in
// software, with a shared context that was never made); every other message goes on.
void filterEngineNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.trimmed() == QLatin1String("No suitable graphics backend found")) return;
    // Qt hands back its own handler when none was installed before.
    if (previousMessageHandler) previousMessageHandler(type, context, message);
}

bool isScheme(const QUrl& url, const char* scheme) { return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0; }

}  // namespace

void engineStarted() { EngineSwitches::restore(); }

void prepareWebEngine() {
    static const bool prepared = [] {
        // Read when the first profile starts the engine (engineStarted() puts them back). Qt's
        // trial OpenGL context would load Mesa's llvmpipe here: about 50 MiB and 17 threads.
        EngineSwitches::apply();
        // The engine's start describes its drawing set-up at length in this category: a report for
        // its own developers, not news for our users (QT_LOGGING_RULES still turns it on).
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.debug=false\n"
                                                        "qt.webenginecontext.info=false"));
        previousMessageHandler = qInstallMessageHandler(filterEngineNotes);
        // The loader made it before loading us; a profile cannot be made without it.
        WebViewModule::provideShareContext();
        ThemeScheme::registerScheme();
        // Pages are drawn in software: a window on another X screen than the first cannot use the
        // OpenGL context shared from the first, and stays black; pages are mostly still pictures.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(prepared);
}

ThemeWebPage::ThemeWebPage(QWebEngineProfile* profile, const PageScope* scope)
    : QWebEnginePage(profile), scope_(scope) {
    setBackgroundColor(Qt::transparent);
    connect(this, &QWebEnginePage::certificateError,
            [](const QWebEngineCertificateError& error) { QWebEngineCertificateError(error).rejectCertificate(); });
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
}

bool ThemeWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // Judged now, against the page of this moment; the engine's reports on it come later.
    const bool allowed = allows(url, isMainFrame);
    if (!allowed && isMainFrame && refused) refused(url, false);
    // A link of the page to a file of its folder that is not there (or is a folder) would put the
    // engine's error page in the page's place: it is not followed. The view's own loads (typed)
    // still fail as they should.
    const bool ownLoad = type == NavigationTypeTyped || type == NavigationTypeBackForward || type == NavigationTypeReload;
    if (allowed && isMainFrame && !ownLoad && !leadsToFile(url)) {
        if (refused) refused(url, true);
        return false;
    }
    return allowed;
}

bool ThemeWebPage::leadsToFile(const QUrl& url) const {
    if (scope_->kind != PageScope::Kind::folder || !isScheme(url, ThemeScheme::name.constData())) return true;
    const QString path = QFileInfo(scope_->folder + url.path(QUrl::FullyDecoded)).canonicalFilePath();
    return ThemePaths::isInside(path, scope_->folder) && QFileInfo(path).isFile();
}

bool ThemeWebPage::allows(const QUrl& url, bool isMainFrame) const {
    // A frame inside a page may start out blank.
    if (!isMainFrame && isScheme(url, "about")) return true;
    switch (scope_->kind) {
    case PageScope::Kind::html: return isMainFrame && isScheme(url, "data");
    case PageScope::Kind::remote: return isScheme(url, "http") || isScheme(url, "https");
    case PageScope::Kind::folder: return isScheme(url, ThemeScheme::name.constData()) && url.host() == scope_->token;
    case PageScope::Kind::none: return false;
    }
    return false;
}

QWebEnginePage* ThemeWebPage::createWindow(WebWindowType) { return nullptr; }

void ThemeWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                            const QString& source) {
    if (console) console(message, line, source);
}

void ThemeRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (isScheme(url, "file")) {
        const bool inside = scope_->kind == PageScope::Kind::folder &&
                            ThemePaths::isInside(QFileInfo(url.toLocalFile()).canonicalFilePath(), scope_->folder);
        if (!inside) info.block(true);
    } else if (isScheme(url, ThemeScheme::name.constData())) {
        if (scope_->kind != PageScope::Kind::folder || url.host() != scope_->token) info.block(true);
    }
}

void ThemeBridge::post(const QString& name, const QString& body) {
    if (receive) receive(name, body);
}

WebEngineView::WebEngineView(const WebViewEnvironment& environment) {
    Engine& shared = engine(environment);
    scheme_ = shared.scheme;
    interceptor_ = std::make_unique<ThemeRequestInterceptor>(&scope_);
    page_ = std::make_unique<ThemeWebPage>(shared.profile, &scope_);
    page_->setUrlRequestInterceptor(interceptor_.get());
    // No page opens windows or plays sound without the user, nor hands an address to another
    // program (a link of a scheme the engine does not know).
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page_->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    page_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    // A link that fails must never show the engine's own error page over a theme: the page that was
    // shown comes back instead (navigationFailed).
    page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    view_ = new QWebEngineView;
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->setPage(page_.get());
    log_ = environment.log;
    page_->refused = [this](const QUrl& url, bool missing) {
        // A page that keeps trying cannot make it grow: an address left out is logged as refused.
        if (missing && missing_.size() < 16) missing_.insert(url);
        loads_.refuse(url);
    };
    page_->console = [this](const QString& message, int line, const QString& source) {
        consoleMessage(message, line, source);
    };
    QObject::connect(page_.get(), &QWebEnginePage::loadingChanged, page_.get(),
                     [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
}

WebEngineView::~WebEngineView() {
    removeMessageHandlers();
    setScope({});
    // The page goes before the view and long before the profile.
    page_.reset();
    delete view_.data();
}

QWidget* WebEngineView::widget() { return view_; }

void WebEngineView::setMessageNames(const QStringList& names) {
    names_ = names;
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!library.open(QIODevice::ReadOnly)) return;
    const QString namesJson = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
    QWebEngineScript script;
    script.setName(bridgeScriptName);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    // Frames inside the page get neither the handlers nor the channel.
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromUtf8(library.readAll()) +
                         QString::fromUtf8(bridgeShim).arg(namesJson, bridgeObjectName));
    page_->scripts().insert(script);
    bridge_ = std::make_unique<ThemeBridge>();
    bridge_->receive = [this](const QString& name, const QString& body) { received(name, body); };
    channel_ = std::make_unique<QWebChannel>();
    channel_->registerObject(bridgeObjectName, bridge_.get());
    page_->setWebChannel(channel_.get(), QWebEngineScript::MainWorld);
}

void WebEngineView::removeMessageHandlers() {
    names_.clear();
    if (!page_) return;
    for (const QWebEngineScript& script : page_->scripts().find(bridgeScriptName)) page_->scripts().remove(script);
    if (channel_) {
        page_->setWebChannel(nullptr);
        channel_->deregisterObject(bridge_.get());
    }
    channel_.reset();
    bridge_.reset();
}

void WebEngineView::setScope(PageScope scope) {
    if (!scope_.token.isEmpty() && scheme_) scheme_->remove(scope_.token);
    scope_ = std::move(scope);
}

namespace {

// At most this many lines of each kind a page gives cause to, from each load of the view's own.
constexpr int mostLines = 10;

QString shortened(QString text) {
    if (text.size() > 200) text = text.left(200) + QStringLiteral("\u2026");
    return text;
}

}  // namespace

void WebEngineView::beginLoad() {
    if (loads_.isPending(loads_.current()) && !ownAddress_.isEmpty() && abandoned_.size() < 16) abandoned_.insert(ownAddress_);
    ownAddress_.clear();
    logged_.clear();
    shownAddress_.clear();
    consoleLines_ = 0;
    missing_.clear();
    loads_.begin();
}

void WebEngineView::logAddressOnce(const QUrl& url, const QString& sentence) {
    // A link clicked again, or a page's script that keeps trying, writes no more.
    if (logged_.contains(url) || logged_.size() >= mostLines || !log_) return;
    logged_.insert(url);
    log_(sentence.arg(shortened(url.toDisplayString())));
}

void WebEngineView::consoleMessage(const QString& message, int line, const QString& source) {
    // A page that keeps writing fills no log: the first lines, then one that says the rest is left out.
    // The engine's own error pages are not the theme's.
    if (!log_ || consoleLines_ > mostLines || source.startsWith(QLatin1String("chrome-error:"))) return;
    if (consoleLines_++ == mostLines) {
        log_(QStringLiteral("A theme page writes more to its console: the rest is not logged"));
        return;
    }
    const QString place = source.isEmpty() ? QString() : QStringLiteral(" (%1:%2)").arg(shortened(source)).arg(line);
    log_(QStringLiteral("A theme page's console: %1%2").arg(shortened(message.simplified()), place));
}

void WebEngineView::navigationFailed(const QUrl& url) {
    logAddressOnce(url, QStringLiteral("A theme page could not go to %1: it stays as it was"));
    // The engine puts its error page (or the site's) in the page's place once it has told of the
    // failure: the page that was shown comes back, as a refused link leaves it.
    const QUrl shown = shownAddress_;
    QTimer::singleShot(0, page_.get(), [this, shown] {
        if (shown.isEmpty() || page_->url() == shown) return;
        QWebEngineHistory* history = page_->history();
        if (history->canGoBack() && history->backItem().url() == shown) history->back();
        else page_->setUrl(shown);
    });
}

void WebEngineView::refusedNavigation(const QUrl& url, quint64 load) {
    if (missing_.remove(url)) logAddressOnce(url, QStringLiteral("A theme page could not go to %1: it stays as it was"));
    else logAddressOnce(url, QStringLiteral("A theme page may not go to %1: it stays as it was"));
    // A refusal that started over the page's own load ends it without a word from the engine:
    // once nothing loads, the page that is there is the page's own. A load the view began since
    // is not the one the refusal came in, and ends with its own report.
    QTimer::singleShot(0, page_.get(), [this, load] {
        if (loads_.isPending(load) && !page_->isLoading()) finished(true);
    });
}

void WebEngineView::loadingChanged(const QWebEngineLoadingInfo& info) {
    // The engine reports a refused navigation as a load that started and stopped: no failure of
    // the page, which stays as it was. An address refused once is refused every time.
    const bool started = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
    // The end of a load the view gave up for the one it shows now says nothing of this page.
    if (!started && abandoned_.remove(info.url())) return;
    if (loads_.isRefusal(info.url())) {
        if (started) return;
        if (const auto load = loads_.takeRefusal(info.url())) refusedNavigation(info.url(), *load);
        return;
    }
    // A navigation the engine refused without asking the page: judged against the page now.
    if (!page_->allows(info.url(), true)) {
        if (!started) refusedNavigation(info.url(), loads_.current());
        return;
    }
    // Once the view's own load has ended, what loads next is the page's own doing (a link, a
    // script): a failure there keeps the page that was shown.
    const bool ownLoad = loads_.isPending(loads_.current());
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus: return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        shownAddress_ = page_->url();
        finished(true);
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        if (ownLoad) finished(false);
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (ownLoad) finished(false);
        else navigationFailed(info.url());
        return;
    }
}

void WebEngineView::finished(bool ok) {
    loads_.end();
    if (callbacks_.loadFinished) callbacks_.loadFinished(ok);
}

void WebEngineView::loadHtml(const QString& html) {
    beginLoad();
    setScope({PageScope::Kind::html, {}, {}});
    page_->setHtml(html);
}

void WebEngineView::loadRemote(const QUrl& address) {
    beginLoad();
    setScope({PageScope::Kind::remote, {}, {}});
    ownAddress_ = address;
    page_->load(address);
}

void WebEngineView::loadFile(const QString& file, const QString& folder) {
    const QString root = QFileInfo(folder).canonicalFilePath();
    PageScope scope{PageScope::Kind::folder, {}, root.isEmpty() ? folder : root};
    scope.token = scheme_->add(scope.folder);
    beginLoad();
    setScope(scope);
    QUrl address;
    address.setScheme(QString::fromLatin1(ThemeScheme::name));
    address.setHost(scope.token);
    address.setPath(QLatin1Char('/') + QDir(folder).relativeFilePath(file));
    ownAddress_ = address;
    page_->load(address);
}

void WebEngineView::runJavaScript(const QString& script) {
    if (page_) page_->runJavaScript(script, QWebEngineScript::MainWorld);
}

void WebEngineView::stop() {
    if (page_) page_->triggerAction(QWebEnginePage::Stop);
}

QUrl WebEngineView::pageAddress() const {
    const QUrl url = page_->url();
    // A page of our scheme is named by its file, as the controller loaded it.
    if (scope_.kind == PageScope::Kind::folder && isScheme(url, ThemeScheme::name.constData()) && url.host() == scope_.token)
        return QUrl::fromLocalFile(scope_.folder + url.path(QUrl::FullyDecoded));
    return url;
}

void WebEngineView::received(const QString& name, const QString& body) {
    if (!names_.contains(name) || !callbacks_.post) return;
    // Wrapped in an array, so a bare number or text reads too.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + body.toUtf8() + QByteArray("]"));
    const QJsonValue value = document.isArray() && document.array().size() == 1 ? document.array().at(0) : QJsonValue();
    callbacks_.post(name, value, pageAddress());
}

}  // namespace lumivex

extern "C" Q_DECL_EXPORT lumivex::WebView* lumivexCreateWebView(const lumivex::WebViewEnvironment* environment) {
    return new lumivex::WebEngineView(*environment);
}
