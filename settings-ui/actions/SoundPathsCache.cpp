/*
 * Finds the sound files under a folder, remembers the result, and builds the entries of two pop-up
 * menus from it. The menu builders go through their sources, and addFolder gets each folder's
 * files from the cache, which walks the disk on the first request for that folder. scan returns
 * sorted full paths, while the entries made from them hold paths relative to the folder, so an
 * entry is identified by its source and filename together.
 */
#include "settings-ui/actions/SoundPathsCache.h"

#include "core/FinderOrder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace lumivex {

const QStringList& SoundPathsCache::extensions() {
    static const QStringList list{QStringLiteral("wav"), QStringLiteral("oga"),  QStringLiteral("ogg"),
                                  QStringLiteral("flac"), QStringLiteral("mp3"), QStringLiteral("m4a"),
                                  QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("opus")};
    return list;
}

SoundPathsCache& SoundPathsCache::shared() {
    static SoundPathsCache cache;
    return cache;
}

// The key is the folder string as given, so "/snd" and "/snd/" are scanned and kept separately. An
// empty result is remembered too: a folder that did not exist at the first request stays empty in
// this cache.
QStringList SoundPathsCache::paths(const QString& folder) {
    if (folder.isEmpty()) return {};
    const auto found = cache_.constFind(folder);
    if (found != cache_.cend()) return *found;
    const QStringList list = scan(folder);
    cache_.insert(folder, list);
    return list;
}

QStringList SoundPathsCache::scan(const QString& folder) {
    // Drops a trailing slash, so that "/snd/" and "stereo/bell.oga" join below as
    // "/snd/stereo/bell.oga".
    const QString root = QDir::cleanPath(folder);
    if (!QFileInfo(root).isDir()) return {};
    QStringList relative;
    // No FollowSymlinks: a link to a folder is not entered, so loops and links out list nothing.
    QDirIterator it(root, QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // A link to a folder is passed over even when it is named like a sound, such as
        // "bells.wav". A link to a file is kept.
        if (info.isSymLink() && info.isDir()) continue;
        if (!extensions().contains(info.suffix(), Qt::CaseInsensitive)) continue;
        relative << QDir(root).relativeFilePath(path);
    }
    const QCollator collator = zarvo_finderCollator();
    // Compares the paths inside the folder, so the root plays no part. Paths the collator holds
    // equal keep the order in which the walk found them.
    std::stable_sort(relative.begin(), relative.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    QStringList result;
    for (const QString& name : relative) result << root + QLatin1Char('/') + name;
    return result;
}

namespace SoundMenus {
namespace {

using Source = Break::SoundAction::Source;

// Only the last extension goes, and any folders with it: "stereo/door.bell.oga" becomes
// "door.bell". Files in different subfolders can therefore share a title, and the filename tells
// them apart.
QString titleOf(const QString& path) { return QFileInfo(path).completeBaseName(); }

void addFolder(QList<SoundMenuEntry>& menu, SoundPathsCache& cache, const QString& folder, Source source) {
    for (const QString& path : cache.paths(folder))
        menu << SoundMenuEntry{SoundMenuEntry::Kind::item, titleOf(path), source,
                               QDir(folder).relativeFilePath(path), false};
}

}  // namespace

QList<Source> soundSources() {
    return {Source::groupContainer, Source::systemLibrary, Source::rootLibrary, Source::userLibrary};
}

QList<SoundMenuEntry> soundActionMenu(const Break::SoundAction& sound, SoundPathsCache& cache) {
    QList<SoundMenuEntry> menu;
    menu << SoundMenuEntry{SoundMenuEntry::Kind::item, QStringLiteral("System Beep"), Source::beep, std::nullopt, false};
    // The filename is the stored musicName unchanged, not a path relative to a source folder as in
    // the sections below.
    if (sound.musicName && !sound.musicName->isEmpty())
        menu << SoundMenuEntry{SoundMenuEntry::Kind::item, titleOf(*sound.musicName), Source::musicFile, sound.musicName,
                               false};
    menu << SoundMenuEntry{SoundMenuEntry::Kind::item, QStringLiteral("Choose Sound or Music File…"), Source::chooseFile,
                           std::nullopt, false};
    for (const Source source : soundSources()) {
        menu << SoundMenuEntry{SoundMenuEntry::Kind::separator, {}, source, std::nullopt, false};
        // The program's own words for the desktop's folders.
        const QString title = source == Source::rootLibrary ? QStringLiteral("Local Sounds")
                                                            : Break::SoundAction::sourceDescription(source);
        menu << SoundMenuEntry{SoundMenuEntry::Kind::title, title, source, std::nullopt, false};
        const QString folder = Break::SoundAction::folderPath(source);
        // The separator and title are already in the menu, so a source without a folder or without
        // sounds still shows its heading.
        if (!folder.isEmpty()) addFolder(menu, cache, folder, source);
        if (source == Source::groupContainer)
            menu << SoundMenuEntry{SoundMenuEntry::Kind::item, QStringLiteral("Reveal Sounds"), Source::revealSounds,
                                   std::nullopt, true};
    }
    return menu;
}

QList<SoundMenuEntry> notificationMenu(SoundPathsCache& cache) {
    QList<SoundMenuEntry> menu;
    // This entry and "Default" both carry Source::none. They differ in the filename, absent here
    // and present there, so code that reads a choice must keep the two apart.
    menu << SoundMenuEntry{SoundMenuEntry::Kind::item, QStringLiteral("None"), Source::none, std::nullopt, false};
    menu << SoundMenuEntry{SoundMenuEntry::Kind::item, QStringLiteral("Default"), Source::none, QString(), false};
    // No check for an empty folder path is needed here, because the cache returns an empty list
    // for one.
    for (const Source source : Break::SoundAction::systemSoundSources()) {
        menu << SoundMenuEntry{SoundMenuEntry::Kind::separator, {}, source, std::nullopt, false};
        addFolder(menu, cache, Break::SoundAction::folderPath(source), source);
    }
    return menu;
}

}  // namespace SoundMenus
}  // namespace lumivex
