/*
 * Keeps a folder of theme packages, a JSON state with installation records keyed by theme id, and
 * a catalog in step with one another. loadLibrary first settles the folder on disk and returns the
 * state a store is then built from; the store edits that state in memory and saves it after a
 * change. Listing the themes repairs package names first, then joins the packages found with their
 * catalog entries and records. Renames made on the way sit in two maps, one handed out for use and
 * one mirrored to a file until their use is confirmed. The members take no lock, so they rely on
 * running on the one serial queue that perform posts to.
 */
#include "themes/ThemesStore.h"

#include "core/AbstractJSON.h"
#include "core/ArrayHelpers.h"
#include "core/DigestHelpers.h"
#include "model/break/Display.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/StoreFolder.h"
#include "themes/ThemeFiles.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace lumivex {

namespace {

// The fallback theme: placing it asks for the bundle's copy, not a placeholder, and deleteTheme
// leaves it alone.
const QString iconTheme = QStringLiteral("Icon");
// Starts the id of a package that cannot use an identifier of its own: the folder name Waves gives
// custom:Waves, so the record follows the folder name.
const QString customPrefix = QStringLiteral("custom:");

QString packageIn(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name + QLatin1Char('.') + ThemesStore::packageExtension;
}

// Empty bytes mean the document could not be encoded (a non-finite number).
ThemesStatus writeDocument(const QString& path, const QByteArray& bytes) {
    // Returning before the write leaves the document already at the path as it was.
    if (bytes.isEmpty()) return ThemesError::file(QStringLiteral("Unable to encode %1").arg(path));
    return ThemeFiles::write(path, bytes);
}

// A package whose digest cannot be computed (a symbolic link in its content, an unreadable file)
// counts as changed by the user; the library carries on without it.
std::optional<QString> digestOrLog(const QString& package) {
    auto digest = ThemesStore::contentDigest(package);
    if (auto* value = std::get_if<QString>(&digest)) return *value;
    log::line(QStringLiteral("Unable to compute the content digest of %1: %2")
                  .arg(QFileInfo(package).fileName(), std::get<ThemesError>(digest).description()));
    // A record may lack a digest: the theme stays usable but is not known to match a shipped copy.
    return std::nullopt;
}

// Whether the package's root document exists: it holds content, not only a placeholder.
bool hasRootDocument(const QString& package, const ThemeInfo& info) {
    // An empty name is ruled out first, because the joined path would then be the Documents folder
    // itself and its mere existence would count as content.
    return !info.rootDocument.isEmpty() &&
           ThemeFiles::exists(package + QStringLiteral("/Documents/") + info.rootDocument);
}

// Compares code points after composing to NFC, so the order depends neither on the locale nor on
// whether a name spells é as one code point or two. QString's own operator< compares UTF-16 units,
// which would sort U+10000 (first unit D800) before U+E000.
bool codePointLess(const QString& a, const QString& b) {
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

// Every theme of the bundle's catalog without a package gets one: a copy of its bundle package when
// `fromBundle` says so (recorded installed with its digest), else a placeholder (its record, when
// installed, becomes not installed). `keepHidden`: a copied theme keeps its record's hidden flag.
ThemesStatus placeCatalogThemes(const QString& root, const QString& bundleRoot, const ThemesCatalog& bundledCatalog,
                                QMap<QString, ThemeInstallation>& records,
                                const std::function<bool(const CatalogTheme&, const ThemeInstallation*)>& fromBundle,
                                bool keepHidden, const std::function<QUuid()>& uuids, int* placed = nullptr) {
    // The records change as the loop goes, so after an early error they already describe the
    // themes placed so far. putBackRemoved counts on that.
    for (const CatalogTheme& entry : bundledCatalog.themes) {
        if (!ThemesCatalog::isValidPathComponent(entry.name)) continue;
        const QString target = packageIn(root, entry.name);
        // Only this theme may be replaced while a package stands in its place. Another theme's
        // unreadable package is left as it is, and libraryThemes lists it with the reason.
        const bool isIcon = entry.name == iconTheme;
        // The fallback theme must be usable: a package of it without readable metadata is rebuilt.
        if (ThemeFiles::exists(target) && !(isIcon && !ThemeFiles::infoIfReadable(target))) continue;

        // Stays empty when the predicate says no and also when the bundle has no package of that
        // name; both lead to a placeholder.
        std::optional<QString> bundled;
        const auto found = records.constFind(entry.id);
        if (fromBundle(entry, found == records.constEnd() ? nullptr : &*found)) {
            auto lookup = ThemesStore::bundlePackageURL(entry.name, bundleRoot);
            if (auto* error = std::get_if<ThemesError>(&lookup)) return *error;
            bundled = std::get<std::optional<QString>>(lookup);
        }
        // Built whole beside the library and renamed into place, so a failure leaves no half package.
        const QString staging = root + QLatin1Char('/') + ThemeFiles::stagingPrefix + ThemeFiles::uuidText(uuids());
        if (bundled) {
            if (auto error = ThemeFiles::copy(*bundled, staging)) return *error;
            // Taken before the rename, yet still valid after it: the digest covers the metadata
            // and paths relative to Documents, not the package's own name.
            const auto digest = digestOrLog(staging);
            if (auto error = ThemeFiles::swapIntoPlace(staging, target, ThemeFiles::uuidText(uuids()))) {
                ThemeFiles::remove(staging);
                return *error;
            }
            // loadLibrary passes false, so a theme it copies in starts visible even if an old
            // record had it hidden; putBackRemoved passes true and keeps the user's choice.
            const bool hidden = keepHidden && records.value(entry.id).hidden;
            records.insert(entry.id, ThemeInstallation{true, hidden, digest});
            if (placed) ++*placed;
        } else {
            // A placeholder is a folder with nothing but the metadata document. The steps are
            // chained so that the first failure skips the rest and one cleanup serves them all.
            ThemesStatus error = ThemeFiles::makeFolder(staging);
            if (!error) error = writeDocument(staging + QLatin1Char('/') + ThemeFiles::infoFileName, ThemesStore::encodeThemeInfo(entry.info));
            if (!error) error = ThemeFiles::swapIntoPlace(staging, target, ThemeFiles::uuidText(uuids()));
            if (error) {
                ThemeFiles::remove(staging);
                return *error;
            }
            auto record = records.find(entry.id);
            // The hidden flag survives, while the digest goes with the content it described. A
            // theme without a record gets none here; libraryThemes takes a catalog theme without a
            // record as not installed.
            if (record != records.end() && record->installed) *record = ThemeInstallation{false, record->hidden, std::nullopt};
            if (placed) ++*placed;
        }
    }
    return std::nullopt;
}

}  // namespace

// pendingRenames_ is copied from the member preservedNames_, not from the parameter, which has
// been moved from by then. This holds only while the class declares preservedNames_ before
// pendingRenames_. A pair A to B passed in is thus both due to be handed out and still awaiting
// confirmation.
ThemesStore::ThemesStore(Services services, QString root, QString bundleRoot, ThemesCatalog catalog,
                         ThemesCatalog bundledCatalog, ThemeLibraryState state, QMap<QString, QString> preservedNames)
    : services_(std::move(services)), root_(std::move(root)), bundleRoot_(std::move(bundleRoot)),
      catalog_(std::move(catalog)), bundledCatalog_(std::move(bundledCatalog)), state_(std::move(state)),
      preservedNames_(std::move(preservedNames)), pendingRenames_(preservedNames_) {}

// ---- Writers

QByteArray ThemesStore::encodeThemeInfo(const ThemeInfo& info) {
    // A failed encoding comes out as empty bytes, so a caller has to test for that before it
    // writes, hashes or compares the result.
    return AbstractJSON::encodeObject(info.encode()).value_or(QByteArray());
}

// loadLibrary also compares these bytes with the file to decide whether the state needs writing.
QByteArray ThemesStore::encodeLibraryState(const ThemeLibraryState& state) {
    return AbstractJSON::encodeObject(state.encode()).value_or(QByteArray());
}

QByteArray ThemesStore::encodeCatalog(const ThemesCatalog& catalog) {
    return AbstractJSON::encodeObject(catalog.encode()).value_or(QByteArray());
}

// ---- Type-level operations

ThemesResult<std::optional<QString>> ThemesStore::bundlePackageURL(const QString& name, const QString& bundleRoot) {
    // A failed listing is an error, but a bundle without the theme is a success holding an empty
    // optional. The first match in listing order wins.
    auto entries = ThemeFiles::list(bundleRoot, true);
    if (auto* error = std::get_if<ThemesError>(&entries)) return *error;
    for (const QString& base : ThemeFiles::packageNames(std::get<QStringList>(entries))) {
        // A bundle package may carry a suffix, which is cut off before comparing: both "Waves" and
        // "Waves [v2]" answer to the name Waves.
        const qsizetype mark = base.indexOf(QStringLiteral(" [v"));
        if ((mark < 0 ? base : base.left(mark)) == name)
            return std::optional<QString>(bundleRoot + QLatin1Char('/') + base + QLatin1Char('.') + packageExtension);
    }
    return std::optional<QString>();
}

// SHA-256 over the metadata and then, for each regular file under Documents, its relative path and
// its bytes. The metadata is decoded and encoded again, so mere formatting does not count, and the
// thumbnail is not covered. Changing what is hashed, or in which order, stops digests in saved
// states from matching.
ThemesResult<QString> ThemesStore::contentDigest(const QString& package) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QString infoPath = package + QLatin1Char('/') + ThemeFiles::infoFileName;
    // Metadata is optional here: a package without it is hashed from its documents alone.
    if (ThemeFiles::exists(infoPath)) {
        auto info = ThemeFiles::readInfo(package);
        if (auto* error = std::get_if<ThemesError>(&info)) return *error;
        const QByteArray bytes = encodeThemeInfo(std::get<ThemeInfo>(info));
        if (bytes.isEmpty()) return ThemesError::file(QStringLiteral("Unable to encode %1").arg(infoPath));
        hash.addData(bytes);
    }
    const QString documents = package + QLatin1Char('/') + ThemeFiles::documentsFolderName;
    QStringList paths;
    // Links are listed but not followed, so a link to a folder turns up as a single entry and is
    // refused in the loop below. Hidden files are included so that a change to them alters the
    // digest.
    QDirIterator it(documents, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) paths.append(it.next());
    // QDirIterator promises no order; unsorted, two equal packages could give different digests.
    std::sort(paths.begin(), paths.end(), codePointLess);
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Has to come before isFile, which follows links and would accept one that points to a
        // file.
        if (info.isSymLink()) return ThemesError::invalid(QStringLiteral("Theme content contains a symbolic link."));
        // Folders add nothing of their own, so an empty folder leaves the digest unchanged.
        if (!info.isFile()) continue;
        // The path keeps its leading slash, as in /images/a.png, and is the same wherever the
        // package lies. Hashing it makes a renamed file count as a change.
        hash.addData(path.mid(documents.size()).toUtf8());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return ThemesError::file(QStringLiteral("FileReadError: %1: %2").arg(path, file.errorString()));
        if (!hash.addData(&file))
            return ThemesError::file(QStringLiteral("FileReadError: %1: %2").arg(path, file.errorString()));
    }
    return hexDigestString(hash.result());
}

ThemesResult<ThemeLibraryState> ThemesStore::loadLibrary(const QString& root, const QString& bundleRoot,
                                                         const ThemesCatalog& bundledCatalog,
                                                         const std::function<QUuid()>& uuids, std::optional<Date> now) {
    const QString statePath = root + QLatin1Char('/') + stateFileName;
    StoreFolder::open(root, {stateFileName, pendingRenamesFileName, catalogFileName, testingCatalogFileName});
    ThemeLibraryState state;
    // Becomes false again when the file turns out damaged. From then on it decides whether records
    // are rebuilt from the folders and whether the library can count as brand new.
    bool hadState = ThemeFiles::exists(statePath);
    if (hadState) {
        // A failed read and a failed decode both end up here, so they share one way out.
        std::optional<QString> damage;
        auto bytes = ThemeFiles::read(statePath);
        if (auto* error = std::get_if<ThemesError>(&bytes)) {
            damage = error->description();
        } else {
            try {
                state = ThemeLibraryState::decode(std::get<QByteArray>(bytes));
            } catch (const DecodingError& error) {
                damage = error.message();
            }
        }
        if (damage) {
            // One damaged file must not hide the installed themes: it is kept for the user, and the
            // library is listed again from its folders, as when there was no state yet.
            const QString aside = Files::asidePath(statePath, QStringLiteral("unreadable"),
                                                   now ? *now : Clock::system()->now());
            // If the damaged file cannot be moved, loading stops, because the write at the end
            // would replace the only copy.
            if (!QFile::rename(statePath, aside))
                return ThemesError::file(QStringLiteral("%1 could not be read (%2) and could not be moved aside")
                                             .arg(statePath, *damage));
            log::error(QStringLiteral("%1 could not be read (%2); kept it as %3").arg(statePath, *damage, aside));
            state = ThemeLibraryState();
            hadState = false;
        } else if (state.schemaVersion != 1) {
            // Going on would end in writing schema 1 over this file. The return comes before
            // packages are recovered or placed.
            return ThemesError::invalid(QStringLiteral("Unsupported theme state. Your existing themes have been preserved."));
        }
    }
    QMap<QString, ThemeInstallation> records = state.themes;

    if (auto error = ThemeFiles::makeFolder(root)) return *error;
    // Runs before the listing, so that the names collected below describe the folder as the
    // recovery leaves it.
    ThemeFiles::recoverInterrupted(root, packageExtension);
    auto entries = ThemeFiles::list(root, true);
    if (auto* error = std::get_if<ThemesError>(&entries)) return *error;
    const QStringList packages = ThemeFiles::packageNames(std::get<QStringList>(entries));
    // A package's metadata and thumbnail are saved in place; nothing is ever cleared through a link.
    for (const QString& name : packages)
        if (const QString package = packageIn(root, name); !AtomicFile::isSymLink(package))
            StoreFolder::open(package, {ThemeFiles::infoFileName, ThemeFiles::thumbnailFileName});

    if (!hadState) {
        for (const QString& name : packages) {
            const QString package = packageIn(root, name);
            const auto info = ThemeFiles::infoIfReadable(package);
            // A package with unreadable metadata gets no record, but libraryThemes still lists it.
            if (!info) continue;
            // The folder name decides first: a package named like a catalog theme takes the
            // catalog's id whatever its metadata says. Otherwise its own identifier is used, and
            // failing that custom: plus the folder name.
            QString id;
            if (const CatalogTheme* entry = bundledCatalog.themeNamed(name))
                id = entry->id;
            else
                id = info->identifier.isEmpty() ? customPrefix + name : info->identifier;
            auto bundlePackage = bundlePackageURL(name, bundleRoot);
            if (auto* error = std::get_if<ThemesError>(&bundlePackage)) return *error;
            std::optional<QString> managed;
            if (const auto& bundled = std::get<std::optional<QString>>(bundlePackage)) {
                const auto digest = digestOrLog(package);
                // Equal digests mean the package still holds exactly what was shipped, and only
                // then is the digest recorded. Without a digest of the package, the bundle's copy
                // is not hashed at all.
                if (digest && digest == digestOrLog(*bundled)) managed = digest;
            }
            records.insert(id, ThemeInstallation{true, false, managed});
        }
    }

    // Taken before placing adds packages. A damaged state beside existing packages is not brand
    // new, so a missing default theme then comes back as a placeholder instead of a full copy.
    const bool brandNew = !hadState && packages.isEmpty();
    const auto fromBundle = [brandNew](const CatalogTheme& entry, const ThemeInstallation*) {
        return entry.name == iconTheme || (brandNew && Break::Display::defaultThemeNames().contains(entry.name));
    };
    if (auto error = placeCatalogThemes(root, bundleRoot, bundledCatalog, records, fromBundle, false, uuids)) return *error;

    ThemeLibraryState result{1, records};
    const QByteArray bytes = encodeLibraryState(result);
    // Read back so that a launch that changes nothing leaves the file untouched; a missing or
    // unreadable file counts as different.
    const auto existing = ThemeFiles::read(statePath);
    const auto* previous = std::get_if<QByteArray>(&existing);
    if (!previous || *previous != bytes)
        if (auto error = writeDocument(statePath, bytes)) return *error;
    return result;
}

// Best effort: a missing, unreadable or malformed file gives an empty map, and values that are not
// strings are dropped, so a bad file never stops the library from opening.
QMap<QString, QString> ThemesStore::readPendingRenames(const QString& root) {
    QMap<QString, QString> renames;
    const QString path = root + QLatin1Char('/') + pendingRenamesFileName;
    if (!ThemeFiles::exists(path)) return renames;
    auto bytes = ThemeFiles::read(path);
    if (!std::holds_alternative<QByteArray>(bytes)) return renames;
    const QJsonObject object = QJsonDocument::fromJson(std::get<QByteArray>(bytes)).object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        if (it->isString()) renames.insert(it.key(), it->toString());
    return renames;
}

// ---- On the store's queue

void ThemesStore::perform(std::function<void(ThemesStore&)> block) {
    // Keeps the store alive until the block has run, even if its owner lets go meanwhile. The
    // store must already belong to a shared_ptr. The block gets a plain reference, so one that
    // starts further asynchronous work needs its own hold on the store.
    auto self = shared_from_this();
    services_.queue->async([self, block = std::move(block)] { block(*self); });
}

QString ThemesStore::packagePath(const QString& name) const { return packageIn(root_, name); }

// Both switches must be on, and without defaults the mode is off. They are read at each call, so a
// change takes effect without a restart.
bool ThemesStore::testingMode() const {
    return services_.defaults && services_.defaults->boolForKey(testingModeKey) &&
           services_.defaults->boolForKey(developerTestingURLsKey);
}

ThemesStatus ThemesStore::writeState() {
    // The library folder or its state removed while the program runs: the shipped themes it had come
    // back with the state.
    const QString path = root_ + QLatin1Char('/') + stateFileName;
    // putBackRemoved saves state_ with the edit just made, so no second write is needed. Callers
    // must therefore change state_ first: a theme deleteTheme has just marked as not installed is
    // then not copied back.
    if (!AtomicFile::entryExists(path)) {
        auto putBack = putBackRemoved();
        if (auto* error = std::get_if<ThemesError>(&putBack)) return *error;
        return std::nullopt;
    }
    return writeDocument(path, encodeLibraryState(state_));
}

ThemesResult<bool> ThemesStore::putBackRemoved() {
    const QString statePath = root_ + QLatin1Char('/') + stateFileName;
    // Without its state the library lost what it held: the shipped themes it had installed come
    // back. A single package removed by hand is what the user chose; it becomes a placeholder,
    // as at the next launch.
    const bool stateGone = !AtomicFile::entryExists(statePath);
    // The folder itself may be gone, and the staging folders are made inside it.
    if (auto error = ThemeFiles::makeFolder(root_)) return *error;
    QMap<QString, ThemeInstallation> records = state_.themes;
    // With the state gone, a missing Waves recorded as installed is copied from the bundle; with
    // the state present it becomes a placeholder marked not installed. Themes outside the bundled
    // catalog are not restored, as placing walks only that catalog.
    const auto fromBundle = [stateGone](const CatalogTheme& entry, const ThemeInstallation* record) {
        return entry.name == iconTheme || (stateGone && record && record->installed);
    };
    int placed = 0;
    auto error = placeCatalogThemes(root_, bundleRoot_, bundledCatalog_, records, fromBundle, true, services_.uuids, &placed);
    const bool recordsChanged = records != state_.themes;
    // Kept even when placing failed: themes placed before the failure are on disk, and the records
    // in memory must say so.
    state_.themes = records;
    if (error) return *error;
    // A placeholder put back for a theme already marked not installed changes no record, so the
    // state file is not rewritten for it.
    if (stateGone || recordsChanged)
        if (auto failure = writeDocument(statePath, encodeLibraryState(state_))) return *failure;
    if (stateGone || placed > 0)
        log::line(QStringLiteral("The theme library at %1 had lost %2: put back %3 shipped or placeholder theme(s)%4")
                      .arg(root_, stateGone ? stateFileName : QStringLiteral("packages"))
                      .arg(placed)
                      .arg(stateGone ? QStringLiteral(" and wrote its state again") : QString()));
    // False means the library was whole and nothing was written, so an earlier listing still
    // holds.
    return stateGone || recordsChanged || placed > 0;
}

// preservedNames_ is the batch for the next takePreservedNames, while pendingRenames_ is what
// survives a quit. A failed write costs only the second, so it is logged and the rename still goes
// ahead in this run.
void ThemesStore::preserveName(const QString& oldName, const QString& newName) {
    preservedNames_.insert(oldName, newName);
    pendingRenames_.insert(oldName, newName);
    if (auto error = writePendingRenames())
        log::line(QStringLiteral("Unable to keep the pending theme renames: %1").arg(error->description()));
}

ThemesStatus ThemesStore::writePendingRenames() {
    const QString path = root_ + QLatin1Char('/') + pendingRenamesFileName;
    // The file exists only while something is pending; an empty map removes it instead of writing
    // an empty object.
    if (pendingRenames_.isEmpty()) {
        if (ThemeFiles::exists(path) && !QFile::remove(path))
            return ThemesError::file(QStringLiteral("%1: the file cannot be removed").arg(path));
        return std::nullopt;
    }
    QJsonObject object;
    for (auto it = pendingRenames_.constBegin(); it != pendingRenames_.constEnd(); ++it) object.insert(it.key(), it.value());
    return writeDocument(path, AbstractJSON::encodeObject(object).value_or(QByteArray()));
}

// Hands a rename over once: the swap empties the map. The pending file keeps it until the caller
// confirms through renamesApplied, so a quit in between loses nothing already written there.
QMap<QString, QString> ThemesStore::takePreservedNames() {
    QMap<QString, QString> taken;
    taken.swap(preservedNames_);
    return taken;
}

void ThemesStore::renamesApplied(const QMap<QString, QString>& renames) {
    bool changed = false;
    // Say A to B was taken and A to C was preserved while it was being applied: confirming A to B
    // finds A in preservedNames_ again and leaves A to C pending.
    for (auto it = renames.constBegin(); it != renames.constEnd(); ++it) {
        // A rename of the same name that came in meanwhile is still pending.
        if (preservedNames_.contains(it.key())) continue;
        // The removal stands on the left so that it runs each time; with changed first, the short
        // circuit would skip every name after the first one removed.
        changed = pendingRenames_.remove(it.key()) > 0 || changed;
    }
    if (!changed) return;
    if (auto error = writePendingRenames())
        log::line(QStringLiteral("Unable to keep the pending theme renames: %1").arg(error->description()));
}

ThemesStatus ThemesStore::repairPackageName() {
    // Moves a package from the name in its catalog entry's metadata to the entry's own name. With
    // info.name "Waves" and name "Sea Waves", the folder Waves becomes Sea Waves; a folder the
    // user named otherwise, or a difference in letter case alone, is left alone.
    auto entries = ThemeFiles::list(root_, false);
    if (auto* error = std::get_if<ThemesError>(&entries)) return *error;
    for (const QString& oldName : ThemeFiles::packageNames(std::get<QStringList>(entries))) {
        const QString package = packagePath(oldName);
        const auto info = ThemeFiles::infoIfReadable(package);
        if (!info) continue;
        const CatalogTheme* entry = catalog_.themeWithID(info->identifier);
        if (!entry) continue;
        if (oldName != entry->info.name || oldName.compare(entry->name, Qt::CaseInsensitive) == 0) continue;
        // With neither a URL nor a root document there is no sign of content to carry over.
        if (info->url.isEmpty() && !hasRootDocument(package, *info)) continue;
        if (!ThemesCatalog::isValidPathComponent(entry->name)) continue;

        const QString target = packagePath(entry->name);
        std::optional<QString> setAside;
        // A package already under the new name gives way only if it is a bare placeholder: no
        // documents, the same identifier and metadata equal to the catalog's. Otherwise both
        // packages stay where they are.
        if (ThemeFiles::exists(target)) {
            const QString documents = target + QStringLiteral("/Documents");
            if (ThemeFiles::exists(documents)) {
                auto content = ThemeFiles::list(documents, false);
                // A listing that fails counts as content, so a folder that cannot be looked into
                // is not displaced.
                if (!std::holds_alternative<QStringList>(content) || !std::get<QStringList>(content).isEmpty()) continue;
            }
            const auto targetInfo = ThemeFiles::infoIfReadable(target);
            if (!targetInfo || targetInfo->identifier != entry->id) continue;
            const QByteArray present = encodeThemeInfo(*targetInfo);
            const QByteArray offered = encodeThemeInfo(entry->info);
            if (present.isEmpty() || offered.isEmpty()) return ThemesError::file(QStringLiteral("Unable to encode theme metadata"));
            if (present != offered) continue;
            // Moved aside instead of deleted, so that it can return if the second move fails.
            setAside = root_ + QStringLiteral("/.metadata-before-name-repair-") + ThemeFiles::uuidText(services_.uuids());
            if (auto error = ThemeFiles::move(target, *setAside)) return error;
        }
        if (auto error = ThemeFiles::move(package, target)) {
            // The result of this undo is ignored; the caller gets the error of the move that
            // failed.
            if (setAside) ThemeFiles::move(*setAside, target);
            return error;
        }
        const auto record = state_.themes.value(entry->id, ThemeInstallation{});
        // Marked installed whatever the record said, keeping the hidden flag and the digest.
        state_.themes.insert(entry->id, ThemeInstallation{true, record.hidden, record.managedDigest});
        // Comes before writeState, because the folder already has its new name: the breaks must
        // learn of it even if the state cannot be saved.
        preserveName(oldName, entry->name);
        if (auto error = writeState()) return error;
    }
    return std::nullopt;
}

ThemesResult<QList<LibraryTheme>> ThemesStore::libraryThemes() {
    // Must come before the listing, since it renames folders and would leave the names collected
    // below stale.
    if (auto error = repairPackageName()) return *error;
    auto entries = ThemeFiles::list(root_, false);
    if (auto* error = std::get_if<ThemesError>(&entries)) return *error;
    QList<LibraryTheme> themes;
    QSet<QString> ids;
    bool stateChanged = false;
    for (const QString& name : ThemeFiles::packageNames(std::get<QStringList>(entries))) {
        const QString package = packagePath(name);
        const auto read = ThemeFiles::readInfo(package);
        if (const auto* error = std::get_if<ThemesError>(&read)) {
            const QString reason = error->description();
            // Said once a run for each package and reason, however often the list is read.
            if (!reportedUnreadable_.contains(name + QLatin1Char('\n') + reason)) {
                reportedUnreadable_.insert(name + QLatin1Char('\n') + reason);
                log::line(QStringLiteral("The theme package %1.%2 cannot be read: %3").arg(name, packageExtension, reason));
            }
            // Still listed, so that the user can see the reason. It gets no catalog entry, as the
            // identifier that would confirm one cannot be read; deleteTheme therefore moves the
            // whole package to the trash.
            LibraryTheme theme;
            theme.name = name;
            theme.info.name = name;
            theme.info.editable = false;
            theme.id = customPrefix + name;
            if (ids.contains(theme.id)) continue;
            ids.insert(theme.id);
            theme.state = ThemeInstallation{true, false, std::nullopt};
            theme.unreadable = reason;
            themes.append(theme);
            continue;
        }
        const std::optional<ThemeInfo> info = std::get<ThemeInfo>(read);
        LibraryTheme theme;
        theme.name = name;
        theme.info = *info;
        // Name and identifier must both match, so a copy in a folder "Waves copy" that carries the
        // identifier of Waves does not pass for the catalog theme.
        for (const CatalogTheme& entry : catalog_.themes) {
            if (entry.name.compare(name, Qt::CaseInsensitive) == 0 && entry.id == info->identifier) {
                theme.catalogEntry = entry;
                break;
            }
        }
        // An identifier that belongs to the catalog is not used by a package that failed the match
        // above. The copy "Waves copy" becomes custom:Waves copy, so hiding or deleting it leaves
        // the record of Waves alone.
        if (theme.catalogEntry)
            theme.id = theme.catalogEntry->id;
        else if (!info->identifier.isEmpty() && !catalog_.themeWithID(info->identifier))
            theme.id = info->identifier;
        else
            theme.id = customPrefix + name;
        // Two packages with one identifier (one copied in a file manager) keep records of their own.
        if (ids.contains(theme.id)) theme.id = customPrefix + name;
        ids.insert(theme.id);

        const auto record = state_.themes.constFind(theme.id);
        // Without a record, a catalog theme counts as not installed and any other package as
        // installed, simply by being there.
        theme.state = record != state_.themes.constEnd() ? *record
                                                         : ThemeInstallation{!theme.catalogEntry, false, std::nullopt};
        // The fallback theme is usable once its root document is on disk, so a record that says
        // otherwise is corrected. The state is written once, after the loop.
        if (!theme.state.installed && name == iconTheme && hasRootDocument(package, *info)) {
            const auto previous = state_.themes.value(theme.id, ThemeInstallation{});
            state_.themes.insert(theme.id, ThemeInstallation{true, previous.hidden, previous.managedDigest});
            theme.state = state_.themes.value(theme.id);
            stateChanged = true;
        }
        const QString thumbnail = package + QLatin1Char('/') + ThemeFiles::thumbnailFileName;
        if (QFileInfo(thumbnail).isFile()) theme.thumbnailPath = thumbnail;
        themes.append(theme);
    }
    if (stateChanged)
        if (auto error = writeState()) return *error;

    QStringList names;
    for (const LibraryTheme& theme : themes) names.append(theme.name);
    QList<LibraryTheme> sorted;
    // The sorter sees only names, so each sorted name is matched back to a theme. The flags keep
    // equal names from picking the same theme twice.
    QList<bool> taken(themes.size(), false);
    for (const QString& name : zarvo_sortedArrayUsingFinderOrder(names)) {
        for (int i = 0; i < themes.size(); ++i) {
            if (taken[i] || themes[i].name != name) continue;
            taken[i] = true;
            sorted.append(themes[i]);
            break;
        }
    }
    return sorted;
}

void ThemesStore::loadCachedCatalog() {
    const QString path = root_ + QLatin1Char('/') + (testingMode() ? testingCatalogFileName : catalogFileName);
    // Set first, so it stays in force when the cached file is missing, cannot be decoded or fails
    // validation. Testing mode reads a file of its own, which keeps the two catalogs apart.
    catalog_ = bundledCatalog_;
    auto bytes = ThemeFiles::read(path);
    if (!std::holds_alternative<QByteArray>(bytes)) return;
    try {
        auto validated = ThemesCatalog::validate(ThemesCatalog::decode(std::get<QByteArray>(bytes)));
        if (auto* catalog = std::get_if<ThemesCatalog>(&validated)) catalog_ = *catalog;
    } catch (const DecodingError&) {
    }
}

ThemesStatus ThemesStore::setHidden(bool hidden, const LibraryTheme& theme) {
    // The stored record wins over the theme passed in, which is a snapshot from an earlier
    // listing. The snapshot serves only for a theme that has no record yet.
    const ThemeInstallation current = state_.themes.value(theme.id, theme.state);
    state_.themes.insert(theme.id, ThemeInstallation{current.installed, hidden, current.managedDigest});
    return writeState();
}

ThemesStatus ThemesStore::deleteTheme(const LibraryTheme& theme) {
    // Reported as success although nothing is deleted, so the caller shows no error.
    if (theme.name == iconTheme) return std::nullopt;
    // Checked before the path is built, because the removal below acts on whatever that path
    // names.
    if (!ThemesCatalog::isValidPathComponent(theme.name))
        return ThemesError::file(QStringLiteral("Invalid theme name %1").arg(theme.name));
    const QString package = packagePath(theme.name);
    // A theme of the user's own goes to the trash whole and loses its record. A catalog theme
    // loses only its Documents folder and stays as a placeholder with its hidden flag, ready to be
    // installed again.
    if (!theme.catalogEntry) {
        QString error;
        if (!services_.trash->trashItem(package, nullptr, &error)) return ThemesError::file(error);
        state_.themes.remove(theme.id);
    } else {
        const QString documents = package + QStringLiteral("/Documents");
        // Removed before the record changes, so after a failure the record still says installed.
        if (ThemeFiles::exists(documents) && !ThemeFiles::remove(documents))
            return ThemesError::file(QStringLiteral("%1: the content cannot be removed").arg(documents));
        const ThemeInstallation current = state_.themes.value(theme.id, theme.state);
        state_.themes.insert(theme.id, ThemeInstallation{false, current.hidden, std::nullopt});
    }
    return writeState();
}

QUrl ThemesStore::testingURL(const QUrl& url) const {
    // Only addresses on the site's own host are redirected, and only in testing mode; others come
    // back unchanged.
    if (!testingMode()) return url;
    if (url.host().isEmpty() || url.host() != services_.site.host) return url;
    return services_.site.testServerURL(url);
}

void ThemesStore::fetch(HttpsClient::Request request, const std::shared_ptr<ThemesCancellation>& cancellation,
                        std::function<void(HttpsClient::Response)> then) {
    // The request starts on the main queue and its answer returns to the store's queue, where the
    // callback may touch the store. The store is held until the answer arrives, but the last block
    // captures only the callback, which must hold the store itself if it uses it.
    auto self = shared_from_this();
    services_.mainQueue->async([self, request, cancellation, then] {
        auto transfer = std::make_shared<HttpsClient::Cancellation>();
        if (cancellation) {
            cancellation->transfer = transfer;
            // A cancellation made before this block ran had no transfer to reach, so it is passed
            // on here. The client is called all the same, with a token that is already cancelled.
            if (cancellation->isCancelled()) transfer->cancel();
        }
        self->services_.client->get(request, transfer, [self, then, cancellation](HttpsClient::Response response) {
            // The transfer is over, so the cancellation lets go of it before the answer is passed
            // on.
            if (cancellation) cancellation->transfer.reset();
            self->services_.queue->async([then, response] { then(response); });
        });
    });
}

}  // namespace lumivex
