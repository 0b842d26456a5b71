// The program's entry: one copy per user, the delegate over the stores and the scheduler, and the
// URL commands that arrive on the command line or from a later copy.
#include "app/AppDelegate.h"
#include "app/BreakListWindow.h"
#include "app/LaunchAtLogin.h"
#include "app/SingleInstance.h"
#include "app/StoreBackedScheduler.h"
#include "core/ZarvoDo.h"
#include "model/break/BreakManagerBridge.h"
#include "model/break/FileMenuHook.h"
#include "model/break/State.h"
#include "model/settings/SettingsManagerBridge.h"
#include "platform/AppGroup.h"
#include "platform/Log.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

using namespace lumivex;

namespace {

int signalPipe[2] = {-1, -1};

void onQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the program through its quit steps, so nothing pending is lost.
void routeQuitSignals(const std::function<void()>& quit) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [quit] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        quit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivex"));
    QApplication::setDesktopFileName(QStringLiteral("lumivex"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/AppIcon.png")));

    bool autolaunched = false;
    QString url;
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument == LaunchAtLogin::autolaunchedArgument)
            autolaunched = true;
        else if (!argument.startsWith(QLatin1Char('-')) && url.isEmpty())
            url = argument;
    }

    const BundleInfo info = BundleInfo::main();
    const auto group = AppGroup::containerURL(info.productGroupIdentifier());
    QString error;
    const auto runtime = SingleInstance::runtimeFolder(&error);
    if (!group || !runtime) {
        log::error(QStringLiteral("Unable to start: %1").arg(group ? error : QStringLiteral("no application group")));
        return 1;
    }
    SingleInstance instance(group->toLocalFile() + QStringLiteral("Lumivex.lock"), *runtime + QStringLiteral("/app.sock"),
                            QCoreApplication::applicationFilePath());
    switch (instance.start(url, &error)) {
    case SingleInstance::Role::forwarded:
        return 0;
    case SingleInstance::Role::failed: {
        const QString message = QStringLiteral("Another copy of Lumivex is already running.");
        log::error(QStringLiteral("%1 (%2)").arg(message, error));
        if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
            QMessageBox::critical(nullptr, QStringLiteral("Lumivex"), message);
        return 1;
    }
    case SingleInstance::Role::primary:
        break;
    }

    auto queue = MainQueue::system();
    ZarvoDo::setDefaultDo(std::make_shared<ZarvoDo>(queue));
    auto center = std::make_shared<NotificationCenter>(queue);
    NotificationCenter::setDefaultCenter(center);
    auto clock = Clock::system();
    Break::State::setClock(clock);

    auto scheduler = std::make_shared<StoreBackedScheduler>(SettingsManagerBridge::shared(),
                                                            BreakManagerBridge::shared(), clock, center);
    auto hotKeys = HotKeys::create();
    BreakListWindow window(scheduler,
                           QStringLiteral("Break scheduling is not available in this build yet: your breaks are kept "
                                          "and saved, but none will start.\n%1")
                               .arg(hotKeys->isAvailable() ? QString() : hotKeys->unavailableReason()));

    AppEnvironment environment;
    environment.queue = queue;
    environment.center = center;
    environment.clock = clock;
    environment.openURL = [](const QUrl& address) { return QDesktopServices::openUrl(address); };
    environment.exitEventLoop = [] { QCoreApplication::exit(0); };
    environment.setApplicationIcon = [](const QIcon& icon) {
        if (!icon.isNull()) QApplication::setWindowIcon(icon);
    };
    environment.confirm = [](const QString& question) {
        return QMessageBox::question(nullptr, QStringLiteral("Lumivex"), question) == QMessageBox::Yes;
    };

    AppDelegateServices services;
    services.scheduler = scheduler;
    services.settingsStore = SettingsManager::shared();
    services.settingsWindow = &window;
    services.hotKeys = hotKeys;
    services.autolaunchedFlag = autolaunched;
    AppDelegate delegate(environment, services);
    delegate.attachMenuBar(&window);
    FileMenuHook::shared()->setRebuildFileMenu([&delegate] { delegate.rebuildFileMenu(); });

    instance.onMessage = [&delegate](const QString& forwarded) {
        if (forwarded.isEmpty()) {
            // Started again: bring our windows (the setup assistant, say) forward, and the
            // settings once running.
            delegate.activate();
            delegate.activationStuffHook();
        } else {
            delegate.handleURLEvent(forwarded);
        }
    };
    routeQuitSignals([&delegate] { delegate.terminate(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate] {
        if (!delegate.isQuitting()) delegate.applicationShouldTerminate();
    });

    queue->async([&delegate, url] {
        delegate.applicationDidFinishLaunching();
        if (!url.isEmpty()) delegate.handleURLEvent(url);
    });
    const int status = app.exec();
    FileMenuHook::shared()->setRebuildFileMenu({});
    return status;
}
