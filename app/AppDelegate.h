#pragma once

#include "app/SchedulerControl.h"
#include "platform/desktop/SessionBus.h"
#include "app/ShellServices.h"
#include "app/StatusItem.h"
#include "app/TrayHostWatcher.h"
#include "app/ZarvoAppDelegate.h"
#include "core/ShortcutInfo.h"
#include "model/settings/SettingsManager.h"
#include "platform/Installation.h"
#include "platform/MakerSite.h"
#include "platform/Subscription.h"
#include "platform/Trash.h"
#include "platform/gui/HotKeys.h"
#include "settings-ui/base/SettingsHost.h"

#include <QHash>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QAction;
class QMenu;
class QMainWindow;
class QMenuBar;
class QUndoStack;

namespace lumivex {

// What Lumivex's own delegate works with, besides the base environment.
struct AppDelegateServices {
    std::shared_ptr<SchedulerControl> scheduler;
    // The settings store, written at once at quit and by the logging URL command.
    std::shared_ptr<SettingsManager> settingsStore;
    std::shared_ptr<Trash> trash = Trash::standard();
    // The folder that holds the shipped "Sounds" and "Scripts".
    QString bundleResourcesPath = Installation::sharedDataPath();
    // The application-group folder; the Info dictionary's group when none is given.
    std::optional<QUrl> groupContainerURL;
    ShellServices neighbours;
    SettingsWindowHost* settingsWindow = nullptr;
    // The settings window's undo stack, for the Edit menu's Undo and Redo.
    QUndoStack* undoStack = nullptr;
    std::shared_ptr<HotKeys> hotKeys;
    // The view of the sidebar in its status presentation, which the tray popup shows.
    std::function<QWidget*()> statusSidebar;
    // The program was started with --autolaunched (by its login entry).
    bool autolaunchedFlag = false;
    // Serve the automation intents on the session bus from the start of the launch.
    bool automation = false;
    // The session bus as it comes and goes; without it the tray's host is not followed and the
    // automation is not served.
    std::shared_ptr<SessionBus> sessionBus;
};

class IntentService;
class LumivexIntents;

// Lumivex's application delegate: the launch sequence and default data, the hand-off to the
// first-run setup assistant, the URL commands, the menus and their actions, and the quit.
class AppDelegate final : public ZarvoAppDelegate, public SettingsHost {
public:
    // Posted by the setup assistant when it closes.
    static QString setupAssistantDidCloseNotification() { return QStringLiteral("setupAssistantDidCloseNotification"); }
    // The defaults key that lets URLs run the developer testing commands.
    static inline const QString developerTestingURLsKey = lumivex::developerTestingURLsKey;

    AppDelegate(AppEnvironment environment, AppDelegateServices services);
    ~AppDelegate() override;

    static AppDelegate* appDelegate() { return static_cast<AppDelegate*>(ZarvoAppDelegate::appDelegate()); }

    SchedulerControl& scheduler() const { return *services_.scheduler; }
    const AppDelegateServices& services() const { return services_; }
    bool waitingForSetupAssistant() const { return waitingForSetupAssistant_; }
    bool didShowSetupAssistant() const { return didShowSetupAssistant_; }

    QVariantMap defaultPreferences() const override;

    // ---- Services forwarded to the scheduler and the group folder ----
    std::shared_ptr<SettingsBridge> settings() const override { return services_.scheduler->settings(); }
    bool settingsHasChanges() const override;
    SchedulerControl::Breaks breaks() const override { return services_.scheduler->breaks(); }
    void saveSettings() override { services_.scheduler->saveSettings(); }
    void saveBreak(const SchedulerControl::BreakRef& item) override { services_.scheduler->saveBreak(item); }
    void endUndoReach() override;
    void stopAllSound() { services_.scheduler->stopAllSound(); }
    std::optional<QUrl> scriptsDirectoryURL() const { return services_.scheduler->scriptsDirectoryURL(); }
    std::optional<QUrl> groupContainerURL() const override;
    std::optional<QUrl> soundsDirectoryURL() const;
    std::optional<QUrl> themesDirectoryURL() const;

    // Consumes the login marker (".Autolaunched" in the group folder) and the --autolaunched flag:
    // true when either was there.
    bool wasAutolaunched();
    // False when something could not be installed; `logsFailures` false keeps a retry quiet.
    bool installDefaultDataFromFolderNamed(const QString& folderName, const std::optional<QString>& destination,
                                           const std::optional<QString>& subfolder, bool logsFailures = true);
    // The shipped sounds; when they find no room (a full disk at the first launch), tried again
    // every minute until they are in, without waiting for the next launch.
    void installDefaultSounds();
    void installScripts();

    void showSetupAssistant();
    void activate() override;

    // ---- What the settings panes ask ----
    void reloadThemes() override;
    bool quitting() const override { return isQuitting(); }
    bool launchAtLogin() const override;
    void setLaunchAtLogin(bool enabled) override;
    SettingsUpdater* settingsUpdater() override;
    QString makerSiteAddress() const override { return siteRootAddress().chopped(1); }
    bool validateMenuItem(QAction* item) override;
    QAction* breaksMenuItem() override;
    void performApplicationCommand(const QString& command) override { performMenuAction(command, nullptr); }
    void dismissStatusItemWindow() override;
    bool isDismissingStatus() const override { return statusItem_ && statusItem_->isDismissingStatus(); }
    void delayedshowSettings();

    // ---- URL commands ----
    void handleURL(const std::optional<QUrl>& url) override;
    // Seconds for a duration word ("90", "30s", "1.5h", "2d"); none (logged) when the word is not
    // a finite number in range.
    static std::optional<double> timeIntervalFromString(const QString& word);
    // The largest duration a URL may ask for: a hundred years.
    static constexpr double maximumURLDuration = 100.0 * 365 * 86400;

    // ---- Menus ----
    // The menu bar (the settings window carries it); made on first use.
    QMenuBar* menuBar();
    // Hands the menu bar to the window that shows it (the window owns it from then on).
    void attachMenuBar(QMainWindow* window);
    QMenu* applicationMenu();
    QMenu* fileMenu();
    // The first item of the menu with the action (a selector name such as "postpone1:").
    static QAction* itemWithAction(QMenu* menu, const QString& selector);
    QMenu* editMenu();
    QMenu* viewMenu();
    void rebuildFileMenu() override;
    void showHideAdvancedMenuItems() override;
    // Validation: sets the item's title and answers whether it is enabled (and sets that).
    void validateMenu(QMenu* menu);
    bool available() const { return !services_.scheduler->currentBreak(); }
    void updateShortcutForMenuItem(QAction* item);
    // Runs a menu command by its selector name, as the item would.
    void performMenuAction(const QString& selector, QAction* sender = nullptr);

    enum class ActivationPolicy { regular = 0, accessory = 1 };
    std::optional<ActivationPolicy> activationPolicy() const { return activationPolicy_; }
    void showHideDock() override;
    void restorePreviousFrontApp();

    QString productSpecificStats() override;
    void showSettings() override;

    // ---- Tray item and automation ----
    // The one tray item, made on first use; the scheduler asks for it through its shell.
    std::shared_ptr<StatusItem> statusItemController();
    // A break's 16 by 16 label (a QImage).
    static QVariant pieImage(const Break& breakModel);
    // Claims "com.zarvo.lumivex" on the session bus, and again whenever the bus comes back;
    // logged and left out when that fails.
    bool startIntentService();
    // No tray item can be shown: a window of ours stands in, in the taskbar.
    bool trayUnavailable() const { return trayUnavailable_; }

protected:
    QStringList preferenceClasses() const override { return {}; }
    qint64 upgradePreferencesFromVersion(qint64) override { return 1; }
    bool setupApplicationEdition() override;
    bool loadInitialApplicationData() override;
    void prepareSetupAssistant() override;
    void finishLaunchingStuff() override;
    bool displayInitialApplicationViews() override;
    void finishQuittingStuff() override;
    void activationStuff() override;
    void didHelpAction(HelpAction action, const QString& selector) override;
    void startUsageStatistics() override;
    bool mayContinueLaunching() const override { return !waitingForSetupAssistant_; }

private:
    void setupAssistantDidClose();
    void buildMenus();
    void setupFileMenu(const QString& selector, const std::shared_ptr<ShortcutInfo>& shortcut);
    bool activateDeferMenuItem(QAction* item, const QString& defaultTitle,
                               const std::function<bool(QAction*, const SchedulerControl::BreakRef&)>& block);
    bool logChanges() const;
    QString groupFolderPath() const;
    bool developerTestingAllowed(const QString& host) const;

    // Each answers why it refused its URL, or nothing when it carried it out (or logged why not).
    QString handleBreakURL(const QUrl& url);
    QString handlePauseURL(const QUrl& url);
    QString handlePostponeURL(const QUrl& url);
    QString handleSchedulerURL(const QUrl& url);
    QString handleSettingsURL(const QUrl& url);
    SchedulerControl::BreakRef breakMatchingURLName(const QString& component) const;

    AppDelegateServices services_;
    std::shared_ptr<StatusItem> statusItem_;
    std::shared_ptr<LumivexIntents> intents_;
    std::unique_ptr<IntentService> intentService_;
    // No tray to sit in: the window keeps its taskbar entry whatever the settings say.
    bool trayUnavailable_ = false;
    std::unique_ptr<TrayHostWatcher> trayHosts_;
    // The settings window shown in the taskbar while the tray host was gone.
    QPointer<QWidget> revealedWindow_;
    // Keeps the window that stands in for the tray from being closed away (minimised instead).
    std::unique_ptr<QObject> standInGuard_;
    bool waitingForSetupAssistant_ = false;
    bool didShowSetupAssistant_ = false;
    bool autolaunchedFlagPending_ = false;
    Subscription setupClosed_;
    Subscription pausedOrResumed_;
    std::unique_ptr<QMenuBar> ownedMenuBar_;
    QPointer<QMenuBar> menuBar_;
    QPointer<QMenu> applicationMenu_;
    QPointer<QMenu> fileMenu_;
    QPointer<QMenu> helpMenu_;
    QPointer<QMenu> editMenu_;
    QPointer<QMenu> viewMenu_;
    QPointer<QAction> breaksMenuItem_;
    std::unique_ptr<SettingsUpdater> updaterSettings_;
    std::unique_ptr<Timer> updateTimer_;
    std::unique_ptr<Timer> soundsRetryTimer_;
    std::optional<ActivationPolicy> activationPolicy_;
    // The global combination each command and break holds now, so a changed or cleared shortcut
    // gives its old combination up.
    QHash<QString, QKeySequence> commandHotKeys_;
    QHash<QString, QKeySequence> breakHotKeys_;
};

}  // namespace lumivex
