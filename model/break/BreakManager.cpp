#include "model/break/BreakManager.h"

#include "core/JsonKeyPaths.h"
#include "model/break/Action.h"
#include "model/break/Controls.h"
#include "model/break/Display.h"
#include "model/break/Info.h"
#include "model/break/Local.h"
#include "model/break/Schedule.h"
#include "model/break/State.h"
#include "model/settings/Settings.h"
#include "model/settings/SettingsManager.h"
#include "model/settings/Synced.h"
#include "platform/AtomicFile.h"
#include "platform/StoreFolder.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace lumivex {
namespace {

const QString configFileName = QStringLiteral("Config.json");
const QString stateFileName = QStringLiteral("State.json");
const QString version2Extension = QStringLiteral("lvbreak");
// Written into the items folder (hidden, so never taken for a package) once the version-2 breaks
// have been imported: breaks the user deletes afterwards must not come back from those files.
const QString version2MarkerName = QStringLiteral(".version2-breaks-imported");
// Begins the error of a version-2 file that holds no break.
const QString unwrittenImportError = QStringLiteral("Version2ImportError");
// Written before each version-2 file is read, naming it: found without the marker above, it tells
// that a crash stopped the import, which is then not tried again at every launch.
const QString version2BegunMarkerName = QStringLiteral(".version2-breaks-import-begun");
// Names, one a line, the version-2 files an import could not take: the next launch tries these
// again, although breaks exist by then, and marks the import done once none is left.
const QString version2PendingMarkerName = QStringLiteral(".version2-breaks-import-pending");

// Whether the stored document holds something its model was not read as, so it is kept first.
bool readOtherwise(const Break& document) { return document.readOtherwiseThanStored(); }
bool readOtherwise(const Break::State& document) { return !document.partsFellBack().isEmpty(); }

std::mutex sharedMutex;
std::shared_ptr<BreakManager> sharedManager;

struct Listing {
    QStringList names;  // visible entries, sorted so that every launch sees the same order
    bool missing = false;
    QString error;
};

Listing listFolder(const QString& path) {
    Listing listing;
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) {
        const int error = errno;
        listing.missing = error == ENOENT;
        listing.error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
        return listing;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.startsWith(QLatin1Char('.'))) listing.names.append(name);
    }
    ::closedir(dir);
    listing.names.sort();
    return listing;
}

QString withoutExtension(const QString& fileName, const QString& extension) {
    return fileName.left(fileName.size() - extension.size() - 1);
}

bool hasExtension(const QString& fileName, const QString& extension) {
    return QFileInfo(fileName).suffix() == extension && fileName.size() > extension.size() + 1;
}

// Keys of a document's file that its encoding leaves out: a newer version wrote them.
QStringList unknownKeys(const QByteArray& fileBytes, const std::optional<QByteArray>& encoded) {
    if (!encoded) return {};
    return droppedKeyPaths(QJsonDocument::fromJson(fileBytes).object(), QJsonDocument::fromJson(*encoded).object(), false);
}

QString decodingErrorDump(const DecodingError& error) {
    if (const auto* breakError = dynamic_cast<const Break::BreakError*>(&error)) return breakError->name();
    return QStringLiteral("DecodingError: ") + error.message();
}

// One folder under two names (a file system that ignores case), or two names for one path.
bool sameFolder(const QString& a, const QString& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// The copies of a package's documents a repair kept ("Config.json.backup", "State.json.backup-2",
// a link set aside as "Config.json.link"): the user's originals.
bool isKeptCopy(const QString& name) {
    if (AtomicFile::leftoverOwnName(name)) return false;
    for (const QString& own : {configFileName, stateFileName})
        if (name.startsWith(own + QStringLiteral(".backup")) || name.startsWith(own + QStringLiteral(".link")))
            return true;
    return false;
}

bool equalIgnoringCase(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// The last word of a name when it is a number that the name counts on from ("Micro 3").
std::optional<QString> countingSuffix(const QString& name) {
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return std::nullopt;
    const QString& last = words.last();
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(last).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = last.toLongLong(&ok);
    if (!ok || value == 0) return std::nullopt;
    if (name.size() <= last.size() + 1) return std::nullopt;
    return last;
}

// The order to keep for the list as it is now: every break in list order. Identifiers the kept order
// names of breaks not in the list (a package that could not be read may be read by a later version)
// stay where they stood, in front of the break that followed them, or after the last break the
// order named; the identifier of a break leaving the list goes.
QStringList orderToKeep(const QStringList& kept, const BreakManager::Breaks& breaks, const QString& leaving) {
    QSet<QString> listed;
    for (const auto& breakModel : breaks) listed.insert(breakModel->info()->identifier());
    QSet<QString> named;
    QHash<QString, QStringList> standingBefore;
    QStringList pending;
    for (const QString& identifier : kept) {
        if (identifier == leaving || named.contains(identifier)) continue;
        named.insert(identifier);
        if (!listed.contains(identifier)) {
            pending.append(identifier);
        } else if (!pending.isEmpty()) {
            standingBefore.insert(identifier, pending);
            pending.clear();
        }
    }
    QStringList order;
    QSet<QString> written;
    qsizetype afterLastNamed = 0;
    for (const auto& breakModel : breaks) {
        const QString& identifier = breakModel->info()->identifier();
        if (written.contains(identifier)) continue;
        written.insert(identifier);
        order += standingBefore.value(identifier);
        order.append(identifier);
        if (named.contains(identifier)) afterLastNamed = order.size();
    }
    for (qsizetype i = 0; i < pending.size(); ++i) order.insert(afterLastNamed + i, pending[i]);
    return order;
}

}  // namespace

BreakManager::BreakManager(QUrl groupContainerURL, Priorities breakPriorities, std::shared_ptr<FileMenuHook> fileMenu)
    : groupContainerURL_(std::move(groupContainerURL)),
      itemsFolderURL_(QUrl::fromLocalFile(QDir(groupContainerURL_.toLocalFile()).filePath(QStringLiteral("Items")) +
                                          QLatin1Char('/'))),
      priorities_(std::move(breakPriorities)),
      fileMenu_(fileMenu ? std::move(fileMenu) : FileMenuHook::shared()) {}

std::shared_ptr<BreakManager> BreakManager::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedManager) {
        auto settings = SettingsManager::shared();
        sharedManager = std::make_shared<BreakManager>(settings->groupContainerURL(), prioritiesOf(settings));
    }
    return sharedManager;
}

void BreakManager::setShared(std::shared_ptr<BreakManager> manager) {
    std::lock_guard lock(sharedMutex);
    sharedManager = std::move(manager);
}

BreakManager::Priorities BreakManager::prioritiesOf(std::shared_ptr<SettingsManager> settingsManager) {
    return Priorities(
        [settingsManager] { return settingsManager->settings()->synced()->breakPriorities(); },
        [settingsManager](const QStringList& order) {
            settingsManager->settings()->synced()->setBreakPriorities(order);
            // Nobody else saves the settings after a break is added or deleted; a crash must not
            // take the new order with it.
            settingsManager->save();
        });
}

QUrl BreakManager::version2FolderURL() const {
    return QUrl::fromLocalFile(QDir(groupContainerURL_.toLocalFile()).filePath(QStringLiteral("Breaks")) +
                               QLatin1Char('/'));
}

QString BreakManager::packagePath(const QString& packageName) const {
    return QDir(itemsFolderURL_.toLocalFile()).filePath(packageName + QLatin1Char('.') + Break::packageExtension);
}

QString BreakManager::version2MarkerPath() const {
    return QDir(itemsFolderURL_.toLocalFile()).filePath(version2MarkerName);
}

QString BreakManager::version2PendingMarkerPath() const {
    return QDir(itemsFolderURL_.toLocalFile()).filePath(version2PendingMarkerName);
}

ObservationRegistrar::Token BreakManager::observeRebuilds(std::function<void()> callback) const {
    return rebuildObservers_.observe([callback = std::move(callback)](const QString&) { callback(); });
}

void BreakManager::keepOrder(const QString& leavingIdentifier) {
    if (!loaded_ || !priorities_.write) return;
    const QStringList kept = priorities_.read ? priorities_.read() : QStringList();
    const QStringList order = orderToKeep(kept, breaks_, leavingIdentifier);
    if (order != kept) priorities_.write(order);
}

void BreakManager::rebuild() {
    rebuildObservers_.notify(QStringLiteral("breaks"));
    fileMenu_->rebuildFileMenu();
}

// ---- Loading ----

void BreakManager::load() {
    loaded_ = false;
    heldPackageNames_.clear();
    heldPackages_.clear();
    loadPackages();
    loaded_ = true;
    // A list the kept order does not name whole (a first launch of this version, breaks copied in)
    // is kept in the order it loaded in, once: from then on every add and delete keeps it.
    if (priorities_.write) {
        const QStringList kept = priorities_.read ? priorities_.read() : QStringList();
        if (std::any_of(breaks_.begin(), breaks_.end(),
                        [&](const auto& breakModel) { return !kept.contains(breakModel->info()->identifier()); }))
            keepOrder();
    }
    if (!heldPackages_.empty() && heldReport_) heldReport_(heldPackages_);
}

void BreakManager::loadPackages() {
    const Listing listing = listFolder(itemsFolderURL_.toLocalFile());
    if (!listing.error.isEmpty()) {
        if (listing.missing) {
            log::line(QStringLiteral("No Items folder yet; trying version 2 breaks"));
            loadVersion2Breaks();
        } else {
            log::line(QStringLiteral("Error reading items folder: ") + listing.error);
        }
        return;
    }
    for (const QString& name : listing.names)
        if (hasExtension(name, Break::packageExtension))
            loadPackage(QDir(itemsFolderURL_.toLocalFile()).filePath(name));
    sort();
    if (breaks_.empty() || AtomicFile::entryExists(version2PendingMarkerPath())) loadVersion2Breaks();
}

void BreakManager::loadPackage(const QString& path) {
    const QString packageFile = QFileInfo(path).fileName();
    const QString packageName = withoutExtension(packageFile, Break::packageExtension);

    // A package whose break cannot be read is the user's data all the same: it is never replaced by
    // a default break, and no other break is saved into its folder.
    const auto holdPackage = [&](const QString& problem, const QString& why,
                                 HeldPackage::Reason reason = HeldPackage::Reason::unreadable) {
        log::dump(problem);
        log::line(QStringLiteral("Break package \"%1\" %2; leaving it as it is").arg(packageFile, why));
        heldPackageNames_.append(packageName);
        heldPackages_.push_back(HeldPackage{packageName, path, reason});
    };

    // A package that is a link may lead anywhere: nothing is ever saved through it.
    if (AtomicFile::isSymLink(path)) {
        holdPackage(QStringLiteral("FileWriteError: %1: a symbolic link").arg(path), QStringLiteral("is a symbolic link"),
                    HeldPackage::Reason::symbolicLink);
        return;
    }
    const QString configPath = QDir(path).filePath(configFileName);
    const QString statePath = QDir(path).filePath(stateFileName);
    // Backups ("Config.json.backup", "Config.json.backup-2", ...) are saved through AtomicFile too.
    StoreFolder::open(path, [](const QString& name) {
        for (const QString& own : {configFileName, stateFileName})
            if (name == own || name.startsWith(own + QStringLiteral(".backup"))) return true;
        return false;
    });

    QString error;
    const auto configBytes = Files::readAll(configPath, &error);
    if (!configBytes) {
        holdPackage(error, QStringLiteral("has no readable Config.json"));
        return;
    }
    std::shared_ptr<Break> breakModel;
    try {
        breakModel = Break::decodeDocument(*configBytes);
    } catch (const DecodingError& decodingError) {
        const auto* breakError = dynamic_cast<const Break::BreakError*>(&decodingError);
        if (breakError && breakError->code() == Break::BreakError::Code::tooNewFormat)
            holdPackage(decodingErrorDump(decodingError), QStringLiteral("was written in a newer format"),
                        HeldPackage::Reason::newerFormat);
        else
            holdPackage(decodingErrorDump(decodingError), QStringLiteral("has a Config.json that cannot be read"));
        return;
    }

    // Keys a newer version wrote are lost by the first save: the file is kept as a backup before it.
    const auto noteUnknownKeys = [&](auto& document, const QByteArray& bytes, const QString& fileName) {
        const QStringList keys = unknownKeys(bytes, document.json());
        if (keys.isEmpty()) return;
        log::line(QStringLiteral("Break package \"%1\": %2 holds keys this version does not know: %3")
                      .arg(packageFile, fileName, keys.join(QStringLiteral(", "))));
        document.noteFellBack(QStringLiteral("unknown keys"));
    };
    noteUnknownKeys(*breakModel, *configBytes, configFileName);

    // The break itself is there; a run state that cannot be used is replaced by a new one, and the
    // file that held it is kept as a backup before the new one is written over it.
    const auto stateBytes = Files::readAll(statePath, &error);
    if (!stateBytes) {
        log::dump(error);
        if (QFileInfo::exists(statePath)) breakModel->state()->noteFellBack(QStringLiteral("run state"));
    } else {
        try {
            auto state = AbstractJSON::decode<Break::State>(*stateBytes);
            if (state->pendingDeletion() && state->pendingDeletionActionIdentifiers()) {
                // A break waiting for its last actions before deletion resumes with just those.
                const QStringList& pending = *state->pendingDeletionActionIdentifiers();
                Break::ActionList remaining;
                for (const auto& action : breakModel->remainingActions())
                    if (pending.contains(action->identifier())) remaining.push_back(action);
                breakModel->setRemainingActions(std::move(remaining));
            }
            noteUnknownKeys(*state, *stateBytes, stateFileName);
            breakModel->setState(std::move(state));
        } catch (const DecodingError& decodingError) {
            log::dump(decodingErrorDump(decodingError));
            breakModel->state()->noteFellBack(QStringLiteral("run state"));
        }
    }
    adopt(std::move(breakModel), path, Break::packageExtension);
}

void BreakManager::adopt(std::shared_ptr<Break> breakModel, const QString& path, const QString& extension) {
    const QString packageName = withoutExtension(QFileInfo(path).fileName(), extension);
    // An imported break has no package yet: its first save makes one whole, or leaves none behind.
    if (extension == Break::packageExtension) breakModel->setLastSavedName(packageName);
    if (breakModel->info()->name() != packageName) breakModel->info()->setName(packageName);

    const QString identifier = breakModel->info()->identifier();
    if (std::any_of(breaks_.begin(), breaks_.end(),
                    [&](const auto& other) { return other->info()->identifier() == identifier; }))
        breakModel->info()->setIdentifier(Break::Info::newIdentifier());

    if (breakModel->loadedFormat() != Break::currentFormat || breakModel->loadedVersion() != Break::currentVersion)
        breakModel->setHaveSeenChanges(true);

    add(breakModel);
    save(breakModel);
}

// ---- Saving ----

void BreakManager::prepareName(Break& breakModel) const {
    auto& info = *breakModel.info();
    if (info.name().trimmed().isEmpty()) info.setName(QStringLiteral("Untitled"));
    if (!hasNameConflict(breakModel)) return;

    const QString name = info.name();
    QString base = name;
    if (const auto suffix = countingSuffix(name)) base = name.left(name.size() - suffix->size() - 1);
    for (qint64 number = 2;; ++number) {
        const QString counter = QLatin1Char(' ') + QString::number(number);
        // A name too long for a file name loses the end of its base, never its number.
        bool truncated = false;
        Break::packageName(base + counter, &truncated);
        while (truncated && !base.isEmpty()) {
            base.chop(1);
            Break::packageName(base + counter, &truncated);
        }
        info.setName(base + counter);
        if (!hasNameConflict(breakModel)) return;
    }
}

bool BreakManager::hasNameConflict(const Break& breakModel) const {
    const QString& name = breakModel.info()->name();
    const QString& identifier = breakModel.info()->identifier();
    const QString package = breakModel.name();
    for (const auto& other : breaks_) {
        if (other.get() == &breakModel) continue;
        if (other->info()->identifier() != identifier && equalIgnoringCase(other->info()->name(), name)) return true;
        // No two breaks may share a package folder, whatever their identifiers: neither the one the
        // other break is saved under now nor the one it will move to.
        if (equalIgnoringCase(other->name(), package)) return true;
        if (!other->lastSavedName().isEmpty() && equalIgnoringCase(other->lastSavedName(), package)) return true;
    }
    if (std::any_of(heldPackageNames_.begin(), heldPackageNames_.end(),
                    [&](const QString& held) { return equalIgnoringCase(held, package); }))
        return true;
    // A folder on disk that is not this break's own package is somebody else's: one that loading
    // has not reached yet, or one left behind. Saving into it would write over that break.
    const QString path = packagePath(package);
    const QString& own = breakModel.lastSavedName();
    return QFileInfo(path).isDir() && (own.isEmpty() || !sameFolder(packagePath(own), path));
}

bool BreakManager::isHeld(const QString& path) const {
    return std::any_of(heldPackageNames_.begin(), heldPackageNames_.end(),
                       [&](const QString& held) { return sameFolder(packagePath(held), path); });
}

bool BreakManager::folderUsedByAnother(const QString& path, const Break* except, const QString& identifierLeaving) const {
    for (const auto& other : breaks_) {
        if (other.get() == except) continue;
        if (!identifierLeaving.isEmpty() && other->info()->identifier() == identifierLeaving) continue;
        if (!other->lastSavedName().isEmpty() && sameFolder(packagePath(other->lastSavedName()), path)) return true;
        if (sameFolder(packagePath(other->name()), path)) return true;
    }
    return isHeld(path);
}

void BreakManager::removePackage(const QString& packageName, const Break* except, const QString& identifierLeaving) {
    if (packageName.isEmpty()) return;
    const QString path = packagePath(packageName);
    if (folderUsedByAnother(path, except, identifierLeaving)) {
        log::line(QStringLiteral("Keeping break package \"%1\": it is still in use").arg(QFileInfo(path).fileName()));
        return;
    }
    QDir(path).removeRecursively();
}

void BreakManager::save(const std::shared_ptr<Break>& breakModel) {
    prepareName(*breakModel);
    const QString packageName = breakModel->name();
    const QString path = packagePath(packageName);
    const QString oldName = breakModel->lastSavedName();
    // A document whose file went (its package or the whole data folder removed while the program
    // runs) is written again from memory, as if it had changed.
    const auto gone = [&](const QString& fileName) {
        return !oldName.isEmpty() && !AtomicFile::entryExists(QDir(packagePath(oldName)).filePath(fileName));
    };
    const bool configChanged = breakModel->hasChanges() || gone(configFileName);
    const bool stateChanged = breakModel->state()->hasChanges() || gone(stateFileName);
    if (!configChanged && !stateChanged) return;

    const QString oldPath = oldName.isEmpty() ? QString() : packagePath(oldName);
    // A package that moves, or is written for the first time, gets both documents whatever changed,
    // so the new folder is whole before the old one goes.
    const bool moving = oldName.isEmpty() || (oldName != packageName && !sameFolder(oldPath, path));
    const bool writeConfig = configChanged || moving;
    const bool writeState = stateChanged || moving;

    std::optional<QByteArray> configBytes, stateBytes;
    if (writeConfig && !(configBytes = breakModel->json())) return;
    if (writeState && !(stateBytes = breakModel->state()->json())) return;
    // A document the user made larger than a break may hold, or one larger than any the program
    // reads, would lose the break at the next launch: it is not written, and the user is told at
    // the first refusal (not again while the edits go on). The file keeps the break as it was last
    // saved, and the document stays changed for a save once it is smaller. The displays matched to
    // the screens are the program's own, and so is the whole run state: they never count against
    // the user.
    const QString identifier = breakModel->info()->identifier();
    const auto tooLarge = [&](const std::optional<QByteArray>& bytes, const QString& fileName) {
        if (!bytes) return false;
        const QString key = identifier + QLatin1Char('/') + fileName;
        AbstractJSON::WriteSize size;
        if (fileName == stateFileName) {
            size.size = bytes->size();
        } else {
            size = AbstractJSON::writeSize(*bytes, {QStringLiteral("format"), QStringLiteral("version"),
                                                    QStringLiteral("displays")});
        }
        if (size.fits()) return false;
        const RefusedSave refused{breakModel->info()->name(), fileName, size.size, size.userSize, size.largestKey};
        const bool told = refused_.contains(key);
        refused_.insert(key, refused);
        if (!told) {
            log::error(refusedSaveMessage(refused));
            if (refusedReport_) refusedReport_(refused);
        }
        return true;
    };
    const bool configTooLarge = tooLarge(configBytes, configFileName);
    const bool stateTooLarge = tooLarge(stateBytes, stateFileName);
    if (configTooLarge || stateTooLarge) {
        // A package written for the first time or moving needs both documents.
        if (moving) return;
        if (configTooLarge) configBytes.reset();
        if (stateTooLarge) stateBytes.reset();
    }
    const bool writeConfigNow = configBytes.has_value();
    const bool writeStateNow = stateBytes.has_value();
    if (!writeConfigNow && !writeStateNow) return;

    const bool created = !QFileInfo::exists(path);
    QDir().mkpath(path);
    // The copies a repair kept of the user's originals go wherever the break goes: files are copied
    // before anything is written (a failed save leaves the old package whole), anything else is
    // moved once the new package is whole. The old package goes only when every one went along.
    QStringList carried;
    std::vector<std::pair<QString, QString>> toMove;
    bool carriedAll = true;
    if (moving && !oldPath.isEmpty()) {
        for (const QString& name : listFolder(oldPath).names) {
            if (!isKeptCopy(name)) continue;
            const QString source = QDir(oldPath).filePath(name);
            QString target = QDir(path).filePath(name);
            for (int n = 2; AtomicFile::entryExists(target); ++n) target = QDir(path).filePath(name + QStringLiteral("-%1").arg(n));
            if (AtomicFile::isSymLink(source) || !QFileInfo(source).isFile()) {
                toMove.emplace_back(source, target);
            } else if (const auto failure = AtomicFile::copy(source, target)) {
                if (!AtomicFile::lastFailureRepeated()) log::dump(*failure);
                carriedAll = false;
            } else {
                carried.append(QFileInfo(target).fileName());
            }
        }
    }
    // The file some part of a document could not be read from is kept before it is overwritten;
    // for a break that moves, that file is still in the old package.
    const auto writeDocument = [&](auto& document, const QString& fileName, const QByteArray& bytes) -> std::optional<QString> {
        const QString file = QDir(path).filePath(fileName);
        if (readOtherwise(document) && moving && !oldPath.isEmpty() && !AtomicFile::entryExists(file) &&
            !AtomicFile::isSymLink(QDir(oldPath).filePath(fileName)))
            if (auto failure = AtomicFile::copy(QDir(oldPath).filePath(fileName), file)) return failure;
        if (!document.keepOriginalAsBackup(file))
            return QStringLiteral("FileWriteError: %1: the original could not be kept as a backup").arg(file);
        if (auto failure = AtomicFile::write(file, bytes)) return failure;
        document.markSaved(bytes);
        // Saved again: a later refusal is news to the user.
        refused_.remove(identifier + QLatin1Char('/') + fileName);
        return std::nullopt;
    };
    std::optional<QString> failure;
    if (writeConfigNow) failure = writeDocument(*breakModel, configFileName, *configBytes);
    if (!failure && writeStateNow) failure = writeDocument(*breakModel->state(), stateFileName, *stateBytes);

    if (failure) {
        if (!AtomicFile::lastFailureRepeated()) log::dump(*failure);
        // A package that could not be written whole does not replace the old one; what was written of
        // it goes again unless something else lives there.
        if (moving && created && !folderUsedByAnother(path, breakModel.get())) QDir(path).removeRecursively();
    } else {
        for (const auto& [source, target] : toMove) {
            if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
                carried.append(QFileInfo(target).fileName());
            } else {
                log::dump(QStringLiteral("FileWriteError: %1: %2").arg(source, QString::fromLocal8Bit(std::strerror(errno))));
                carriedAll = false;
            }
        }
        if (!carried.isEmpty())
            log::line(QStringLiteral("The backups of break package \"%1\" are now kept in %2: %3")
                          .arg(QFileInfo(oldPath).fileName(), path, carried.join(QStringLiteral(", "))));
        if (moving && carriedAll) {
            removePackage(oldName, breakModel.get());
        } else if (moving) {
            log::error(QStringLiteral("Keeping break package \"%1\": not every backup in it could be kept in %2")
                           .arg(QFileInfo(oldPath).fileName(), path));
        }
        breakModel->setLastSavedName(packageName);
        savedFirstTime(*breakModel);
    }
    rebuild();
}

QString BreakManager::refusedSaveMessage(const RefusedSave& refused) {
    // The run state and the displays are the program's own: there is nothing the user could shorten.
    if (refused.fileName == stateFileName || refused.userSize <= AbstractJSON::maximumUserSize)
        return QStringLiteral("The break \u201c%1\u201d was not saved: its %2 would be %3 bytes, more than the %4 MiB a "
                              "break can be read from.")
            .arg(refused.breakName, refused.fileName)
            .arg(refused.size)
            .arg(AbstractJSON::maximumSize / (1024 * 1024));
    const QString what = refused.largestKey == QStringLiteral("actions")
                             ? QStringLiteral("Shorten the texts of its actions, or remove some of them, to save it.")
                             : QStringLiteral("Shorten its comments to save it.");
    return QStringLiteral("The break \u201c%1\u201d was not saved: what it holds would be %2 bytes, more than the %3 MiB a "
                          "break can hold. %4")
        .arg(refused.breakName)
        .arg(std::max(refused.userSize, qsizetype(0)))
        .arg(AbstractJSON::maximumUserSize / (1024 * 1024))
        .arg(what);
}

std::vector<BreakManager::RefusedSave> BreakManager::refusedSaves() const {
    std::vector<RefusedSave> result;
    for (const auto& breakModel : breaks_)
        for (const QString& fileName : {configFileName, stateFileName}) {
            const auto found = refused_.constFind(breakModel->info()->identifier() + QLatin1Char('/') + fileName);
            if (found != refused_.cend()) result.push_back(*found);
        }
    return result;
}

// ---- The list ----

void BreakManager::deleteBreak(const std::shared_ptr<Break>& breakModel) {
    const QString identifier = breakModel->info()->identifier();
    refused_.remove(identifier + QLatin1Char('/') + configFileName);
    refused_.remove(identifier + QLatin1Char('/') + stateFileName);
    // An imported break the user deleted before it was first saved is not to come back.
    if (unsavedImports_.remove(identifier)) keepImportRecord();
    removePackage(breakModel->lastSavedName(), breakModel.get(), identifier);
    // The break has no package now: should it come back (an undone delete), its next save writes
    // it whole again.
    breakModel->setLastSavedName(QString());
    breakModel->setHaveSeenChanges(true);
    breakModel->state()->setHaveSeenChanges(true);
    std::erase_if(breaks_, [&](const auto& other) { return other->info()->identifier() == identifier; });
    keepOrder(identifier);
    notifyChanged(QStringLiteral("breaks"));
    rebuild();
}

void BreakManager::add(std::shared_ptr<Break> breakModel) {
    breakModel->clearManualDueDate();
    breaks_.push_back(std::move(breakModel));
    keepOrder();
    notifyChanged(QStringLiteral("breaks"));
    rebuild();
}

void BreakManager::sort() {
    const QStringList priorities = priorities_.read ? priorities_.read() : QStringList();
    Breaks result;
    Breaks remainder = breaks_;
    for (const QString& identifier : priorities) {
        const auto found = std::find_if(remainder.begin(), remainder.end(),
                                        [&](const auto& b) { return b->info()->identifier() == identifier; });
        if (found == remainder.end()) continue;
        result.push_back(*found);
        std::erase_if(remainder, [&](const auto& b) { return b->info()->identifier() == identifier; });
    }
    result.insert(result.end(), remainder.begin(), remainder.end());
    breaks_ = std::move(result);
    notifyChanged(QStringLiteral("breaks"));
    rebuild();
}

// ---- Version 2 ----

void BreakManager::loadVersion2Breaks() {
    const QString folder = version2FolderURL().toLocalFile();
    const Listing listing = listFolder(folder);
    if (!listing.error.isEmpty()) {
        // No old version's folder (every first launch) is simply nothing to import: that goes to the
        // journal's debug priority only. A folder that is there but cannot be read is worth saying.
        const QString text = QStringLiteral("Error reading breaks folder: ") + listing.error;
        if (listing.missing)
            log::debug(text);
        else
            log::line(text);
        return;
    }
    const QString done = version2MarkerPath();
    const QString begun = QDir(itemsFolderURL_.toLocalFile()).filePath(version2BegunMarkerName);
    StoreFolder::openFile(done);
    StoreFolder::openFile(begun);
    if (QFileInfo::exists(done)) {
        log::line(QStringLiteral("Version 2 breaks were imported before; not importing them again"));
        return;
    }
    if (AtomicFile::entryExists(begun)) {
        // The last import never came back from reading that file: reading it again would most
        // likely stop this launch the same way.
        QString error;
        const QString file = QString::fromUtf8(Files::readAll(begun, &error).value_or(QByteArray())).trimmed();
        log::error(QStringLiteral("The import of version 2 breaks stopped before it finished while reading %1; "
                                  "not importing them again")
                       .arg(file.isEmpty() ? QStringLiteral("an unknown file") : file));
        if (!AtomicFile::write(done, QStringLiteral("Version 2 break import stopped while reading %1\n").arg(file).toUtf8()))
            QFile::remove(begun);
        return;
    }
    QDir().mkpath(itemsFolderURL_.toLocalFile());
    // After an import that could not take every file, only those are tried again.
    const QString pending = version2PendingMarkerPath();
    StoreFolder::openFile(pending);
    std::optional<QStringList> retrying;
    if (AtomicFile::entryExists(pending)) {
        QString error;
        retrying = QString::fromUtf8(Files::readAll(pending, &error).value_or(QByteArray())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList left;
    retryingImport_ = retrying.has_value();
    for (const QString& name : listing.names) {
        if (!hasExtension(name, version2Extension)) continue;
        if (retrying && !retrying->contains(name)) continue;
        const QString file = QDir(folder).filePath(name);
        // Without the record of what is being read, a file that stops the program would be read
        // again at every launch: nothing more is imported until it can be written.
        if (const auto error = AtomicFile::write(begun, file.toUtf8() + '\n')) {
            log::dump(*error);
            sort();
            return;
        }
        if (const auto error = importVersion2Break(file)) {
            log::dump(*error);
            log::error(QStringLiteral("The version 2 break \"%1\" could not be imported; it will be tried again at "
                                      "the next launch")
                           .arg(withoutExtension(name, version2Extension)));
            left.append(name);
        }
    }
    retryingImport_ = false;
    importsLeft_ = left;
    keepImportRecord();
    QFile::remove(begun);
    sort();
}

void BreakManager::keepImportRecord() {
    // The import is done only when no file is left to try again: none that could not be read, and
    // none whose break has not reached its package yet. Until then these are named for the next
    // launch, which imports them again only if their breaks are not in its list.
    QStringList left = importsLeft_;
    for (const QString& name : std::as_const(unsavedImports_))
        if (!left.contains(name)) left.append(name);
    left.sort();
    const QString pending = version2PendingMarkerPath();
    if (!left.isEmpty()) {
        if (const auto error = AtomicFile::write(pending, left.join(QLatin1Char('\n')).toUtf8() + '\n')) log::dump(*error);
    } else if (const auto error = AtomicFile::write(version2MarkerPath(), QByteArray("Version 2 breaks imported\n"))) {
        log::dump(*error);
    } else {
        QFile::remove(pending);
    }
}

void BreakManager::savedFirstTime(const Break& breakModel) {
    if (unsavedImports_.remove(breakModel.info()->identifier())) keepImportRecord();
}

std::optional<QString> BreakManager::importVersion2Break(const QString& path) {
    QString error;
    const auto bytes = Files::readAll(path, &error);
    if (!bytes) return error;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("JSONParseError: %1: %2 at offset %3").arg(path, parseError.errorString()).arg(parseError.offset);
    if (!document.isObject()) return QStringLiteral("%1: %2 is not a break").arg(unwrittenImportError, path);
    const QJsonObject top = document.object();
    const QJsonValue config = top.value(QStringLiteral("config"));
    // A break without its run state (none, null or of another form) comes in with a new one.
    const QJsonValue state = top.value(QStringLiteral("state"));

    // The file is named, not written out: an old break may hold a megabyte of comments.
    log::line(QStringLiteral("Loaded old break file: ") + path);
    auto breakModel = std::make_shared<Break>();
    breakModel->info()->importVersion2(config);
    const QString fileName = QFileInfo(path).fileName();
    const QString identifier = breakModel->info()->identifier();
    // Tried again because its break had not reached its package: a break it made that did, the
    // record of that being lost (a crash), is not made a second time.
    if (retryingImport_ && std::any_of(breaks_.begin(), breaks_.end(), [&](const auto& other) {
            return other->info()->identifier() == identifier;
        })) {
        log::line(QStringLiteral("The version 2 break \"%1\" is in the list already; not importing it again")
                      .arg(withoutExtension(fileName, version2Extension)));
        return std::nullopt;
    }
    breakModel->schedule()->importVersion2(config);
    breakModel->controls()->importVersion2(config);
    breakModel->local()->importVersion2(config);
    Break::DisplayList displays = breakModel->displays();
    Break::Display::importVersion2(displays, config);
    breakModel->setDisplays(std::move(displays));
    Break::ActionList actions = breakModel->actions();
    Break::Action::importVersion2Actions(actions, top);
    breakModel->setActions(std::move(actions));
    breakModel->state()->importVersion2(state);
    // Counts only count up: one below 0 is none, as the reader of run states takes it.
    auto& counts = *breakModel->state()->counts();
    for (qint64* count : {&counts.todayStart, &counts.totalStart, &counts.breakPostpone, &counts.hourPostpone,
                          &counts.todayPostpone, &counts.totalPostpone, &counts.breakSkip, &counts.hourSkip,
                          &counts.todaySkip, &counts.totalSkip, &counts.todayDone, &counts.totalDone,
                          &counts.todayDuration, &counts.totalDuration})
        *count = std::max<qint64>(*count, 0);
    adopt(breakModel, path, version2Extension);
    // In the list, the break is taken, whether its first save succeeded or not: every later save
    // tries it again (the document counts as changed until written). Should the program end
    // before one succeeds, the next launch imports it again, as it then has no package.
    if (breakModel->lastSavedName().isEmpty()) {
        unsavedImports_.insert(breakModel->info()->identifier(), fileName);
        log::error(QStringLiteral("The version 2 break \"%1\" was imported but not saved yet; it is saved at its "
                                  "next save that can be written")
                       .arg(breakModel->info()->name()));
    }
    return std::nullopt;
}

}  // namespace lumivex
