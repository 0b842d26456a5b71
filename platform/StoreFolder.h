#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace lumivex {

// The folder where a store keeps the files it writes through AtomicFile. Every such store opens its
// folder (or its one file) through here before it reads anything, and opening clears what saves
// killed part-way left beside the store's own files: a store cannot forget it. Only leftovers of
// the names the store gives are touched, and never the temporary file of a save still running.
class StoreFolder {
public:
    // A folder holding the store's files `fileNames` (plain names).
    static StoreFolder open(const QString& folder, const QStringList& fileNames);
    // A folder holding the store's files whose names `isStoreFile` accepts (backups with a number
    // or a time in their names).
    static StoreFolder open(const QString& folder, const std::function<bool(const QString&)>& isStoreFile);
    // A folder of one file per record, each named "<record><suffix>"; an empty suffix takes any
    // name. Only for folders that hold nothing but the store's records.
    static StoreFolder openRecords(const QString& folder, const QString& suffix);
    // A store of one file: opens its folder for that file alone and answers the path.
    static QString openFile(const QString& path);

    const QString& path() const { return path_; }
    QString filePath(const QString& name) const;
    // The leftovers removed at opening, by name.
    const QStringList& removed() const { return removed_; }

private:
    StoreFolder(QString path, QStringList removed);

    QString path_;
    QStringList removed_;
};

}  // namespace lumivex
