/*
 * Drives the program from launch to quit through one stage value, and carries out URL commands,
 * Help actions and icon animation on the way. Launch passes through overridable hooks: the initial
 * data leads either to the remaining data or to a setup assistant, and loadRemainingDataDidFinish
 * completes it. URL commands wait in a queue whose front entry stays in place until the main queue
 * has run the work that command left. A quit request lets that queue drain first, unless it comes
 * from inside a command, and then runs the quit steps once before ending the event loop.
 */
#include "app/ZarvoAppDelegate.h"

#include "app/SingleInstance.h"
#include "core/GroupContainer.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QUuid>

#include <cstdio>
#include <cstdlib>


namespace lumivex {

namespace {
ZarvoAppDelegate* theDelegate = nullptr;
}  // namespace

// The first delegate made becomes the one appDelegate returns. The preference hooks are not run
// here, because virtual calls in a base constructor do not reach the subclass; registerDefaults
// does that later.
ZarvoAppDelegate::ZarvoAppDelegate(AppEnvironment environment) : env_(std::move(environment)) {
    if (!theDelegate) theDelegate = this;
    // siteRootAddress ends in a slash and the updater delegate wants none, so the last character
    // is cut.
    updaterDelegate_ = std::make_shared<ZarvoUpdaterDelegate>(
        env_.defaults, env_.bundleInfo, siteRootAddress().chopped(1));
}

ZarvoAppDelegate::~ZarvoAppDelegate() {
    // Only the registered delegate clears the pointer. Another one still alive is not promoted:
    // appDelegate then answers null until a new delegate is constructed.
    if (theDelegate == this) theDelegate = nullptr;
}

ZarvoAppDelegate* ZarvoAppDelegate::appDelegate() { return theDelegate; }

void ZarvoAppDelegate::forgotToOverride(const char* selector) {
    const QString message = QStringLiteral("Forgot to override -%1 in the main controller.").arg(QLatin1String(selector));
    log::error(message);
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::abort();
}

// These three need no return statement because forgotToOverride is noreturn: it logs the name,
// prints it to stderr and aborts.
QStringList ZarvoAppDelegate::preferenceClasses() const { forgotToOverride("preferenceClasses"); }
bool ZarvoAppDelegate::loadInitialApplicationData() { forgotToOverride("loadInitialApplicationData"); }
bool ZarvoAppDelegate::displayInitialApplicationViews() { forgotToOverride("displayInitialApplicationViews"); }

qint64 ZarvoAppDelegate::upgradePreferencesFromVersion(qint64) { return 0; }

QVariantMap ZarvoAppDelegate::defaultPreferences() const {
    // The data folder is kept as text with its tilde; nothing expands or uses it.
    const QString dataFolder = QStringLiteral("~/.local/share/Zarvo/") + env_.bundleInfo.bundleName();
    return {
        {QStringLiteral("NSApplicationCrashOnExceptions"), true},
        {QStringLiteral("ZarvoConfirmRestorePrefs"), true},
        {QStringLiteral("ZarvoIsFullScreen"), false},
        {QStringLiteral("ZarvoInternetHotspotCheck"), false},
        {QStringLiteral("ZarvoPasswordRememberInKeychain"), 0},
        {QStringLiteral("ZarvoDataFolderPath"), dataFolder},
    };
}

void ZarvoAppDelegate::registerDefaults() {
    env_.defaults->registerDefaults(defaultPreferences());
    // The upgrade runs after registration, so a subclass's upgrade hook already finds the default
    // values in place.
    upgradePreferences();
}

void ZarvoAppDelegate::upgradePreferences() {
    const QString key = QStringLiteral("ZarvoSpecificPreferencesVersion");
    const qint64 stored = env_.defaults->integerForKey(key);
    const qint64 reached = upgradePreferencesFromVersion(stored);
    // The stored version only rises. With 3 stored, the base hook's answer of 0 writes nothing,
    // while an override answering 4 stores 4.
    if (reached > stored) env_.defaults->setInteger(reached, key);
}

void ZarvoAppDelegate::prepareForReloading() {
    // Only a running program can enter reloading, and only reloading leads back to running, so a
    // reload cannot overwrite a launch or quit stage. While it lasts, fullyStarted answers false.
    if (stage_ == running) stage_ = reloading;
}

void ZarvoAppDelegate::finishedReloading() {
    if (stage_ == reloading) stage_ = running;
}

void ZarvoAppDelegate::logAppStart() const {
    log::line(QStringLiteral("Started %1 version %2 (%3) %4 edition from %5")
                  .arg(env_.bundleInfo.bundleName(), env_.bundleInfo.shortVersionString(),
                       env_.bundleInfo.bundleVersion(), QStringLiteral("Direct"),
                       QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString()));
}

// The direct animateDockIcon calls between the steps advance the icon without relying on the
// timer; its own time limit makes extra calls harmless.
void ZarvoAppDelegate::applicationDidFinishLaunching() {
    stage_ = launching;
    logAppStart();
    startDockIconAnimation();
    animateDockIcon();
    if (!setupApplicationEdition()) {
        // The quit steps run here although loadInitialApplicationData was never called, so an
        // override of finishQuittingStuff must cope with data that was not loaded.
        terminate();
        return;
    }
    animateDockIcon();
    animateDockIcon();
    // URL events arrive through handleURLEvent from the program's entry and its local socket.
    if (loadInitialApplicationData())
        continueLaunching();
    else
        prepareSetupAssistant();
}

// Entered straight from the launch, or later once a setup assistant is done. From launchComplete
// upwards, quitting included, it does nothing, so a late call cannot restart a finished launch or
// revive a program that is quitting.
void ZarvoAppDelegate::continueLaunching() {
    if (!mayContinueLaunching()) return;
    if (stage_ >= launchComplete) return;
    animateDockIcon();
    stage_ = loadingRemainingData;
    // The default hook calls loadRemainingDataDidFinish at once, so the stage may already be
    // running when this returns. An override that loads in the background must make that call
    // itself when its data is ready.
    loadRemainingApplicationData();
    animateDockIcon();
}

void ZarvoAppDelegate::loadRemainingDataDidFinish() {
    startUsageStatistics();
    animateDockIcon();
    finishLaunchingStuff();
    finishDockIconAnimation();
    // Set before the views are made, so that fullyStarted is already true for code the views call.
    stage_ = launchComplete;
    if (!displayInitialApplicationViews()) {
        restoreApplicationIcon();
        terminate();
        return;
    }
    stage_ = running;
}

// The steps run in full on every call; terminate is what keeps them from running twice. The stage
// changes first, so that handleURLEvent refuses new commands and a block still on the queue starts
// no further one.
bool ZarvoAppDelegate::applicationShouldTerminate() {
    stage_ = quitting;
    // Quit without waiting (the session ends, or from inside a command): what never got its turn is
    // said, one line each. The first was carried out already.
    for (std::size_t i = 1; i < urlEvents_.size(); ++i)
        log::line(QStringLiteral("Dropped URL command %1: Lumivex quit before carrying it out").arg(urlEvents_[i]));
    // The front entry is kept because a quit from inside a command returns into carryOutURLEvent,
    // which still holds a reference to that text. Shrinking a deque from its end leaves the
    // reference valid.
    if (!urlEvents_.empty()) urlEvents_.resize(1);
    startDockIconAnimation();
    animateDockIcon();
    finishQuittingStuff();
    animateDockIcon();
    const QString temporary = temporaryDataPathWithoutCreating();
    // A symbolic link is left alone: removing recursively through it would delete the contents of
    // the folder it points to.
    if (QFileInfo(temporary).isDir() && !QFileInfo(temporary).isSymLink()) QDir(temporary).removeRecursively();
    env_.defaults->setDate(env_.clock->now(), QStringLiteral("ZarvoQuitDate"));
    // Synchronized after the quit date is set, so the date is part of what is written.
    env_.defaults->synchronize();
    animateDockIcon();
    finishDockIconAnimation();
    // The animation has to be finished first, or a later timer tick could put a frame back over
    // the restored icon.
    restoreApplicationIcon();
    return true;
}

// With commands queued it only notes the request and returns; the block that removes the last
// command calls it again, now with an empty queue. With three entries, one carried out and two
// waiting, the log line says 2. A repeated request while waiting logs nothing more.
void ZarvoAppDelegate::terminate() {
    if (stage_ != quitting) {
        // A copy that handed us commands was told they would be carried out: each gets its turn of
        // the main queue first, a moment at most. Not from inside a command, which would wait on itself.
        if (!urlEvents_.empty() && !carryingOutURLEvent_) {
            if (!quitAfterURLEvents_)
                log::line(QStringLiteral("Quitting once the URL commands already taken are carried out (%1)")
                              .arg(urlEvents_.size() - 1));
            quitAfterURLEvents_ = true;
            return;
        }
        applicationShouldTerminate();
    }
    // Reached after the quit steps, and also when a quit is requested again in the quitting stage,
    // which skips the steps and just ends the loop.
    if (env_.exitEventLoop) env_.exitEventLoop();
}

namespace {

// Why a text that starts with our scheme is no URL even when read leniently; empty when it reads as
// one once its characters are encoded (a percent-encoded host, a letter with an accent).
QString whyNoURL(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%')) {
            const auto isHex = [&](qsizetype at) {
                if (at >= text.size()) return false;
                const char16_t u = text.at(at).unicode();
                return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
            };
            // Both digits must exist and be hexadecimal: "%20" passes, while "%4G" and a "%" at
            // the end of the text are refused. The message quotes up to three characters, fewer at
            // the end.
            if (!isHex(i + 1) || !isHex(i + 2))
                return QStringLiteral("\"%1\" is not a percent-encoded character (a % and two hexadecimal digits)")
                    .arg(text.mid(i, 3));
        } else if (c.isSpace()) {
            return QStringLiteral("a URL holds no spaces (a space is written %20)");
        } else if (c.category() == QChar::Other_Control) {
            return QStringLiteral("a URL holds no control characters");
        }
    }
    const QUrl lenient(text, QUrl::TolerantMode);
    // The tolerant parser has the last word on faults the scan does not look for. Only the part of
    // its message before the first semicolon is kept, as the rest is detail.
    return lenient.isValid() ? QString() : lenient.errorString().section(QLatin1Char(';'), 0, 0);
}

}  // namespace

bool ZarvoAppDelegate::handleURLEvent(const QString& text) {
    if (stage_ == quitting) {
        log::line(QStringLiteral("Dropped URL command %1: Lumivex is quitting").arg(text));
        return false;
    }
    urlEvents_.push_back(text);
    // A size of 1 means nothing was in progress, so the command starts now. Otherwise the entry
    // just waits, also when it arrives while a command has a dialog open, and the running chain
    // reaches it.
    if (urlEvents_.size() == 1) handleNextURLEvent();
    return true;
}

void ZarvoAppDelegate::handleNextURLEvent() {
    carryingOutURLEvent_ = true;
    carryOutURLEvent(urlEvents_.front());
    carryingOutURLEvent_ = false;
    // A command may finish on the main queue (pausing every break does); the next one runs after
    // that work, never before it.
    env_.queue->async([this, alive = std::weak_ptr<int>(alive_)] {
        // The weak pointer is tested first, since the stage and the queue are members and may not
        // be touched once the delegate is gone.
        if (!alive.lock() || stage_ == quitting || urlEvents_.empty()) return;
        // The entry is removed only here, after the work its command queued. For A and B arriving
        // together, A runs, its queued work runs, this block removes A, and then B starts.
        urlEvents_.pop_front();
        if (!urlEvents_.empty())
            handleNextURLEvent();
        else if (quitAfterURLEvents_)
            terminate();
    });
}

// Strict parsing comes first; only text with our scheme, in either letter case, gets a second,
// tolerant reading. Text that is no URL, or has no scheme, still reaches handleURL as none, so an
// override is told of it too.
void ZarvoAppDelegate::carryOutURLEvent(const QString& text) {
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() && text.section(QLatin1Char(':'), 0, 0).compare(QLatin1String("lumivex"), Qt::CaseInsensitive) == 0) {
        // Ours, written loosely: carried out once read, or refused with what is wrong with it.
        if (const QString why = whyNoURL(text); !why.isEmpty()) {
            log::line(QStringLiteral("Ignoring URL command %1: %2").arg(text, why));
            return;
        }
        url = QUrl(text, QUrl::TolerantMode);
    }
    const bool isURL = url.isValid() && !url.scheme().isEmpty();
    handleURL(isURL ? std::optional<QUrl>(url) : std::nullopt);
    if (!isURL) log::line(QStringLiteral("Ignoring URL that is not a lumivex: URL: %1").arg(text));
}

// Acts only on the host "update". The first path word picks the channel: "/beta" gives "beta", and
// further words are ignored. An unknown or absent word leaves the level alone, and a check for
// updates follows in every case, even after the user declines betas.
void ZarvoAppDelegate::handleURL(const std::optional<QUrl>& url) {
    if (!url || url->host() != QStringLiteral("update")) return;
    const QStringList parts = url->path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString word = parts.isEmpty() ? QString() : parts.first();
    // Going back to general releases is done without a question; only the move to betas needs
    // consent, and none is asked when the level is already 1.
    if (word == QStringLiteral("general"))
        updaterDelegate_->setLevel(0);
    else if (word == QStringLiteral("beta") && updaterDelegate_->level() != 1) {
        // Any web page can open our URLs: following betas is the user's choice, not the page's.
        const bool agreed = env_.confirm && env_.confirm(QStringLiteral(
            "A link asks Lumivex to offer beta versions when it checks for updates. Offer beta versions?"));
        if (agreed)
            updaterDelegate_->setLevel(1);
        else
            log::line(QStringLiteral("Update channel stays on general releases: the user declined betas"));
    }
    updaterDelegate_->updaterController().checkForUpdates(false);
}

void ZarvoAppDelegate::checkForUpdates() { updaterDelegate_->updaterController().checkForUpdates(true); }

void ZarvoAppDelegate::showSettings() {}

// ---- Dock icon animation ----

void ZarvoAppDelegate::startDockIconAnimation() {
    // The frame counter is 1-based and 0 means stopped, so a second start during an animation
    // changes nothing and creates no second timer.
    if (dockIconAnimationArray_.isEmpty() || dockIconAnimation_ != 0) return;
    dockIconAnimation_ = 1;
    dockIconDate_ = env_.clock->now();
    animateDockIcon();
    dockIconAnimationTimer_ = env_.timers->scheduledTimer(0.05, true, [this](Timer&) { animateDockIcon(); });
}

void ZarvoAppDelegate::animateDockIcon() {
    if (dockIconAnimationArray_.isEmpty() || dockIconAnimation_ == 0) return;
    const Date now = env_.clock->now();
    // Limits the pace whoever calls: a call 0.05 seconds after the last change does nothing, one
    // 0.15 seconds after it shows the next frame.
    if (dockIconDate_ && now.timeIntervalSince(*dockIconDate_) <= 0.1) return;
    dockIconDate_ = now;
    if (env_.setApplicationIcon) env_.setApplicationIcon(dockIconAnimationArray_.at(int(dockIconAnimation_ - 1)));
    // With three frames the counter runs 1, 2, 3 and then 1 again.
    dockIconAnimation_ = dockIconAnimation_ >= quint64(dockIconAnimationArray_.size()) ? 1 : dockIconAnimation_ + 1;
}

void ZarvoAppDelegate::animateDockIconOnMainQueue() {
    env_.queue->async([this] { animateDockIcon(); });
}

// Stops the timer but leaves the last frame showing; restoreApplicationIcon brings the normal icon
// back. Calling it with no animation running is harmless.
void ZarvoAppDelegate::finishDockIconAnimation() {
    dockIconAnimation_ = 0;
    if (dockIconAnimationTimer_) dockIconAnimationTimer_->invalidate();
    dockIconAnimationTimer_.reset();
}

QIcon ZarvoAppDelegate::imageNamed(const QString& name) const {
    const QString path = QStringLiteral(":/icons/%1.png").arg(name);
    // The existence test matters because a QIcon made from a missing file is not null, which would
    // stop the fallbacks in restoreApplicationIcon.
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

void ZarvoAppDelegate::restoreApplicationIcon() {
    QIcon icon;
    // Goes by a final "b", unlike isBeta, which goes by length: build "12345" counts as beta there
    // but gets the ordinary icon here.
    if (env_.bundleInfo.bundleVersion().endsWith(QLatin1Char('b'))) icon = imageNamed(QStringLiteral("AppIcon-beta"));
    if (icon.isNull()) icon = imageNamed(QStringLiteral("AppIcon"));
    if (icon.isNull()) icon = imageNamed(env_.bundleInfo.bundleName());
    if (env_.setApplicationIcon) env_.setApplicationIcon(icon);
}

bool ZarvoAppDelegate::isBeta() const { return env_.bundleInfo.bundleVersion().size() != 4; }

// ---- Help ----

QString ZarvoAppDelegate::selectorName(HelpAction action) {
    // Indexed by the enum's value, so the order must match HelpAction exactly: helpEmail is 6 and
    // names[6] is "helpEmail:". A new action needs its name at the same position.
    static const char* const names[] = {
        "helpBook:", "helpBookViewer:", "helpBookOnline:", "helpUseHelpViewer:", "helpUseBrowser:",
        "helpZarvoSite:", "helpEmail:", "helpAppSite:", "helpNewsletter:", "helpBlog:", "helpForums:",
        "helpFeedback:", "helpProducts:", "helpReleaseNotes:", "helpExtras:", "helpSupport:", "helpMacUpdate:",
        "helpIusethis:", "helpPostOnTwitter:", "helpPostOnFacebook:", "helpZarvoMicroBlog:",
        "helpZarvoMastodon:", "helpZarvoBluesky:", "helpZarvoFacebook:", "helpSubreddit:",
    };
    return QLatin1String(names[int(action)]);
}

namespace {
// Every help address starts with the site and the language of the user interface.
QString siteWithLanguage() { return ZarvoAppDelegate::siteRootAddress() + QStringLiteral("goto/?lang=en"); }
}  // namespace

QUrl ZarvoAppDelegate::helpPageURL(const QString& partName) const {
    const QString product = QStringLiteral("&prod=%1&ed=%2").arg(productParam(), productEditionParam());
    // Encoding the part name keeps a space or "&" in it from breaking the query: "Getting started"
    // becomes part=Getting%20started. Both arguments go in with one arg call, so the percent signs
    // they contain are not taken for placeholders.
    return QUrl(QStringLiteral("%1&part=%2").arg(siteWithLanguage() + product + QStringLiteral("&page=help"),
                                                 QString::fromUtf8(QUrl::toPercentEncoding(partName))));
}

// withProduct adds the product and edition parameters, while plain sends only the language and
// page. There is no default case, so a compiler can warn about an action left out.
std::optional<QUrl> ZarvoAppDelegate::helpURL(HelpAction action) const {
    using A = HelpAction;
    const QString product = QStringLiteral("&prod=%1&ed=%2").arg(productParam(), productEditionParam());
    const auto withProduct = [&](const QString& page) { return QUrl(siteWithLanguage() + product + page); };
    const auto plain = [&](const QString& page) { return QUrl(siteWithLanguage() + page); };
    switch (action) {
    case A::helpBook: return helpPageURL(QString());
    case A::helpBookViewer:
    case A::helpBookOnline: return withProduct(QStringLiteral("&page=help"));
    case A::helpUseHelpViewer:
    case A::helpUseBrowser: return std::nullopt;
    case A::helpZarvoSite: return QUrl(siteRootAddress());
    case A::helpEmail: {
        QUrl mail(QStringLiteral("mailto:support@zarvo.com"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), QStringLiteral("%1 feedback").arg(env_.bundleInfo.bundleName()));
        mail.setQuery(query);
        return mail;
    }
    case A::helpAppSite: return withProduct(QString());
    case A::helpNewsletter: return plain(QStringLiteral("&page=subscribe"));
    case A::helpBlog: return plain(QStringLiteral("&page=blog"));
    case A::helpForums:
    case A::helpFeedback: return withProduct(QStringLiteral("&page=forums"));
    case A::helpProducts: return plain(QStringLiteral("&page=products"));
    case A::helpReleaseNotes: {
        // Either test is enough: the build number's length or the updater delegate's icon-file
        // test. The release notes are then asked for that channel, with the current build number
        // as the starting point.
        const bool beta = isBeta() || updaterDelegate_->isBeta();
        return withProduct(QStringLiteral("&page=release&rel=%1&from=%2")
                               .arg(beta ? QStringLiteral("beta") : QStringLiteral("gen"),
                                    env_.bundleInfo.bundleVersion()));
    }
    case A::helpExtras: return withProduct(QStringLiteral("&page=extras"));
    case A::helpSupport: return withProduct(QStringLiteral("&page=support"));
    case A::helpMacUpdate: return withProduct(QStringLiteral("&page=macupdate"));
    case A::helpIusethis: return withProduct(QStringLiteral("&page=iusethis"));
    case A::helpPostOnTwitter: return withProduct(QStringLiteral("&page=posttwitter"));
    case A::helpPostOnFacebook: return withProduct(QStringLiteral("&page=postfacebook"));
    case A::helpZarvoMicroBlog: return plain(QStringLiteral("&page=microblog"));
    case A::helpZarvoMastodon: return plain(QStringLiteral("&page=mastodon"));
    case A::helpZarvoBluesky: return plain(QStringLiteral("&page=bluesky"));
    case A::helpZarvoFacebook: return plain(QStringLiteral("&page=facebook"));
    case A::helpSubreddit: return withProduct(QStringLiteral("&page=reddit"));
    }
    return std::nullopt;
}

void ZarvoAppDelegate::showHelpPage(const QString& partName) {
    if (env_.openURL) env_.openURL(helpPageURL(partName));
}

// The two viewer choices only store a preference and open nothing. Other actions open their
// address if an opener was supplied.
void ZarvoAppDelegate::performHelpAction(HelpAction action) {
    const QString helpUseBrowserKey = QStringLiteral("ZarvoHelpUseBrowser");
    if (action == HelpAction::helpUseHelpViewer) {
        env_.defaults->setBool(false, helpUseBrowserKey);
    } else if (action == HelpAction::helpUseBrowser) {
        env_.defaults->setBool(true, helpUseBrowserKey);
    } else if (const auto url = helpURL(action); url && env_.openURL) {
        env_.openURL(*url);
    }
    // The hook hears of the action even if nothing could be opened, but not of the two help book
    // variants excluded here.
    if (action != HelpAction::helpBookViewer && action != HelpAction::helpBookOnline)
        didHelpAction(action, selectorName(action));
}

bool ZarvoAppDelegate::helpItemChecked(HelpAction action) const {
    // Both menu items read the same preference, so exactly one of them is checked.
    const bool useBrowser = env_.defaults->boolForKey(QStringLiteral("ZarvoHelpUseBrowser"));
    if (action == HelpAction::helpUseHelpViewer) return !useBrowser;
    if (action == HelpAction::helpUseBrowser) return useBrowser;
    return false;
}

// ---- Folders ----

std::optional<QUrl> ZarvoAppDelegate::groupContainerURL() const { return GroupContainer::groupContainerURL(); }

QString ZarvoAppDelegate::cachesFolderPath() const {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QLatin1Char('/') +
                         env_.bundleInfo.bundleIdentifier();
    // Creates the folder on each call, which does no harm when it exists. The fallback in
    // temporaryDataPathWithoutCreating therefore makes this folder, though not the Temporary one
    // inside it.
    QDir().mkpath(path);
    return path;
}

QString ZarvoAppDelegate::temporaryDataPathWithoutCreating() const {
    // Inside the user's private runtime folder: a shared /tmp would let another user plant a
    // link where the quit removes the folder's contents.
    QString error;
    if (const auto runtime = SingleInstance::runtimeFolder(&error))
        return *runtime + QLatin1Char('/') + env_.bundleInfo.bundleIdentifier();
    return cachesFolderPath() + QStringLiteral("/Temporary");
}

QString ZarvoAppDelegate::temporaryDataPath() const {
    const QString path = temporaryDataPathWithoutCreating();
    QDir().mkpath(path);
    // mkpath applies the process's default permissions, so access is narrowed to the owner
    // afterwards, also for a folder that already existed.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString ZarvoAppDelegate::uniqueTemporaryDataPath() const {
    // A fresh UUID gives each call its own folder. It lies inside the temporary folder, so the
    // quit removes it with the rest.
    const QString path = temporaryDataPath() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QDir().mkpath(path);
    return path;
}

}  // namespace lumivex
