// Installation, thumbnails and catalog application: the store's operations that download.
#include "core/DigestHelpers.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/StagingFiles.h"
#include "themes/ThemeFiles.h"
#include "themes/ThemesStore.h"

#include <QFileInfo>

namespace lumivex {

namespace {

// Maps a failed transfer to the error the caller reports. Callers pass only responses whose
// failure is set; an answer that arrives with a bad HTTP status has failure `none` and is rejected
// by downloadNext's own check instead.
ThemesError transferError(const HttpsClient::Response& response) {
    switch (response.failure) {
    case HttpsClient::Failure::cancelled:
        return ThemesError::cancelled();
    case HttpsClient::Failure::badURL:
        return ThemesError::network(QStringLiteral("unsupported URL"));
    case HttpsClient::Failure::redirectRefused:
        return ThemesError::network(QStringLiteral("The server redirected to an address that is not allowed."));
    case HttpsClient::Failure::transport:
    case HttpsClient::Failure::none:
        break;
    }
    return ThemesError::network(response.errorString);
}

// Decides whether an install must fill Documents. An entry of kind "image" or "text" needs files
// even when it also has a URL; of the other kinds, only those without a URL do.
bool needsLocalContent(const ThemeInfo& info) {
    return info.url.isEmpty() || info.kind == QLatin1String("image") || info.kind == QLatin1String("text");
}

// Compares names in Unicode form C, so "é" stored as one character equals "e" followed by a
// combining accent. Without this, such a pair would count as a rename in applyNext.
bool sameText(const QString& a, const QString& b) {
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// Two absent addresses are equal, one absent and one present are not. Parsing both as QUrl keeps
// mere spelling differences, such as capitals in the host, from counting as a change.
bool sameAddress(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || QUrl(*a) == QUrl(*b);
}

// Empty bytes mean the encoding failed; returning before the write leaves the existing metadata
// file as it was.
ThemesStatus writeInfo(const QString& package, const ThemeInfo& info) {
    const QByteArray bytes = ThemesStore::encodeThemeInfo(info);
    if (bytes.isEmpty()) return ThemesError::file(QStringLiteral("Unable to encode the metadata of %1").arg(package));
    return ThemeFiles::write(package + QLatin1Char('/') + ThemeFiles::infoFileName, bytes);
}

}  // namespace

// ---- Installation

struct ThemesStore::Install {
    CatalogTheme entry;
    std::shared_ptr<ThemesCancellation> cancellation;
    Completion completion;
    // Working folder directly under root_. The new package is built here in full, so the installed
    // one at `target` stays untouched until the swap.
    QString staging;
    QString documents;
    QString target;
    // True when completeInstall has to check that the files named by the metadata are present in
    // `documents`.
    bool localContent = false;
    // Index of the next file to fetch. It advances only after a file was verified and written.
    int next = 0;
};

// Builds the package in a staging folder, fills it from the bundle or by download when it needs
// files, and lets completeInstall swap it in. Once the staging folder exists, each way out goes
// through finishInstall, which clears it and calls the completion.
void ThemesStore::installTheme(const CatalogTheme& entry, std::shared_ptr<ThemesCancellation> cancellation,
                               Completion completion) {
    if (entry.retired)
        return completion(ThemesError::invalid(QStringLiteral("This theme is no longer available to install.")));
    // The entry comes from a validated catalog; its name is checked again before it names a folder.
    if (!ThemesCatalog::isValidPathComponent(entry.name))
        return completion(ThemesError::invalid(QStringLiteral("Invalid metadata for %1.").arg(entry.name)));
    auto install = std::make_shared<Install>();
    install->entry = entry;
    install->cancellation = std::move(cancellation);
    install->completion = std::move(completion);
    install->target = packagePath(entry.name);
    // The fresh UUID gives each install its own folder, which matters because other operations of
    // the store may run while this one waits for a transfer.
    install->staging = root_ + QLatin1Char('/') + ThemeFiles::stagingPrefix + ThemeFiles::uuidText(services_.uuids());
    install->documents = install->staging + QLatin1Char('/') + ThemeFiles::documentsFolderName;
    // The staging folder was not made if this fails, so the completion is called directly, with
    // nothing to clean up.
    if (auto error = StagingFiles::makeFoldersBelow(root_, QFileInfo(install->staging).fileName(), 0700))
        return install->completion(ThemesError::file(*error));
    if (auto error = StagingFiles::makeFoldersBelow(install->staging, ThemeFiles::documentsFolderName))
        return finishInstall(install, ThemesError::file(*error));

    install->localContent = needsLocalContent(entry.info);
    // A theme shown from its URL has no files to fetch: its package is the metadata, an empty
    // Documents folder and any thumbnail carried over.
    if (!install->localContent) return finishInstall(install, completeInstall(install));
    auto bundled = bundlePackageURL(entry.name, bundleRoot_);
    if (auto* error = std::get_if<ThemesError>(&bundled)) return finishInstall(install, *error);
    if (const auto& package = std::get<std::optional<QString>>(bundled)) {
        const auto info = ThemeFiles::infoIfReadable(*package);
        // The shipped package replaces the download only when the versions are equal. With version
        // 3 in the bundle and 4 in the catalog, the files are downloaded.
        if (info && info->version == entry.info.version) {
            // The empty Documents folder made above has to go first, so that the copied folder can
            // take its place.
            if (!ThemeFiles::remove(install->documents))
                return finishInstall(install, ThemesError::file(QStringLiteral("%1: cannot be removed").arg(install->documents)));
            const QString source = *package + QLatin1Char('/') + ThemeFiles::documentsFolderName;
            // A shipped package without Documents yields an empty folder; completeInstall still
            // refuses it if the metadata names a root document or images.
            ThemesStatus error = ThemeFiles::isFolder(source) ? ThemeFiles::copy(source, install->documents)
                                                              : ThemeFiles::makeFolder(install->documents);
            if (error) return finishInstall(install, error);
            return finishInstall(install, completeInstall(install));
        }
    }
    downloadNext(install);
}

// Fetches one file per call and is called again from the response handler, so files arrive
// strictly in catalog order. An entry with no files goes straight to completeInstall.
void ThemesStore::downloadNext(const std::shared_ptr<Install>& install) {
    if (install->next >= install->entry.files.size()) return finishInstall(install, completeInstall(install));
    // Checked before each request. Once the last file is written the install completes, even if
    // cancellation comes after that.
    if (install->cancellation && install->cancellation->isCancelled())
        return finishInstall(install, ThemesError::cancelled());
    const ThemeContentFile file = install->entry.files.at(install->next);
    const ThemesError invalid = ThemesError::invalid(
        QStringLiteral("Unable to validate %1 for %2.").arg(file.path, install->entry.name));
    // The path must be checked before the transfer, because the handler below joins it to the
    // Documents folder to decide where to write.
    if (!ThemesCatalog::isValidRelativePath(file.path)) return finishInstall(install, invalid);
    HttpsClient::Request request;
    request.url = testingURL(QUrl(file.url));
    request.maximumBytes = file.byteCount;
    request.ignoreCache = true;
    request.timeoutMilliseconds = downloadTimeoutMilliseconds;
    // The handler holds both the store and the install, which keeps them alive until the transfer
    // ends.
    auto self = shared_from_this();
    fetch(request, install->cancellation, [self, install, file, invalid](const HttpsClient::Response& response) {
        if (response.failure != HttpsClient::Failure::none) return self->finishInstall(install, transferError(response));
        // Size and SHA-256 must both match the catalog before a byte reaches the disk. The
        // catalog's digest is lowered first, so capital hex digits match too.
        if (!response.isSuccess() || response.body.size() != file.byteCount ||
            hexDigestString(response.sha256) != file.sha256.toLower())
            return self->finishInstall(install, invalid);
        // For "images/a.png" the parent is "images", which is created first; for "a.png" it is
        // ".", the Documents folder that already exists.
        const QString parent = QFileInfo(file.path).path();
        if (parent != QLatin1String("."))
            if (auto error = StagingFiles::makeFoldersBelow(install->documents, parent))
                return self->finishInstall(install, ThemesError::file(*error));
        if (auto error = StagingFiles::writeExclusive(install->documents + QLatin1Char('/') + file.path, response.body))
            return self->finishInstall(install, ThemesError::file(*error));
        ++install->next;
        self->downloadNext(install);
    });
}

// Turns the filled staging folder into the installed package and records it. The checks and writes
// come before the swap, so a failure among them leaves the installed package as it was.
ThemesStatus ThemesStore::completeInstall(const std::shared_ptr<Install>& install) {
    const ThemeInfo& info = install->entry.info;
    if (install->localContent) {
        if (!info.rootDocument.isEmpty() && !ThemeFiles::exists(install->documents + QLatin1Char('/') + info.rootDocument))
            return ThemesError::invalid(QStringLiteral("The downloaded theme is missing its root document."));
        for (const QString& image : info.imageNames)
            if (!ThemeFiles::exists(install->documents + QLatin1Char('/') + image))
                return ThemesError::invalid(QStringLiteral("The downloaded theme is missing an image."));
    }
    if (auto error = writeInfo(install->staging, info)) return error;
    // The swap replaces the whole package folder, so the present thumbnail is carried into staging
    // or it would be lost.
    const QString thumbnail = install->target + QLatin1Char('/') + ThemeFiles::thumbnailFileName;
    if (QFileInfo(thumbnail).isFile())
        if (auto error = AtomicFile::copy(thumbnail, install->staging + QLatin1Char('/') + ThemeFiles::thumbnailFileName))
            return ThemesError::file(*error);
    if (auto error = ThemeFiles::swapIntoPlace(install->staging, install->target, ThemeFiles::uuidText(services_.uuids())))
        return error;
    // Taken from the package in its final place. applyNext later compares this digest with the
    // folder's content to tell whether the user has edited the theme.
    auto digest = contentDigest(install->target);
    if (auto* error = std::get_if<ThemesError>(&digest)) return *error;
    // Reinstalling must not bring back a theme the user has hidden, so the flag is read from the
    // old record; a theme without one gets the default.
    const bool hidden = state_.themes.value(install->entry.id, ThemeInstallation{}).hidden;
    state_.themes.insert(install->entry.id, ThemeInstallation{true, hidden, std::get<QString>(digest)});
    return writeState();
}

// After a successful swap the staging folder may already be gone, hence the test. Cleanup comes
// before the completion, which may start further work at once.
void ThemesStore::finishInstall(const std::shared_ptr<Install>& install, ThemesStatus error) {
    if (ThemeFiles::exists(install->staging)) ThemeFiles::remove(install->staging);
    install->completion(std::move(error));
}

// ---- Thumbnails

struct ThemesStore::Thumbnails {
    QList<CatalogTheme> entries;
    std::shared_ptr<ThemesCancellation> cancellation;
    std::function<void()> completion;
    int next = 0;
};

void ThemesStore::fetchThumbnail(std::shared_ptr<ThemesCancellation> cancellation, std::function<void()> completion) {
    auto run = std::make_shared<Thumbnails>();
    // A copy of the list, so that a catalog applied during a transfer does not shift the entries
    // that `next` counts through.
    run->entries = catalog_.themes;
    run->cancellation = std::move(cancellation);
    run->completion = std::move(completion);
    thumbnailNext(run);
}

// Passes over entries that need no transfer, starts at most one request and returns; the response
// handler calls it again for the rest. The completion runs after the last entry or on
// cancellation, and carries no error.
void ThemesStore::thumbnailNext(const std::shared_ptr<Thumbnails>& run) {
    while (run->next < run->entries.size()) {
        if (run->cancellation && run->cancellation->isCancelled()) break;
        // Advancing before the request means a failed thumbnail is passed over in this run. Its
        // file is still missing, so a later run tries it again.
        const CatalogTheme entry = run->entries.at(run->next++);
        if (!entry.thumbnailURL || !ThemesCatalog::isValidPathComponent(entry.name)) continue;
        const QString package = packagePath(entry.name);
        if (ThemeFiles::exists(package + QLatin1Char('/') + ThemeFiles::thumbnailFileName)) continue;
        HttpsClient::Request request;
        request.url = testingURL(QUrl(*entry.thumbnailURL));
        request.maximumBytes = maximumThumbnailBytes;
        request.ignoreCache = false;
        auto self = shared_from_this();
        fetch(request, run->cancellation, [self, run, package](const HttpsClient::Response& response) {
            // The package may have been deleted or renamed during the transfer; the folder test
            // keeps a late response from being written for a package that is no longer there.
            if (response.isSuccess() && response.mimeType.startsWith(QLatin1String("image/")) &&
                response.body.size() <= maximumThumbnailBytes && ThemeFiles::isFolder(package))
                ThemeFiles::write(package + QLatin1Char('/') + ThemeFiles::thumbnailFileName, response.body);
            self->thumbnailNext(run);
        });
        return;
    }
    run->completion();
}

// ---- Catalog application

struct ThemesStore::Apply {
    ThemesCatalog next;
    // The catalog in force when the run began. Entries are compared with this one throughout, even
    // across waits for downloads.
    ThemesCatalog previous;
    std::shared_ptr<ThemesCancellation> cancellation;
    Completion completion;
    int index = 0;
};

// Refuses older data before anything on disk changes, then works through the entries with
// applyNext. With revision 7 in use, 6 is refused while 7 is accepted and applied again.
void ThemesStore::applyCatalog(const ThemesCatalog& catalog, std::shared_ptr<ThemesCancellation> cancellation,
                               Completion completion) {
    if (catalog.catalogRevision < catalog_.catalogRevision)
        return completion(ThemesError::invalid(QStringLiteral("The Themes catalog revision moved backwards.")));
    for (const CatalogTheme& entry : catalog.themes) {
        const CatalogTheme* previous = catalog_.themeWithID(entry.id);
        if (previous && entry.info.version < previous->info.version)
            return completion(ThemesError::invalid(QStringLiteral("The version of %1 moved backwards.").arg(entry.name)));
    }
    auto apply = std::make_shared<Apply>();
    apply->next = catalog;
    apply->previous = catalog_;
    apply->cancellation = std::move(cancellation);
    apply->completion = std::move(completion);
    applyNext(apply);
}

// Brings one package after another in line with the new catalog. A package that needs new content
// leaves the loop for installTheme, whose completion resumes it. catalog_ is replaced only in
// applyFinish, so a run that stops early is compared with the same old catalog next time.
void ThemesStore::applyNext(const std::shared_ptr<Apply>& apply) {
    while (apply->index < apply->next.themes.size()) {
        if (apply->cancellation && apply->cancellation->isCancelled()) return apply->completion(ThemesError::cancelled());
        // The index moves on here, so resuming after an install continues with the following
        // entry.
        const CatalogTheme entry = apply->next.themes.at(apply->index++);
        if (!ThemesCatalog::isValidPathComponent(entry.name)) continue;
        const CatalogTheme* found = apply->previous.themeWithID(entry.id);
        const std::optional<CatalogTheme> previous = found ? std::optional<CatalogTheme>(*found) : std::nullopt;
        const QString oldName = previous && ThemesCatalog::isValidPathComponent(previous->name) ? previous->name : entry.name;
        const QString newPlace = packagePath(entry.name);
        const QString oldPlace = packagePath(oldName);
        const ThemeInstallation record = state_.themes.value(entry.id, ThemeInstallation{});
        // Decides whether content must be renewed: the entry is new, its version differs (3 to 4),
        // or it was renamed.
        const bool changed = !previous || previous->info.version != entry.info.version || !sameText(previous->name, entry.name);

        // A new entry may meet a user's theme of the same name. If the identifier differs, that
        // theme is first copied under a custom name, because the entry's metadata is about to be
        // written into this folder.
        if (!previous && ThemeFiles::exists(newPlace)) {
            const auto info = ThemeFiles::infoIfReadable(newPlace);
            if (info && !sameText(info->identifier, entry.id))
                if (auto error = uniqueCustomName(newPlace, entry.name)) return apply->completion(error);
        }
        if (changed && ThemeFiles::exists(oldPlace)) {
            auto digest = contentDigest(oldPlace);
            if (auto* error = std::get_if<ThemesError>(&digest)) {
                // One unreadable package must not stop every catalog update: it stays as it is.
                log::line(QStringLiteral("Unable to update the theme %1: %2").arg(oldName, error->description()));
                continue;
            }
            const QString present = std::get<QString>(digest);
            // An installed theme without a recorded digest also counts as modified, since an empty
            // optional never equals a digest. That errs towards keeping a copy.
            const bool locallyModified = record.installed && record.managedDigest != present;
            if (oldName != entry.name && ThemeFiles::exists(newPlace))
                return apply->completion(ThemesError::invalid(QStringLiteral("A theme named %1 already exists.").arg(entry.name)));
            if (locallyModified) {
                if (auto error = uniqueCustomName(oldPlace, oldName)) return apply->completion(error);
                ThemeInstallation updated = state_.themes.value(entry.id, record);
                // The edits now live in the custom copy. Recording the present digest keeps a
                // repeated run, for instance after a failed download, from making a second copy of
                // the same content.
                updated.managedDigest = present;
                state_.themes.insert(entry.id, updated);
                if (auto error = writeState()) return apply->completion(error);
            }
            if (oldName != entry.name) {
                if (auto error = ThemeFiles::move(oldPlace, newPlace)) return apply->completion(error);
                // For a modified theme uniqueCustomName has already mapped the old name to the
                // custom copy; mapping it here as well would point its users at the catalog
                // version instead.
                if (!locallyModified) preserveName(oldName, entry.name);
            }
        }
        if (auto error = ThemeFiles::makeFolder(newPlace)) return apply->completion(error);
        auto placeDigest = contentDigest(newPlace);
        if (auto* error = std::get_if<ThemesError>(&placeDigest))
            log::line(QStringLiteral("Unable to compute the content digest of %1: %2").arg(entry.name, error->description()));
        const auto* digest = std::get_if<QString>(&placeDigest);

        // Deletes a thumbnail that no longer fits the entry, so that fetchThumbnail loads a new
        // one. It must run after an install, because completeInstall carries the old thumbnail
        // into the new package.
        const auto staleThumbnail = [this, entry, previous, changed, newPlace]() -> ThemesStatus {
            const bool stale = changed || !sameAddress(previous ? previous->thumbnailURL : std::nullopt, entry.thumbnailURL);
            const QString thumbnail = newPlace + QLatin1Char('/') + ThemeFiles::thumbnailFileName;
            if (stale && ThemeFiles::exists(thumbnail) && !QFile::remove(thumbnail))
                return ThemesError::file(QStringLiteral("%1: the file cannot be removed").arg(thumbnail));
            return std::nullopt;
        };

        // Retired entries are left out because installTheme refuses them, and that error would end
        // the whole run. They only get their metadata written below.
        if (record.installed && changed && !entry.retired) {
            auto self = shared_from_this();
            installTheme(entry, apply->cancellation, [self, apply, staleThumbnail](ThemesStatus error) {
                if (!error) error = staleThumbnail();
                if (error) return apply->completion(error);
                self->applyNext(apply);
            });
            // The completion may already have run inside installTheme, when no download was
            // needed, and have carried on with the rest; going on here would handle those entries
            // twice.
            return;
        }
        ThemesStatus error;
        // Without a download only the metadata is refreshed: for placeholders, for retired themes,
        // and for unchanged installed themes whose digest still matches the record. An installed
        // theme with local edits and no new version keeps its own metadata.
        if (!record.installed || entry.retired)
            error = writeInfo(newPlace, entry.info);
        else if (!changed && record.managedDigest && digest && *record.managedDigest == *digest)
            error = writeInfo(newPlace, entry.info);
        if (!error) error = staleThumbnail();
        if (error) return apply->completion(error);
    }
    apply->completion(applyFinish(apply));
}

// The catalog file is written before catalog_ changes, so a failed write leaves the store on the
// old catalog. Testing mode has its own file, which keeps the two cached catalogs apart.
ThemesStatus ThemesStore::applyFinish(const std::shared_ptr<Apply>& apply) {
    const QString path = root_ + QLatin1Char('/') + (testingMode() ? testingCatalogFileName : catalogFileName);
    const QByteArray bytes = encodeCatalog(apply->next);
    if (bytes.isEmpty()) return ThemesError::file(QStringLiteral("Unable to encode %1").arg(path));
    if (auto error = ThemeFiles::write(path, bytes)) return error;
    catalog_ = apply->next;
    return writeState();
}

// Saves a package as an independent, editable theme and leaves the original in place. For "Ocean"
// it tries "Ocean Custom", then "Ocean Custom 2", "Ocean Custom 3" and so on until no package has
// that name.
ThemesStatus ThemesStore::uniqueCustomName(const QString& package, const QString& name) {
    QString candidate = name + QStringLiteral(" Custom");
    for (int counter = 2; ThemeFiles::exists(packagePath(candidate)); ++counter)
        candidate = QStringLiteral("%1 Custom %2").arg(name).arg(counter);
    auto info = ThemeFiles::readInfo(package);
    if (auto* error = std::get_if<ThemesError>(&info)) return *error;
    ThemeInfo copied = std::get<ThemeInfo>(info);
    copied.name = candidate;
    // With a new identifier the copy matches no catalog entry, so later catalog updates do not
    // treat it as theirs.
    copied.identifier = ThemeFiles::uuidText(services_.uuids());
    copied.editable = true;
    // The copy gets its new metadata in staging and is moved only when complete, so no package
    // with the original's identifier appears under the custom name.
    const QString staging = root_ + QLatin1Char('/') + ThemeFiles::stagingPrefix + ThemeFiles::uuidText(services_.uuids());
    ThemesStatus error = ThemeFiles::copy(package, staging);
    if (!error) error = writeInfo(staging, copied);
    if (!error) error = ThemeFiles::move(staging, packagePath(candidate));
    if (error) {
        ThemeFiles::remove(staging);
        return error;
    }
    // No digest is recorded, because the copy belongs to the user and has no catalog content to be
    // compared with.
    state_.themes.insert(copied.identifier, ThemeInstallation{true, false, std::nullopt});
    // Breaks that used the old name follow the copy, and so keep the content the user had.
    preserveName(name, candidate);
    return writeState();
}

}  // namespace lumivex
