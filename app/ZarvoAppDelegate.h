#pragma once

#include "app/UpdaterDelegate.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/TimerFactory.h"
#include "platform/UserDefaults.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace lumivex {

// What every delegate is made over; tests give their own.
struct AppEnvironment {
    std::shared_ptr<Clock> clock = Clock::system();
    std::shared_ptr<MainQueue> queue = MainQueue::system();
    std::shared_ptr<TimerFactory> timers = TimerFactory::system();
    std::shared_ptr<NotificationCenter> center = NotificationCenter::defaultCenter();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::standard();
    BundleInfo bundleInfo = BundleInfo::main();
    // Opens a web page or mail link in the user's default program.
    std::function<bool(const QUrl&)> openURL;
    // Ends the event loop once the quit steps have run.
    std::function<void()> exitEventLoop;
    // Asks the user a yes/no question; without one the answer is no.
    std::function<bool(const QString& question)> confirm;
    // Sets the icon every window of the program shows.
    std::function<void(const QIcon&)> setApplicationIcon;
};

// The maker's reusable application delegate: owns the launch stage, registers and upgrades the
// default preferences, dispatches URL commands, answers the Help menu, names the data folders, and
// performs the quit. The program's own delegate fills the hooks.
class ZarvoAppDelegate {
public:
    enum Stage : quint64 {
        created = 0,
        launching = 1,
        setupAssistantRequested = 2,
        loadingRemainingData = 3,
        reloading = 4,
        launchComplete = 5,
        running = 6,
        quitting = 7,
    };

    explicit ZarvoAppDelegate(AppEnvironment environment);
    virtual ~ZarvoAppDelegate();
    ZarvoAppDelegate(const ZarvoAppDelegate&) = delete;
    ZarvoAppDelegate& operator=(const ZarvoAppDelegate&) = delete;

    // The program's one delegate (the first one made and still alive); shared is the same.
    static ZarvoAppDelegate* appDelegate();
    static ZarvoAppDelegate* shared() { return appDelegate(); }

    const AppEnvironment& environment() const { return env_; }
    UserDefaults& defaults() const { return *env_.defaults; }
    const BundleInfo& bundleInfo() const { return env_.bundleInfo; }

    // ---- Stage ----
    quint64 stage() const { return stage_; }
    void setStage(quint64 stage) { stage_ = stage; }
    bool fullyStarted() const { return stage_ > reloading; }
    bool isQuitting() const { return stage_ == quitting; }
    void prepareForReloading();
    void finishedReloading();

    // ---- Launch and quit ----
    // Runs the launch (call once the event loop exists).
    void applicationDidFinishLaunching();
    void continueLaunching();
    void loadRemainingDataDidFinish();
    // Runs every quit step and always answers true (terminate now); the event loop then ends.
    bool applicationShouldTerminate();
    // Asks for the quit (the Quit command, SIGTERM). URL commands already taken are carried out
    // first, each after the work of the one before; the quit follows the last of them.
    void terminate();
    // The quit was asked for: no new URL command is taken from now on.
    bool quitRequested() const { return quitAfterURLEvents_ || isQuitting(); }
    void activationStuffHook() { activationStuff(); }

    void upgradePreferences();
    void logAppStart() const;

    // ---- URL events ----
    // The text of a URL command as it arrived; invalid text reaches handleURL as none. Commands are
    // carried out one at a time in the order they arrive, each after the work the one before left
    // on the main queue, so that each sees the effect of the one before. False when the program
    // quits and the command was dropped (with its log line).
    bool handleURLEvent(const QString& text);
    virtual void handleURL(const std::optional<QUrl>& url);

    // ---- Dock icon animation ----
    void setDockIconAnimationArray(QList<QIcon> frames) { dockIconAnimationArray_ = std::move(frames); }
    void startDockIconAnimation();
    void animateDockIcon();
    void animateDockIconOnMainQueue();
    void finishDockIconAnimation();
    bool isDockIconAnimating() const { return dockIconAnimation_ != 0; }
    quint64 dockIconAnimation() const { return dockIconAnimation_; }
    void restoreApplicationIcon();
    // The named image from the program's icons, or a null icon.
    virtual QIcon imageNamed(const QString& name) const;

    // ---- Information ----
    QString productParam() const { return QStringLiteral("lumivex"); }
    QString productEditionParam() const { return QStringLiteral("direct"); }
    // A release build carries a four-character build number.
    bool isBeta() const;

    // ---- Help ----
    enum class HelpAction {
        helpBook, helpBookViewer, helpBookOnline, helpUseHelpViewer, helpUseBrowser, helpZarvoSite, helpEmail,
        helpAppSite, helpNewsletter, helpBlog, helpForums, helpFeedback, helpProducts, helpReleaseNotes,
        helpExtras, helpSupport, helpMacUpdate, helpIusethis, helpPostOnTwitter, helpPostOnFacebook,
        helpZarvoMicroBlog, helpZarvoMastodon, helpZarvoBluesky, helpZarvoFacebook, helpSubreddit,
    };
    static QString selectorName(HelpAction action);
    // The address the action opens; none for the two settings actions.
    std::optional<QUrl> helpURL(HelpAction action) const;
    void performHelpAction(HelpAction action);
    QUrl helpPageURL(const QString& partName) const;
    void showHelpPage(const QString& partName);
    // The check marks of the two help-viewer items.
    bool helpItemChecked(HelpAction action) const;

    // The maker's web site, ending in a slash.
    static QString siteRootAddress() { return QStringLiteral("https://lumivex.zarvo.com/"); }

    // ---- Folders ----
    virtual std::optional<QUrl> groupContainerURL() const;
    QString cachesFolderPath() const;
    QUrl cachesFolderURL() const { return QUrl::fromLocalFile(cachesFolderPath()); }
    QString temporaryDataPathWithoutCreating() const;
    QString temporaryDataPath() const;
    QString uniqueTemporaryDataPath() const;

    // ---- Updates ----
    ZarvoUpdaterDelegate& updaterDelegate() const { return *updaterDelegate_; }
    void setUpdaterDelegate(std::shared_ptr<ZarvoUpdaterDelegate> delegate) { updaterDelegate_ = std::move(delegate); }
    virtual void checkForUpdates();

    virtual void showSettings();
    virtual QString productSpecificStats() { return QStringLiteral("--"); }

    // The base defaults table; subclasses add theirs.
    virtual QVariantMap defaultPreferences() const;

protected:
    // Hooks. The three without a usable default stop the program when not filled.
    virtual QStringList preferenceClasses() const;
    virtual qint64 upgradePreferencesFromVersion(qint64 version);
    virtual bool setupApplicationEdition() { return true; }
    virtual bool loadInitialApplicationData();
    virtual void prepareSetupAssistant() { stage_ = setupAssistantRequested; }
    virtual void loadRemainingApplicationData() { loadRemainingDataDidFinish(); }
    virtual void finishLaunchingStuff() {}
    virtual bool displayInitialApplicationViews();
    virtual void finishQuittingStuff() {}
    virtual void activationStuff() {}
    virtual void deactivationStuff() {}
    virtual void didHelpAction(HelpAction, const QString&) {}
    virtual void startUsageStatistics() {}
    // Whether continueLaunching may go on now.
    virtual bool mayContinueLaunching() const { return true; }

    // Registers the defaults and upgrades them; subclasses call it at the end of their constructor,
    // since the hooks it calls are theirs.
    void registerDefaults();
    [[noreturn]] static void forgotToOverride(const char* selector);

private:
    AppEnvironment env_;
    quint64 stage_ = created;
    std::optional<Date> dockIconDate_;
    quint64 dockIconAnimation_ = 0;
    std::unique_ptr<Timer> dockIconAnimationTimer_;
    QList<QIcon> dockIconAnimationArray_;
    std::shared_ptr<ZarvoUpdaterDelegate> updaterDelegate_;
    // URL commands in arrival order; the first is being carried out or waits for its work to end.
    std::deque<QString> urlEvents_;
    // The quit waits for the URL commands above.
    bool quitAfterURLEvents_ = false;
    // Inside a URL command (a dialog it opened, say): a quit asked for there cannot wait for it.
    bool carryingOutURLEvent_ = false;
    // Blocks left on the queue after the delegate is gone do nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    void carryOutURLEvent(const QString& text);
    void handleNextURLEvent();
};

}  // namespace lumivex
