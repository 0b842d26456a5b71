/*
 * Carries Lumivex through launch, running and quit on top of the base delegate, whose hooks it
 * overrides. The launch installs default data, prepares the scheduler and may stop for the setup
 * assistant, whose closing notification lets it go on. The tray item is made on demand and follows
 * both status-notifier hosts and the X server's tray; while neither is there, the settings window
 * stands in from the taskbar. Optional services are tested before use, so a missing window, bus or
 * neighbour just leaves that part out. Quitting flushes delayed saves.
 */
#include "app/AppDelegate.h"


#include "app/DefaultDataInstaller.h"
#include "app/IntentService.h"
#include "app/LaunchAtLogin.h"
#include "app/LumivexIntents.h"
#include "app/PieImageFactory.h"
#include "app/SetupWindowController.h"
#include "core/DisplayStringHelpers.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"
#include "model/settings/SettingsChanges.h"
#include "model/settings/SettingsOptions.h"
#include "platform/Log.h"
#include "platform/desktop/XEmbedTray.h"
#include "platform/gui/X11WindowManager.h"

#include <QApplication>
#include <QFile>
#include <QEvent>
#include <QMainWindow>
#include <QThread>
#include <QWidget>

namespace lumivex {

// Both arguments are moved from, so the body reads them through environment() and services_. The
// start flag is copied into a member of its own, which wasAutolaunched() can use up without
// altering the services.
AppDelegate::AppDelegate(AppEnvironment env, AppDelegateServices services)
    : ZarvoAppDelegate(std::move(env)), services_(std::move(services)) {
    autolaunchedFlagPending_ = services_.autolaunchedFlag;
    registerDefaults();
    setupClosed_ = environment().center->addObserver(setupAssistantDidCloseNotification(),
                                                     [this](const Notification&) { setupAssistantDidClose(); });
}

// Defaulted here and not in the header, where IntentService is only declared: destroying its
// unique_ptr needs the complete type.
AppDelegate::~AppDelegate() = default;

namespace {

// While no tray item can be shown, the window that stands in for it is minimised when closed, so
// the program stays in the taskbar; Quit stays in its menu.
class StandInGuard final : public QObject {
public:
    explicit StandInGuard(std::function<bool()> keep) : keep_(std::move(keep)) {}

protected:
    // Ignoring the event tells Qt that the close was refused, and returning true keeps it from the
    // window's own handler. Other events, child widgets and closes while keep_ answers false pass
    // through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || !keep_()) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow()) return false;
        event->ignore();
        window->showMinimized();
        return true;
    }

private:
    std::function<bool()> keep_;
};

}  // namespace

// Makes the one item at the first call and returns the same one afterwards. Its callbacks capture
// this, so they may only run while the delegate lives. The host watcher must exist before the item
// is built and before the signals are connected.
std::shared_ptr<StatusItem> AppDelegate::statusItemController() {
    if (statusItem_) return statusItem_;
    StatusItemServices tray;
    tray.clock = environment().clock;
    tray.queue = environment().queue;
    tray.bundleIdentifier = bundleInfo().bundleIdentifier();
    tray.fullyStarted = [this] { return fullyStarted(); };
    tray.showSettings = [this] { showSettings(); };
    tray.activate = [this] { activate(); };
    tray.settingsWindowVisible = [this] {
        return services_.settingsWindow && services_.settingsWindow->window() &&
               services_.settingsWindow->window()->isVisible();
    };
    tray.closeSettingsWindow = [this] {
        if (services_.settingsWindow) services_.settingsWindow->closeWindow();
    };
    tray.restorePreviousFrontApp = [this] { restorePreviousFrontApp(); };
    tray.quit = [this] { terminate(); };
    tray.statusContent = services_.statusSidebar;
    tray.useTaskbarEntry = [this] {
        // Set before showHideDock() runs, so that the taskbar entry is decided with the tray
        // already known to be missing.
        trayUnavailable_ = true;
        showHideDock();
    };
    // Status-notifier hosts are followed on the session bus, whenever they come; an XEmbed tray is
    // asked of the X server. Without a bus only the latter can be known.
    trayHosts_ = std::make_unique<TrayHostWatcher>();
    // Asked in order of certainty: an XEmbed tray settles it with true, no bus settles it with
    // false, and otherwise the watcher's own answer is handed on.
    tray.trayAvailable = [this]() -> std::optional<bool> {
        if (xembedTrayPresent()) return true;
        if (!services_.sessionBus) return false;
        return trayHosts_->available();
    };
    tray.revealWindow = [this] {
        // In the taskbar without taking the front from what the user is doing.
        QWidget* window = services_.settingsWindow ? services_.settingsWindow->window() : nullptr;
        if (!window) return;
        // Installed once and left in place for good. It asks the flag at each close, so it stops
        // holding the window when a tray returns, and it lets go during a quit, which would
        // otherwise only minimise the window.
        if (!standInGuard_) {
            standInGuard_ = std::make_unique<StandInGuard>([this] { return trayUnavailable_ && !isQuitting(); });
            window->installEventFilter(standInGuard_.get());
        }
        // A window already on show is not recorded as revealed, so the tray's return will not
        // close it. Qt counts a minimised window as visible, which also makes a repeated call
        // harmless to the record.
        if (window->isVisible()) return;
        window->showMinimized();
        revealedWindow_ = window;
    };
    tray.trayReturned = [this] {
        // Must come before the close below: the guard reads this flag, and while it is still true
        // the close would end as another minimise.
        trayUnavailable_ = false;
        // The window that stood in goes again unless the user has taken it up.
        if (revealedWindow_ && revealedWindow_->isMinimized()) revealedWindow_->close();
        revealedWindow_ = nullptr;
        showHideDock();
    };
    statusItem_ = std::make_shared<StatusItem>(services_.scheduler, std::move(tray));
    // The weak pointer keeps the connection from holding the item alive. Losing the notifier host
    // is not losing the tray while an XEmbed tray stands: available false with one present still
    // reports true.
    QObject::connect(trayHosts_.get(), &TrayHostWatcher::availableChanged, trayHosts_.get(),
                     [item = std::weak_ptr(statusItem_)](bool available) {
                         if (auto shown = item.lock()) shown->trayHostChanged(available || xembedTrayPresent());
                     });
    if (auto bus = services_.sessionBus) {
        // Followed on the connection of the moment: a bus that comes back is a new connection.
        // Nothing is decided while the first connection is still being made.
        auto follow = [this] {
            // Runs on connect and on disconnect. A missing bus is attached as well, so the watcher
            // can come to an answer; only the state in between is skipped.
            const auto& current = services_.sessionBus;
            if (current && (current->isConnected() || current->isMissing())) trayHosts_->attach(current->connection());
        };
        QObject::connect(bus.get(), &SessionBus::connected, trayHosts_.get(), follow);
        QObject::connect(bus.get(), &SessionBus::disconnected, trayHosts_.get(), follow);
        // Covers a bus that was connected, or found missing, before the signals above were hooked
        // up.
        follow();
    }
    // Filled in only when the caller gave none. It is written into services_, so later users of
    // the neighbours find it too.
    if (!services_.neighbours.dismissStatusItemWindow)
        services_.neighbours.dismissStatusItemWindow = [item = std::weak_ptr(statusItem_)] {
            if (auto shown = item.lock()) shown->dismissStatusItemWindow();
        };
    return statusItem_;
}

QVariant AppDelegate::pieImage(const Break& breakModel) {
    return QVariant::fromValue(PieImageFactory::shared().imageFor(breakModel));
}

// True means the service is set up, not that the bus name is held: registering may still wait for
// the connection. Further calls change nothing, and without a bus nothing is made, so a later call
// can try again.
bool AppDelegate::startIntentService() {
    if (intentService_) return true;
    if (!services_.sessionBus) return false;
    intents_ = std::make_shared<LumivexIntents>(services_.scheduler, environment().clock, environment().queue);
    intentService_ = std::make_unique<IntentService>(intents_);
    auto bus = services_.sessionBus;
    // Registered on every connection: the first, and each one after the bus came back.
    auto registerNow = [this] {
        // Tested again here because the signal may be handled after the state has moved on.
        if (intentService_ && services_.sessionBus && services_.sessionBus->isConnected())
            intentService_->registerOn(services_.sessionBus->connection());
    };
    QObject::connect(bus.get(), &SessionBus::connected, intentService_.get(), registerNow);
    QObject::connect(bus.get(), &SessionBus::disconnected, intentService_.get(), [this] { intentService_->unregister(); });
    // A bus that is already connected will not announce it again, so the first registration is
    // made by hand; otherwise the bus is started and its signal does it.
    if (bus->isConnected()) registerNow();
    else bus->start();
    return true;
}

// Inserted after the base's defaults, so these values win where a key is in both.
QVariantMap AppDelegate::defaultPreferences() const {
    QVariantMap defaults = ZarvoAppDelegate::defaultPreferences();
    defaults.insert(QStringLiteral("ZarvoHelpUseBrowser"), true);
    defaults.insert(developerTestingURLsKey, false);
    return defaults;
}

// Without a settings bridge there is nothing to save, hence false.
bool AppDelegate::settingsHasChanges() const {
    const auto bridge = settings();
    return bridge && bridge->hasChanges();
}

// A folder given in the services takes precedence over the base's answer.
std::optional<QUrl> AppDelegate::groupContainerURL() const {
    if (services_.groupContainerURL) return services_.groupContainerURL;
    return ZarvoAppDelegate::groupContainerURL();
}

// Trailing slashes are cut so that callers can append "/Name": "/home/a/group//" becomes
// "/home/a/group". The length test keeps a bare "/" from becoming empty. Without a group folder
// the result is empty, so callers must check for one first.
QString AppDelegate::groupFolderPath() const {
    const auto url = groupContainerURL();
    if (!url) return {};
    QString path = url->toLocalFile();
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1) path.chop(1);
    return path;
}

// The check matters: with an empty group path the address would become "/Sounds" at the root of
// the file system.
std::optional<QUrl> AppDelegate::soundsDirectoryURL() const {
    if (!groupContainerURL()) return std::nullopt;
    return QUrl::fromLocalFile(groupFolderPath() + QStringLiteral("/Sounds"));
}

std::optional<QUrl> AppDelegate::themesDirectoryURL() const {
    if (!groupContainerURL()) return std::nullopt;
    return QUrl::fromLocalFile(groupFolderPath() + QStringLiteral("/Themes"));
}

bool AppDelegate::logChanges() const {
    const auto bridge = settings();
    return bridge && bridge->document()->changes()->logChanges();
}

// ---- Launch ----

bool AppDelegate::setupApplicationEdition() {
    // Menu images follow the desktop's own setting here; nothing to configure.
    return ZarvoAppDelegate::setupApplicationEdition();
}

// Answers true when there are breaks, or when there are none but the Dock icon is switched off. No
// breaks with the icon on, or with no settings to ask, gives false. The window's break list is
// reloaded on each pause or resume from here on.
bool AppDelegate::loadInitialApplicationData() {
    // Up before the scheduler, so that an intent arriving during the launch waits for it.
    if (services_.automation) startIntentService();
    installDefaultSounds();
    if (services_.neighbours.bootstrapThemes) services_.neighbours.bootstrapThemes();
    services_.scheduler->prepare();
    installScripts();
    pausedOrResumed_ = environment().center->addObserver(SchedulerControl::pausedOrResumedBreaksNotification(),
                                                         [this](const Notification&) {
                                                             showHideAdvancedMenuItems();
                                                             if (services_.settingsWindow)
                                                                 services_.settingsWindow->reloadBreaks();
                                                         });
    if (!services_.scheduler->breaks().empty()) return true;
    const auto bridge = settings();
    const bool showDockIcon = !bridge || bridge->document()->options()->showDockIcon();
    return !showDockIcon;
}

// The flag makes mayContinueLaunching() answer false, which holds the launch until the assistant
// closes. It is set before any window appears.
void AppDelegate::prepareSetupAssistant() {
    waitingForSetupAssistant_ = true;
    activate();
    SetupWindowController::setupWindowController(services_.scheduler, environment().center)->showWindow();
}

void AppDelegate::showSetupAssistant() { prepareSetupAssistant(); }

// The waiting flag must be cleared before continueLaunching(), which would otherwise still be held
// back. didShowSetupAssistant_ makes the initial views open the settings window whatever the start
// was like.
void AppDelegate::setupAssistantDidClose() {
    waitingForSetupAssistant_ = false;
    didShowSetupAssistant_ = true;
    if (services_.settingsWindow) services_.settingsWindow->reloadBreaks();
    continueLaunching();
}

void AppDelegate::startUsageStatistics() {
    if (services_.neighbours.startUsageStatistics) services_.neighbours.startUsageStatistics();
}

// Only the "direct" edition checks for updates here: once now and then every 3600 seconds, with
// checkIfDue() given the current time to decide. The timer is kept in a member so that it goes on
// running.
void AppDelegate::finishLaunchingStuff() {
    // The updater checks by itself once its interval has passed; an hourly look is enough.
    if (bundleInfo().edition() == QStringLiteral("direct") && environment().timers) {
        ZarvoAppDelegate::updaterDelegate().checkIfDue(environment().clock->now());
        updateTimer_ = environment().timers->scheduledTimer(3600, true, [this](Timer&) {
            ZarvoAppDelegate::updaterDelegate().checkIfDue(environment().clock->now());
        });
    }
    const auto bridge = settings();
    // Missing settings count as a shown icon, here and in the other launch decisions.
    if (!bridge || bridge->document()->options()->showDockIcon())
        showHideDock();
    else
        restorePreviousFrontApp();
}

// Settings open after the assistant, or on a start by hand with the Dock icon on; a login start
// stays quiet. The assistant's branch does not ask wasAutolaunched(), so a login marker can last
// until the quit.
bool AppDelegate::displayInitialApplicationViews() {
    if (didShowSetupAssistant_) {
        delayedshowSettings();
    } else {
        // Called outside the condition because it also removes the marker, which must happen
        // whatever the icon setting says.
        const bool autolaunched = wasAutolaunched();
        const auto bridge = settings();
        if (!autolaunched && (!bridge || bridge->document()->options()->showDockIcon())) delayedshowSettings();
    }
    services_.scheduler->setupEventMonitors();
    if (statusItem_) statusItem_->launchFinished();
    return true;
}

// Looks again every half second until the settings bridge is there, then shows the window once.
void AppDelegate::delayedshowSettings() {
    if (!settings()) {
        environment().queue->asyncAfter(0.5, [this] { delayedshowSettings(); });
        return;
    }
    showSettings();
}

// Activations during the launch are dropped, so they cannot bring up the settings window early.
void AppDelegate::activationStuff() {
    if (stage() >= running) showSettings();
}

// Each visible window is restored, moved to the current workspace and only then raised and given
// the focus. Clearing just the minimised bit lets a maximised window come back maximised.
void AppDelegate::activate() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        // A window minimised to the taskbar comes up too.
        if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        X11WindowManager::moveToCurrentWorkspace(window->winId());
        window->raise();
        window->activateWindow();
    }
}

// Before the launch is complete, a request brings the setup assistant back if the launch is
// waiting for it, and is otherwise dropped.
void AppDelegate::showSettings() {
    if (stage() >= launchComplete) {
        if (services_.settingsWindow) services_.settingsWindow->showWindow();
        return;
    }
    if (waitingForSetupAssistant_) showSetupAssistant();
}

// ---- What the settings panes ask ----

namespace {

// The updater as the Updates pane edits it.
class UpdaterSettings final : public SettingsUpdater {
public:
    // Holds a plain reference, so the updater delegate must outlive this object.
    explicit UpdaterSettings(ZarvoUpdaterDelegate& delegate) : delegate_(delegate) {}
    bool automaticallyChecksForUpdates() const override { return delegate_.automaticallyChecksForUpdates(); }
    void setAutomaticallyChecksForUpdates(bool on) override { delegate_.setAutomaticallyChecksForUpdates(on); }
    double updateCheckInterval() const override { return delegate_.updateCheckInterval(); }
    void setUpdateCheckInterval(double seconds) override { delegate_.setUpdateCheckInterval(seconds); }
    bool secure() const override { return delegate_.secure(); }
    void setSecure(bool secure) override { delegate_.setSecure(secure); }
    qint64 level() const override { return qint64(delegate_.level()); }
    void setLevel(qint64 level) override { delegate_.setLevel(level); }
    void checkForUpdates() override { delegate_.updaterController().checkForUpdates(true); }

private:
    ZarvoUpdaterDelegate& delegate_;
};

}  // namespace

void AppDelegate::reloadThemes() {
    if (services_.neighbours.reloadThemes) services_.neighbours.reloadThemes(true);
}

bool AppDelegate::launchAtLogin() const { return LaunchAtLogin::enabled(); }

void AppDelegate::setLaunchAtLogin(bool enabled) { LaunchAtLogin::setEnabled(enabled); }

// Made at the first request and owned by this delegate; callers must not delete the pointer.
SettingsUpdater* AppDelegate::settingsUpdater() {
    if (!updaterSettings_) updaterSettings_ = std::make_unique<UpdaterSettings>(ZarvoAppDelegate::updaterDelegate());
    return updaterSettings_.get();
}

// ---- Quit ----

void AppDelegate::finishQuittingStuff() {
    // The window's pending edits are flushed before the store is saved, so whatever that flush
    // puts into the store is still written.
    if (services_.neighbours.activityQuitting) services_.neighbours.activityQuitting();
    // The settings window's last edits are still waiting for their delayed save: write them now.
    if (services_.settingsWindow) services_.settingsWindow->writePendingSaves();
    // Called for its side effect: it removes a marker the launch left behind, so the next start by
    // hand is not taken for a login start.
    wasAutolaunched();
    // A change made just before the quit may still wait for its delayed save: write it now.
    if (services_.settingsStore) services_.settingsStore->save();
}

// The marker counts only if it could also be removed; one that cannot be deleted would otherwise
// turn each later start into a login start. The flag is used up at the first call, so a second
// call answers false unless a new marker has appeared.
bool AppDelegate::wasAutolaunched() {
    bool wasThere = false;
    if (groupContainerURL()) {
        const QString marker = groupFolderPath() + QStringLiteral("/.Autolaunched");
        wasThere = QFile::exists(marker) && QFile::remove(marker);
    }
    if (autolaunchedFlagPending_) {
        autolaunchedFlagPending_ = false;
        wasThere = true;
    }
    log::line(QStringLiteral("App was%1 auto-launched").arg(wasThere ? QString() : QStringLiteral(" not")));
    return wasThere;
}

// ---- Default data ----

bool AppDelegate::installDefaultDataFromFolderNamed(const QString& folderName, const std::optional<QString>& destination,
                                                    const std::optional<QString>& subfolder, bool logsFailures) {
    // With no group folder and no destination there is nowhere to install to. That counts as
    // success, so the sounds do not start their retry timer.
    if (!groupContainerURL() && !destination) return true;
    DefaultDataInstaller installer(services_.trash, services_.bundleResourcesPath, groupFolderPath());
    installer.setLogsFailures(logsFailures);
    return installer.installDefaultDataFromFolderNamed(folderName, destination, subfolder);
}

// Only the first attempt logs its failures. A failed retry returns and leaves the timer repeating
// each minute; a successful one invalidates it.
void AppDelegate::installDefaultSounds() {
    const QString sounds = QStringLiteral("Sounds");
    if (installDefaultDataFromFolderNamed(sounds, std::nullopt, std::nullopt) || !environment().timers) return;
    soundsRetryTimer_ = environment().timers->scheduledTimer(60, true, [this, sounds](Timer& timer) {
        if (!installDefaultDataFromFolderNamed(sounds, std::nullopt, std::nullopt, false)) return;
        timer.invalidate();
        log::line(QStringLiteral("Installed the default sounds, which found no room before"));
    });
}

// Scripts go to the folder the scheduler names, and are left out when there is none or it is not a
// local path.
void AppDelegate::installScripts() {
    const auto folder = services_.scheduler->scriptsDirectoryURL();
    if (!folder || !folder->isLocalFile()) return;
    DefaultDataInstaller(services_.trash, services_.bundleResourcesPath, groupFolderPath())
        .installScripts(folder->toLocalFile());
}

// ---- Application information ----

QString AppDelegate::productSpecificStats() {
    // Off the main thread the work is handed to the main queue and waited for, which is why result
    // can be captured by reference. The main thread must not be waiting for the caller meanwhile,
    // or neither would go on.
    if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QString result;
        environment().queue->sync([this, &result] { result = productSpecificStats(); });
        return result;
    }
    // The parts are joined by "-": the number of breaks, each break's statistics without spaces
    // and made safe for a URL, then the settings' statistics. Two breaks giving "a 1" and "b 2",
    // with settings giving "s", make "2-a1-b2-s". Without breaks or settings the result is "0-",
    // so the last separator is there even when nothing follows it.
    const SchedulerControl::Breaks list = breaks();
    QString text = QString::number(list.size());
    for (const auto& item : list) {
        QString stats = item->stats();
        stats.remove(QLatin1Char(' '));
        text += QLatin1Char('-') + zarvo_stringByMakingURLSafe(stats);
    }
    const auto bridge = settings();
    text += QLatin1Char('-') + (bridge ? bridge->stats() : QString());
    return text;
}

}  // namespace lumivex
