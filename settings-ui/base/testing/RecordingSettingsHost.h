/*
 * Stands in for the application so that settings panes can be tested without it. A test builds a
 * SettingsTestContext, passes its context to the pane, moves time on through the queue and then
 * reads what the host has recorded. Actions leave a line in the call log, while plain switches
 * such as launch at login just keep their last value. The fields are public, so a test can also
 * set up the state that a pane will find.
 */
#pragma once

#include "model/break/BreakBridge.h"
#include "model/settings/SettingsBridge.h"
#include "platform/UserDefaults.h"
#include "platform/testing/ManualQueue.h"
#include "platform/testing/VirtualClock.h"
#include "settings-ui/base/SettingsContext.h"
#include "settings-ui/base/SettingsHost.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace lumivex::testkit {

// The updater as the Updates pane edits it, remembering every value.
class RecordingUpdater final : public SettingsUpdater {
public:
    bool automaticallyChecksForUpdates() const override { return autoCheck; }
    void setAutomaticallyChecksForUpdates(bool on) override { autoCheck = on; }
    double updateCheckInterval() const override { return interval; }
    void setUpdateCheckInterval(double seconds) override { interval = seconds; }
    bool secure() const override { return secureValue; }
    void setSecure(bool on) override { secureValue = on; }
    qint64 level() const override { return levelValue; }
    void setLevel(qint64 value) override { levelValue = value; }
    // Only counted: no check is made, and the host's call log does not show it.
    void checkForUpdates() override { ++checks; }

    bool autoCheck = true;
    // In seconds, so the starting value is one day.
    double interval = 86400;
    bool secureValue = true;
    qint64 levelValue = 0;
    int checks = 0;
};

// The application's face for pane tests: settings and breaks of its own, and a log of calls
// ("saveSettings", "saveBreak Name", "activate", ...).
class RecordingSettingsHost final : public SettingsHost {
public:
    RecordingSettingsHost();

    std::shared_ptr<SettingsBridge> settings() const override { return settingsBridge; }
    // A test may clear settingsBridge; this then answers no, but saveSettings() still needs the
    // bridge.
    bool settingsHasChanges() const override { return settingsBridge && settingsBridge->hasChanges(); }
    std::vector<std::shared_ptr<BreakBridge>> breaks() const override { return breakList; }
    void saveSettings() override;
    void saveBreak(const std::shared_ptr<BreakBridge>& breakItem) override;
    void activate() override { calls.append(QStringLiteral("activate")); }
    void rebuildFileMenu() override { calls.append(QStringLiteral("rebuildFileMenu")); }
    void showHideDock() override { calls.append(QStringLiteral("showHideDock")); }
    void showHideAdvancedMenuItems() override { calls.append(QStringLiteral("showHideAdvancedMenuItems")); }
    void reloadThemes() override { calls.append(QStringLiteral("reloadThemes")); }
    bool quitting() const override { return isQuitting; }
    bool launchAtLogin() const override { return loginItem; }
    // Not logged: read loginItem to see what a pane has set.
    void setLaunchAtLogin(bool enabled) override { loginItem = enabled; }
    // The updater is a member of the host, so the pointer is good only while the host lives.
    SettingsUpdater* settingsUpdater() override { return &updater; }
    QString makerSiteAddress() const override { return QStringLiteral("https://lumivex.example"); }
    void dismissStatusItemWindow() override { calls.append(QStringLiteral("dismissStatusItemWindow")); }
    bool isDismissingStatus() const override { return dismissing; }

    // A break named so, appended to the list.
    std::shared_ptr<BreakBridge> addBreak(const QString& name);
    // Matches whole entries, so a saved break is counted by "saveBreak Name" and not by
    // "saveBreak".
    int count(const QString& call) const { return int(calls.count(call)); }

    std::shared_ptr<SettingsBridge> settingsBridge;
    std::vector<std::shared_ptr<BreakBridge>> breakList;
    // In the order the calls came, which lets a test check sequence as well as number.
    QStringList calls;
    bool isQuitting = false;
    bool loginItem = false;
    bool dismissing = false;
    RecordingUpdater updater;
};

// A settings context on a manual queue and virtual clock, with defaults in a file of the test's
// own, over a recording host.
struct SettingsTestContext {
    SettingsTestContext();

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // Built from the clock, so the clock has to stay declared above it: members are initialised in
    // the order of declaration.
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<NotificationCenter> center;
    std::shared_ptr<FixedReducedMotion> reducedMotion = std::make_shared<FixedReducedMotion>(false);
    // The context is given this host's address. Declared before the context, the host is destroyed
    // after the context's pointer here is released.
    RecordingSettingsHost host;
    std::shared_ptr<SettingsContext> context;
};

}  // namespace lumivex::testkit
