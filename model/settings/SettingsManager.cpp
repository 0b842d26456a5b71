#include "model/settings/SettingsManager.h"

#include "core/GroupContainer.h"
#include "core/JsonKeyPaths.h"
#include "model/settings/Activity.h"
#include "model/settings/Advanced.h"
#include "model/settings/Changes.h"
#include "model/settings/Options.h"
#include "model/settings/Other.h"
#include "model/settings/Rules.h"
#include "model/settings/Statistics.h"
#include "model/settings/Synced.h"
#include "platform/AppGroup.h"
#include "platform/AtomicFile.h"
#include "platform/StoreFolder.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace lumivex {
namespace {

const QString missingGroupMessage = QStringLiteral("Missing ZarvoProductGroupIdentifier in Info.plist!");
// Written beside the old preferences (hidden) while they are imported, naming the file being read:
// an import that a crash interrupts is not tried again at every launch.
const QString importBegunMarkerName = QStringLiteral(".version2-prefs-import-begun");

std::mutex sharedMutex;
std::shared_ptr<SettingsManager> sharedManager;

QString libraryFile(const QUrl& folder, const QString& name) {
    return QDir(folder.toLocalFile()).filePath(QStringLiteral("Library/") + name);
}

// Key names and entry counts of the old preferences: enough to follow an import without putting
// the user's data (calendar names, application paths, break identifiers) in the journal.
QString keySummary(const QJsonObject& dictionary) {
    QStringList keys;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isObject())
            keys.append(QStringLiteral("%1 (%2)").arg(it.key()).arg(value.toObject().size()));
        else if (value.isArray())
            keys.append(QStringLiteral("%1 (%2)").arg(it.key()).arg(value.toArray().size()));
        else
            keys.append(it.key());
    }
    return QStringLiteral("%1 keys: %2").arg(dictionary.size()).arg(keys.join(QStringLiteral(", ")));
}

// Whether one key path lies inside the other ("a.b" and "a.b[1].c"), or they are the same.
bool related(const QString& one, const QString& other) {
    const auto under = [](const QString& path, const QString& holder) {
        return path == holder || (path.startsWith(holder) && (path.at(holder.size()) == QLatin1Char('.') ||
                                                              path.at(holder.size()) == QLatin1Char('[')));
    };
    return under(one, other) || under(other, one);
}

// The values of the file the document was not read as: those that took their defaults (they could
// not be read, or this program does not know their keys) and those read as the nearest allowed
// (out of range, not a whole number).
struct ValuesReadOtherwise {
    QStringList defaults;
    QStringList nearest;
    bool isEmpty() const { return defaults.isEmpty() && nearest.isEmpty(); }
};

ValuesReadOtherwise valuesReadOtherwise(const QByteArray& fileBytes, const Settings& document) {
    const auto bytes = document.json();
    if (!bytes) return {};
    QJsonObject read = QJsonDocument::fromJson(fileBytes).object();
    // The format was checked, and any version is rewritten as the current one by design.
    read.remove(QStringLiteral("format"));
    read.remove(QStringLiteral("version"));
    // Groups that fell back whole are reported on their own.
    for (const auto& fallback : document.groupFallbacks()) read.remove(fallback.group);
    const QJsonObject written = QJsonDocument::fromJson(*bytes).object();
    ValuesReadOtherwise result;
    const QStringList unknown = droppedKeyPaths(read, written, false);
    result.defaults = document.valuesReadAsDefaults();
    for (const QString& path : unknown)
        if (!result.defaults.contains(path)) result.defaults.append(path);
    // Any other value written otherwise than it was read was brought within its range.
    for (const QString& path : droppedKeyPaths(read, written, true)) {
        const bool toldAlready = std::any_of(result.defaults.cbegin(), result.defaults.cend(),
                                             [&](const QString& told) { return related(path, told); });
        if (!toldAlready) result.nearest.append(path);
    }
    return result;
}

QString decodingErrorDump(const DecodingError& error) {
    if (const auto* settingsError = dynamic_cast<const Settings::SettingsError*>(&error))
        return settingsError->code() == Settings::SettingsError::Code::tooNewFormat
                   ? QStringLiteral("Settings.SettingsError.tooNewFormat")
                   : QStringLiteral("Settings.SettingsError.tooOldFormat");
    return QStringLiteral("DecodingError: ") + error.message();
}

}  // namespace

SettingsManager::SettingsManager(const BundleInfo& info, std::shared_ptr<Clock> clock)
    : groupIdentifier_(info.stringForKey(QStringLiteral("ZarvoProductGroupIdentifier"))),
      settings_(std::make_shared<Settings>()),
      clock_(clock ? std::move(clock) : Clock::system()) {
    const auto edition = info.stringForKey(QStringLiteral("Edition"));
    const auto container = groupIdentifier_ ? AppGroup::containerURL(*groupIdentifier_) : std::nullopt;
    if (!container) {
        log::error(missingGroupMessage);
        qFatal("SettingsManager:67: Fatal error: %s", qPrintable(missingGroupMessage));
    }
    QUrl folder = *container;
    // The direct edition may find its settings in the maker's shared group, but only while its
    // own folder does not exist yet.
    if (edition == QStringLiteral("direct") && !QFileInfo::exists(folder.toLocalFile())) {
        const auto other = AppGroup::containerURL(GroupContainer::fallbackGroupIdentifier);
        if (other && QFileInfo::exists(other->toLocalFile())) folder = *other;
    }
    groupContainerURL_ = folder;
    jsonURL_ = QUrl::fromLocalFile(libraryFile(folder, QStringLiteral("Settings.lumivexsettings")));
}

std::shared_ptr<SettingsManager> SettingsManager::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedManager) sharedManager = std::make_shared<SettingsManager>();
    return sharedManager;
}

void SettingsManager::setShared(std::shared_ptr<SettingsManager> manager) {
    std::lock_guard lock(sharedMutex);
    sharedManager = std::move(manager);
}

QUrl SettingsManager::version2PrefsURL() const {
    return QUrl::fromLocalFile(libraryFile(groupContainerURL_, QStringLiteral("Preferences.lvprefs")));
}

QString SettingsManager::importBegunMarkerPath() const { return libraryFile(groupContainerURL_, importBegunMarkerName); }

void SettingsManager::load() {
    const QString path = jsonURL_.toLocalFile();
    // The import marker and the time-stamped backups are saved through AtomicFile as well.
    const QFileInfo file(path);
    const QString backups = file.completeBaseName() + QStringLiteral("-backup-");
    StoreFolder::open(file.absolutePath(), [&](const QString& name) {
        return name == file.fileName() || name == importBegunMarkerName ||
               (name.startsWith(backups) && name.endsWith(QLatin1Char('.') + file.suffix()));
    });
    if (!AtomicFile::entryExists(path)) {
        log::line(QStringLiteral("No settings file yet; trying old prefs file"));
        if (AtomicFile::entryExists(importBegunMarkerPath())) {
            QString error;
            const QString file =
                QString::fromUtf8(Files::readAll(importBegunMarkerPath(), &error).value_or(QByteArray())).trimmed();
            log::error(QStringLiteral("The import of the old prefs file stopped before it finished while reading %1; "
                                      "not importing it again")
                           .arg(file.isEmpty() ? version2PrefsURL().toLocalFile() : file));
        } else if (const auto error = importVersion2Prefs()) {
            if (error->missing)
                log::line(QStringLiteral("Loading settings: no file yet"));
            else
                log::dump(error->message);
        }
    } else {
        QString problem;
        const auto read = Files::readAll(path, &problem);
        if (!read) {
            log::dump(problem);
            keepUnreadableFile(problem);
        } else {
            const QByteArray& bytes = *read;
            try {
                auto document = AbstractJSON::decode<Settings>(bytes);
                for (const auto& fallback : document->groupFallbacks())
                    log::line(QStringLiteral("Settings group \"%1\" could not be read and fell back to its defaults: %2")
                                  .arg(fallback.group, fallback.reason));
                const auto otherwise = valuesReadOtherwise(bytes, *document);
                if (!otherwise.defaults.isEmpty())
                    log::line(QStringLiteral("Settings values could not be read and fell back to their defaults: %1")
                                  .arg(otherwise.defaults.join(QStringLiteral(", "))));
                // A value brought within its range was read, not lost: it is said so.
                if (!otherwise.nearest.isEmpty())
                    log::line(QStringLiteral("Settings values out of range were read as the nearest ones allowed: %1")
                                  .arg(otherwise.nearest.join(QStringLiteral(", "))));
                const auto& undecodedRules = document->rules()->undecodedRules();
                if (!undecodedRules.entries.isEmpty())
                    log::line(QStringLiteral("Settings rules that could not be read are kept as they are: %1")
                                  .arg(undecodedRules.reasons.join(QStringLiteral("; "))));
                // Keep the file as it was before anything read otherwise is first written over it.
                backupPending_ = !document->groupFallbacks().isEmpty() || !otherwise.isEmpty();
                setSettings(std::move(document));
            } catch (const DecodingError& error) {
                log::dump(decodingErrorDump(error));
                const auto* settingsError = dynamic_cast<const Settings::SettingsError*>(&error);
                if (settingsError && settingsError->code() == Settings::SettingsError::Code::tooNewFormat) {
                    // A newer program's settings: use defaults for now, and write nothing over them.
                    writeProtected_ = true;
                    log::line(QStringLiteral("Settings file has a newer format; using default settings and "
                                             "saving none over it"));
                } else {
                    keepUnreadableFile(decodingErrorDump(error));
                }
            }
        }
    }
    // A file read in the current form is written only if its bytes differ; anything else (an older
    // version, no file, defaults) is written in the current form.
    if (settings_->loadedFormat() != Settings::currentFormat || settings_->loadedVersion() != Settings::currentVersion)
        settings_->setHaveSeenChanges(true);
    save();
}

void SettingsManager::keepUnreadableFile(const QString& problem) {
    const QString path = jsonURL_.toLocalFile();
    const QString aside = Files::asidePath(path, QStringLiteral("unreadable"), clock_->now());
    if (QFile::rename(path, aside)) {
        log::line(QStringLiteral("Settings file could not be used (%1); kept it as %2 and using default settings")
                      .arg(problem, aside));
    } else {
        writeProtected_ = true;
        log::error(QStringLiteral("Settings file could not be used (%1) nor moved aside; using default settings and "
                                  "saving none over it")
                       .arg(problem));
    }
}

bool SettingsManager::keepBackupBeforeOverwrite() {
    const QString path = jsonURL_.toLocalFile();
    if (!backupPending_ || !QFileInfo::exists(path)) {
        backupPending_ = false;
        return true;
    }
    // A link is kept aside as it is by the save itself; what it points to is not copied in.
    if (AtomicFile::isSymLink(path)) {
        backupPending_ = false;
        return true;
    }
    const QString backup = Files::asidePath(path, QStringLiteral("backup"), clock_->now());
    if (const auto failure = AtomicFile::copy(path, backup)) {
        if (!AtomicFile::lastFailureRepeated()) log::dump(*failure);
        return false;
    }
    log::line(QStringLiteral("Kept the settings file as %1 before saving over it").arg(backup));
    backupPending_ = false;
    return true;
}

void SettingsManager::save() {
    if (writeProtected_) return;
    const QString path = jsonURL_.toLocalFile();
    // A file removed while the program runs (the whole data folder) is written again from memory.
    if (!settings_->hasChanges() && AtomicFile::entryExists(path)) return;
    const auto bytes = settings_->json();
    if (!bytes) return;
    // Settings the user made larger than they may be, or larger than the program reads, would be
    // set aside at the next launch: they are not written, and the user is told at the first
    // refusal, not again until they have been saved. The break order is the program's own.
    const auto size = AbstractJSON::writeSize(
        *bytes, {QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("synced")});
    if (!size.fits()) {
        const bool told = refused_.has_value();
        refused_ = RefusedSave{size.size, size.userSize, size.largestKey};
        if (!told) {
            log::error(refusedSaveMessage(*refused_));
            if (refusedReport_) refusedReport_(*refused_);
        }
        return;
    }
    if (!keepBackupBeforeOverwrite()) return;

    // Nothing makes the group folder for us here, so the first save makes its Library folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (const auto failure = AtomicFile::write(path, *bytes)) {
        if (!AtomicFile::lastFailureRepeated()) log::dump(*failure);
        return;
    }
    settings_->markSaved(*bytes);
    refused_.reset();
}

QString SettingsManager::refusedSaveMessage(const RefusedSave& refused) {
    // What the user can shorten, by the group that holds most of it.
    static const QHash<QString, QString> groups{
        {QStringLiteral("rules"), QStringLiteral("the rules")},
        {QStringLiteral("activity"), QStringLiteral("the activity settings")},
        {QStringLiteral("statistics"), QStringLiteral("the statistics settings")},
        {QStringLiteral("changes"), QStringLiteral("the change log settings")},
        {QStringLiteral("options"), QStringLiteral("the options")},
        {QStringLiteral("shortcuts"), QStringLiteral("the keyboard shortcuts")},
        {QStringLiteral("advanced"), QStringLiteral("the advanced settings")},
        {QStringLiteral("other"), QStringLiteral("the other settings")},
    };
    const QString largest = groups.value(refused.largestKey, QStringLiteral("the rules"));
    if (refused.userSize <= AbstractJSON::maximumUserSize)
        return QStringLiteral("The settings were not saved: they would be %1 bytes, more than the %2 MiB they can be read "
                              "from. Most of it is in %3: shorten them to save the settings.")
            .arg(refused.size)
            .arg(AbstractJSON::maximumSize / (1024 * 1024))
            .arg(largest);
    return QStringLiteral("The settings were not saved: what they hold would be %1 bytes, more than the %2 MiB settings "
                          "can hold. Most of it is in %3: shorten them to save the settings.")
        .arg(refused.userSize)
        .arg(AbstractJSON::maximumUserSize / (1024 * 1024))
        .arg(largest);
}

std::optional<SettingsManager::FileError> SettingsManager::importVersion2Prefs() {
    const QString path = version2PrefsURL().toLocalFile();
    if (!QFileInfo::exists(path))
        return FileError{true, QStringLiteral("FileReadError: %1: No such file or directory").arg(path)};
    // Recorded before anything is read, and removed when the import is over, whatever its outcome.
    if (const auto failure = AtomicFile::write(importBegunMarkerPath(), path.toUtf8() + '\n'))
        return FileError{false, *failure};
    const auto result = importVersion2PrefsFrom(path);
    QFile::remove(importBegunMarkerPath());
    return result;
}

std::optional<SettingsManager::FileError> SettingsManager::importVersion2PrefsFrom(const QString& path) {
    QString error;
    const auto read = Files::readAll(path, &error);
    if (!read) return FileError{false, error};
    const QByteArray& bytes = *read;

    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return FileError{false, QStringLiteral("JSONParseError: %1: %2 at offset %3")
                                    .arg(path, parseError.errorString())
                                    .arg(parseError.offset)};
    if (!document.isObject()) return std::nullopt;
    const QJsonObject dictionary = document.object();

    const bool full = settings_->changes()->logChanges();
    log::line(QStringLiteral("Loaded old prefs file: ") +
              (full ? QString::fromUtf8(QJsonDocument(dictionary).toJson(QJsonDocument::Compact))
                    : keySummary(dictionary)));

    settings_->synced()->importVersion2(dictionary);
    settings_->activity()->importVersion2(dictionary.value(QStringLiteral("activity")));
    settings_->statistics()->importVersion2(dictionary.value(QStringLiteral("statistics")));
    settings_->options()->importVersion2(dictionary.value(QStringLiteral("options")));
    settings_->rules()->importVersion2(dictionary);
    settings_->advanced()->importVersion2(dictionary.value(QStringLiteral("advanced")));
    settings_->other()->importVersion2(dictionary.value(QStringLiteral("other")));
    save();
    return std::nullopt;
}

}  // namespace lumivex
