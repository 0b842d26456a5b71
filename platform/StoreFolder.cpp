/*
 * Clears the leftovers of interrupted saves before a store reads its folder; the ways to open
 * differ only in the name test they hand to AtomicFile::removeLeftovers.
 */
#include "platform/StoreFolder.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

namespace lumivex {

StoreFolder::StoreFolder(QString path, QStringList removed) : path_(std::move(path)), removed_(std::move(removed)) {}

StoreFolder StoreFolder::open(const QString& folder, const QStringList& fileNames) {
    return open(folder, [&](const QString& name) { return fileNames.contains(name); });
}

StoreFolder StoreFolder::open(const QString& folder, const std::function<bool(const QString&)>& isStoreFile) {
    return StoreFolder(folder, AtomicFile::removeLeftovers(folder, isStoreFile));
}

StoreFolder StoreFolder::openRecords(const QString& folder, const QString& suffix) {
    return StoreFolder(folder, AtomicFile::removeLeftovers(folder, [&](const QString& name) {
                           // Strictly longer, so a file named just ".json" is no record when the
                           // suffix is ".json".
                           return name.size() > suffix.size() && name.endsWith(suffix);
                       }));
}

QString StoreFolder::openFile(const QString& path) {
    const QFileInfo info(path);
    // Opened only for the clearing; the object answered, with its list of removed names, is
    // dropped.
    open(info.absolutePath(), {info.fileName()});
    return path;
}

QString StoreFolder::filePath(const QString& name) const { return QDir(path_).filePath(name); }

}  // namespace lumivex
