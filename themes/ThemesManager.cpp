/*
 * Keeps the theme list, the loading and error state and the refresh schedule on the main thread,
 * and hands the file work to the store on its own queue. An operation goes to the store, comes
 * back through the main queue and then publishes its result by a setter that emits a signal. One
 * refresh runs at a time: list, fetch, apply, carry renames into the breaks, publish, schedule the
 * next. Operations that must not overlap with it wait in its list of waiters. Installations in
 * turn hold back new refreshes through the set of downloading ids. bootstrap() has to succeed
 * before the operations have a store to work on.
 */
#include "themes/ThemesManager.h"

#include "model/break/BreakManager.h"
#include "model/break/Display.h"
#include "platform/Log.h"
#include "platform/LogWording.h"
#include "themes/ThemeFiles.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lumivex {

namespace {

// Returns a reference to the one static pointer, so that setShared() can replace it through the
// same function that shared() reads it with.
std::shared_ptr<ThemesManager>& sharedManager() {
    static std::shared_ptr<ThemesManager> manager;
    return manager;
}

// A cached or shipped catalog that reads and passes validation.
ThemesResult<ThemesCatalog> readCatalog(const QString& path) {
    // Decoding throws while the theme library passes errors as values. This is where the two meet:
    // a DecodingError is caught and turned into a `decoding` error, so callers test just the
    // returned variant.
    auto bytes = ThemeFiles::read(path);
    if (auto* error = std::get_if<ThemesError>(&bytes)) return *error;
    try {
        return ThemesCatalog::validate(ThemesCatalog::decode(std::get<QByteArray>(bytes)));
    } catch (const DecodingError& error) {
        return ThemesError::decoding(error.message());
    }
}

}  // namespace

// The state of one refresh, shared by the callbacks of its steps. The cancellation exists from the
// start, so a run can be cancelled before its transfer begins. The waiters are called by
// refreshEnd(), so each path through a run has to end there.
struct ThemesManager::Refresh {
    bool force = false;
    std::shared_ptr<ThemesCancellation> cancellation = std::make_shared<ThemesCancellation>();
    std::vector<Done> waiters;
};

ThemesManager::ThemesManager(Services services)
    : services_(std::move(services)), scheduledRefresh_(services_.clock, services_.timers) {
    // The stored testing mode counts only while the developer setting is on as well. With that
    // setting off, the program starts in production mode even if testing mode was left on.
    isTestingMode_ = developerTesting() && services_.defaults->boolForKey(ThemesStore::testingModeKey);
    if (services_.workspace)
        wakeSubscription_ = services_.workspace->observe([this](const Workspace::Event& event) {
            if (event.kind == Workspace::EventKind::didWake) scheduledRefresh_.check();
        });
}

ThemesManager::~ThemesManager() = default;

std::shared_ptr<ThemesManager> ThemesManager::shared() { return sharedManager(); }
void ThemesManager::setShared(std::shared_ptr<ThemesManager> manager) { sharedManager() = std::move(manager); }

bool ThemesManager::developerTesting() const { return services_.defaults->boolForKey(developerTestingURLsKey); }

// Each mode keeps its own last fetch date, so a fetch from the test server does not make the
// production catalog look fresh.
QString ThemesManager::fetchKey() const { return isTestingMode_ ? testingFetchDateKey : fetchDateKey; }

// Emits on each call, without the comparison the other setters make, so listeners also hear of a
// list equal to the one before.
void ThemesManager::setThemes(QList<LibraryTheme> themes) {
    themes_ = std::move(themes);
    emit themesChanged();
}

void ThemesManager::setIsLoading(bool loading) {
    if (isLoading_ == loading) return;
    isLoading_ = loading;
    emit isLoadingChanged(loading);
}

void ThemesManager::setIsTestingMode(bool testing) {
    if (isTestingMode_ == testing) return;
    isTestingMode_ = testing;
    emit isTestingModeChanged(testing);
}

void ThemesManager::setErrorMessage(std::optional<QString> message) {
    if (errorMessage_ == message) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void ThemesManager::setDownloading(QSet<QString> downloading) {
    if (downloading_ == downloading) return;
    downloading_ = std::move(downloading);
    emit downloadingChanged();
    // A scheduled reload refused during the installations runs now that they are done.
    if (downloading_.isEmpty() && reloadDeclined_) {
        // Cleared before the reload, so one refusal leads to one extra reload and not to another
        // each time the set becomes empty.
        reloadDeclined_ = false;
        reloadWithForce(false);
    }
}

template <typename T>
void ThemesManager::onStore(std::function<T(ThemesStore&)> work, std::function<void(T)> then) {
    // Runs `work` on the store's queue and `then` on the main queue. The manager is held weakly,
    // so queued work does not keep it alive, and `then` is skipped once it is gone. That is why
    // callbacks passed here may use their own weak.lock() without testing it.
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    auto main = services_.mainQueue;
    store_->perform([weak, main, work = std::move(work), then = std::move(then)](ThemesStore& store) {
        T result = work(store);
        main->async([weak, then, result] {
            if (weak.lock()) then(result);
        });
    });
}

// Without a refresh the block runs at once, before this returns. Otherwise it runs when the
// refresh ends, whether that succeeded, failed or was cancelled. Callers must therefore cope with
// both an immediate and a late call, and look up current state inside the block.
void ThemesManager::afterRefresh(Done block) {
    if (refresh_)
        refresh_->waiters.push_back(std::move(block));
    else
        block();
}

// ---- Opening the library

void ThemesManager::bootstrap() {
    Q_ASSERT(services_.mainQueue->isMainThread());
    // Makes repeated calls harmless. When opening fails, `store_` stays empty, so the next call
    // tries again from the beginning.
    if (store_) return;
    open();
    if (!store_ && errorMessage_) log::line(QStringLiteral("Unable to open the theme library: %1").arg(*errorMessage_));
}

// Nothing is assigned to `store_` until each step has succeeded. A failure leaves the error
// message set and the manager without a store, and the operations then return early.
void ThemesManager::open() {
    const QString catalogFile = services_.resourcesPath + QStringLiteral("/ThemesCatalog.json");
    const QString themesFolder = services_.resourcesPath + QStringLiteral("/Themes");
    if (!ThemeFiles::exists(catalogFile) || !ThemeFiles::isFolder(themesFolder))
        return setErrorMessage(bundledCatalogMissing);
    // The shipped catalog has to be valid because it is the fallback for the cached one. A failure
    // here ends the opening, while a broken cached catalog is passed over.
    auto shipped = readCatalog(catalogFile);
    if (auto* error = std::get_if<ThemesError>(&shipped)) return setErrorMessage(error->description());
    const ThemesCatalog bundled = std::get<ThemesCatalog>(shipped);
    ThemesCatalog chosen = bundled;
    const QString cachedFile = services_.root + QLatin1Char('/') +
                               (isTestingMode_ ? ThemesStore::testingCatalogFileName : ThemesStore::catalogFileName);
    if (ThemeFiles::exists(cachedFile)) {
        auto cached = readCatalog(cachedFile);
        // The cached catalog wins only if it is valid and at least as new as the shipped one. With
        // revision 7 shipped, a cached 7 or 8 is used, but a cached 6, left from before a program
        // update, is not.
        if (auto* catalog = std::get_if<ThemesCatalog>(&cached); catalog && catalog->catalogRevision >= bundled.catalogRevision)
            chosen = *catalog;
    }
    // The library state is built against the shipped catalog, not the chosen one, because the
    // themes folder passed along belongs to the shipped one.
    auto state = ThemesStore::loadLibrary(services_.root, themesFolder, bundled, services_.uuids,
                                          services_.clock ? std::optional<Date>(services_.clock->now()) : std::nullopt);
    if (auto* error = std::get_if<ThemesError>(&state)) return setErrorMessage(error->description());
    ThemesStore::Services store;
    store.queue = services_.storeQueue;
    store.mainQueue = services_.mainQueue;
    store.client = services_.client;
    store.defaults = services_.defaults;
    store.trash = services_.trash;
    store.site = services_.site;
    store.uuids = services_.uuids;
    store_ = std::make_shared<ThemesStore>(store, services_.root, themesFolder, chosen, bundled,
                                           std::get<ThemeLibraryState>(state),
                                           ThemesStore::readPendingRenames(services_.root));
    // Emitted after `store_` is set, so a listener can use the store straight away.
    emit storeChanged();
}

void ThemesManager::prepare() {
    Q_ASSERT(services_.mainQueue->isMainThread());
    bootstrap();
    // Both services are optional; without either one the displays are left alone and the reload
    // below still runs.
    if (services_.screens && services_.breakManager) {
        std::vector<Break::ScreenInfo> screens;
        for (const ScreenDescription& screen : services_.screens->screens())
            screens.push_back(Break::Display::screenInfo(screen));
        std::optional<qint64> mainScreen;
        // Stays empty when there is no main screen, so updateDisplays() can tell that case from a
        // real display number.
        if (const auto main = services_.screens->mainScreen()) mainScreen = Screens::displayNumber(*main);
        for (const auto& item : services_.breakManager->breaks())
            if (item->updateDisplays(screens, mainScreen)) services_.breakManager->save(item);
    }
    reloadWithForce(false);
}

// ---- Testing mode

bool ThemesManager::handleTestingURL(const QUrl& url) {
    Q_ASSERT(services_.mainQueue->isMainThread());
    // The result tells whether the URL was taken: an unknown path and a refused one both give
    // false. The path is tested first, so the log line about refusal appears only for the three
    // paths known here.
    const QString path = url.path();
    if (path != QLatin1String("/testing-mode") && path != QLatin1String("/production-mode") &&
        path != QLatin1String("/refresh"))
        return false;
    // Any web page can open these URLs; they count only on a developer's machine.
    if (!developerTesting()) {
        log::line(QStringLiteral("Ignoring themes testing URL: developer testing URLs are off"));
        return false;
    }
    // "/refresh" skips this block and reloads in whichever mode is already on.
    if (path != QLatin1String("/refresh")) {
        const bool testing = path == QLatin1String("/testing-mode");
        // Stored as well as set, so that the mode survives a restart and the constructor finds it
        // again.
        services_.defaults->setBool(testing, ThemesStore::testingModeKey);
        setIsTestingMode(testing);
        log::line(testing ? QStringLiteral("Themes testing mode on: catalogs and downloads use the local test server")
                          : QStringLiteral("Themes testing mode off"));
    }
    // A refresh under way may have been started for the other mode. It is cancelled, and the rest
    // waits for its end, because reloadWithForce() would simply refuse while `refresh_` is still
    // set.
    if (refresh_) refresh_->cancellation->cancel();
    if (thumbnails_) thumbnails_->cancel();
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    afterRefresh([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->bootstrap();
        if (!self->store_) return self->reloadWithForce(true);
        // The cached catalog is loaded on the store's queue first and the reload starts from the
        // callback, so the reload's first list comes after the switch. The returned true carries
        // no meaning; onStore() needs some value to hand over.
        self->onStore<bool>(
            [](ThemesStore& store) {
                store.loadCachedCatalog();
                return true;
            },
            [weak](bool) {
                if (auto manager = weak.lock()) manager->reloadWithForce(true);
            });
    });
    return true;
}

// ---- Operations

void ThemesManager::reloadWithForce(bool force) {
    Q_ASSERT(services_.mainQueue->isMainThread());
    // A refused call is dropped, not queued. Callers that need the reload go through
    // afterRefresh(), or mark it as declined so that setDownloading() repeats it.
    if (!store_ || refresh_ || !downloading_.isEmpty()) return;
    // The pending timer is dropped because the run sets a new one itself when it finishes or
    // fails.
    scheduledRefresh_.cancel();
    // Loading is shown only while there is no list yet; a later refresh works behind the themes
    // already on display.
    setIsLoading(themes_.isEmpty());
    // Set before the first step, so that a second reload is refused and operations started from
    // now on queue up as waiters.
    refresh_ = std::make_shared<Refresh>();
    refresh_->force = force;
    refreshStep(refresh_);
}

void ThemesManager::installTheme(const LibraryTheme& theme) {
    if (!store_ || !theme.catalogEntry || downloading_.contains(theme.id)) return;
    QSet<QString> downloading = downloading_;
    // The id is entered before waiting for the refresh. A second request for the same theme is
    // thus refused at once, and no new refresh can start between the end of this one and the
    // installation.
    downloading.insert(theme.id);
    setDownloading(downloading);
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    afterRefresh([weak, theme] {
        auto self = weak.lock();
        if (!self) return;
        CatalogTheme entry = *theme.catalogEntry;
        // The refresh waited for may have brought a newer entry for this theme, with other files
        // or digests, so the entry is looked up again. If the theme is no longer listed or has no
        // entry there, the one from the request is used.
        const auto current = std::find_if(self->themes_.begin(), self->themes_.end(),
                                          [&](const LibraryTheme& t) { return t.id == theme.id; });
        if (current != self->themes_.end() && current->catalogEntry) entry = *current->catalogEntry;
        auto main = self->services_.mainQueue;
        // onStore() does not fit here, since the store reports the end of an installation through
        // a callback. The list has to be read in that callback, not when the call returns.
        self->store_->perform([weak, main, entry, id = theme.id](ThemesStore& store) {
            store.installTheme(entry, nullptr, [weak, main, id, name = entry.name, &store](ThemesStatus error) {
                ThemesResult<QList<LibraryTheme>> list = error ? ThemesResult<QList<LibraryTheme>>(*error) : store.libraryThemes();
                main->async([weak, id, list, name] {
                    auto manager = weak.lock();
                    if (!manager) return;
                    if (auto* failure = std::get_if<ThemesError>(&list))
                        manager->setErrorMessage(failure->kind == ThemesError::Kind::network
                                                     ? QStringLiteral("The “%1” theme could not be installed: %2.")
                                                           .arg(name, log::networkFailureReason(failure->description()))
                                                     : failure->description());
                    else
                        manager->setThemes(std::get<QList<LibraryTheme>>(list));
                    // Taken from the current set, because other installations may have begun or
                    // ended meanwhile. The id leaves on success and failure alike, and last of
                    // all: emptying the set can start the declined reload, and by then the new
                    // list or the error has been published.
                    QSet<QString> downloading = manager->downloading_;
                    downloading.remove(id);
                    manager->setDownloading(downloading);
                });
            });
        });
    });
}

void ThemesManager::toggleHidden(const LibraryTheme& theme) {
    // "Icon" can be hidden in testing mode only; in production, refreshFinish() makes it visible
    // again.
    if (theme.name == QLatin1String("Icon") && !isTestingMode_) return;
    if (!store_) return;
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    afterRefresh([weak, theme] {
        auto self = weak.lock();
        if (!self) return;
        self->onStore<ThemesResult<QList<LibraryTheme>>>(
            [theme](ThemesStore& store) -> ThemesResult<QList<LibraryTheme>> {
                // The new value is the opposite of the state in the theme that was passed in, not
                // of the store's state at this moment. Two calls with the same copy therefore set
                // the same value and do not cancel out.
                if (auto error = store.setHidden(!theme.state.hidden, theme)) return *error;
                return store.libraryThemes();
            },
            [weak](ThemesResult<QList<LibraryTheme>> list) {
                auto manager = weak.lock();
                if (auto* error = std::get_if<ThemesError>(&list))
                    manager->setErrorMessage(error->description());
                else
                    manager->setThemes(std::get<QList<LibraryTheme>>(list));
            });
    });
}

void ThemesManager::uninstallTheme(const LibraryTheme& theme, std::shared_ptr<ThemesStore> store, Done done) {
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    afterRefresh([weak, theme, store, done] {
        auto self = weak.lock();
        if (!self || !store) return;
        const auto finish = [done] {
            if (done) done();
        };
        // The package is deleted first and the breaks are changed only after that has worked. A
        // failed deletion leaves them pointing at a theme that still exists, and `finish` is still
        // called.
        self->onStore<ThemesStatus>([theme](ThemesStore& s) { return s.deleteTheme(theme); },
                                    [weak, theme, finish](ThemesStatus error) {
                                        auto manager = weak.lock();
                                        if (error) {
                                            manager->setErrorMessage(error->description());
                                            return finish();
                                        }
                                        // Done before the new list is published, so listeners that
                                        // react to the list find breaks that no longer name the
                                        // deleted theme.
                                        manager->removeThemeFromBreaks(theme.name);
                                        manager->onStore<ThemesResult<QList<LibraryTheme>>>(
                                            [](ThemesStore& s) { return s.libraryThemes(); },
                                            [weak, finish](ThemesResult<QList<LibraryTheme>> list) {
                                                auto m = weak.lock();
                                                if (auto* failure = std::get_if<ThemesError>(&list))
                                                    m->setErrorMessage(failure->description());
                                                else
                                                    m->setThemes(std::get<QList<LibraryTheme>>(list));
                                                finish();
                                            });
                                    });
    });
}

void ThemesManager::putBackRemoved() {
    if (!store_) return;
    using Answer = std::optional<ThemesResult<QList<LibraryTheme>>>;
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    afterRefresh([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->onStore<Answer>(
            [](ThemesStore& store) -> Answer {
                auto putBack = store.putBackRemoved();
                if (auto* error = std::get_if<ThemesError>(&putBack)) return ThemesResult<QList<LibraryTheme>>(*error);
                // An empty answer means that nothing was put back; the callback then leaves both
                // the list and the error message as they are.
                if (!std::get<bool>(putBack)) return std::nullopt;
                return store.libraryThemes();
            },
            [weak](Answer answer) {
                auto manager = weak.lock();
                if (!manager || !answer) return;
                if (auto* error = std::get_if<ThemesError>(&*answer)) {
                    log::line(QStringLiteral("Unable to put the theme library back: %1").arg(error->description()));
                    manager->setErrorMessage(error->description());
                } else {
                    manager->setThemes(std::get<QList<LibraryTheme>>(*answer));
                }
            });
    });
}

void ThemesManager::applicationWillTerminate() {
    if (!store_) return;
    struct Done {
        std::mutex mutex;
        std::condition_variable signal;
        bool written = false;
    };
    // Shared with the queued work because this function may give up after 10 seconds. The work can
    // still run later, and it must find the mutex and the flag alive.
    auto done = std::make_shared<Done>();
    // Goes to the store directly, since onStore() would deliver its result through the main queue,
    // which this function blocks while it waits.
    store_->perform([done](ThemesStore& store) {
        auto putBack = store.putBackRemoved();
        if (auto* error = std::get_if<ThemesError>(&putBack))
            log::line(QStringLiteral("Unable to put the theme library back at quit: %1").arg(error->description()));
        {
            // The flag is set under the mutex. Otherwise the signal could fall between the
            // waiter's test of the flag and its going to sleep, and be lost.
            const std::scoped_lock lock(done->mutex);
            done->written = true;
        }
        done->signal.notify_all();
    });
    // An operation of the store still running (a copy, a digest) is waited for, a hung disk is not.
    std::unique_lock lock(done->mutex);
    // The condition also covers work that finished before the wait began and wake-ups without a
    // signal; in both cases the flag decides, not the notification.
    if (!done->signal.wait_for(lock, std::chrono::seconds(10), [&] { return done->written; }))
        log::line(QStringLiteral("The theme library was not written at quit within 10 seconds"));
}

void ThemesManager::removeThemeFromBreaks(const QString& themeName) {
    if (!services_.breakManager) return;
    for (const auto& item : services_.breakManager->breaks()) {
        for (const auto& display : item->displays()) {
            const QStringList current = display->allThemeNames();
            QStringList kept;
            for (const QString& name : current)
                if (!ThemeFiles::sameText(name, themeName)) kept.append(name);
            // An equal count means the theme was not in the list, so this display needs no update.
            if (kept.size() == current.size()) continue;
            // A display must not end up without a theme. Removing "A" from "A, B" leaves "B", but
            // removing it from "A" alone gives the default theme.
            if (kept.isEmpty()) kept = QStringList{Break::Display::defaultTheme};
            display->updateThemeNames(kept);
        }
        services_.breakManager->save(item);
    }
}

void ThemesManager::renameThemesInBreaks(const QMap<QString, QString>& renames) {
    if (renames.isEmpty() || !services_.breakManager) return;
    for (const auto& item : services_.breakManager->breaks()) {
        for (const auto& display : item->displays()) {
            const QStringList current = display->allThemeNames();
            QStringList renamed;
            for (const QString& name : current) {
                QString replaced = name;
                // Each name is replaced at most once, by the first matching rename, and the result
                // is not looked up again. With A to B and B to A, the list "A, B" becomes "B, A";
                // applying the renames one after another would merge the two.
                for (auto it = renames.constBegin(); it != renames.constEnd(); ++it) {
                    if (ThemeFiles::sameText(name, it.key())) {
                        replaced = it.value();
                        break;
                    }
                }
                renamed.append(replaced);
            }
            if (renamed != current) display->updateThemeNames(renamed);
        }
        services_.breakManager->save(item);
    }
}

// ---- The refresh

void ThemesManager::refreshStep(const std::shared_ptr<Refresh>& run) {
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    onStore<ThemesResult<QList<LibraryTheme>>>(
        [](ThemesStore& store) { return store.libraryThemes(); },
        [weak, run](ThemesResult<QList<LibraryTheme>> list) {
            auto self = weak.lock();
            if (auto* error = std::get_if<ThemesError>(&list)) return self->refreshFail(run, *error);
            // The local list is published before the network is asked, so the themes appear even
            // when the fetch is slow or fails.
            self->setThemes(std::get<QList<LibraryTheme>>(list));
            self->setIsLoading(false);
            // Without a stored date the distant past is used, which makes the elapsed time huge
            // and the fetch due.
            const Date last = self->services_.defaults->dateForKey(self->fetchKey()).value_or(Date::distantPast());
            const double elapsed = self->services_.clock->now().timeIntervalSince(last);
            // A fetch date in the future (a clock once set far ahead) counts as due, or updates
            // would stop for as long.
            const bool due = run->force || self->isTestingMode_ || elapsed >= refreshPeriod || elapsed < 0;
            // A run that is not due still goes through refreshFinish(), which carries pending
            // renames, sets the next timer and looks for thumbnails.
            if (!due) return self->refreshFinish(run);
            self->refreshFetch(run);
        });
}

void ThemesManager::refreshFetch(const std::shared_ptr<Refresh>& run) {
    HttpsClient::Request request;
    request.url = services_.site.url(catalogPath, isTestingMode_);
    request.maximumBytes = maximumCatalogBytes;
    request.ignoreCache = true;
    request.headers = {{"Cache-Control", "no-cache"}};
    auto transfer = std::make_shared<HttpsClient::Cancellation>();
    run->cancellation->transfer = transfer;
    // A cancellation that came before this transfer existed had nothing to abort, so it is passed
    // on here. Without this line the request would run to its end first.
    if (run->cancellation->isCancelled()) transfer->cancel();
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    services_.client->get(request, transfer, [weak, run](const HttpsClient::Response& response) {
        auto self = weak.lock();
        if (!self) return;
        // The transfer is over, so a later cancellation of the run has nothing left to abort and
        // acts through its flag alone.
        run->cancellation->transfer.reset();
        // The order sorts the failures: a stopped transfer ends silently, a broken connection is
        // marked so that refreshFail() words it for the user, and any other failure or an
        // unsuccessful status gets one general message.
        if (response.failure == HttpsClient::Failure::cancelled) return self->refreshFail(run, ThemesError::cancelled());
        if (response.failure == HttpsClient::Failure::transport)
            return self->refreshFail(run, ThemesError::network(response.errorString), true);
        if (response.failure != HttpsClient::Failure::none || !response.isSuccess())
            return self->refreshFail(run, ThemesError::network(HttpsClient::badServerResponseDescription));
        ThemesCatalog catalog;
        try {
            catalog = ThemesCatalog::decode(response.body);
        } catch (const DecodingError&) {
            // The decoder's own message is replaced by a fixed sentence, because this text is
            // shown to the user.
            return self->refreshFail(run, ThemesError::invalid(invalidServerCatalog));
        }
        // Validation comes before the store sees the catalog, so a refused one leaves the store's
        // present catalog in use.
        auto validated = ThemesCatalog::validate(catalog);
        if (auto* error = std::get_if<ThemesError>(&validated)) return self->refreshFail(run, *error);
        // The run may have been cancelled after the transfer had finished but before this callback
        // ran. The response then looks successful, and only the flag tells.
        if (run->cancellation->isCancelled()) return self->refreshFail(run, ThemesError::cancelled());
        self->refreshApply(run, std::get<ThemesCatalog>(validated));
    });
}

void ThemesManager::refreshApply(const std::shared_ptr<Refresh>& run, const ThemesCatalog& catalog) {
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    auto main = services_.mainQueue;
    store_->perform([weak, main, run, catalog](ThemesStore& store) {
        store.applyCatalog(catalog, run->cancellation, [weak, main, run](ThemesStatus error) {
            main->async([weak, run, error] {
                auto self = weak.lock();
                if (!self) return;
                if (error) return self->refreshFail(run, *error);
                // The date is written only after the catalog was applied. A failure on the way
                // leaves the old date, so the next attempt is still due.
                self->services_.defaults->setDate(self->services_.clock->now(), self->fetchKey());
                self->refreshFinish(run);
            });
        });
    });
}

// Takes the renames from the store, rewrites the breaks on the main thread and then reports back
// to the store. The report comes last, so the store does not count a rename as applied before the
// breaks carry it. With no renames, `then` simply follows the round trip.
void ThemesManager::carryRenames(Done then) {
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    onStore<QMap<QString, QString>>([](ThemesStore& store) { return store.takePreservedNames(); },
                                    [weak, then](QMap<QString, QString> renames) {
                                        auto self = weak.lock();
                                        self->renameThemesInBreaks(renames);
                                        if (!renames.isEmpty())
                                            self->store_->perform([renames](ThemesStore& store) { store.renamesApplied(renames); });
                                        then();
                                    });
}

void ThemesManager::refreshFinish(const std::shared_ptr<Refresh>& run) {
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    carryRenames([weak, run] {
        auto self = weak.lock();
        // Read here on the main thread and passed as a copy, because the work below runs on the
        // store's queue.
        const bool keepIconVisible = !self->isTestingMode_;
        self->onStore<ThemesResult<QList<LibraryTheme>>>(
            [keepIconVisible](ThemesStore& store) -> ThemesResult<QList<LibraryTheme>> {
                auto list = store.libraryThemes();
                if (!keepIconVisible || !std::holds_alternative<QList<LibraryTheme>>(list)) return list;
                for (const LibraryTheme& theme : std::get<QList<LibraryTheme>>(list)) {
                    // Looks for the one entry named "Icon". If it is visible, the list already
                    // read is good; if it is hidden, it is shown again and the list is read anew,
                    // since the copy in hand still says hidden.
                    if (theme.name != QLatin1String("Icon")) continue;
                    if (!theme.state.hidden) break;
                    if (auto error = store.setHidden(false, theme)) return *error;
                    return store.libraryThemes();
                }
                return list;
            },
            [weak, run](ThemesResult<QList<LibraryTheme>> list) {
                auto self = weak.lock();
                if (auto* error = std::get_if<ThemesError>(&list)) return self->refreshFail(run, *error);
                self->setThemes(std::get<QList<LibraryTheme>>(list));
                self->setErrorMessage(std::nullopt);
                // Forgetting the last sentence lets the same failure be logged again if it returns
                // after this success.
                self->saidRefreshFailure_.clear();
                const Date last = self->services_.defaults->dateForKey(self->fetchKey()).value_or(Date::distantPast());
                const double elapsed = self->services_.clock->now().timeIntervalSince(last);
                // Waits for what is left of the period: right after a fetch nearly all of it, and
                // when the fetch was skipped a quarter into the period, three quarters. The lower
                // bound keeps an almost finished period from causing a reload at once.
                self->scheduleRefresh(std::max(refreshPeriod - elapsed, minimumDelay));
                self->startThumbnails();
                self->refreshEnd(run);
            });
    });
}

void ThemesManager::refreshFail(const std::shared_ptr<Refresh>& run, const ThemesError& error, bool connectionFailed) {
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    // Renames are carried after a failure or cancellation too, since the store may hold names to
    // carry over even though the run did not complete.
    carryRenames([weak, run, error, connectionFailed] {
        auto self = weak.lock();
        // A cancelled run shows no message and sets no timer; whoever cancelled it starts the next
        // one, as handleTestingURL() does from its waiter.
        if (error.isCancelled() || run->cancellation->isCancelled()) return self->refreshEnd(run);
        self->onStore<ThemesResult<QList<LibraryTheme>>>(
            [](ThemesStore& store) { return store.libraryThemes(); },
            [weak, run, error, connectionFailed](ThemesResult<QList<LibraryTheme>> list) {
                auto self = weak.lock();
                // A failure to read the list is passed over, so the message shown remains the one
                // about the refresh itself.
                if (auto* themes = std::get_if<QList<LibraryTheme>>(&list)) self->setThemes(*themes);
                const QString sentence = QStringLiteral("The themes could not be refreshed: %1.")
                                             .arg(log::networkFailureReason(error.description()));
                self->setErrorMessage(connectionFailed ? sentence : error.description());
                // Offline, every retry fails the same way: said once, until a refresh works again.
                if (sentence != self->saidRefreshFailure_) log::line(sentence);
                self->saidRefreshFailure_ = sentence;
                self->scheduleRefresh(retryDelay);
                self->refreshEnd(run);
            });
    });
}

void ThemesManager::refreshEnd(const std::shared_ptr<Refresh>& run) {
    setIsLoading(false);
    // Reset before the waiters run, because a waiter may call reloadWithForce(), which refuses
    // while a refresh is set. New waiters then join the new run's list, so the loop below does not
    // change under itself.
    if (refresh_ == run) refresh_.reset();
    for (const Done& waiter : run->waiters) waiter();
}

void ThemesManager::startThumbnails() {
    // At most one batch of thumbnails counts as current: a newer refresh stops the batch before it
    // and puts its own cancellation in its place.
    if (thumbnails_) thumbnails_->cancel();
    auto cancellation = std::make_shared<ThemesCancellation>();
    thumbnails_ = cancellation;
    std::weak_ptr<ThemesManager> weak = weak_from_this();
    auto main = services_.mainQueue;
    store_->perform([weak, main, cancellation](ThemesStore& store) {
        store.fetchThumbnail(cancellation, [weak, main, cancellation, &store] {
            // A stopped batch publishes nothing; its list could otherwise arrive after that of the
            // batch which replaced it.
            if (cancellation->isCancelled()) return;
            auto list = store.libraryThemes();
            if (!std::holds_alternative<QList<LibraryTheme>>(list)) return;
            main->async([weak, cancellation, list] {
                auto self = weak.lock();
                if (!self) return;
                // Cleared only if it is still this batch's own. A newer batch may have begun while
                // this block was queued, and it would lose the means to be stopped.
                if (self->thumbnails_ == cancellation) self->thumbnails_.reset();
                self->setThemes(std::get<QList<LibraryTheme>>(list));
            });
        });
    });
}

// ---- Scheduling on the continuous clock

void ThemesManager::scheduleRefresh(double delay) {
    scheduledRefresh_.start(delay, [this] { scheduledReload(); });
}

std::optional<double> ThemesManager::scheduledRefreshDelay() const { return scheduledRefresh_.remaining(); }

void ThemesManager::scheduledReload() {
    if (!downloading_.isEmpty()) {
        // Refused while an installation runs: tried again once the installations are done, and
        // in any case a minute later.
        reloadDeclined_ = true;
        scheduleRefresh(declinedReloadDelay);
        return;
    }
    // This can still be refused while a refresh is running. No mark is needed for that case, since
    // a run that succeeds or fails sets the next timer itself.
    reloadWithForce(false);
}

}  // namespace lumivex
