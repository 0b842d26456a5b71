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
    WebViewEnvironment environment;
    bool tried = false;
    WebViewEntry entry = nullptr;

    WebViewEntry load() {
        if (tried) return entry;
        tried = true;
        if (!sandboxAllows(::geteuid() == 0, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"),
                           qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))) {
            log::line(QStringLiteral("Theme pages are not shown: the web engine runs as root only with "
                                     "QTWEBENGINE_DISABLE_SANDBOX=1 in the environment"));
            return nullptr;
        }
        if (!QFileInfo(path).isAbsolute()) {
            log::line(QStringLiteral("Theme pages are not shown: no web module beside the program"));
            return nullptr;
        }
        // Never unloaded: the engine's threads outlive any one view.
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            log::line(QStringLiteral("Theme pages are not shown: %1").arg(library.errorString()));
            return nullptr;
        }
        entry = reinterpret_cast<WebViewEntry>(library.resolve(webViewEntryPoint));
        if (!entry) log::line(QStringLiteral("Theme pages are not shown: %1").arg(library.errorString()));
        return entry;
    }
};

}  // namespace

WebViewFactory factory(const QString& modulePath, WebViewEnvironment environment) {
    auto module = std::make_shared<LoadedModule>();
    module->path = modulePath;
    module->environment = std::move(environment);
    return [module]() -> std::unique_ptr<WebView> {
        const WebViewEntry entry = module->load();
        if (!entry) return nullptr;
        return std::unique_ptr<WebView>(entry(&module->environment));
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
