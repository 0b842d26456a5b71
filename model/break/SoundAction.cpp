/*
 * Describes which sound a break plays and turns that choice into a file URL. A source selects
 * either a folder, in which filename is looked up, or a music file, which is found through a
 * stored bookmark holding its path as UTF-8 text. Both url and urlError go through resolve, which
 * reports a refusal as text and returns nothing without an error when there is simply no file to
 * play. The resource and group folders come from replaceable providers shared by the whole
 * process, with the installed locations used when no provider is set.
 */
#include "model/break/SoundAction.h"

#include "core/GroupContainer.h"
#include "core/Version2Import.h"
#include "model/break/DescriptionText.h"
#include "model/break/EnumText.h"
#include "model/break/FieldBounds.h"
#include "platform/Installation.h"
#include "platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace lumivex {
namespace {

// Held in a function-local static, so it exists from the first call on, whatever the order of
// static initialisation. It starts empty, which resourceFolder takes as "use the installed data
// path".
std::function<QString()>& resourceFolderProvider() {
    static std::function<QString()> provider;
    return provider;
}

std::function<std::optional<QString>()>& groupFolderProvider() {
    static std::function<std::optional<QString>()> provider;
    return provider;
}

// A sound's file name is a path relative to its folder ("freedesktop/stereo/bell.oga"): documents
// can be copied or imported, so no part may be empty, "." or "..", and it may not start with "/".
bool isRelativeSoundPath(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(u'\0'))) return false;
    // The split keeps empty parts, so "stereo//bell.oga" and "stereo/" are refused along with
    // "../bell.oga".
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
    return true;
}

bool isInside(const QString& path, const QString& folder) {
    // The closing slash keeps a sibling with the same beginning out: "/data/Sounds2/a.oga" is not
    // inside "/data/Sounds". Only the folder is cleaned here, so callers pass a path that is
    // already clean or canonical.
    const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
    return path.startsWith(prefix);
}

std::optional<QByteArray> makeBookmark(const QUrl& url, QString* error) {
    if (!url.isLocalFile()) {
        *error = QStringLiteral("The location \"%1\" is not a file.").arg(url.toString());
        return std::nullopt;
    }
    const QFileInfo file(url.toLocalFile());
    if (!file.exists()) {
        *error = QStringLiteral("The file \"%1\" couldn't be opened because there is no such file.").arg(file.fileName());
        return std::nullopt;
    }
    const QString path = QDir::cleanPath(file.absoluteFilePath());
    // A file inside the group folder is stored relative to it, so the bookmark still resolves if
    // that folder moves. With the group at "/g", "/g/Sounds/a.oga" is stored as "Sounds/a.oga"; a
    // file elsewhere keeps its absolute path.
    if (const auto group = Break::SoundAction::groupFolder(); group && isInside(path, *group))
        return QDir(*group).relativeFilePath(path).toUtf8();
    return path.toUtf8();
}

std::optional<QUrl> resolveBookmark(const QByteArray& bookmark, QString* error) {
    const QString path = QString::fromUtf8(bookmark);
    // Bytes that are not valid UTF-8 decode to replacement characters, so encoding the text again
    // gives different bytes. The comparison catches this.
    if (bookmark.isEmpty() || path.contains(QChar(u'\0')) || path.toUtf8() != bookmark) {
        *error = QStringLiteral("The bookmark data isn't in the correct format.");
        return std::nullopt;
    }
    // The counterpart of makeBookmark: an absolute path stands by itself, and a relative one needs
    // the group folder as it is now.
    if (QDir::isAbsolutePath(path)) return QUrl::fromLocalFile(path);
    const auto group = Break::SoundAction::groupFolder();
    if (!group) {
        *error = QStringLiteral("The application group folder is unknown.");
        return std::nullopt;
    }
    return QUrl::fromLocalFile(QDir::cleanPath(QDir(*group).filePath(path)));
}

}  // namespace

QString Break::SoundAction::rawValue(Source source) { return EnumText::raw(source, sourceNames); }
QString Break::SoundAction::sourceDescription(Source source) { return EnumText::raw(source, sourceDescriptions); }
// Indexed by the enumerator's value, so the table must follow the order of Source. sourceFromCode
// relies on the same order when it turns an index back into a source.
qint64 Break::SoundAction::sourceCode(Source source) { return sourceCodes[static_cast<std::size_t>(source)]; }

std::optional<Break::SoundAction::Source> Break::SoundAction::sourceFromCode(qint64 code) {
    for (std::size_t i = 0; i < sourceCodes.size(); ++i)
        if (sourceCodes[i] == code) return static_cast<Source>(i);
    return std::nullopt;
}

std::optional<qint64> Break::SoundAction::version2Source(qint64 value) {
    if (sourceFromCode(value)) return value;
    return std::nullopt;
}

// An empty result means the source has no folder or the folder is unknown. For appBundle the
// result is a marker and not a path; resolve replaces it with resourceFolder.
QString Break::SoundAction::folderPath(Source source) {
    switch (source) {
    case Source::none:
    case Source::beep:
    case Source::musicFile:
    case Source::chooseFile:
    case Source::revealSounds: return QString();
    case Source::appBundle: return appMarker;
    case Source::groupContainer: {
        const auto group = groupFolder();
        return group ? QDir::cleanPath(QDir(*group).filePath(QStringLiteral("Sounds"))) : QString();
    }
    // The desktop's sound folders: the system's, the local administrator's and the user's.
    case Source::systemLibrary: return QStringLiteral("/usr/share/sounds");
    case Source::rootLibrary: return QStringLiteral("/usr/local/share/sounds");
    case Source::userLibrary:
        return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                               QStringLiteral("/sounds"));
    }
    return QString();
}

std::optional<QString> Break::SoundAction::pathInFolder(const QString& folder, const QString& relativePath) {
    if (!isRelativeSoundPath(relativePath)) return std::nullopt;
    const QString path = QDir(folder).filePath(relativePath);
    // A file that is there must still lie inside the folder once its links are resolved.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty when the file does not exist. Such a name has passed the text
    // check and is still returned, so a caller that needs a real file must test for it, as
    // systemSoundPath does.
    if (!canonical.isEmpty()) {
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        if (canonicalFolder.isEmpty() || !isInside(canonical, canonicalFolder)) return std::nullopt;
    }
    return path;
}

const std::array<Break::SoundAction::Source, 3>& Break::SoundAction::systemSoundSources() {
    static const std::array<Source, 3> sources{Source::systemLibrary, Source::rootLibrary, Source::userLibrary};
    return sources;
}

std::optional<QString> Break::SoundAction::systemSoundPath(const QString& relativePath) {
    // The first folder holding the file wins, so a user's sound is found only if neither the
    // system's nor the administrator's folder has one at the same relative path.
    for (const Source source : systemSoundSources()) {
        const auto path = pathInFolder(folderPath(source), relativePath);
        if (path && QFileInfo(*path).isFile()) return path;
    }
    return std::nullopt;
}

QString Break::SoundAction::resourceFolder() {
    const auto& provider = resourceFolderProvider();
    return provider ? provider() : Installation::sharedDataPath();
}

void Break::SoundAction::setResourceFolderProvider(std::function<QString()> provider) {
    resourceFolderProvider() = std::move(provider);
}

std::optional<QString> Break::SoundAction::groupFolder() {
    const auto& provider = groupFolderProvider();
    // A provider's answer is final: if it returns nullopt, the real group container is not tried.
    if (provider) return provider();
    const auto url = GroupContainer::groupContainerURL();
    if (!url || !url->isLocalFile()) return std::nullopt;
    return QDir::cleanPath(url->toLocalFile());
}

void Break::SoundAction::setGroupFolderProvider(std::function<std::optional<QString>()> provider) {
    groupFolderProvider() = std::move(provider);
}

Break::SoundAction::SoundAction(const JsonReader& reader) : Action(reader) {
    source = EnumText::readOr(reader, QStringLiteral("source"), sourceNames, source);
    filename = reader.optionalStringOr(QStringLiteral("filename"), filename);
    musicName = reader.optionalStringOr(QStringLiteral("musicName"), musicName);
    const QString bookmarkKey = QStringLiteral("musicBookmark");
    if (const auto text = reader.optionalStringOr(bookmarkKey, std::nullopt)) {
        // Decoding is strict, so damaged text leaves the bookmark unset and is noted, where
        // lenient decoding would skip bad characters and yield a different path.
        const auto bytes = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (bytes)
            musicBookmark = *bytes;
        else
            reader.noteReadAsDefault(bookmarkKey);
    }
    volume = reader.numberOr(QStringLiteral("volume"), volume);
    loops = reader.booleanOr(QStringLiteral("loops"), loops);
}

void Break::SoundAction::encode(QJsonObject& object) const {
    Action::encode(object);
    object.insert(QStringLiteral("source"), rawValue(source));
    if (filename) object.insert(QStringLiteral("filename"), *filename);
    if (musicName) object.insert(QStringLiteral("musicName"), *musicName);
    if (musicBookmark) object.insert(QStringLiteral("musicBookmark"), QString::fromLatin1(musicBookmark->toBase64()));
    object.insert(QStringLiteral("volume"), volume);
    object.insert(QStringLiteral("loops"), loops);
}

QString Break::SoundAction::description() const {
    return Action::description() + QStringLiteral(" %1 %2").arg(rawValue(source), descriptionText(filename.value_or(QStringLiteral("none"))));
}

bool Break::SoundAction::keepInBounds() {
    // Called before the volume is handled and kept in a variable, so that a change to the offset
    // cannot short-circuit the volume check.
    const bool offsetChanged = Action::keepInBounds();
    // Stored as a fraction of full volume; the page shows it in percent.
    const auto& percent = FieldBounds::soundPlaybackPercent;
    // NaN is handled apart because clamp would pass it through. It becomes 0.0, and since NaN
    // differs from every number it also counts as a change.
    const double bounded = std::isnan(volume) ? 0.0 : std::clamp(volume, percent.lowest / 100.0, percent.highest / 100.0);
    const bool changed = bounded != volume;
    volume = bounded;
    return offsetChanged || changed;
}

void Break::SoundAction::importVersion2(const QJsonObject& entry) {
    const QJsonValue code = entry.value(QStringLiteral("source"));
    if (code.isDouble()) {
        const double number = code.toDouble();
        // Only whole numbers of modest size are converted, which keeps the cast to qint64 well
        // defined; 2.5 or an unknown code leaves the source as it was. The dereference holds
        // because version2Source lets through only codes that sourceFromCode knows.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 1e15)
            if (const auto known = version2Source(static_cast<qint64>(number))) source = *sourceFromCode(*known);
    }
    Version2Import::readOptionalString(filename, QStringLiteral("filename"), entry);
    Version2Import::readOptionalString(musicName, QStringLiteral("musicName"), entry);
    Version2Import::readBase64Data(musicBookmark, QStringLiteral("musicBookmarkString"), entry);
    Version2Import::readCGFloat(volume, QStringLiteral("volume"), entry);
    Version2Import::readBool(loops, QStringLiteral("loops"), entry);
}

// The caller must pass a valid error pointer, which is written only on failure. An empty result
// with error untouched means there is nothing to resolve, such as no file name or a beep.
std::optional<QUrl> Break::SoundAction::resolve(QString* error, bool reportBookmarkErrors) const {
    switch (source) {
    case Source::none:
    case Source::beep: return std::nullopt;
    case Source::musicFile: {
        if (!musicBookmark) return std::nullopt;
        QString why;
        const auto url = resolveBookmark(*musicBookmark, &why);
        if (!url) {
            if (reportBookmarkErrors) log::dump(QStringLiteral("Error resolving bookmark: ") + why);
            *error = why;
        }
        return url;
    }
    default: break;
    }
    if (!filename) return std::nullopt;
    const auto refuse = [&] {
        *error = QStringLiteral("Refused the sound file name \"%1\": it must be a path inside the sound folder.")
                     .arg(*filename);
        return std::nullopt;
    };
    // Tested before the folder is looked up, so a bad name is reported as such even when the
    // folder is unknown.
    if (!isRelativeSoundPath(*filename)) return refuse();
    QString folder = folderPath(source);
    // The marker has to be swapped before the path is built, or it would be used as a folder name.
    if (folder == appMarker) folder = resourceFolder();
    if (folder.isEmpty()) {
        *error = QStringLiteral("The sound \"%1\" has no folder for its source \"%2\".")
                     .arg(*filename, sourceDescription(source));
        return std::nullopt;
    }
    const auto path = pathInFolder(folder, *filename);
    if (!path) return refuse();
    return QUrl::fromLocalFile(*path);
}

std::optional<QUrl> Break::SoundAction::url() const {
    QString error;
    return resolve(&error, true);
}

QString Break::SoundAction::urlError() const {
    QString error;
    // Same resolution as url, but without logging a bookmark failure, so asking for the message
    // does not add a log line.
    resolve(&error, false);
    return error;
}

void Break::SoundAction::setUrl(const std::optional<QUrl>& url) {
    if (!url) {
        filename.reset();
        return;
    }
    const QString name = url->fileName();
    filename = name;
    // The source must be set before the URL, since only a music file gets a name and bookmark
    // here.
    if (source != Source::musicFile) return;
    musicName = name;
    QString error;
    if (auto bookmark = makeBookmark(*url, &error))
        musicBookmark = std::move(bookmark);
    else
        log::dump(QStringLiteral("Error creating bookmark: ") + error);
}

}  // namespace lumivex
