/*
 * Copies shipped sounds and scripts from the resources folder into the user's folders and records
 * what was put there. An install reads the destination's manifest, trashes obsolete items, copies
 * the shipped names the manifest lacks, then clears copies left under tagged names and writes the
 * manifest back. The manifest holds full shipped names, tag included, while copies on disk carry
 * the plain name, so a new tag alone makes an item count as new. For scripts the order matters:
 * test that the folder can be written, move old loose scripts, then install.
 */
#include "app/DefaultDataInstaller.h"

#include "platform/AtomicFile.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/StoreFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace lumivex {

namespace {

const QString tagStart = QStringLiteral(" [v");

// The JSON array of strings in the file; none when the file is missing; an error when unreadable.
std::optional<QStringList> readNameList(const QString& path, QString* error) {
    // A missing file leaves *error untouched; callers tell it from an unreadable one by whether
    // the text is still empty.
    if (!QFileInfo::exists(path)) return std::nullopt;
    const auto bytes = Files::readAll(path, error);
    if (!bytes) return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        *error = QStringLiteral("%1: not a JSON array (%2)").arg(path, parseError.errorString());
        return std::nullopt;
    }
    QStringList names;
    for (const QJsonValue& value : document.array())
        if (value.isString()) names.append(value.toString());
    return names;
}

QString fileExtension(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts a hidden name, not an extension: ".profile" gives an empty one,
    // "a.tar.gz" gives "gz".
    return dot > 0 ? name.mid(dot + 1) : QString();
}

}  // namespace

DefaultDataInstaller::DefaultDataInstaller(std::shared_ptr<Trash> trash, QString resourcesPath,
                                           QString groupFolderPath)
    : trash_(std::move(trash)), resourcesPath_(std::move(resourcesPath)), groupFolderPath_(std::move(groupFolderPath)) {}

std::optional<QString> DefaultDataInstaller::versionTag(const QString& name) {
    const int start = name.indexOf(tagStart);
    if (start < 0) return std::nullopt;
    const int end = name.indexOf(QLatin1Char(']'), start + tagStart.size());
    if (end < 0) return std::nullopt;
    // For "Chime [v2].wav" start is 5 and end is 9, so this takes 9 - 5 - 3 = 1 character from
    // position 8: "2".
    return name.mid(start + tagStart.size(), end - start - tagStart.size());
}

QString DefaultDataInstaller::installedName(const QString& name) {
    const auto tag = versionTag(name);
    if (!tag) return name;
    QString result = name;
    return result.remove(tagStart + *tag + QLatin1Char(']'));
}

bool DefaultDataInstaller::isSinglePathComponent(const QString& name) {
    // Once joined to a folder path, "." or ".." would name the folder itself or its parent, and a
    // slash would reach into another folder.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool DefaultDataInstaller::trash(const QString& path) const {
    if (!AtomicFile::entryExists(path)) return false;
    return trash_->trashItem(path);
}

bool DefaultDataInstaller::copyItem(const QString& source, const QString& destination, bool executable,
                                    QString* error) const {
    const QFileInfo info(source);
    if (info.isDir()) {
        if (!QDir().mkpath(destination)) {
            *error = QStringLiteral("cannot create %1").arg(destination);
            return false;
        }
        const QStringList entries = QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // The first failure ends the copy and leaves what was already copied in place. The caller
        // then keeps the name out of the manifest, so the next install trashes the partial copy
        // and starts again.
        for (const QString& entry : entries)
            if (!copyItem(source + QLatin1Char('/') + entry, destination + QLatin1Char('/') + entry, executable, error))
                return false;
        return true;
    }
    QFile file(source);
    if (!file.copy(destination)) {
        *error = QStringLiteral("cannot copy %1 to %2: %3").arg(source, destination, file.errorString());
        return false;
    }
    // Copies out of the program's resources are read-only; the user owns their copy.
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ReadOther;
    // With `executable` the bits are set whatever the source has; otherwise the source's owner bit
    // decides. The copy ends as 0755 or 0644.
    if (executable || (info.permissions() & QFileDevice::ExeOwner))
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QFile::setPermissions(destination, permissions);
    return true;
}

bool DefaultDataInstaller::installDefaultDataFromFolderNamed(const QString& folderName,
                                                             const std::optional<QString>& destinationPath,
                                                             const std::optional<QString>& subfolderName) {
    QString source = resourcesPath_ + QLatin1Char('/') + folderName;
    QString destination = destinationPath.value_or(groupFolderPath_ + QLatin1Char('/') + folderName);
    if (subfolderName) {
        source += QLatin1Char('/') + *subfolderName;
        destination += QLatin1Char('/') + *subfolderName;
    }
    // Folders directly under "Scripts" are left out here; they are installed only by a call that
    // names one as subfolderName.
    const bool skipDirectories = folderName == QStringLiteral("Scripts") && !subfolderName;
    const bool executable = folderName == QStringLiteral("Scripts");
    QString lastError;

    if (!QFileInfo(destination).isDir() && !QDir().mkpath(destination))
        lastError = QStringLiteral("cannot create %1").arg(destination);

    QStringList sourceNames;
    if (QFileInfo(source).isDir()) {
        sourceNames = QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    // The lists that drive the install are not items to install.
    sourceNames.removeAll(obsoleteName);

    const QString manifestPath = StoreFolder::openFile(destination + QLatin1Char('/') + manifestName);
    QString error;
    QStringList manifest = readNameList(manifestPath, &error).value_or(QStringList());
    if (!error.isEmpty()) lastError = error;

    // readNameList does not clear the text on success, so an earlier error would be taken for one
    // of the obsolete list.
    error.clear();
    const QString obsoletePath = source + QLatin1Char('/') + obsoleteName;
    const std::optional<QStringList> obsolete = readNameList(obsoletePath, &error);
    if (!error.isEmpty()) lastError = error;
    // Applied on each call, whatever the manifest says, and before the copying, so a new item of
    // the same plain name is not trashed right after it arrives.
    for (const QString& name : obsolete.value_or(QStringList())) {
        if (!isSinglePathComponent(name)) {
            log::line(QStringLiteral("install default data: ignoring obsolete name %1").arg(name));
            continue;
        }
        trash(destination + QLatin1Char('/') + name);
    }

    bool manifestChanged = false;
    QStringList shippedNames;
    for (const QString& name : sourceNames) {
        const QString sourceItem = source + QLatin1Char('/') + name;
        if (skipDirectories && QFileInfo(sourceItem).isDir()) continue;
        const QString plainName = installedName(name);
        // Recorded even for items skipped on the next line, because the last pass compares against
        // all the plain names shipped.
        shippedNames.append(plainName);
        // With "Chime [v1].wav" listed, "Chime [v2].wav" is still new and gets installed; once
        // listed, it is passed over even if the user has deleted the copy.
        if (manifest.contains(name)) continue;
        const std::optional<QString> tag = versionTag(name);
        if (tag && tag->contains(QStringLiteral("; was "))) {
            // For "Chime [v2; was Bell].wav" the tag is "2; was Bell": the marker is at 1 and 6
            // characters long, so the old name starts at 7. The tag carries no extension, so the
            // new name's is added to give "Bell.wav".
            const QString oldName = tag->mid(tag->indexOf(QStringLiteral("; was ")) + 6);
            const QString extension = fileExtension(name);
            const QString oldItem = extension.isEmpty() ? oldName : oldName + QLatin1Char('.') + extension;
            if (isSinglePathComponent(oldItem))
                trash(destination + QLatin1Char('/') + oldItem);
            else
                log::line(QStringLiteral("install default data: ignoring former name %1").arg(oldName));
        }
        const QString target = destination + QLatin1Char('/') + plainName;
        // Has to come before the copy, because QFile::copy does not overwrite. A copy the user has
        // changed goes to the trash too when a new version arrives.
        trash(target);
        QString copyError;
        if (copyItem(sourceItem, target, executable && !QFileInfo(sourceItem).isDir(), &copyError)) {
            // Listed only after a complete copy, so an item that failed is tried again on the next
            // call.
            manifest.append(name);
            manifestChanged = true;
        } else {
            lastError = copyError;
        }
    }

    // Copies that an older version left under their tagged names: only names of the form
    // "<base> [v<tag>].<ext>" whose plain name is one we ship, never the user's own files.
    const QStringList destinationNames =
        QDir(destination).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& name : destinationNames) {
        const std::optional<QString> tag = versionTag(name);
        if (!tag) continue;
        const QString plainName = installedName(name);
        const QString extension = fileExtension(plainName);
        // Rebuilds the tagged name from its parts. "Chime [v1].wav" comes back unchanged and
        // matches; "Chime.wav [v1]" has the same plain name but rebuilds to "Chime [v1].wav", so
        // it is kept.
        const QString expected = extension.isEmpty()
                                     ? plainName + tagStart + *tag + QLatin1Char(']')
                                     : plainName.chopped(extension.size() + 1) + tagStart + *tag +
                                           QStringLiteral("].") + extension;
        if (name == expected && shippedNames.contains(plainName)) trash(destination + QLatin1Char('/') + name);
    }

    if (manifestChanged) {
        const QByteArray bytes = QJsonDocument(QJsonArray::fromStringList(manifest)).toJson(QJsonDocument::Indented);
        if (const std::optional<QString> error = AtomicFile::write(manifestPath, bytes)) lastError = *error;
    }

    if (!lastError.isEmpty() && logsFailures_)
        log::line(QStringLiteral("install default data: %1 %2; error: %3")
                      .arg(folderName, subfolderName.value_or(QStringLiteral("(null)")), lastError));
    return lastError.isEmpty();
}

bool DefaultDataInstaller::canWriteToScriptsDirectory(const QString& scriptsFolderPath) {
    const QString probe = scriptsFolderPath + QStringLiteral("/.Lumivex Write Test %1")
                                                  .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Making a folder tests permissions and read-only mounts alike. mkdir does not create parents,
    // so a missing scripts folder fails here instead of being created by the later steps.
    if (::mkdir(QFile::encodeName(probe).constData(), 0700) != 0) {
        log::line(QStringLiteral("Unable to write to scripts folder: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    QDir().rmdir(probe);
    return true;
}

void DefaultDataInstaller::migrateLegacyBreakActionScripts(const QString& scriptsFolderPath) {
    const QString breakActions = scriptsFolderPath + QLatin1Char('/') + breakActionsFolderName;
    // The folder doubles as the mark that the move was done: once it exists, loose scripts stay
    // where they are.
    if (QFileInfo(breakActions).exists()) return;
    if (!QDir().mkpath(breakActions)) {
        log::line(QStringLiteral("Unable to create Break Actions scripts folder: %1").arg(breakActions));
        return;
    }
    QDir folder(scriptsFolderPath);
    if (!folder.exists()) {
        log::line(QStringLiteral("Unable to list scripts folder contents: %1").arg(scriptsFolderPath));
        return;
    }
    static const QStringList scriptExtensions = {
        QStringLiteral("app"), QStringLiteral("workflow"), QStringLiteral("scpt"), QStringLiteral("py"),
        QStringLiteral("sh"), QStringLiteral("command"), QStringLiteral("zsh"), QStringLiteral("bash"),
    };
    // The list is taken before anything moves, so the renames cannot disturb it. Folders are
    // included because an "app" item can be one; hidden entries are not listed and stay.
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (name == breakActionsFolderName || !scriptExtensions.contains(fileExtension(name))) continue;
        const QString target = breakActions + QLatin1Char('/') + name;
        trash(target);
        QDir().rename(scriptsFolderPath + QLatin1Char('/') + name, target);
    }
}

bool DefaultDataInstaller::installScripts(const QString& scriptsFolderPath) {
    if (!canWriteToScriptsDirectory(scriptsFolderPath)) {
        // The folder may only be unmounted for now: keep it as the user's setting and try again
        // at the next launch.
        log::line(QStringLiteral("Skipping the script install; the scripts folder stays set: %1").arg(scriptsFolderPath));
        return false;
    }
    // Run after the install, this move could sweep freshly shipped top-level scripts into "Break
    // Actions" as well.
    migrateLegacyBreakActionScripts(scriptsFolderPath);
    // The result is not passed on: true from this method means the folder could be written, not
    // that each script arrived.
    installDefaultDataFromFolderNamed(QStringLiteral("Scripts"), scriptsFolderPath);
    return true;
}

}  // namespace lumivex
