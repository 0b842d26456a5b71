#pragma once

// What the settings panes ask of the application: saving, the breaks, bringing the program
// forward, its menus, its taskbar entry, themes, the quit, the login entry and the updater. The
// application's delegate answers; tests give a recording double.

#include <QString>

#include <memory>
#include <vector>

class QAction;

namespace lumivex {

class BreakBridge;
class SettingsBridge;

// The software updater as the Updates pane edits it.
class SettingsUpdater {
public:
    virtual ~SettingsUpdater() = default;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // Seconds between automatic checks.
    virtual double updateCheckInterval() const = 0;
    virtual void setUpdateCheckInterval(double seconds) = 0;
    // Nothing is ever downloaded by the program itself: always false.
    virtual bool automaticallyDownloadsUpdates() const { return false; }
    virtual void setAutomaticallyDownloadsUpdates(bool) {}
    virtual bool secure() const = 0;
    virtual void setSecure(bool secure) = 0;
    // 0 general releases, 1 betas.
    virtual qint64 level() const = 0;
    virtual void setLevel(qint64 level) = 0;
    virtual void checkForUpdates() = 0;
};

class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    virtual std::shared_ptr<SettingsBridge> settings() const = 0;
    virtual bool settingsHasChanges() const = 0;
    // In list order.
    virtual std::vector<std::shared_ptr<BreakBridge>> breaks() const = 0;
    virtual void saveSettings() = 0;
    virtual void saveBreak(const std::shared_ptr<BreakBridge>& breakItem) = 0;
    // The user changed something in the window that the window's Undo cannot take back: Undo
    // stops short of it (it never deletes a break the user has since changed).
    virtual void endUndoReach() {}
    // Brings the program to the front.
    virtual void activate() = 0;
    // Rebuilds the breaks' menu items and re-registers every global shortcut from the settings.
    virtual void rebuildFileMenu() = 0;
    // The taskbar entry follows the settings.
    virtual void showHideDock() = 0;
    virtual void showHideAdvancedMenuItems() = 0;
    virtual void reloadThemes() = 0;
    // The program is quitting.
    virtual bool quitting() const = 0;
    virtual bool launchAtLogin() const = 0;
    virtual void setLaunchAtLogin(bool enabled) = 0;
    // None where this build has no updater.
    virtual SettingsUpdater* settingsUpdater() = 0;
    // The maker's web site, without a trailing slash.
    virtual QString makerSiteAddress() const = 0;
    // The application's own validation of a menu item it handles.
    virtual bool validateMenuItem(QAction*) { return true; }
    // The application's menu item after which the breaks' items of its View menu stand; none when
    // there is no such menu.
    virtual QAction* breaksMenuItem() { return nullptr; }
    // Runs one of the application's own commands by its name ("terminate:", "helpBook:" ...).
    virtual void performApplicationCommand(const QString& command) { (void)command; }
    // The tray popup: close it, and whether it is closing.
    virtual void dismissStatusItemWindow() {}
    virtual bool isDismissingStatus() const { return false; }
};

}  // namespace lumivex
