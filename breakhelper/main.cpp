// lumivex-break: shows the break windows for lumivex, which connects to it for each break.
#include "breakhelper/BreakAppDelegate.h"
#include "breakhelper/MainMenu.h"
#include "breakhelper/RunningClock.h"
#ifdef LUMIVEX_BREAK_TEST_HOOKS
#include "breakhelper/testing/PanelDriver.h"
#endif
#include "breakhelper/windows/FlashScreenPresentation.h"
#include "breakhelper/windows/WidgetWindowCoordinator.h"
#include "model/ipc/HelperServer.h"
#include "model/ipc/Messages.h"
#include "platform/BundleInfo.h"
#include "platform/Installation.h"
#include "platform/Log.h"
#include "platform/desktop/WaylandSession.h"
#include "platform/ipc/HelperSocket.h"
#include "themes/content/ThemeContent.h"
#include "themes/content/WebViewModule.h"

#include <QApplication>

int main(int argc, char** argv) {
    using namespace lumivex;
    // Time the program spends stopped is no break time (see RunningClock); before any thread starts.
    RunningClock::holdContinueSignal();
    // On a Wayland desktop the break windows go through XWayland, where they can be placed.
    const QByteArray platform = platformForCoveringWindows();
    if (!platform.isEmpty()) qputenv("QT_QPA_PLATFORM", platform);
    // No shared OpenGL contexts asked for here: Qt would make one at start and load the OpenGL
    // driver (twice the memory at rest). The web module's loader gives the engine the one it
    // expects, never made, when the first page is shown.
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    log::setPrefix(QStringLiteral("🌴 "));
    if (!platform.isEmpty()) log::line(QStringLiteral("Wayland session: break windows through XWayland"));

    QString expectedPeer = Installation::programPath(ipc::mainProgramName, Installation::ProgramKind::command);
    QString webModule = WebViewModule::defaultPath();
    BreakAppDelegate::Options options;
#ifdef LUMIVEX_BREAK_TEST_HOOKS
    // Only the test build lets its tests name the trusted peer and shorten the idle limit and the wait
    // for a socket held by another program.
    if (qEnvironmentVariableIsSet("LUMIVEX_BREAK_PEER")) expectedPeer = qEnvironmentVariable("LUMIVEX_BREAK_PEER");
    if (qEnvironmentVariableIsSet("LUMIVEX_BREAK_IDLE_LIMIT"))
        options.idleLimit = qEnvironmentVariable("LUMIVEX_BREAK_IDLE_LIMIT").toDouble();
    if (qEnvironmentVariableIsSet("LUMIVEX_BREAK_HELD_SOCKET_WAIT"))
        options.heldSocketWaitSeconds = qEnvironmentVariable("LUMIVEX_BREAK_HELD_SOCKET_WAIT").toDouble();
    if (qEnvironmentVariableIsSet("LUMIVEX_WEB_MODULE")) webModule = qEnvironmentVariable("LUMIVEX_WEB_MODULE");
    std::unique_ptr<PanelDriver> panelDriver;
    if (qEnvironmentVariableIsSet("LUMIVEX_BREAK_PANEL_DRIVER")) panelDriver = std::make_unique<PanelDriver>();
#endif

    const auto menuBar = MainMenu::make();
    quint32 presentationOptions = 0;
    const auto timers = TimerFactory::system();
    const HelperServices services{std::make_shared<RunningClock>(Clock::system(), timers), timers};
    HelperServer server(ipc::helperProgramName, ipc::mainProgramName, expectedPeer);
    BreakAppHooks hooks;
    hooks.stopListening = [&server] { server.close(); };
    // exit(), not quit(): quit() first asks every window to close, and the break windows refuse any
    // close they did not start themselves.
    hooks.terminate = [] { QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection); };
    hooks.setQuitItemsHidden = [&](bool hidden) { MainMenu::updateQuitMenuItems(menuBar.get(), hidden); };
    // Kept as a value until the break windows lock the desktop as far as it allows.
    hooks.presentationOptions = [&] { return presentationOptions; };
    hooks.setPresentationOptions = [&](quint32 value) { presentationOptions = value; };
    WindowServices windows = WindowServices::system(services);
    windows.themes = themeContentControllerFactory(themeContentEnvironment(webModule));
    const auto delegate = std::make_shared<BreakAppDelegate>(
        services, hooks,
        [windows](const std::shared_ptr<BreakSession>& session) {
            return std::make_shared<WidgetWindowCoordinator>(windows, session);
        },
        std::make_shared<WidgetFlashScreenPresenter>(windows), options);

    QObject::connect(&server, &HelperServer::newConnection,
                     [&](HelperConnection* connection) { delegate->acceptConnection(connection); });
    delegate->applicationDidFinishLaunching([&]() -> std::optional<BreakAppDelegate::ListenError> {
        if (BundleInfo::main().bundleIdentifier().isEmpty()) return QStringLiteral("missing bundle identifier");
        QString error;
        bool held = false;
        const auto path = HelperSocket::path(&error);
        if (!path || !server.listen(*path, &error, &held)) return BreakAppDelegate::ListenError(error, held);
        return std::nullopt;
    });
    return app.exec();
}
