#include "themes/content/WebViewModule.h"

#include "model/ipc/Messages.h"
#include "platform/BundleInfo.h"
#include "platform/HandOver.h"
#include "platform/Installation.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QLibrary>
#include <QPointer>
#include <QStandardPaths>

#include <optional>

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

// Why pages cannot be shown, when it is known without loading anything; none when they may be.
std::optional<QString> cannotStart(const QString& path, const QString& pages) {
    if (!sandboxAllows(::geteuid() == 0, qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")))
        return QStringLiteral("%1 are not shown: the web engine runs as root only with "
                              "QTWEBENGINE_DISABLE_SANDBOX=1 in the environment")
            .arg(pages);
    if (!QFileInfo(path).isAbsolute()) return QStringLiteral("%1 are not shown: no web module beside the program").arg(pages);
    return std::nullopt;
}

QLibrary* openLibrary(const QString& path) {
    // Never unloaded: the engine's threads outlive any one view.
    auto* library = new QLibrary(path);
    library->setLoadHints(QLibrary::PreventUnloadHint);
    return library;
}

struct LoadedModule {
    QString path;
    // What the log calls the pages that cannot be shown.
    QString pages;
    bool tried = false;
    QFunctionPointer entry = nullptr;

    QFunctionPointer load(const char* entryPoint) {
        if (tried) return entry;
        tried = true;
        if (const auto reason = cannotStart(path, pages)) {
            log::line(*reason);
            return nullptr;
        }
        provideShareContext();
        std::unique_ptr<QLibrary> library(openLibrary(path));
        if (!library->load()) {
            log::line(QStringLiteral("%1 are not shown: %2").arg(pages, library->errorString()));
            return nullptr;
        }
        entry = library->resolve(entryPoint);
        if (!entry) log::line(QStringLiteral("%1 are not shown: %2").arg(pages, library->errorString()));
        return entry;
    }
};

// The module for document views, loaded on a worker thread: mapping the engine's libraries takes
// a good part of a second, and a pane's window keeps answering meanwhile. The engine itself is
// started on the main thread (Qt wants it there) in a turn of its own, and each view is made in a
// later one, so no one turn of the event loop holds all of it.
class DocumentModule final : public std::enable_shared_from_this<DocumentModule> {
public:
    using Entry = WebDocumentView* (*)(const WebViewEnvironment*);

    DocumentModule(QString path, std::function<void(const QString&)> log) : path_(std::move(path)) {
        environment_.log = std::move(log);
    }

    void make(QObject* owner, std::function<void(std::unique_ptr<WebDocumentView>)> made) {
        if (state_ == State::idle) start();
        if (state_ == State::failed) {
            made(nullptr);
            return;
        }
        Waiter waiter{owner, [self = shared_from_this(), made = std::move(made)] {
                          made(self->entry_ ? std::unique_ptr<WebDocumentView>(self->entry_(&self->environment_)) : nullptr);
                      }};
        if (state_ == State::started) later(std::move(waiter));
        else waiting_.append(std::move(waiter));
    }

private:
    enum class State { idle, loading, started, failed };
    struct Waiter {
        QPointer<QObject> owner;
        std::function<void()> make;
    };
    // What the worker hands back.
    struct Loaded {
        bool ok = false;
        QString error;
    };

    void fail(const QString& line) {
        state_ = State::failed;
        log::line(line);
    }

    void start() {
        if (const auto reason = cannotStart(path_, pages())) {
            fail(*reason);
            return;
        }
        // Before the engine's libraries are mapped: their start reads it.
        provideShareContext();
        state_ = State::loading;
        const QString path = path_;
        WorkerPool::run([handOver = HandOver::to(weak_from_this()), path, self = this] {
            std::unique_ptr<QLibrary> library(openLibrary(path));
            Loaded loaded;
            loaded.ok = library->load();
            if (!loaded.ok) loaded.error = library->errorString();
            library.reset();
            handOver.post([self, loaded] { self->libraryLoaded(loaded); });
        });
    }

    void libraryLoaded(const Loaded& loaded) {
        bool ok = loaded.ok;
        QString error = loaded.error;
        using StartEntry = void (*)();
        StartEntry startEngine = nullptr;
        if (ok) {
            // Mapped already: this only finds it.
            std::unique_ptr<QLibrary> library(openLibrary(path_));
            ok = library->load();
            if (ok) {
                entry_ = reinterpret_cast<Entry>(library->resolve(webDocumentViewEntryPoint));
                startEngine = reinterpret_cast<StartEntry>(library->resolve(webDocumentEngineEntryPoint));
            }
            if (!entry_ || !startEngine) ok = false;
            if (!ok) error = library->errorString();
        }
        if (!ok) {
            entry_ = nullptr;
            fail(QStringLiteral("%1 are not shown: %2").arg(pages(), error));
            // Those waiting learn it from the event loop, as they would have of a view.
        } else {
            startEngine();
            state_ = State::started;
        }
        for (Waiter& waiter : waiting_) later(std::move(waiter));
        waiting_.clear();
    }

    // Each view in a turn of its own, for an owner still there.
    static void later(Waiter waiter) {
        if (!waiter.owner) return;
        QMetaObject::invokeMethod(waiter.owner.data(), std::move(waiter.make), Qt::QueuedConnection);
    }

    static QString pages() { return QStringLiteral("Web documents"); }

    QString path_;
    WebViewEnvironment environment_;
    State state_ = State::idle;
    Entry entry_ = nullptr;
    QList<Waiter> waiting_;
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
    auto module = std::make_shared<DocumentModule>(modulePath, std::move(log));
    return [module](QObject* owner, std::function<void(std::unique_ptr<WebDocumentView>)> made) {
        module->make(owner, std::move(made));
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
