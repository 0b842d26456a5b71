/*
 * Builds a settings window that tests can drive on virtual time. The fixture adds the named breaks
 * to a scheduler harness, prepares it, and fills one set of services from the harness's scheduler,
 * queue, clock, timers and notifications, so window and test share one time. The host answers the
 * panes from that scheduler and turns most requests into strings that tests count. The window is
 * made on the first call that needs it, so stored defaults and extra services belong before that
 * call. Afterwards a test acts, lets virtual time pass and reads the result.
 */
#pragma once
// A settings window over a real scheduler on virtual time: the scheduler harness's queue, clock,
// timers and centre drive the panes and the sidebar, and the application's face records its calls.

#include "model/break/Break.h"
#include "model/break/BreakBridge.h"
#include "messages/MessagesManager.h"
#include "model/break/BreakInfo.h"
#include "platform/network/HttpsClient.h"
#include "platform/UserDefaults.h"
#include "scheduler/testing/SchedulerHarness.h"
#include "settings-ui/SettingsServices.h"
#include "settings-ui/SettingsWindowController.h"
#include "settings-ui/base/SettingsHost.h"
#include "settings-ui/base/testing/RecordingSettingsHost.h"
#include "platform/testing/Printers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace lumivex::testkit {

// The application's face over the harness's scheduler.
class SchedulerSettingsHost final : public SettingsHost {
public:
    // The menu starts as Breaks, a separator and General. The break items are expected between the
    // first two: with eleven breaks the menu test finds B1 at index 1 and the separator at index
    // 12.
    explicit SchedulerSettingsHost(std::shared_ptr<Scheduler> scheduler) : scheduler_(std::move(scheduler)) {
        breaksItem = viewMenu.addAction(QStringLiteral("Breaks"));
        viewMenu.addSeparator();
        viewMenu.addAction(QStringLiteral("General"));
    }
    std::shared_ptr<SettingsBridge> settings() const override { return scheduler_->settings(); }
    bool settingsHasChanges() const override { return settings() && settings()->hasChanges(); }
    std::vector<std::shared_ptr<BreakBridge>> breaks() const override { return scheduler_->breaks(); }
    void saveSettings() override { calls.append(QStringLiteral("saveSettings")); }
    // The name is part of the recorded text, so a test has to count the exact string, such as
    // "saveBreak Normal". Nothing is saved here.
    void saveBreak(const std::shared_ptr<BreakBridge>& b) override {
        calls.append(QStringLiteral("saveBreak %1").arg(b->info()->name()));
    }
    void activate() override { calls.append(QStringLiteral("activate")); }
    void rebuildFileMenu() override { calls.append(QStringLiteral("rebuildFileMenu")); }
    void showHideDock() override { calls.append(QStringLiteral("showHideDock")); }
    void showHideAdvancedMenuItems() override { calls.append(QStringLiteral("showHideAdvancedMenuItems")); }
    void reloadThemes() override { calls.append(QStringLiteral("reloadThemes")); }
    bool quitting() const override { return isQuitting; }
    bool launchAtLogin() const override { return loginItem; }
    void setLaunchAtLogin(bool on) override { loginItem = on; }
    SettingsUpdater* settingsUpdater() override { return &updater; }
    QString makerSiteAddress() const override { return QStringLiteral("https://lumivex.example"); }
    QAction* breaksMenuItem() override { return breaksItem; }
    void performApplicationCommand(const QString& command) override { calls.append(command); }
    void dismissStatusItemWindow() override { calls.append(QStringLiteral("dismissStatusItemWindow")); }
    bool isDismissingStatus() const override { return dismissing; }
    // Counts entries equal to the whole string. The list keeps growing, so a test that cares about
    // one step compares the count before and after it.
    int count(const QString& call) const { return int(calls.count(call)); }

    QStringList calls;
    bool isQuitting = false;
    bool loginItem = false;
    bool dismissing = false;
    RecordingUpdater updater;
    QMenu viewMenu;
    QAction* breaksItem;

private:
    std::shared_ptr<Scheduler> scheduler_;
};

inline BundleInfo testInfo(const QString& edition, const QString& version = QStringLiteral("1234"),
                           const QString& icon = QStringLiteral("AppIcon")) {
    return BundleInfo(QJsonObject{{QStringLiteral("Edition"), edition},
                                  {QStringLiteral("CFBundleVersion"), version},
                                  {QStringLiteral("CFBundleIconFile"), icon}});
}

struct SettingsFixture {
    // Breaks are added to the harness before prepare().
    explicit SettingsFixture(const QStringList& breakNames = {}, const QString& edition = QStringLiteral("direct")) {
        for (const QString& name : breakNames) h.addBreak(name);
        // An ASSERT macro returns from its function and cannot be used in a constructor, so a
        // failed prepare is reported and building goes on.
        EXPECT_EQ(h.prepare(), Scheduler::PrepareResult::prepared);
        host = std::make_unique<SchedulerSettingsHost>(h.scheduler);
        // A fresh file name for each fixture keeps stored selections from leaking between tests,
        // or between two fixtures alive in one test.
        defaults = std::make_shared<UserDefaults>(
            QDir::tempPath() + QStringLiteral("/settings-%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)),
            h.clock);
        services.context = SettingsContext::make(host.get(), h.queue, h.clock, defaults, h.notifications, reducedMotion);
        services.scheduler = h.scheduler;
        services.timers = h.timers;
        services.info = testInfo(edition);
    }
    // The body runs before the members are destroyed, so the host, services and harness still
    // exist while the window is torn down.
    ~SettingsFixture() { delete window; }

    // Shows the window on the first call only. A test that closes it has to show it again through
    // `window`.
    SettingsWindowController& open() {
        if (!window) {
            window = new SettingsWindowController(services);
            window->show();
            QApplication::processEvents();
            h.runPending();
        }
        return *window;
    }
    SidebarListController& sidebar() { return *open().sidebarController(); }
    // Gives the first match in the scheduler's order, or null when no break has the name.
    std::shared_ptr<BreakBridge> bridge(const QString& name) {
        for (const auto& b : h.scheduler->breaks())
            if (b->info()->name() == name) return b;
        return nullptr;
    }
    // A messages engine on the harness's clock and queue, its catalog fetched just now (so it
    // starts from the catalog in `resourcesPath`) and the blog out of reach (articles show their
    // placeholder); prepared, and handed to the window's services.
    std::shared_ptr<MessagesManager> useMessages(const QString& groupFolder, const QString& resourcesPath) {
        MessagesManager::Services engine;
        engine.clock = h.clock;
        engine.mainQueue = h.queue;
        engine.timers = h.timers;
        engine.defaults = defaults;
        engine.center = h.notifications;
        engine.client = std::make_shared<HttpsClient>();
        engine.site.host = QStringLiteral("blog.invalid");
        engine.groupFolder = groupFolder;
        engine.resourcesPath = resourcesPath;
        // Has to be stored before prepare(), so that the engine finds a fetch date equal to the
        // clock's present time.
        defaults->setDate(h.clock->now(), MessagesManager::fetchDateKey);
        auto manager = std::make_shared<MessagesManager>(engine);
        manager->prepare();
        services.messages = manager;
        return manager;
    }
    // Lets the delayed steps (a page shown 0.1 s after its pane) run.
    void settle(double seconds = 0.2) {
        h.advance(seconds);
        QApplication::processEvents();
    }

    // Declared first and therefore destroyed last, after the host, defaults and services that were
    // built from it.
    SchedulerHarness h;
    std::unique_ptr<SchedulerSettingsHost> host;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<FixedReducedMotion> reducedMotion = std::make_shared<FixedReducedMotion>();
    SettingsServices services;
    SettingsWindowController* window = nullptr;
};

}  // namespace lumivex::testkit
