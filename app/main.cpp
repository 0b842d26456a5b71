// The program's entry: one copy per user, the object graph of the stores, the subsystems and the
// scheduler, the delegate over them, and the URL commands that arrive on the command line or from
// a later copy.
#include "actions/ActionsManager.h"
#include "actions/ActionsSetup.h"
#include "actions/widgets/WidgetScriptsFolderPrompts.h"
#include "activity/ActivityManager.h"
#include "activity/ActivityRecorder.h"
#include "activity/CalendarManager.h"
#include "activity/HealthManager.h"
#include "activity/StatisticsManager.h"
#include "app/AnalyticsSetup.h"
#include "app/AppDelegate.h"
#include "app/AppSettingsWindow.h"
#include "app/DocumentWebPage.h"
#include "app/HelperFlashSessions.h"
#include "app/LaunchAtLogin.h"
#include "app/LazySpeechSynthesizer.h"
#include "app/SchedulerControlAdapter.h"
#include "app/BrowserLink.h"
#include "app/CalendarFilesWatcher.h"
#include "app/SchedulerWiring.h"
#include "app/ShippedDataKeeper.h"
#include "platform/desktop/SessionBus.h"
#include "platform/desktop/SessionBusProbe.h"
#include "app/SingleInstance.h"
#include "app/Stats.h"
#include "app/WindowIcon.h"
#include "themes/content/WebViewModule.h"
#include "core/ZarvoDo.h"
#include "messages/MessagesManager.h"
#include "model/break/BreakManager.h"
#include "model/break/FileMenuHook.h"
#include "model/break/State.h"
#include "model/settings/SettingsManager.h"
#include "platform/AppGroup.h"
#include "platform/Installation.h"
#include "platform/JsonLinesHealthStore.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerQueue.h"
#include "platform/desktop/DoNotDisturbSources.h"
#include "platform/desktop/EwmhApplicationSource.h"
#include "platform/desktop/EwmhWindowList.h"
#include "platform/desktop/IcsEventStoreCache.h"
#include "platform/desktop/IdleSources.h"
#include "platform/desktop/LinuxWorkspace.h"
#include "platform/desktop/PortalReducedMotion.h"
#include "platform/gui/QtScreens.h"
#include "platform/media/DBusUserNotifications.h"
#include "platform/media/OutputVolume.h"
#include "platform/media/SoundPlayer.h"
#include "platform/media/SpeechSynthesizer.h"
#include "platform/media/UserNotifications.h"
#include "rules/RulesScriptHelper.h"
#include "scheduler/LocalHelperConnector.h"
#include "scheduler/Scheduler.h"
#include "scheduler/SchedulerSessions.h"
#include "settings-ui/SettingsWindowController.h"
#include "settings-ui/StandAsideHotKeys.h"
#include "settings-ui/actions/ActionsPageServices.h"
#include "settings-ui/base/SettingsDestinationManager.h"
#include "settings-ui/sidebar/SidebarListController.h"
#include "themes/ThemesManager.h"
#include "themes/editor/ThemeEditorDesktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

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

// Idle time from the desktop's idle monitor or the X server, and the desktop's events (front
// application, sleep, screen saver) from the X server, logind and the session bus; each that is
// missing is logged once and reports nothing.
struct DesktopServices {
    std::shared_ptr<IdleSource> idleSource;
    std::shared_ptr<Workspace> workspace;
};

DesktopServices makeDesktopServices(const std::shared_ptr<Clock>& clock, const std::shared_ptr<SessionBus>& sessionBus) {
    IdleSources::Options idle;
    idle.sessionBus = sessionBus;
    LinuxWorkspace::Options workspace;
    workspace.sessionBus = sessionBus;
    return {IdleSources::make(clock, idle), std::make_shared<LinuxWorkspace>(workspace)};
}

// What starts a break and opens its session with the break window program (`lumivex-break` of this
// installation), and that session as break actions reach it.
struct BreakStartServices {
    std::shared_ptr<SchedulerSessions> starter;
    SchedulerActionsHost::SessionSource runningSession;
    SchedulerActionsHost::SessionSource temporarySession;
};

BreakStartServices makeBreakStartServices(const std::shared_ptr<Clock>& clock, const std::shared_ptr<MainQueue>& queue) {
    BreakStartServices made;
    auto connector = std::make_shared<LocalHelperConnector>(clock, queue, LocalHelperConnector::Options{});
    made.starter = std::make_shared<SchedulerSessions>(connector);
    auto sources = flashSessionSources(made.starter, connector, queue);
    made.runningSession = std::move(sources.running);
    made.temporarySession = std::move(sources.temporary);
    return made;
}

// The shell as the scheduler reaches it; the delegate exists only after the scheduler does.
class ShellForScheduler final : public AppShell {
public:
    AppDelegate* delegate = nullptr;
    void rebuildFileMenu() override {
        if (delegate) delegate->rebuildFileMenu();
    }
    void showSettings() override {
        if (delegate) delegate->showSettings();
    }
    std::shared_ptr<StatusItemController> statusItemController() override {
        return delegate ? delegate->statusItemController() : nullptr;
    }
    QVariant pieImage(const Break& breakModel) override { return AppDelegate::pieImage(breakModel); }
};

// The theme library over the group folder's "Themes" and the themes that ship with the program.
std::shared_ptr<ThemesManager> makeThemes(const std::shared_ptr<Clock>& clock, const std::shared_ptr<MainQueue>& queue,
                                          const std::shared_ptr<Workspace>& workspace, const QString& groupFolder) {
    ThemesManager::Services themes;
    themes.clock = clock;
    themes.mainQueue = queue;
    themes.storeQueue = std::make_shared<WorkerQueue>(QStringLiteral("com.zarvo.themes"));
    themes.timers = TimerFactory::system();
    themes.defaults = UserDefaults::standard();
    themes.client = std::make_shared<HttpsClient>();
    themes.trash = Trash::standard();
    themes.breakManager = BreakManager::shared();
    themes.screens = std::make_shared<QtScreens>();
    themes.workspace = workspace;
    themes.root = groupFolder + QStringLiteral("Themes");
    themes.resourcesPath = Installation::sharedDataPath();
    auto manager = std::make_shared<ThemesManager>(themes);
    ThemesManager::setShared(manager);
    return manager;
}

// The in-app messages over the group folder's "Library/Messages" and the catalog we ship.
std::shared_ptr<MessagesManager> makeMessages(const std::shared_ptr<Clock>& clock, const std::shared_ptr<MainQueue>& queue,
                                              const std::shared_ptr<NotificationCenter>& center,
                                              const std::shared_ptr<Workspace>& workspace, const QString& groupFolder,
                                              const std::shared_ptr<MessageAnalytics>& analytics) {
    MessagesManager::Services messages;
    messages.analytics = analytics;
    messages.clock = clock;
    messages.mainQueue = queue;
    messages.timers = TimerFactory::system();
    messages.defaults = UserDefaults::standard();
    messages.center = center;
    messages.client = std::make_shared<HttpsClient>();
    messages.workspace = workspace;
    messages.groupFolder = groupFolder;
    messages.resourcesPath = Installation::sharedDataPath();
    const Stats& stats = Stats::shared();
    messages.appVersion = stats.version();
    switch (stats.edition()) {
    case Stats::direct: messages.edition = QStringLiteral("direct"); break;
    case Stats::setapp: messages.edition = QStringLiteral("setapp"); break;
    case Stats::iPad: messages.edition = QStringLiteral("iPad"); break;
    case Stats::appStore: messages.edition = QStringLiteral("appStore"); break;
    }
    auto manager = std::make_shared<MessagesManager>(messages);
    MessagesManager::setShared(manager);
    return manager;
}

struct Subsystems {
    SchedulerSubsystems scheduler;
    std::shared_ptr<SchedulerActionsHost> actionsHost;
    std::shared_ptr<ActionsPageServices> actionsPage;
    std::shared_ptr<CalendarFilesWatcher> calendarFiles;
};

// The activity log, statistics, calendars, mindful sessions, do-not-disturb, break actions and
// the rules' view of the desktop, each made the program's shared instance.
Subsystems makeSubsystems(const std::shared_ptr<Clock>& clock, const std::shared_ptr<MainQueue>& queue,
                          const std::shared_ptr<NotificationCenter>& center, const QString& groupFolder,
                          const std::shared_ptr<SessionBus>& sessionBus) {
    Subsystems made;
    auto& subsystems = made.scheduler;

    auto recorder = std::make_shared<ActivityRecorder>(clock, queue, center);
    ActivityRecorder::setShared(recorder);
    subsystems.activity = std::make_shared<ActivityManager>(recorder, clock, center);
    ActivityManager::setShared(subsystems.activity);
    subsystems.statistics = std::make_shared<StatisticsManager>(clock, queue);
    StatisticsManager::setShared(subsystems.statistics);
    // The calendar files the user chose in the settings; a new choice is read at once.
    auto calendars = std::make_shared<IcsEventStoreCache>(CalendarManager::calendarFiles(*UserDefaults::standard()));
    subsystems.calendar = std::make_shared<CalendarManager>(calendars->current(), clock);
    subsystems.calendar->setQueue(queue);
    subsystems.calendar->setCalendarFilesHandling(UserDefaults::standard(), [calendars](const QStringList& paths) {
        calendars->setPaths(paths);
        return std::static_pointer_cast<EventStore>(calendars->current());
    });
    CalendarManager::setShared(subsystems.calendar);
    // What changes on disk (a file removed, replaced or made unreadable) is read at once too.
    made.calendarFiles = std::make_shared<CalendarFilesWatcher>(
        subsystems.calendar, [calendars, manager = std::weak_ptr<CalendarManager>(subsystems.calendar)] {
            const auto calendarManager = manager.lock();
            if (!calendarManager) return;
            calendars->setPaths(calendarManager->chosenCalendarFiles());
            calendarManager->setStore(calendars->current());
        });
    subsystems.health = std::make_shared<HealthManager>(
        std::make_shared<JsonLinesHealthStore>(groupFolder + QStringLiteral("Library/") + JsonLinesHealthStore::fileName),
        queue);
    HealthManager::setShared(subsystems.health);
    subsystems.doNotDisturb = DoNotDisturbSources::make(sessionBus);

    made.actionsHost = std::make_shared<SchedulerActionsHost>();
    ActionsEnvironment actions;
    actions.host = made.actionsHost;
    actions.prompts = std::make_shared<WidgetScriptsFolderPrompts>();
    actions.center = center;
    actions.queue = queue;
    actions.timers = TimerFactory::system();
    actions.clock = clock;
    actions.defaults = UserDefaults::standard();
    actions.soundPlayer = SoundPlayer::system();
    actions.speech = std::make_shared<LazySpeechSynthesizer>([] { return SpeechSynthesizer::system(); });
    actions.outputVolume = OutputVolume::system();
    // Notifications go over the session bus of the moment, also after it came back.
    subsystems.notifications =
        std::make_shared<DBusUserNotifications>([sessionBus] { return sessionBus->connection(); });
    actions.notifications = subsystems.notifications;
    subsystems.whenNotificationsReachable = [sessionBus](std::function<void()> work) {
        whenNotificationServiceReachable(*sessionBus, std::move(work));
    };
    actions.scriptRunner = ScriptRunner::system();
    actions.resourceFolder = Installation::sharedDataPath();
    actions.groupFolder = [groupFolder]() -> std::optional<QString> { return groupFolder; };
    const Actions built = makeActions(actions);
    ActionsManager::setShared(built.manager);
    ScriptsManager::setShared(built.scripts, built.ruleScripts);
    subsystems.actions = built.manager;
    made.actionsPage = makeActionsPageServices(built, UserDefaults::standard());

    auto host = made.actionsHost;
    auto scripts = std::make_shared<RulesScriptHelper>(ScriptRunner::system(), queue, clock, [host] {
        const auto defaultFolder = ScriptsManager::defaultScriptsFolderURL();
        return RulesScriptHelper::rulesFolderFor(
            host->scriptsURL(), defaultFolder ? std::optional<QUrl>(QUrl::fromLocalFile(*defaultFolder)) : std::nullopt);
    });
    RulesScriptHelper::setShared(scripts);
    RulesManager::Services rules;
    rules.clock = clock;
    rules.applications = std::make_shared<EwmhApplicationSource>();
    rules.windows = std::make_shared<EwmhWindowList>();
    rules.screens = std::make_shared<QtScreens>();
    rules.openEventStore = [calendars] { return calendars->current(); };
    rules.scripts = scripts;
    subsystems.rules = rules;
    return made;
}

constexpr const char* usage =
    "Usage: lumivex [--autolaunched] [URL...]\n"
    "       lumivex --version\n"
    "       lumivex --help\n"
    "\n"
    "Break reminder for the desktop. One copy runs per user: started again, it hands its URLs (or,\n"
    "without one, a request to show its windows) to the running copy and exits.\n"
    "\n"
    "Options:\n"
    "  --autolaunched  started at login: do not open the settings window at start\n"
    "  --version       print the name and version and exit\n"
    "  -h, --help      print this help and exit\n"
    "  URL             a lumivex: URL command, such as lumivex://pause/30m or\n"
    "                  lumivex://break/micro/start; several are carried out in order\n"
    "\n"
    "See lumivex(1) for the URL commands and lumivexctl(1) for the command line.\n";

// Qt's own options, which QApplication takes out of the arguments; those of the second list take a value.
bool isQtOption(const char* argument, bool* takesValue) {
    static const char* const flags[] = {"reverse", "sync", "nograb", "dograb", "widgetcount"};
    static const char* const withValue[] = {"platform",       "platformpluginpath", "platformtheme", "plugin",
                                            "qwindowgeometry", "qwindowicon",       "qwindowtitle",  "display",
                                            "geometry",        "style",             "stylesheet",    "session",
                                            "name",            "title",             "qmljsdebugger"};
    const char* name = argument + (argument[1] == '-' ? 2 : 1);
    *takesValue = false;
    for (const char* flag : flags)
        if (std::strcmp(name, flag) == 0) return true;
    for (const char* option : withValue) {
        const std::size_t length = std::strlen(option);
        if (std::strncmp(name, option, length) != 0) continue;
        if (name[length] == '=') return true;
        if (name[length] == '\0') {
            *takesValue = true;
            return true;
        }
    }
    return false;
}

// What the command line asks before anything starts: help, the version, or a wrong option. These
// are answered without a display, a running copy or the data folder.
std::optional<int> answerCommandLine(int argc, char** argv) {
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0) {
            version = true;
            continue;
        }
        if (argument[0] != '-' || std::strcmp(argument, "--autolaunched") == 0) continue;
        bool takesValue = false;
        if (argument[1] != '\0' && isQtOption(argument, &takesValue)) {
            if (takesValue) ++i;
            continue;
        }
        std::fprintf(stderr, "lumivex: unknown option %s\nTry 'lumivex --help' for more information.\n", argument);
        return 2;
    }
    if (!version) return std::nullopt;
    const BundleInfo info = BundleInfo::main();
    std::printf("%s %s (%s)\n", qPrintable(info.bundleName()), qPrintable(info.shortVersionString()),
                qPrintable(info.bundleVersion()));
    return 0;
}

// The URLs of the command line: the arguments that are neither options nor a Qt option's value.
QStringList commandLineURLs(int argc, char** argv) {
    QStringList urls;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        bool takesValue = false;
        if (argument[0] != '-') {
            urls.append(QString::fromLocal8Bit(argument));
        } else if (argument[1] != '\0' && isQtOption(argument, &takesValue) && takesValue) {
            ++i;
        }
    }
    return urls;
}

// Whether Qt needs a display server for this run and none is named: a platform that draws nowhere
// (offscreen, say) needs none.
bool lacksDisplay(int argc, char** argv) {
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') continue;
        const char* name = argument + (argument[1] == '-' ? 2 : 1);
        if (std::strncmp(name, "platform=", 9) == 0) platform = name + 9;
        else if (std::strcmp(name, "platform") == 0 && i + 1 < argc) platform = argv[i + 1];
    }
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland")) return false;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The one-copy guard over the runtime folder and the group folder; none (error set) without them.
std::unique_ptr<SingleInstance> makeSingleInstance(QString* error) {
    const BundleInfo info = BundleInfo::main();
    const auto group = AppGroup::containerURL(info.productGroupIdentifier());
    const auto runtime = SingleInstance::runtimeFolder(error);
    if (!group || !runtime) {
        if (!group) *error = QStringLiteral("no application group");
        return nullptr;
    }
    return std::make_unique<SingleInstance>(*runtime + QStringLiteral("/app.lock"),
                                            group->toLocalFile() + QStringLiteral("Lumivex.lock"),
                                            *runtime + QStringLiteral("/app.sock"), QCoreApplication::applicationFilePath());
}

// Without a display this copy cannot run, but the running copy needs none from it: the URLs (or
// the request to show its windows) are handed over through its socket, and Qt never tries to
// reach a display, which would abort.
int handOverWithoutDisplay(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    QString error;
    const auto instance = makeSingleInstance(&error);
    if (!instance) {
        log::error(QStringLiteral("Unable to start: %1").arg(error));
        return 1;
    }
    switch (instance->start(commandLineURLs(argc, argv), &error, false)) {
    case SingleInstance::Role::forwarded:
        return instance->refusedURLs() > 0 ? 2 : 0;
    case SingleInstance::Role::notRunning:
        log::error(QStringLiteral("Lumivex needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set), and no copy of "
                                  "Lumivex runs that could take the command"));
        return 1;
    case SingleInstance::Role::failed:
    case SingleInstance::Role::primary:
        break;
    }
    log::error(QStringLiteral("Lumivex needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set), and the running "
                              "copy cannot take the command: %1")
                   .arg(error));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = answerCommandLine(argc, argv)) return *status;
    if (lacksDisplay(argc, argv)) return handOverWithoutDisplay(argc, argv);
    const QStringList urls = commandLineURLs(argc, argv);
    // No shared OpenGL contexts asked for here: Qt would make one at start and load the OpenGL
    // driver (twice the memory at rest). The web module's loader gives the engine the one it
    // expects, never made, when the first page is shown.
    SessionBusProbe::keepQtOffASilentBus();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivex"));
    // The installed desktop entry's name, so the desktop ties our windows to it.
    QApplication::setDesktopFileName(QStringLiteral("com.zarvo.lumivex"));
    QApplication::setQuitOnLastWindowClosed(false);
    setApplicationWindowIcon(windowIconFrom(QImage(QStringLiteral(":/icons/AppIcon.png"))));

    const bool autolaunched = app.arguments().contains(LaunchAtLogin::autolaunchedArgument);

    const BundleInfo info = BundleInfo::main();
    const auto group = AppGroup::containerURL(info.productGroupIdentifier());
    QString error;
    const auto guard = makeSingleInstance(&error);
    if (!guard) {
        log::error(QStringLiteral("Unable to start: %1").arg(error));
        return 1;
    }
    SingleInstance& instance = *guard;
    switch (instance.start(urls, &error)) {
    case SingleInstance::Role::forwarded:
        // A URL too long to hand over was refused here, with its line.
        return instance.refusedURLs() > 0 ? 2 : 0;
    case SingleInstance::Role::notRunning:
    case SingleInstance::Role::failed: {
        // A running copy that does not answer gets nothing: one line and out, never a dialog that
        // keeps a script waiting on a click.
        if (instance.otherCopyRunning()) {
            log::error(QStringLiteral("Another copy of Lumivex is already running, and the command was not given to it: %1")
                           .arg(error));
            return 1;
        }
        const QString message = QStringLiteral("Lumivex cannot start: %1.").arg(error);
        log::error(QStringLiteral("%1 (%2)").arg(message, error));
        // The program ends when it is closed, so waiting on it keeps nothing from being reached.
        if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
            QMessageBox::critical(nullptr, QStringLiteral("Lumivex"), message);
        return 1;
    }
    case SingleInstance::Role::primary:
        break;
    }
    if (!instance.dataFolderProblem().isEmpty()) {
        // As when the disk turns read-only under a running copy: each save fails and is logged, and
        // nothing on disk is touched. Said once, without stopping the launch.
        const QString message = QStringLiteral("Lumivex cannot write to its data folder %1. It runs, but changes are "
                                               "not saved until the folder can be written.")
                                    .arg(instance.dataFolderProblem());
        log::error(message);
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Lumivex"), message);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    }

    auto queue = MainQueue::system();
    ZarvoDo::setDefaultDo(std::make_shared<ZarvoDo>(queue));
    auto center = std::make_shared<NotificationCenter>(queue);
    NotificationCenter::setDefaultCenter(center);
    auto clock = Clock::system();
    Break::State::setClock(clock);

    // Only now, with the single-instance lock held, may the scheduler read and write the files.
    // Connected off the main thread from now on; the automation, the tray's host and notifications
    // use it once it is up, and again whenever the bus comes back.
    auto sessionBus = std::make_shared<SessionBus>();
    sessionBus->start();

    auto settingsStore = SettingsManager::shared();
    auto subsystems = makeSubsystems(clock, queue, center, group->toLocalFile(), sessionBus);
    const DesktopServices desktop = makeDesktopServices(clock, sessionBus);
    ThemeEditorDesktop::setSessionBus([sessionBus] { return sessionBus->connection(); });
    const BreakStartServices breakStart = makeBreakStartServices(clock, queue);
    subsystems.actionsHost->setSessionSources(breakStart.runningSession, breakStart.temporarySession);
    SchedulerServices schedulerServices;
    schedulerServices.clock = clock;
    schedulerServices.mainQueue = queue;
    schedulerServices.timers = TimerFactory::system();
    schedulerServices.notifications = center;
    schedulerServices.settingsManager = settingsStore;
    tellRefusedSettingsSaves(*settingsStore, subsystems.scheduler.notifications,
                             subsystems.scheduler.whenNotificationsReachable);
    schedulerServices.breakManager = BreakManager::shared();
    schedulerServices.random = RandomSource::system();
    schedulerServices.uuids = UuidSource::system();
    schedulerServices.idleSource = desktop.idleSource;
    schedulerServices.workspace = desktop.workspace;
    schedulerServices.starter = breakStart.starter;
    auto themes = makeThemes(clock, queue, desktop.workspace, group->toLocalFile());
    schedulerServices.themes = themes;
    const AnalyticsSubsystem analytics =
        makeAnalytics(clock, queue, subsystems.scheduler.statistics, desktop.workspace, group->toLocalFile());
    schedulerServices.analytics = analytics.manager;
    auto messages = makeMessages(clock, queue, center, desktop.workspace, group->toLocalFile(), analytics.manager);
    schedulerServices.messages = messages;
    auto shell = std::make_shared<ShellForScheduler>();
    schedulerServices.app = shell;
    // The settings window's undo stack is there before the scheduler registers its first undo.
    auto settingsWindow = std::make_shared<AppSettingsWindow>();
    schedulerServices.settingsWindow = settingsWindow;
    auto realScheduler = makeScheduler(schedulerServices, subsystems.scheduler);
    Scheduler::setShared(realScheduler);
    breakStart.starter->attach(*realScheduler);
    subsystems.actionsHost->setScheduler(realScheduler);
    auto scheduler = std::make_shared<SchedulerControlAdapter>(realScheduler, true);

    // Given up while a shortcut field in the settings records, so the field gets every combination.
    auto hotKeys = std::make_shared<StandAsideHotKeys>(HotKeys::create());
    SettingsServices settingsServices;
    settingsServices.context = SettingsContext::make(nullptr, queue, clock, UserDefaults::standard(), center,
                                                     std::make_shared<PortalReducedMotion>(sessionBus));
    settingsServices.scheduler = realScheduler;
    settingsServices.timers = TimerFactory::system();
    settingsServices.info = info;
    settingsServices.hotKeys = hotKeys;
    settingsServices.analytics = analytics.manager;
    settingsServices.messages = messages;
    settingsServices.actionsPage = subsystems.actionsPage;
    // The release notes and blog articles: the web module beside lumivex-break, loaded only when
    // one of them is shown.
    settingsServices.makeDocumentView =
        WebViewModule::documentFactory(WebViewModule::defaultPath(), [](const QString& line) { log::line(line); });
    settingsServices.makeWebPage = DocumentWebPage::maker(settingsServices.makeDocumentView);
    auto* window = new SettingsWindowController(settingsServices);
    settingsWindow->setController(window);
    // The tray popup's sidebar: the same controller in its status presentation, lent to each popup.
    SidebarListController statusSidebar(settingsServices);

    AppEnvironment environment;
    environment.queue = queue;
    environment.center = center;
    environment.clock = clock;
    // A link that no program opens (no browser installed) says so, not only on standard error.
    environment.openURL = [](const QUrl& address) {
        openLink(address, [address](const QString& why) {
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Lumivex"), linkFailureText(address),
                                        QMessageBox::Ok, QApplication::activeWindow());
            box->setInformativeText(why);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        });
        return true;
    };
    environment.exitEventLoop = [] { QCoreApplication::exit(0); };
    environment.setApplicationIcon = [](const QIcon& icon) { setApplicationWindowIcon(icon); };
    environment.confirm = [](const QString& question) {
        return QMessageBox::question(nullptr, QStringLiteral("Lumivex"), question) == QMessageBox::Yes;
    };

    AppDelegateServices services;
    services.scheduler = scheduler;
    services.settingsStore = settingsStore;
    services.neighbours.activityQuitting = [activity = subsystems.scheduler.activity] { activity->quitting(); };
    services.neighbours.bootstrapThemes = [themes] { themes->bootstrap(); };
    services.neighbours.reloadThemes = [themes](bool force) { themes->reloadWithForce(force); };
    services.neighbours.themesTestingURL = [themes](const QUrl& url) { return themes->handleTestingURL(url); };
    services.neighbours.analyticsTestingURL = [manager = analytics.manager](const QUrl& url) {
        return manager->handleTestingURL(url);
    };
    std::shared_ptr<ZarvoStatsController> usageStatistics;
    services.neighbours.startUsageStatistics = [&usageStatistics, clock] {
        if (!usageStatistics) usageStatistics = startUsageStatistics(clock);
    };
    services.neighbours.messagesTestingURL = [messages](const QUrl& url) { return messages->handleTestingURL(url); };
    services.settingsWindow = settingsWindow.get();
    services.undoStack = &settingsWindow->undoStack();
    services.statusSidebar = [&statusSidebar] { return statusSidebar.view(); };
    services.neighbours.selectSidebarItem = [context = settingsServices.context](const QString& identifier) {
        context->center->post(
            Notification{SettingsDestinationManager::selectSidebarItemNotification, std::any(identifier), nullptr, {}});
    };
    services.hotKeys = hotKeys;
    services.autolaunchedFlag = autolaunched;
    services.automation = true;
    services.sessionBus = sessionBus;
    AppDelegate delegate(environment, services);
    settingsServices.context->host = &delegate;
    shell->delegate = &delegate;
    delegate.attachMenuBar(window);
    FileMenuHook::shared()->setRebuildFileMenu([&delegate] { delegate.rebuildFileMenu(); });

    // Once the quit is asked for, no new command is taken; those taken before are carried out first.
    instance.takesCommands = [&delegate] { return !delegate.quitRequested(); };
    instance.carriesOutCommands = [&delegate] { return !delegate.isQuitting(); };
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
    // Shipped sounds and themes removed with their folder while the program runs come back at once.
    ShippedDataKeeper shippedData(group->toLocalFile(), {[&delegate] { delegate.installDefaultSounds(); },
                                                         [themes] { themes->putBackRemoved(); }});
    routeQuitSignals([&delegate] { delegate.terminate(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&delegate] {
        if (!delegate.isQuitting()) delegate.applicationShouldTerminate();
    });

    queue->async([&delegate, urls] {
        delegate.applicationDidFinishLaunching();
        for (const QString& url : urls) delegate.handleURLEvent(url);
    });
    const int status = app.exec();
    // A later copy still in the middle of handing over is told, and what it sent is said as dropped.
    instance.close();
    // Whatever waits for a delayed save is written before the program ends.
    realScheduler->applicationWillTerminate();
    messages->applicationWillTerminate();
    themes->applicationWillTerminate();
    subsystems.scheduler.statistics->flushPendingSave();
    // Edits the last saves could not write (too large) are not dropped without a word.
    tellNotSavedAtQuit(schedulerServices.breakManager.get(), settingsStore.get(), subsystems.scheduler.notifications);
    FileMenuHook::shared()->setRebuildFileMenu({});
    shell->delegate = nullptr;
    settingsServices.context->host = nullptr;
    settingsWindow->setController(nullptr);
    delete window;
    return status;
}
