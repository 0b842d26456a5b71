#include "themes/content/WebViewModule.h"

#include "model/ipc/Messages.h"
#include "platform/BundleInfo.h"
#include "platform/Installation.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QCoreApplication>
#include <QStandardPaths>

#include <unistd.h>

namespace lumivex::WebViewModule {

QString defaultPath() {
    const QString helper = Installation::programPath(ipc::helperProgramName, Installation::ProgramKind::helper);
    return QFileInfo(helper).absolutePath() + QLatin1Char('/') + fileName;
}

bool sandboxAllows(bool runsAsRoot, const QByteArray& disableSandbox, const QByteArray& chromiumFlags) {
    if (!runsAsRoot) return true;
    return (!disableSandbox.isEmpty() && disableSandbox != "0") || chromiumFlags.contains("--no-sandbox");
}

namespace {

struct LoadedModule {
    QString path;
    // What the log calls the pages that cannot be shown.
    QString pages;
    bool tried = false;
    QFunctionPointer entry = nullptr;

    QFunctionPointer load(const char* entryPoint) {
        if (tried) return entry;
        tried = true;
        if (!sandboxAllows(::geteuid() == 0, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                           qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))) {
            log::line(QStringLiteral("%1 are not shown: the web engine runs as root only with "
                                     "QTWEBENGINE_DISABLE_SANDBOX=1 in the environment").arg(pages));
            return nullptr;
        }
        if (!QFileInfo(path).isAbsolute()) {
            log::line(QStringLiteral("%1 are not shown: no web module beside the program").arg(pages));
            return nullptr;
        }
        provideShareContext();
        // Never unloaded: the engine's threads outlive any one view.
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            log::line(QStringLiteral("%1 are not shown: %2").arg(pages, library.errorString()));
            return nullptr;
        }
        entry = library.resolve(entryPoint);
        if (!entry) log::line(QStringLiteral("%1 are not shown: %2").arg(pages, library.errorString()));
        return entry;
    }
};

}  // namespace

WebViewFactory factory(const QString& modulePath, WebViewEnvironment environment) {
    auto module = std::make_shared<LoadedModule>();
    module->path = modulePath;
    module->pages = QStringLiteral("Theme pages");
    auto shared = std::make_shared<WebViewEnvironment>(std::move(environment));
    return [module, shared]() -> std::unique_ptr<WebView> {
        const auto entry = reinterpret_cast<WebViewEntry>(module->load(webViewEntryPoint));
        if (!entry) return nullptr;
        return std::unique_ptr<WebView>(entry(shared.get()));
    };
}

WebDocumentViewFactory documentFactory(const QString& modulePath, std::function<void(const QString& line)> log) {
    auto module = std::make_shared<LoadedModule>();
    module->path = modulePath;
    module->pages = QStringLiteral("Web documents");
    auto environment = std::make_shared<WebViewEnvironment>();
    environment->log = std::move(log);
    return [module, environment]() -> std::unique_ptr<WebDocumentView> {
        using Entry = WebDocumentView* (*)(const WebViewEnvironment*);
        const auto entry = reinterpret_cast<Entry>(module->load(webDocumentViewEntryPoint));
        if (!entry) return nullptr;
        return std::unique_ptr<WebDocumentView>(entry(environment.get()));
    };
}

WebViewEnvironment programEnvironment() {
    // Each program its own storage: two processes never share one profile's folder.
    QString program = BundleInfo::main().bundleIdentifier();
    if (program.isEmpty()) program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    WebViewEnvironment environment;
    environment.profileName = QStringLiteral("ThemePages");
    environment.storageFolder = data + QLatin1Char('/') + program + QStringLiteral("/WebEngine");
    environment.cacheFolder = cache + QLatin1Char('/') + program + QStringLiteral("/WebEngine");
    environment.log = [](const QString& line) { log::line(line); };
    return environment;
}

}  // namespace lumivex::WebViewModule
