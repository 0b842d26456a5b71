#include "themes/web/DocumentView.h"

#include "themes/web/WebEngineView.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace lumivex {
namespace {

const QString linksObjectName = QStringLiteral("lumivexLinks");

// Runs in a script world of its own: the page's scripts share the document but see neither this
// listener nor the channel, so they can neither fake a click nor reach the program. Only clicks
// the user made count; a link within the same document still scrolls there.
const char clickScript[] = R"JS(
(function () {
  "use strict";
  var links = null;
  if (typeof qt !== "undefined" && qt.webChannelTransport)
    new QWebChannel(qt.webChannelTransport, function (channel) { links = channel.objects.%1; });
  function withoutFragment(address) { var i = address.indexOf("#"); return i < 0 ? address : address.slice(0, i); }
  function clicked(event) {
    if (!event.isTrusted || (event.type === "auxclick" && event.button !== 1)) return;
    var node = event.target;
    var image = node && node.nodeType === 1 && node.localName === "img" ? node : null;
    while (node && !(node.nodeType === 1 && (node.localName === "a" || node.localName === "area") &&
                     node.hasAttribute("href")))
      node = node.parentNode;
    if (!node) {
      if (image && event.type === "click" && links) links.image(image.currentSrc || image.src);
      return;
    }
    var address;
    try { address = new URL(node.getAttribute("href"), document.baseURI).href; } catch (e) { return; }
    if (event.type === "click" && address.indexOf("#") >= 0 &&
        withoutFragment(address) === withoutFragment(document.URL)) return;
    event.preventDefault();
    if (links) links.click(address);
  }
  document.addEventListener("click", clicked, true);
  document.addEventListener("auxclick", clicked, true);
})();
)JS";

// Nothing a document shows is kept: an off-the-record profile, made at the first document view.
QWebEngineProfile* documentProfile() {
    static QWebEngineProfile* profile = [] {
        prepareWebEngine();
        auto* made = new QWebEngineProfile(qApp);
        engineStarted();
        QObject::connect(made, &QWebEngineProfile::downloadRequested,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });
        return made;
    }();
    return profile;
}

}  // namespace

void startDocumentEngine() { documentProfile(); }

DocumentWebPage::DocumentWebPage(QWebEngineProfile* profile) : QWebEnginePage(profile) {
    connect(this, &QWebEnginePage::certificateError,
            [](const QWebEngineCertificateError& error) { QWebEngineCertificateError(error).rejectCertificate(); });
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::fullScreenRequested, [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::selectClientCertificate,
            [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
}

bool DocumentWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!isMainFrame) return false;
    // The document's own load, and the redirects its server answers with while it runs.
    if (ownLoad_ && (type == NavigationTypeTyped || type == NavigationTypeRedirect)) return true;
    // A link to another place in the same web document (an HTML text's page may be "about:blank",
    // whose fragments would be a new document).
    const QString scheme = url.scheme().toLower();
    if (type == NavigationTypeLinkClicked && url.hasFragment() &&
        (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
        url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment))
        return true;
    refused_ << url;
    return false;
}

QWebEnginePage* DocumentWebPage::createWindow(WebWindowType) { return nullptr; }

void DocumentWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                               int lineNumber, const QString& sourceID) {
    // The engine's own error page talks to the console too; the views show a sentence of ours in
    // its place, so what it says is nobody's business in the log.
    if (sourceID.startsWith(QLatin1String("chrome-error:"))) return;
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

void DocumentLinks::click(const QString& link) {
    const QUrl address(link);
    if (address.isValid() && clicked) clicked(address);
}

void DocumentLinks::image(const QString& link) {
    const QUrl address(link);
    if (address.isValid() && imageClicked) imageClicked(address);
}

EngineDocumentView::EngineDocumentView(const WebViewEnvironment&) {
    page_ = std::make_unique<DocumentWebPage>(documentProfile());
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    page_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    links_ = std::make_unique<DocumentLinks>();
    links_->clicked = [this](const QUrl& link) {
        if (callbacks_.linkClicked) callbacks_.linkClicked(link);
    };
    links_->imageClicked = [this](const QUrl& image) {
        if (callbacks_.imageClicked) callbacks_.imageClicked(image);
    };
    channel_ = std::make_unique<QWebChannel>();
    channel_->registerObject(linksObjectName, links_.get());
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (library.open(QIODevice::ReadOnly)) {
        QWebEngineScript script;
        script.setName(QStringLiteral("lumivex-links"));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(QString::fromUtf8(library.readAll()) + QString::fromUtf8(clickScript).arg(linksObjectName));
        page_->scripts().insert(script);
        // The channel exists in that world only: the page's own scripts have no `qt`.
        page_->setWebChannel(channel_.get(), QWebEngineScript::ApplicationWorld);
    }
    view_ = new QWebEngineView;
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->setPage(page_.get());
    // Only the loads this view started are reported; a navigation it refused is none of them.
    QObject::connect(page_.get(), &QWebEnginePage::loadingChanged, page_.get(), [this](const QWebEngineLoadingInfo& info) {
        if (!reporting_) return;
        if (page_->wasRefused(info.url())) {
            // A refused navigation started over the document's own load, whose end the engine then
            // never reports. Nothing else can have replaced the document: once nothing loads, it is ours.
            if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                QTimer::singleShot(0, page_.get(), [this] {
                    if (reporting_ && !page_->isLoading()) finish(true, {});
                });
            return;
        }
        switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            if (callbacks_.loadStarted) callbacks_.loadStarted();
            return;
        case QWebEngineLoadingInfo::LoadSucceededStatus: finish(true, {}); return;
        case QWebEngineLoadingInfo::LoadStoppedStatus: finish(false, QStringLiteral("Loading was stopped.")); return;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            finish(false, info.errorString().isEmpty() ? QStringLiteral("The page could not be loaded.") : info.errorString());
            return;
        }
    });
}

EngineDocumentView::~EngineDocumentView() {
    page_->setWebChannel(nullptr, QWebEngineScript::ApplicationWorld);
    // The page goes before its view.
    page_.reset();
    delete view_.data();
}

QWidget* EngineDocumentView::widget() { return view_; }

void EngineDocumentView::begin() {
    reporting_ = true;
    page_->expectOwnLoad();
}

void EngineDocumentView::finish(bool ok, const QString& error) {
    reporting_ = false;
    page_->ownLoadEnded();
    if (callbacks_.loadFinished) callbacks_.loadFinished(ok, error);
}

void EngineDocumentView::loadHtml(const QString& html, const QUrl& base) {
    begin();
    page_->setHtml(html, base);
}

void EngineDocumentView::loadRemote(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        if (callbacks_.loadFinished) callbacks_.loadFinished(false, QStringLiteral("Not a web address."));
        return;
    }
    begin();
    page_->load(address);
}

void EngineDocumentView::stop() { page_->triggerAction(QWebEnginePage::Stop); }

}  // namespace lumivex

extern "C" Q_DECL_EXPORT lumivex::WebDocumentView* lumivexCreateWebDocumentView(
    const lumivex::WebViewEnvironment* environment) {
    return new lumivex::EngineDocumentView(*environment);
}

extern "C" Q_DECL_EXPORT void lumivexStartWebDocumentEngine() { lumivex::startDocumentEngine(); }
