/*
 * Drives the application delegate through launch, reload and quit with a fake scheduler and a
 * simulated clock, and checks the stage it reaches plus the calls, events and log lines left
 * behind. Each test prepares breaks, settings or the login marker first and calls makeDelegate()
 * afterwards, since the launch decides from what it finds. An empty scheduler list leads to the
 * setup assistant, which holds the launch until it closes; a filled one lets the launch run
 * through.
 */
#include "ShellFixture.h"

#include "app/SetupWindowController.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"

#include <QJsonDocument>

namespace lumivex::testkit {
namespace {

class LaunchTest : public ShellFixture {
protected:
    // The two helpers that use ASSERT macros must return void. A failed ASSERT leaves only the
    // helper, so the calling test goes on.
    void touchMarker() {
        QDir().mkpath(groupPath());
        QFile marker(groupPath() + QStringLiteral("/.Autolaunched"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    bool markerExists() const { return QFile::exists(groupPath() + QStringLiteral("/.Autolaunched")); }
    void closeSetupAssistant() {
        ASSERT_NE(SetupWindowController::current(), nullptr);
        SetupWindowController::current()->viewController()->previous();  // Skip on the first page
    }
};

TEST_F(LaunchTest, NormalLaunchBringsUpTheDataThenShowsTheSettings) {
    // One break is enough to make this an ordinary launch instead of a first run.
    scheduler->add(QStringLiteral("Normal"));
    makeDelegate();
    delegate->applicationDidFinishLaunching();

    EXPECT_EQ(delegate->stage(), ZarvoAppDelegate::running);
    EXPECT_TRUE(delegate->fullyStarted());
    // The order matters: the event monitors are set up only after the data has been prepared.
    EXPECT_EQ(scheduler->calls, (QStringList{"prepare", "setupEventMonitors"}));
    EXPECT_EQ(events, (QStringList{"themes bootstrap", "usage statistics"}));
    EXPECT_TRUE(window.calls.contains("show"));
    EXPECT_TRUE(log.lines().first().startsWith("Started Lumivex version 1.0.0 (1000) Direct edition from "))
        << log.lines().first().toStdString();
    EXPECT_TRUE(log.contains("App was not auto-launched"));
    EXPECT_EQ(SetupWindowController::current(), nullptr);
}

TEST_F(LaunchTest, FirstRunHoldsTheLaunchUntilTheSetupAssistantCloses) {
    // The marker alone would suppress the settings window, so this also shows that finishing the
    // assistant outweighs a start at login.
    touchMarker();
    makeDelegate();
    delegate->applicationDidFinishLaunching();

    EXPECT_EQ(delegate->stage(), ZarvoAppDelegate::launching);
    EXPECT_TRUE(delegate->waitingForSetupAssistant());
    ASSERT_NE(SetupWindowController::current(), nullptr);
    EXPECT_TRUE(SetupWindowController::current()->window()->isVisible());
    // Only the first half of the launch has run; setupEventMonitors follows once the assistant is
    // closed.
    EXPECT_EQ(scheduler->calls, QStringList{"prepare"});
    EXPECT_FALSE(window.calls.contains("show"));
    // Asking for the settings now brings the assistant forward instead.
    delegate->showSettings();
    EXPECT_FALSE(window.calls.contains("show"));

    closeSetupAssistant();
    EXPECT_EQ(delegate->stage(), ZarvoAppDelegate::running);
    EXPECT_TRUE(delegate->didShowSetupAssistant());
    EXPECT_FALSE(delegate->waitingForSetupAssistant());
    EXPECT_TRUE(window.calls.contains("show"));  // even though the login marker is there
    EXPECT_EQ(scheduler->calls, (QStringList{"prepare", "setupEventMonitors"}));
    // Unlike a launch that goes straight through, this one leaves the marker in place, and
    // termination removes it.
    EXPECT_TRUE(markerExists());
    delegate->applicationShouldTerminate();
    EXPECT_FALSE(markerExists());
}

TEST_F(LaunchTest, ReopenedSetupAssistantLeavesACompleteLaunchAlone) {
    scheduler->add(QStringLiteral("Normal"));
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    // Opened from the menu, the assistant sets the same waiting flag as on a first run, although
    // the stage is already running.
    delegate->performMenuAction(QStringLiteral("showSetupAssistant:"));
    EXPECT_TRUE(delegate->waitingForSetupAssistant());
    closeSetupAssistant();
    EXPECT_EQ(delegate->stage(), ZarvoAppDelegate::running);
    // Closing the assistant must not continue a launch that is complete, or the event monitors
    // would be set up twice.
    EXPECT_EQ(scheduler->calls.count("setupEventMonitors"), 1);
}

TEST_F(LaunchTest, WithoutTaskbarEntryNoWindowOpensByItself) {
    // No break is added, so with a taskbar entry this would be a first run. Without one, neither
    // the assistant nor the settings may open.
    settingsDocument->options()->setShowDockIcon(false);
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(delegate->stage(), ZarvoAppDelegate::running);
    EXPECT_EQ(SetupWindowController::current(), nullptr);
    EXPECT_FALSE(window.calls.contains("show"));
    EXPECT_TRUE(window.calls.contains("close"));  // the focus goes back to whatever was in front
}

TEST_F(LaunchTest, StartedAtLoginByMarkerOrFlagOpensNoWindow) {
    struct Case {
        bool marker, flag, expectAutolaunched;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true},
                         Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "marker " << c.marker << " flag " << c.flag);
        // All four cases share one fixture, so the previous delegate goes first and then the
        // calls, log and breaks it left. A leftover "show" would spoil the next case.
        delegate.reset();
        window.calls.clear();
        log.clear();
        scheduler->list.clear();
        scheduler->add(QStringLiteral("Normal"));
        // Makes sure that a case without the marker does not inherit one.
        QFile::remove(groupPath() + QStringLiteral("/.Autolaunched"));
        if (c.marker) touchMarker();
        // The callback changes the services before the delegate is built from them, so the flag is
        // there when the launch reads it.
        makeDelegate([&](AppDelegateServices& s) { s.autolaunchedFlag = c.flag; });
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(window.calls.contains("show"), !c.expectAutolaunched);
        EXPECT_TRUE(log.contains(c.expectAutolaunched ? "App was auto-launched" : "App was not auto-launched"));
        EXPECT_FALSE(markerExists());
        // Consumed: asking again answers no.
        EXPECT_FALSE(delegate->wasAutolaunched());
    }
}

TEST_F(LaunchTest, QuitRunsEveryStepAndWritesPendingSettings) {
    BundleInfo info(QJsonObject{{"ZarvoProductGroupIdentifier", "com.zarvo.lumivex-quit-test"}});
    auto store = std::make_shared<SettingsManager>(info, queue->clock());
    store->load();
    // The scheduler is rebuilt on the settings of this store, so that it and the delegate work on
    // the same document.
    scheduler = std::make_shared<FakeScheduler>(store->settings());
    scheduler->add(QStringLiteral("Normal"));
    makeDelegate([&](AppDelegateServices& s) { s.settingsStore = store; });
    delegate->applicationDidFinishLaunching();
    // The path is taken while the folder exists, to check after quitting that it was removed.
    const QString temporary = delegate->temporaryDataPath();
    ASSERT_TRUE(QFileInfo(temporary).isDir());

    // A change whose delayed save has not run yet.
    store->settings()->changes()->setLogChanges(true);
    // The queue is not advanced after the change, so the delayed save cannot have run by its
    // timer. Only quitting can write it.
    delegate->terminate();

    EXPECT_EQ(delegate->stage(), ZarvoAppDelegate::quitting);
    EXPECT_TRUE(delegate->isQuitting());
    // Cutting the list at "activity quitting" ignores the launch events and proves that "exit"
    // comes directly after it and last.
    EXPECT_EQ(events.mid(events.indexOf("activity quitting")), (QStringList{"activity quitting", "exit"}));
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_EQ(defaults->dateForKey("ZarvoQuitDate"), queue->clock()->now());
    QFile file(store->jsonURL().toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_TRUE(saved.value("changes").toObject().value("logChanges").toBool());
}

TEST_F(LaunchTest, QuitWhileTheSetupAssistantIsOpenStillQuits) {
    makeDelegate();
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(delegate->waitingForSetupAssistant());
    EXPECT_TRUE(delegate->applicationShouldTerminate());
    EXPECT_TRUE(events.contains("activity quitting"));
    // current() is shared between tests, and others expect it to be null, so the assistant is
    // closed here.
    SetupWindowController::current()->close();
}

TEST_F(LaunchTest, StagesMoveOnlyAlongTheirPaths) {
    scheduler->add(QStringLiteral("Normal"));
    makeDelegate();
    delegate->setStage(ZarvoAppDelegate::launchComplete);
    // A reload can begin only from running. At launchComplete the request is ignored.
    delegate->prepareForReloading();
    EXPECT_EQ(delegate->stage(), ZarvoAppDelegate::launchComplete);
    delegate->setStage(ZarvoAppDelegate::running);
    // Likewise, the end of a reload counts only while one is under way.
    delegate->finishedReloading();
    EXPECT_EQ(delegate->stage(), ZarvoAppDelegate::running);
    delegate->prepareForReloading();
    EXPECT_EQ(delegate->stage(), ZarvoAppDelegate::reloading);
    EXPECT_FALSE(delegate->fullyStarted());
    delegate->finishedReloading();
    EXPECT_EQ(delegate->stage(), ZarvoAppDelegate::running);
    // A late continuation changes nothing.
    delegate->continueLaunching();
    EXPECT_EQ(delegate->stage(), ZarvoAppDelegate::running);
    // The continuation neither prepared the data nor set up the monitors.
    EXPECT_TRUE(scheduler->calls.isEmpty());
}

TEST_F(LaunchTest, PreferencesAreRegisteredAndUpgradedOnce) {
    makeDelegate();
    // Building the delegate is enough to register the defaults and run the upgrade; no launch is
    // needed.
    EXPECT_EQ(defaults->integerForKey("ZarvoSpecificPreferencesVersion"), 1);
    EXPECT_TRUE(defaults->boolForKey("ZarvoHelpUseBrowser"));
    EXPECT_TRUE(defaults->boolForKey("NSApplicationCrashOnExceptions"));
    // The true read above comes from a registered default, which answers reads without being
    // stored as the user's own choice.
    EXPECT_FALSE(defaults->hasPersistentValue("ZarvoHelpUseBrowser"));
    // A version above the current 1 must stay as it is, so the upgrade never lowers it.
    defaults->setInteger(5, "ZarvoSpecificPreferencesVersion");
    delegate->upgradePreferences();
    EXPECT_EQ(defaults->integerForKey("ZarvoSpecificPreferencesVersion"), 5);
}

TEST_F(LaunchTest, DockIconAnimationCyclesItsFramesAtMostEveryTenthOfASecond) {
    makeDelegate();
    QList<QIcon> frames;
    for (int i = 1; i <= 3; ++i) {
        QPixmap pixmap(4, 4);
        pixmap.fill(QColor(i * 60, 0, 0));
        frames.append(QIcon(pixmap));
    }
    delegate->startDockIconAnimation();
    EXPECT_FALSE(delegate->isDockIconAnimating());  // no frames: nothing happens
    delegate->setDockIconAnimationArray(frames);
    delegate->startDockIconAnimation();
    ASSERT_TRUE(delegate->isDockIconAnimating());
    // One second at a tenth per frame allows at most ten changes. The second advance, after the
    // animation has finished, must add none.
    queue->advance(1.0);
    delegate->finishDockIconAnimation();
    EXPECT_FALSE(delegate->isDockIconAnimating());
    queue->advance(1.0);

    ASSERT_GE(iconChanges.size(), 6);
    EXPECT_LE(iconChanges.size(), 10);
    for (int i = 0; i < iconChanges.size(); ++i) {
        // Copies of an icon share its cache key, so the key tells which frame was shown. With
        // three frames, change 3 shows frame 0 again.
        EXPECT_EQ(iconChanges[i].second.cacheKey(), frames[i % 3].cacheKey()) << i;
        if (i > 0) {
            // The limit lies just under 0.1 to leave room for rounding in the difference of two
            // clock times.
            EXPECT_GT(iconChanges[i].first - iconChanges[i - 1].first, 0.0999) << i;
        }
    }
}

}  // namespace
}  // namespace lumivex::testkit
